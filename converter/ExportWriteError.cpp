#include "converter/ExportWriteError.h"

#include "platform/EnvError.h"

namespace fvd {

ExportWriteError::Cause ExportWriteError::CauseOfErrno(int err) {
    return platform::CauseOfErrno(err) == platform::SystemCause::DiskFull ? Cause::DiskFull : Cause::Failed;
}

}  // namespace fvd
