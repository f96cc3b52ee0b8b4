/*
 * Wraps a base Env so that writes, syncs, renames and allocations pass through Hit. Hit counts
 * those selected by FailAt or FailFrom and throws an EnvError at the chosen one. FDurable keeps
 * the bytes each written file held at its last sync, or when first opened, moved by renames and
 * dropped by deletes. DropUnsyncedData writes those bytes back, as after a power cut.
 */
#include "platform/FaultInjectionEnv.h"

#include <cerrno>

namespace fvd::platform {

namespace {

class FaultFile final : public File {
public:
    FaultFile(FaultInjectionEnv& env, std::unique_ptr<File> base, bool tracked)
        : File(base->Path()), LEnv(env), FBase(std::move(base)), FTracked(tracked) {}

    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override {
        return FBase->ReadAt(position, buffer, count);
    }
    void WriteAt(int64_t position, const void* buffer, int64_t count) override {
        // A write ending past the current size grows the file and counts as an allocation. At size
        // 100, a write of 20 at 90 ends at 110 and gives kAllocate; a write of 50 at 0 gives
        // kWrite.
        LEnv.Hit(position + count > FBase->Size() ? FaultInjectionEnv::kAllocate : FaultInjectionEnv::kWrite, Path());
        FBase->WriteAt(position, buffer, count);
    }
    void Sync() override {
        // Hit comes first, so a failed sync leaves the durable copy as it was. Only files opened
        // for writing through OpenFile record one; temporary files never do.
        LEnv.Hit(FaultInjectionEnv::kSync, Path());
        FBase->Sync();
        if (FTracked) LEnv.MarkDurable(Path(), *FBase);
    }
    int64_t Size() override { return FBase->Size(); }
    void Truncate(int64_t size) override {
        // Growing counts as allocation; shrinking or keeping the size counts as a write.
        LEnv.Hit(size > FBase->Size() ? FaultInjectionEnv::kAllocate : FaultInjectionEnv::kWrite, Path());
        FBase->Truncate(size);
    }
    bool TryLock(int64_t offset, int64_t count, bool exclusive) override {
        return FBase->TryLock(offset, count, exclusive);
    }
    void Unlock(int64_t offset, int64_t count) override { FBase->Unlock(offset, count); }
    bool IsLocked(int64_t offset, int64_t count) override { return FBase->IsLocked(offset, count); }
    void Close() override { FBase->Close(); }

private:
    FaultInjectionEnv& LEnv;
    std::unique_ptr<File> FBase;
    bool FTracked;
};

std::vector<uint8_t> WholeFile(File& file) {
    std::vector<uint8_t> bytes(size_t(file.Size()));
    // The vector is cut to what ReadAt returned, in case it read less than Size reported.
    bytes.resize(size_t(file.ReadAt(0, bytes.data(), int64_t(bytes.size()))));
    return bytes;
}

}  // namespace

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
    // Once a dying fault has fired, every operation throws, whatever the mask.
    if (FFired && FDies) throw EnvError(CauseOfErrno(FErr), FErr, "dead process", path);
    if (!(operation & FOperations)) return;
    ++FCount;
    // With FailAt(3, kWrite), the third write throws; with FailFrom, the fourth and later writes
    // throw too. A fail point of 0 never fires.
    if (FFailPoint > 0 && (FCount == FFailPoint || (FFailsOnward && FCount > FFailPoint))) {
        FFired = true;
        throw EnvError(CauseOfErrno(FErr), FErr, "injected fault", path);
    }
}

void FaultInjectionEnv::MarkDurable(const std::string& path, File& file) { FDurable[path] = WholeFile(file); }

std::unique_ptr<File> FaultInjectionEnv::OpenFile(const std::string& path, OpenMode mode, ShareMode share) {
    const bool writes = mode != OpenMode::ReadOnly;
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
    Hit(kRename, from);
    LBase.RenameFile(from, to);
    auto it = FDurable.find(from);
    if (it != FDurable.end()) {
        // An entry already held for `to` is overwritten.
        FDurable[to] = std::move(it->second);
        FDurable.erase(it);
    }
}

void FaultInjectionEnv::DeleteFile(const std::string& path) {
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
        // Files deleted since are skipped. The base Env is used directly, so the restore counts no
        // operations and leaves FDurable unchanged.
        if (!LBase.FileExists(path)) continue;
        auto file = LBase.OpenFile(path, OpenMode::ReadWrite, ShareMode::None);
        file->Truncate(0);
        file->WriteAt(0, bytes.data(), int64_t(bytes.size()));
        file->Sync();
        file->Close();
    }
}

}  // namespace fvd::platform
