#include "converter/ExportWriteError.h"

#include <cerrno>

namespace fvd {

ExportWriteError::Cause ExportWriteError::CauseOfErrno(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG ? Cause::DiskFull : Cause::Failed;
}

}  // namespace fvd
