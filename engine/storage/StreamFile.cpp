/*
 * Wraps a POSIX file descriptor as a stream with its own position. Read and Write use pread and
 * pwrite at FPosition and advance it by the bytes moved. Seek only moves the position, and Size
 * and SetSize query or truncate the file. CreateTemporary wraps a mkostemp descriptor whose name
 * is unlinked at once, so the file lasts only while the descriptor is open; the destructor closes
 * it.
 */
#include "engine/storage/StreamFile.h"

#include "engine/storage/FVDException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace fvd {

TFVDFileStream::TFVDFileStream(const std::string& fileName, uint16_t mode)
    : FFileName(fileName), FMode(mode) {
    int flags = O_CLOEXEC;
    // fmCreate truncates an existing file; any mode other than the two named opens read-only.
    if (mode == fmCreate) flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if (mode == fmOpenReadWrite) flags |= O_RDWR;
    else flags |= O_RDONLY;
    FHandle = ::open(fileName.c_str(), flags, 0600);
    if (FHandle < 0) throw EFVDException(10104, "Cannot create file. FileName = %s", fileName);
}

TFVDFileStream::~TFVDFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

std::string TFVDFileStream::TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::unique_ptr<TFVDFileStream> TFVDFileStream::CreateTemporary(const std::string& prefix,
                                                                const std::string& folder) {
    std::string dir = folder.empty() ? TemporaryFolder() : folder;
    // TemporaryFolder returns a non-empty string, so dir.back() always has a character to read.
    if (dir.back() != '/') dir += '/';
    std::string pattern = dir + prefix + "XXXXXX";
    // mkostemp rewrites the six X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp: a name nobody holds, created exclusively with mode 0600.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw EFVDException(10104, "Cannot create file. FileName = %s", pattern);
    std::unique_ptr<TFVDFileStream> stream(new TFVDFileStream());
    stream->FHandle = fd;
    stream->FFileName = name.data();
    stream->FMode = fmCreate;
    stream->FIsTemporary = true;
    // Unlinked right away: no other process can open it and nothing is left behind.
    ::unlink(name.data());
    return stream;
}

int64_t TFVDFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(FHandle, p + done, size_t(count - done), off_t(FPosition + done));
        // An interrupted call is retried; any other error, or end of file (0), ends the loop with
        // a short count.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    FPosition += done;
    return done;
}

int64_t TFVDFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pwrite(FHandle, p + done, size_t(count - done), off_t(FPosition + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    FPosition += done;
    if (done > 0) FModified = true;
    return done;
}

int64_t TFVDFileStream::Seek(int64_t offset, TFVDSeekOrigin origin) {
    int64_t base = origin == TFVDSeekOrigin::soBeginning ? 0
                 : origin == TFVDSeekOrigin::soCurrent   ? FPosition
                                                         : Size();
    // A target before the start leaves the position as it was; a target past the end is accepted.
    if (base + offset >= 0) FPosition = base + offset;
    return FPosition;
}

int64_t TFVDFileStream::Size() {
    struct stat st{};
    if (::fstat(FHandle, &st) != 0) return 0;
    return int64_t(st.st_size);
}

void TFVDFileStream::SetSize(int64_t newSize) {
    // A negative size or a failing ftruncate leaves the position and FModified untouched;
    // otherwise the position is pulled back to the new end.
    if (newSize < 0 || ::ftruncate(FHandle, off_t(newSize)) != 0) return;
    if (FPosition > newSize) FPosition = newSize;
    FModified = true;
}

}  // namespace fvd
