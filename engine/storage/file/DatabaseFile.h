// One open dossier file: reads and writes at 64-bit positions, size, flush, and locks on
// single bytes, all through the platform Env in force. Byte locks of two handles on one file
// exclude each other even inside one process, as byte-range locks do on Windows.
// A failing operation is retried once after ReopenDatabaseFile; then it raises EFVDException
// carrying the system's cause (disk full, locked, read-only, ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Env.h"

namespace fvd {

enum TFVDAccessMode : int { amReadOnly = 0, amReadWrite = 1 };
enum TFVDShareMode : int { smExclusive = 0, smShareDenyNone = 1, smShareDenyWrite = 2 };

class TFVDDatabaseFile {
public:
    TFVDDatabaseFile() = default;
    ~TFVDDatabaseFile();
    TFVDDatabaseFile(const TFVDDatabaseFile&) = delete;
    TFVDDatabaseFile& operator=(const TFVDDatabaseFile&) = delete;

    // Always creates (truncating an existing file), read and write access, no sharing.
    void CreateAndOpenFile(const std::string& FileName);
    void OpenFile(const std::string& FileName, TFVDAccessMode AccessMode, TFVDShareMode ShareMode);
    void CloseFile();
    // Deletes the named file (this object must be closed).
    void DeleteFile(const std::string& FileName);
    void RenameFile(const std::string& oldName, const std::string& newName);

    // Raising read: fewer bytes than asked (end of file) is not an error; returns bytes read.
    // ErrorCode is the native code of the "Cannot Read from file" message.
    int64_t ReadBuffer(void* Buffer, int64_t Count, int64_t Position, int ErrorCode = 30368);
    // Non-raising read: bytes read, or -1 on failure.
    int64_t TryReadBuffer(void* Buffer, int64_t Count, int64_t Position) noexcept;
    void WriteBuffer(const void* Buffer, int64_t Count, int64_t Position, int ErrorCode = 30369);
    void FlushFileBuffers();

    // Non-blocking; false when another handle holds a conflicting lock.
    bool LockByte(int64_t Offset, int64_t Count = 1);
    bool UnlockByte(int64_t Offset, int64_t Count = 1);
    // True when another handle holds a lock on the byte / any byte of the region.
    bool IsByteLocked(int64_t Offset);
    bool IsRegionLocked(int64_t Offset, int64_t Count);

    // Position of the first occurrence of Signature that is followed by the 16-bit value
    // HeaderSize; 0 when there is none. The file position is left unchanged.
    int64_t FindSignature(const std::string& Signature, int16_t HeaderSize);

    // When the handle no longer answers a size query: close and reopen with the same name
    // and modes, up to 3 attempts one second apart. True when the handle works afterwards.
    bool ReopenDatabaseFile();

    int64_t Size();
    void SetSize(int64_t NewSize);
    int64_t Position();
    void SetPosition(int64_t newPosition, int ErrorCode = 30372);

    bool IsOpened() const { return FIsOpened; }
    const std::string& FileName() const { return FFileName; }
    TFVDAccessMode AccessMode() const { return FAccessMode; }
    TFVDShareMode ShareMode() const { return FShareMode; }
    bool WasCriticalError() const { return FWasCriticalError; }

private:
    void CheckOpened(const char* operation) const;
    void CheckClosed(const char* operation) const;
    void OpenHandle(int64_t errorCode);
    bool TryLock(bool exclusive, bool unlock, int64_t offset, int64_t count);
    bool HandleAnswers() noexcept;

    std::string FFileName;
    TFVDAccessMode FAccessMode = amReadOnly;
    TFVDShareMode FShareMode = smExclusive;
    uint32_t FAttrFlags = 0x08000080;  // sequential scan + normal attributes
    std::unique_ptr<platform::File> FFile;
    bool FIsOpened = false;
    int32_t DesignOpenCount = 0;
    bool FWasCriticalError = false;
    int64_t FPosition = 0;
};

}  // namespace fvd
