// The Windows ExitSweeper. Windows cannot fork a watcher, and a watcher program of our own
// would have to ship beside every program that runs a migration; so the Windows design is a
// will instead of a witness: each path is written, before it is created, to a sweep list in
// the registry folder named after this process (its id and its start time, which together
// never name another process). Dismiss() deletes the list. When the process dies instead, the
// next ExitSweeper made on the machine by this user (the next run) finds the list of a process
// that no longer runs and removes what it names. The converter does not outlive the run
// meanwhile: its job object kills it (ChildProcess), and the lock file goes by itself
// (LockFile deletes on close).
#include "platform/ExitSweeper.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Paths.h"
#include "platform/win/WinSystem.h"

namespace fvd::platform {

namespace {

constexpr char kFile = 'F', kFolder = 'D', kLock = 'L';
const std::wstring kListPrefix = L"fvd-sweep-";

uint64_t StartTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Whether the process that wrote a list still runs: same id and same start time.
bool Runs(DWORD pid, uint64_t start) {
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT && StartTime(h) == start;
    CloseHandle(h);
    return runs;
}

std::wstring ListPath(const std::wstring& folder, int sequence) {
    return folder + kListPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(StartTime(GetCurrentProcess())) + L"-" + std::to_wstring(sequence) + L".lst";
}

// Removes what a dead process's list names; true when nothing is left to try again later.
bool Carry(const std::filesystem::path& list) {
    std::ifstream in(list, std::ios::binary);
    std::string line;
    bool done = true;
    while (std::getline(in, line)) {
        if (line.size() < 2) continue;
        const std::filesystem::path path = PathFromUtf8(line.substr(1));
        std::error_code ec;
        if (line[0] == kFolder) std::filesystem::remove_all(path, ec);
        else if (line[0] == kFile || line[0] == kLock) std::filesystem::remove(path, ec);
        // A lock file held by a live process stays, and is no business of this list any more.
        if (ec && line[0] != kLock && ec != std::errc::no_such_file_or_directory) done = false;
    }
    return done;
}

// The folder as a wide prefix that file names can be appended to.
std::wstring FolderPrefix(const std::string& folder) {
    std::wstring wide = win::Wide(folder);
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
    return wide;
}

std::atomic<int> gSequence{0};

}  // namespace

std::string ExitSweeper::RegistryFolder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD local = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 2);
    if (local > 0 && local <= MAX_PATH) return win::Narrow(std::wstring(buffer, local)) + "\\mny2fvd\\runs";
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    const std::string temp = n == 0 || n > MAX_PATH + 1 ? std::string(".\\") : win::Narrow(std::wstring(buffer, n));
    return temp + "mny2fvd-runs";
}

int ExitSweeper::SweepDeadOwners(const std::string& registry) {
    const std::wstring folder = FolderPrefix(registry);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + kListPrefix + L"*.lst").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int swept = 0;
    do {
        unsigned long pid = 0;
        unsigned long long start = 0;
        int sequence = 0;
        if (swscanf(found.cFileName, L"fvd-sweep-%lu-%llu-%d.lst", &pid, &start, &sequence) != 3) continue;
        if (Runs(DWORD(pid), start)) continue;
        const std::filesystem::path list = std::filesystem::path(folder + found.cFileName);
        std::error_code ec;
        if (Carry(list) && std::filesystem::remove(list, ec)) ++swept;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return swept;
}

ExitSweeper::ExitSweeper(const std::string& registry) {
    const std::string folder = registry.empty() ? RegistryFolder() : registry;
    std::error_code ec;
    std::filesystem::create_directories(PathFromUtf8(folder), ec);
    SweepDeadOwners(folder);
    FPid = pid_t(GetCurrentProcessId());
    FSocket = gSequence++;
    const std::wstring list = ListPath(FolderPrefix(folder), FSocket);
    HANDLE h = CreateFileW(list.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        FSocket = -1;
        throw std::system_error(win::ErrnoOf(code), std::generic_category(), "sweep list");
    }
    CloseHandle(h);
    FEntryPath = win::Narrow(list);
}

ExitSweeper::~ExitSweeper() { Dismiss(); }

void ExitSweeper::Send(char kind, const std::string& path) {
    if (FSocket < 0) return;
    HANDLE h = CreateFileW(win::Wide(FEntryPath).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::system_error(win::ErrnoOf(GetLastError()), std::generic_category(), "sweep list");
    const std::string line = kind + path + "\n";
    DWORD n = 0;
    const bool ok = WriteFile(h, line.data(), DWORD(line.size()), &n, nullptr) && n == line.size();
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (!ok) throw std::system_error(win::ErrnoOf(code), std::generic_category(), "sweep list");
}

void ExitSweeper::WatchFile(const std::string& path) { Send(kFile, path); }
void ExitSweeper::WatchFolder(const std::string& path) { Send(kFolder, path); }
void ExitSweeper::WatchLockFile(const std::string& path) { Send(kLock, path); }

void ExitSweeper::Dismiss() {
    if (FSocket < 0) return;
    DeleteFileW(win::Wide(FEntryPath).c_str());
    FSocket = -1;
}

}  // namespace fvd::platform
