// A program run as our own child process (the Money converter): started from an argument
// vector (no shell) in a given working folder, its standard input fed from a pipe and then
// closed, so a secret passed that way never appears on a command line. Liveness is asked of
// this very process (not of any process with the same name); the destructor stops and reaps
// a child still running, and a parent that dies (kill -9 included) takes the child with it,
// so no run leaves one behind (on Windows through a job object that kills it when the
// parent's last handle closes; it starts without a window). The child ignores SIGINT: Ctrl+C
// on a terminal, sent to the whole group, is the parent's to answer.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace fvd::platform {

class ChildProcess {
public:
    // Starts `program` with `args` (not counting the program itself). Throws
    // std::system_error carrying the system's error when it cannot be started.
    static std::unique_ptr<ChildProcess> Start(const std::string& program, const std::vector<std::string>& args,
                                               const std::string& workingDir, const std::string& input);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running();       // false once it has ended (then reaped)
    int ExitStatus() const { return FStatus; }  // valid once Running() is false; -1 if killed
    void Stop();          // ends it (SIGTERM, then SIGKILL) and reaps it

private:
    explicit ChildProcess(pid_t pid) : FPid(pid) {}
    void Reaped(int waitStatus);

    pid_t FPid;
    bool FEnded = false;
    int FStatus = -1;
#ifdef _WIN32
    void* FProcess = nullptr;   // the process, and the job object that ends it when this process ends
    void* FJob = nullptr;
#endif
};

}  // namespace fvd::platform
