// The Windows ChildProcess: CreateProcessW (no shell, no window, its own process group so the
// console's Ctrl+C stays the parent's), put into a job object before it runs a single
// instruction; the job kills it when its last handle closes, which the system does when this
// process ends, however it ends.
#include "platform/ChildProcess.h"

#include <cerrno>
#include <system_error>

#include "platform/win/WinSystem.h"

namespace fvd::platform {

namespace {

// One argument as the C runtime's parser reads it back: quoted when needed, backslashes
// doubled only where they precede a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        line += arg[i];
    }
    line += L'"';
}

[[noreturn]] void Fail(DWORD code, const std::string& program) {
    throw std::system_error(win::ErrnoOf(code), std::generic_category(), program);
}

win::Handle InheritableCopy(HANDLE h) {
    HANDLE copy = nullptr;
    if (h && h != INVALID_HANDLE_VALUE)
        DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
    return win::Handle(copy);
}

void WriteAll(HANDLE pipe, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD n = 0;
        // A child that ended before reading its input breaks the pipe: nothing more to give.
        if (!WriteFile(pipe, text.data() + done, DWORD(text.size() - done), &n, nullptr) || n == 0) break;
        done += n;
    }
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                                  const std::string& workingDir, const std::string& input) {
    std::wstring line;
    AppendQuoted(line, win::Wide(program));
    for (const auto& a : args) AppendQuoted(line, win::Wide(a));

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) Fail(GetLastError(), program);
    win::Handle childInput(readEnd), ourInput(writeEnd);
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);   // only the child's end is passed on
    win::Handle output = InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
    win::Handle error = InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));

    win::Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.Valid()) Fail(GetLastError(), program);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        Fail(GetLastError(), program);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.Get();
    startup.hStdOutput = output.Get();
    startup.hStdError = error.Get();
    PROCESS_INFORMATION info{};
    const std::wstring folder = win::Wide(workingDir);
    if (!CreateProcessW(win::Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        Fail(GetLastError(), program);
    win::Handle process(info.hProcess), thread(info.hThread);
    if (!AssignProcessToJobObject(job.Get(), process.Get())) {
        const DWORD code = GetLastError();
        TerminateProcess(process.Get(), 1);
        Fail(code, program);
    }
    ResumeThread(thread.Get());
    childInput.Reset();   // the child holds its own copy: the pipe ends when both are closed

    std::unique_ptr<ChildProcess> child(new ChildProcess(pid_t(info.dwProcessId)));
    child->FProcess = process.Release();
    child->FJob = job.Release();
    WriteAll(ourInput.Get(), input);
    return child;
}

ChildProcess::~ChildProcess() {
    if (!FEnded) Stop();
    if (FProcess) CloseHandle(HANDLE(FProcess));
    if (FJob) CloseHandle(HANDLE(FJob));
}

void ChildProcess::Reaped(int waitStatus) {
    FEnded = true;
    FStatus = waitStatus;
}

bool ChildProcess::Running() {
    if (FEnded) return false;
    if (WaitForSingleObject(HANDLE(FProcess), 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        Reaped(GetExitCodeProcess(HANDLE(FProcess), &code) ? int(code) : -1);
    }
    return !FEnded;
}

void ChildProcess::Stop() {
    if (!Running()) return;
    // Windows has no polite request to a windowless process: the job ends it at once.
    TerminateJobObject(HANDLE(FJob), 1);
    WaitForSingleObject(HANDLE(FProcess), 5000);
    FEnded = true;
    FStatus = -1;
}

}  // namespace fvd::platform
