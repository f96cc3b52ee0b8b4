#include "migration/lancement/RepertoireTravail.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace fvd {

namespace {

namespace fs = std::filesystem;

const std::string kPrefix = "mny2fvd-";

// The owner's process id from "mny2fvd-<pid>-XXXXXX"; 0 when the name is not a run folder's.
int Owner(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) return 0;
    const char* p = name.c_str() + kPrefix.size();
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    return end != p && *end == '-' && pid > 0 ? static_cast<int>(pid) : 0;
}

bool Alive(int pid) { return platform::ProcessAlive(pid); }

}  // namespace

std::string RepertoireTravail::RepertoireTemporaire() {
    return platform::Env::Default().TemporaryFolder();
}

int RepertoireTravail::BalaieRepertoiresMorts(const std::string& directory) {
    int swept = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(platform::PathFromUtf8(directory), ec)) {
        const int owner = Owner(platform::Utf8FromPath(entry.path().filename()));
        if (owner == 0 || owner == platform::CurrentProcessId() || Alive(owner)) continue;
        std::error_code ignored;
        if (fs::remove_all(entry.path(), ignored) > 0) ++swept;
    }
    return swept;
}

RepertoireTravail::RepertoireTravail(const std::function<void(const std::string&)>& beforeCreate) {
    const std::string dir = RepertoireTemporaire();
    BalaieRepertoiresMorts(dir);
    // mkdtemp's name, chosen here so that it can be told before the folder exists. A name
    // taken already is refused rather than retried: the watcher was told of it.
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string path = dir + "/" + kPrefix + std::to_string(platform::CurrentProcessId()) + "-";
    for (int i = 0; i < 10; ++i) path += kChars[random() % (sizeof kChars - 1)];
    if (beforeCreate) beforeCreate(path);
    try {
        platform::MakePrivateFolder(path);
    } catch (const platform::EnvError& e) {
        throw std::system_error(e.Errno(), std::generic_category(), path);
    }
    FPath = path;
}

RepertoireTravail::~RepertoireTravail() { Remove(); }

void RepertoireTravail::Remove() {
    if (FPath.empty()) return;
    std::error_code ignored;
    fs::remove_all(platform::PathFromUtf8(FPath), ignored);
    FPath.clear();
}

}  // namespace fvd
