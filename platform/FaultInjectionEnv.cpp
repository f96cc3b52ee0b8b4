#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace fvd::platform {

namespace {

// One name per file, however the caller spelled its path.
std::string Key(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

class FaultFile final : public File {
public:
    FaultFile(FaultInjectionEnv& env, std::unique_ptr<File> base, bool tracked)
        : File(base->Path()), LEnv(env), FBase(std::move(base)), FTracked(tracked), FKey(Key(Path())) {
        LEnv.Opened(FKey, this);
    }
    ~FaultFile() override { LEnv.Closed(FKey, this); }

    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override {
        LEnv.CheckAccess(FKey, this, position, count, false);
        return FBase->ReadAt(position, buffer, count);
    }
    void WriteAt(int64_t position, const void* buffer, int64_t count) override {
        LEnv.CheckAccess(FKey, this, position, count, true);
        LEnv.Hit(position + count > FBase->Size() ? FaultInjectionEnv::kAllocate : FaultInjectionEnv::kWrite, Path());
        FBase->WriteAt(position, buffer, count);
    }
    void Sync() override {
        LEnv.Hit(FaultInjectionEnv::kSync, Path());
        FBase->Sync();
        if (FTracked) LEnv.MarkDurable(Path(), *FBase);
    }
    int64_t Size() override { return FBase->Size(); }
    void Truncate(int64_t size) override {
        LEnv.Hit(size > FBase->Size() ? FaultInjectionEnv::kAllocate : FaultInjectionEnv::kWrite, Path());
        FBase->Truncate(size);
    }
    bool TryLock(int64_t offset, int64_t count, bool exclusive) override {
        if (!FBase->TryLock(offset, count, exclusive)) return false;
        LEnv.Locked(FKey, {this, offset, count, exclusive});
        return true;
    }
    void Unlock(int64_t offset, int64_t count) override {
        FBase->Unlock(offset, count);
        LEnv.Unlocked(FKey, this, offset, count);
    }
    bool IsLocked(int64_t offset, int64_t count) override { return FBase->IsLocked(offset, count); }
    void Close() override {
        LEnv.Closed(FKey, this);
        FBase->Close();
    }

private:
    FaultInjectionEnv& LEnv;
    std::unique_ptr<File> FBase;
    bool FTracked;
    std::string FKey;
};

bool Overlap(int64_t offset, int64_t count, const FaultInjectionEnv::Lock& lock) {
    return offset < lock.offset + lock.count && lock.offset < offset + count;
}

[[noreturn]] void Refuse(const char* operation, const std::string& path) {
    throw EnvError(SystemCause::Locked, EAGAIN, std::string(operation) + " (refused under the Windows rules)", path);
}

std::vector<uint8_t> WholeFile(File& file) {
    std::vector<uint8_t> bytes(size_t(file.Size()));
    bytes.resize(size_t(file.ReadAt(0, bytes.data(), int64_t(bytes.size()))));
    return bytes;
}

}  // namespace

FaultInjectionEnv::FaultInjectionEnv(Env& base) : LBase(base) {
    const char* rules = std::getenv("FVD_WINDOWS_RULES");
    FWindowsRules = rules && std::string(rules) == "1";
}

bool FaultInjectionEnv::InstallWindowsRulesFromEnvironment() {
    const char* rules = std::getenv("FVD_WINDOWS_RULES");
    if (!rules || std::string(rules) != "1") return false;
    // Never destroyed: files may still be closing while the program ends.
    static auto* env = new FaultInjectionEnv(SystemEnv());
    env->FTrackDurability = false;
    env->EnforceWindowsRules(true);
    static auto* installed = new ScopedEnv(*env);
    (void)installed;
    return true;
}

void FaultInjectionEnv::Opened(const std::string& path, const void* file) {
    std::lock_guard<std::mutex> guard(FRulesMutex);
    FOpens[path].push_back(file);
}

void FaultInjectionEnv::Closed(const std::string& path, const void* file) {
    std::lock_guard<std::mutex> guard(FRulesMutex);
    std::erase(FOpens[path], file);
    std::erase_if(FLocks[path], [&](const Lock& l) { return l.owner == file; });   // a close drops its locks
}

void FaultInjectionEnv::Locked(const std::string& path, const Lock& lock) {
    std::lock_guard<std::mutex> guard(FRulesMutex);
    FLocks[path].push_back(lock);
}

void FaultInjectionEnv::Unlocked(const std::string& path, const void* file, int64_t offset, int64_t count) {
    std::lock_guard<std::mutex> guard(FRulesMutex);
    std::erase_if(FLocks[path], [&](const Lock& l) { return l.owner == file && Overlap(offset, count, l); });
}

void FaultInjectionEnv::CheckAccess(const std::string& path, const void* file, int64_t offset, int64_t count,
                                    bool write) {
    if (!FWindowsRules || count <= 0) return;
    std::lock_guard<std::mutex> guard(FRulesMutex);
    for (const Lock& l : FLocks[path]) {
        if (!Overlap(offset, count, l)) continue;
        // Another open's exclusive lock bars reading and writing; a shared lock, anyone's, writing.
        if ((l.exclusive && l.owner != file) || (!l.exclusive && write)) Refuse(write ? "write" : "read", path);
    }
}

void FaultInjectionEnv::CheckNotOpen(const std::string& path, const char* operation) {
    if (!FWindowsRules) return;
    std::lock_guard<std::mutex> guard(FRulesMutex);
    auto it = FOpens.find(Key(path));
    if (it != FOpens.end() && !it->second.empty()) Refuse(operation, path);
}

void FaultInjectionEnv::FailAt(int64_t failPoint, unsigned operations, int err, bool dies) {
    FFailPoint = failPoint;
    FOperations = operations;
    FErr = err;
    FDies = dies;
    FFailsOnward = false;
    FCount = 0;
    FFired = false;
}

void FaultInjectionEnv::FailFrom(int64_t failPoint, unsigned operations, int err) {
    FailAt(failPoint, operations, err, false);
    FFailsOnward = true;
}

void FaultInjectionEnv::Hit(Operation operation, const std::string& path) {
    if (FFired && FDies) throw EnvError(CauseOfErrno(FErr), FErr, "dead process", path);
    if (!(operation & FOperations)) return;
    ++FCount;
    if (FFailPoint > 0 && (FCount == FFailPoint || (FFailsOnward && FCount > FFailPoint))) {
        FFired = true;
        throw EnvError(CauseOfErrno(FErr), FErr, "injected fault", path);
    }
}

void FaultInjectionEnv::MarkDurable(const std::string& path, File& file) { FDurable[path] = WholeFile(file); }

std::unique_ptr<File> FaultInjectionEnv::OpenFile(const std::string& path, OpenMode mode, ShareMode share) {
    const bool writes = mode != OpenMode::ReadOnly && FTrackDurability;
    if (mode == OpenMode::CreateTruncate || mode == OpenMode::CreatePrivate) Hit(kAllocate, path);
    auto file = LBase.OpenFile(path, mode, share);
    // What the disk holds when this Env first sees the file is durable; a new file is empty.
    if (writes && !FDurable.count(path)) FDurable[path] = WholeFile(*file);
    return std::make_unique<FaultFile>(*this, std::move(file), writes);
}

std::unique_ptr<File> FaultInjectionEnv::NewTemporaryFile(const std::string& prefix, const std::string& folder) {
    Hit(kAllocate, folder);
    return std::make_unique<FaultFile>(*this, LBase.NewTemporaryFile(prefix, folder), false);
}

void FaultInjectionEnv::RenameFile(const std::string& from, const std::string& to) {
    // Renaming an open file is allowed (the Windows Env shares deletion); replacing one is not.
    CheckNotOpen(to, "rename over");
    Hit(kRename, from);
    LBase.RenameFile(from, to);
    auto it = FDurable.find(from);
    if (it != FDurable.end()) {
        FDurable[to] = std::move(it->second);
        FDurable.erase(it);
    }
}

void FaultInjectionEnv::DeleteFile(const std::string& path) {
    CheckNotOpen(path, "delete");
    Hit(kWrite, path);
    LBase.DeleteFile(path);
    FDurable.erase(path);
}

void FaultInjectionEnv::SyncDir(const std::string& folder) {
    Hit(kSync, folder);
    LBase.SyncDir(folder);
}

void FaultInjectionEnv::DropUnsyncedData() {
    for (const auto& [path, bytes] : FDurable) {
        if (!LBase.FileExists(path)) continue;
        auto file = LBase.OpenFile(path, OpenMode::ReadWrite, ShareMode::None);
        file->Truncate(0);
        file->WriteAt(0, bytes.data(), int64_t(bytes.size()));
        file->Sync();
        file->Close();
    }
}

}  // namespace fvd::platform
