#include "converter/ExportWriteError.h"

#include <cerrno>

namespace fvd {

ExportWriteError::Cause ExportWriteError::CauseOfErrno(int err) {
#ifdef EDQUOT   // Windows has no quota errno: its quota error arrives as ENOSPC
    if (err == EDQUOT) return Cause::DiskFull;
#endif
    return err == ENOSPC || err == EFBIG ? Cause::DiskFull : Cause::Failed;
}

}  // namespace fvd
