#include "converter/ExportLog.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "converter/ExportWriteError.h"
#include "converter/MnySystem.h"

namespace fvd {

namespace {

// The disk refused a write of the log: the cause travels to the exit status.
[[noreturn]] void Refused(const std::string& message) {
    const int err = errno;
    throw ExportWriteError(ExportWriteError::CauseOfErrno(err), message + ": " + std::strerror(err));
}

}  // namespace

ExportLog::~ExportLog() {
    if (FFile) std::fclose(FFile);
}

void ExportLog::Create(const std::string& firstLine) {
    // Written under another name and renamed, so log.txt never shows up empty.
    std::string temp = FPath + ".new";
    errno = 0;
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) Refused("cannot write " + temp);
    std::fputs((firstLine + "\n").c_str(), f);
    bool ok = std::fflush(f) == 0;
    const int err = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        if (err != 0) errno = err;
        const std::string message = "cannot write " + FPath;
        std::remove(temp.c_str());
        Refused(message);
    }
    // Over the log of an earlier export too (std::rename refuses that on Windows).
    try {
        mnysys::ReplaceFile(temp, FPath);
    } catch (const ExportWriteError&) {
        std::remove(temp.c_str());
        throw;
    }
    FFile = std::fopen(FPath.c_str(), "a");
    if (!FFile) Refused("cannot append to " + FPath);
}

void ExportLog::Line(const std::string& text) {
    if (!FFile) return;
    std::fputs((text + "\n").c_str(), FFile);
    std::fflush(FFile);
}

void ExportLog::TablesFound(size_t count) {
    FExpected = count;
    Create("> Adding tables " + std::to_string(count));
}

void ExportLog::TableDone(const std::string& name, size_t rows) {
    std::string line = "< endCopyTable " + name + " (" + std::to_string(rows) + " rows)";
    if (++FDone == FExpected) FPending = line;
    else Line(line);
}

void ExportLog::Done() {
    if (!FPending.empty()) Line(FPending);
    FPending.clear();
    Line("< DONE");
}

void ExportLog::Fail(const std::string& message) {
    if (!FFile) Create("Error: " + message);
    else Line("Error: " + message);
}

}  // namespace fvd
