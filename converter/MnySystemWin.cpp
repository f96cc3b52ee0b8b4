/*
 * Implements the system layer on Windows with wide-character calls. Paths are turned from UTF-8
 * into UTF-16 with Wide, and files are mapped through a file-mapping object and a view. Temporary
 * names are drawn at random and created with CREATE_NEW, replacement uses MoveFileExW, and digests
 * use BCrypt. The file handle and the mapping handle are each closed as soon as the next object
 * holds them, so only the view is left for Unmap to release. System failures are reported by their
 * numeric error code.
 */
#ifdef _WIN32
#include "converter/MnySystem.h"

#include "converter/ExportWriteError.h"
#include "converter/MnyError.h"

#include "platform/win/WinSystem.h"

// After windows.h, which they need.
#include <bcrypt.h>
#include <shellapi.h>

#include <io.h>

// MnySystem.h has a function of this name; windows.h makes it a macro.
#undef ReplaceFile

#include <cerrno>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace fvd::mnysys {

using platform::win::Narrow;
using platform::win::Wide;

namespace {

// Only the numeric code is shown, without the system's message text.
std::string SystemText(DWORD code) { return "Windows error " + std::to_string(code); }

}  // namespace

// Windows refuses to shorten a file while it is mapped, so the POSIX case of a file shrinking
// under the reader cannot happen here.
MappedRegion MapReadOnly(const std::string& path) {
    // Sharing write access lets the file be opened while another program holds it open for
    // writing. The sequential-scan flag is a cache hint.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw MnyError(MnyError::Kind::Io, "cannot open " + path + ": " + SystemText(GetLastError()));
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    // GetFileInformationByHandle supplies the attributes that tell a directory from a file. The
    // error code is saved before CloseHandle can change it.
    if (!GetFileSizeEx(file, &size) || !GetFileInformationByHandle(file, &info)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": " + SystemText(code));
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CloseHandle(file);
        throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": not a file");
    }
    MappedRegion region;
    region.size = static_cast<size_t>(size.QuadPart);
    // CreateFileMappingW fails on an empty file, so an empty file returns a null base without
    // creating a mapping.
    if (region.size == 0) {
        CloseHandle(file);
        return region;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // GetLastError is read before CloseHandle, which may overwrite it.
    const DWORD mapError = GetLastError();
    CloseHandle(file);   // the mapping keeps the file
    if (!mapping) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": " + SystemText(mapError));
    const void* base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD viewError = GetLastError();
    CloseHandle(mapping);   // the view keeps the mapping
    if (!base) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": " + SystemText(viewError));
    region.base = static_cast<const uint8_t*>(base);
    return region;
}

void Unmap(const MappedRegion& region) {
    if (region.base) UnmapViewOfFile(region.base);
}

// The return value of VirtualUnlock is ignored.
void DropResidentPages(const MappedRegion& region) {
    // Unlocking pages that were never locked takes them out of the working set.
    if (region.base) VirtualUnlock(const_cast<uint8_t*>(region.base), region.size);
}

// A refused write on Windows: a full disk or quota (the platform's one translation), or any
// other failure.
static ExportWriteError::Cause WriteCause(DWORD code) {
    // The code is translated by ErrnoOf. Only a result of ENOSPC gives DiskFull; every other
    // result gives Failed.
    return platform::win::ErrnoOf(code) == ENOSPC ? ExportWriteError::Cause::DiskFull : ExportWriteError::Cause::Failed;
}

std::string NewUniqueFile(const std::string& prefix) {
    // This holds 36 characters. sizeof also counts the terminating null, hence the minus one
    // below.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // Up to 100 names are tried. Only a name collision (ERROR_FILE_EXISTS) leads to another try;
    // any other error stops the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix;
        // Six places with 36 symbols each give 36^6 = 2,176,782,336 possible names.
        for (int i = 0; i < 6; ++i) path += kChars[random() % (sizeof kChars - 1)];
        // CREATE_NEW fails when the name already exists, which makes creation exclusive as with
        // mkstemp.
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return path;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    // GetLastError still holds the error of the last CreateFileW call, which is ERROR_FILE_EXISTS
    // after 100 collisions. The message names the prefix, not a drawn path.
    throw ExportWriteError(WriteCause(GetLastError()), "cannot create a temporary file " + prefix);
}

void ReplaceFile(const std::string& from, const std::string& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to disk.
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
    throw ExportWriteError(WriteCause(GetLastError()), "cannot rename " + from + " to " + to);
}

// The result is ignored, as on POSIX.
void RemoveFile(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

std::vector<uint8_t> Digest(DigestKind kind, std::span<const uint8_t> data) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The output is sized to the digest length in bytes, 20 for SHA-1 and 16 for MD5, which is the
    // size BCryptFinishHash is given.
    std::vector<uint8_t> out(kind == DigestKind::Sha1 ? 20 : 16);
    // The && chain stops at the first failing step. Whichever handles were opened before that step
    // are released below either way.
    const bool ok =
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(
            &algorithm, kind == DigestKind::Sha1 ? BCRYPT_SHA1_ALGORITHM : BCRYPT_MD5_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
        BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(data.data()), ULONG(data.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, out.data(), ULONG(out.size()), 0));
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok) throw MnyError(MnyError::Kind::Io, "password digest failed");
    return out;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int n = 0;
    // The wide command line is split again and each argument is turned into UTF-8 with Narrow. The
    // array is freed with LocalFree.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    // If splitting fails, the ANSI argv is returned as it is.
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) args.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace fvd::mnysys
#endif
