#include "migration/RunFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace fvd {

namespace {

namespace fs = std::filesystem;

const std::string kPrefix = "mny2fvd-";

// The owner's process id from "mny2fvd-<pid>-XXXXXX"; 0 when the name is not a run folder's.
pid_t Owner(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) return 0;
    const char* p = name.c_str() + kPrefix.size();
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    return end != p && *end == '-' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// EPERM: alive, under another user; only "no such process" means it has ended.
bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

std::string RunFolder::TemporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

int RunFolder::SweepDeadRuns(const std::string& directory) {
    int swept = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        const pid_t owner = Owner(entry.path().filename().string());
        if (owner == 0 || owner == getpid() || Alive(owner)) continue;
        std::error_code ignored;
        if (fs::remove_all(entry.path(), ignored) > 0) ++swept;
    }
    return swept;
}

RunFolder::RunFolder(const std::function<void(const std::string&)>& beforeCreate) {
    const std::string dir = TemporaryDirectory();
    SweepDeadRuns(dir);
    // mkdtemp's name, chosen here so that it can be told before the folder exists. A name
    // taken already is refused rather than retried: the watcher was told of it.
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string path = dir + "/" + kPrefix + std::to_string(getpid()) + "-";
    for (int i = 0; i < 10; ++i) path += kChars[random() % (sizeof kChars - 1)];
    if (beforeCreate) beforeCreate(path);
    if (mkdir(path.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category(), path);
    FPath = path;
}

RunFolder::~RunFolder() { Remove(); }

void RunFolder::Remove() {
    if (FPath.empty()) return;
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
    FPath.clear();
}

}  // namespace fvd
