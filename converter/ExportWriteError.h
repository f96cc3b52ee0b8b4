// A write of the export or of its log that the disk refused: full (no space, quota, file size
// limit) or failing (an I/O error, a read-only or refused folder). mnyexport ends with an exit
// status of its own for each, so that the run names the cause instead of a Money problem.
#pragma once

#include <stdexcept>
#include <string>

namespace fvd {

class ExportWriteError : public std::runtime_error {
public:
    enum class Cause { DiskFull, Failed };

    ExportWriteError(Cause cause, const std::string& message) : std::runtime_error(message), FCause(cause) {}
    Cause cause() const { return FCause; }

    // The cause a system error number tells.
    static Cause CauseOfErrno(int err);

private:
    Cause FCause;
};

}  // namespace fvd
