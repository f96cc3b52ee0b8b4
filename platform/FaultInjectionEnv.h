// An Env for tests that wraps another one and simulates what the disk and the machine can do
// to a writer: the N-th write, sync, rename or allocation (file creation, growth) fails with
// a chosen errno (ENOSPC, EIO), optionally killing the "process" there (every later
// operation fails too, as if it had died), and a power cut: DropUnsyncedData() puts every
// file back to what its last sync made durable. Files are small in tests: the durable
// contents are kept whole in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Env.h"

namespace fvd::platform {

class FaultInjectionEnv : public Env {
public:
    enum Operation : unsigned { kWrite = 1, kSync = 2, kRename = 4, kAllocate = 8, kAll = 15 };

    explicit FaultInjectionEnv(Env& base) : LBase(base) {}

    // The failPoint-th counted operation among `operations` (1-based) raises errno `err`;
    // with `dies`, that one and every operation after it fail. 0: nothing fails.
    void FailAt(int64_t failPoint, unsigned operations = kAll, int err = ENOSPC, bool dies = false);
    // The failPoint-th counted operation among `operations` and every later one of them
    // raise errno `err`; other operations still work (a full disk: kAllocate, ENOSPC).
    void FailFrom(int64_t failPoint, unsigned operations, int err);
    // Counted operations so far, and whether the failure happened.
    int64_t Count() const { return FCount; }
    bool Fired() const { return FFired; }
    // Puts each file this Env wrote back to its durable contents (a power cut).
    void DropUnsyncedData();

    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, ShareMode share) override;
    std::unique_ptr<File> NewTemporaryFile(const std::string& prefix, const std::string& folder) override;
    std::string TemporaryFolder() override { return LBase.TemporaryFolder(); }
    std::string NewUniqueFile(const std::string& folder, const std::string& prefix,
                              const std::string& suffix) override {
        return LBase.NewUniqueFile(folder, prefix, suffix);
    }
    std::string NewUniqueFolder(const std::string& folder, const std::string& prefix) override {
        return LBase.NewUniqueFolder(folder, prefix);
    }
    void RenameFile(const std::string& from, const std::string& to) override;
    void DeleteFile(const std::string& path) override;
    void SyncDir(const std::string& folder) override;
    bool FileExists(const std::string& path) override { return LBase.FileExists(path); }
    bool CanWrite(const std::string& path) override { return LBase.CanWrite(path); }
    int64_t NowMicros() override { return LBase.NowMicros(); }
    void SleepMicros(int64_t micros) override { LBase.SleepMicros(micros); }
    int64_t AvailableMemory() override { return LBase.AvailableMemory(); }
    int ProcessId() override { return LBase.ProcessId(); }

    // Called by the wrapped files: raises when this operation is the one to fail.
    void Hit(Operation operation, const std::string& path);
    // The durable contents of `path` become what the file holds now.
    void MarkDurable(const std::string& path, File& file);

private:
    Env& LBase;
    int64_t FFailPoint = 0;
    unsigned FOperations = kAll;
    int FErr = 0;
    bool FDies = false;
    bool FFailsOnward = false;
    int64_t FCount = 0;
    bool FFired = false;
    // path -> durable bytes; only files this Env opened for writing.
    std::map<std::string, std::vector<uint8_t>> FDurable;
};

}  // namespace fvd::platform
