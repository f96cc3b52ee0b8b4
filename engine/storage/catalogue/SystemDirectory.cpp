/*
 * Keeps an in-memory list of database files, each a file type and its first page number, and
 * stores it through the system session in an internal transacted file on a fixed page. The list is
 * written as 5-byte items: the type byte, then the little-endian int32 page number. CreateFile and
 * GetFileFirstPageNo work on the memory list only, so changes persist when SaveDirectory runs.
 */
#include "engine/storage/catalogue/SystemDirectory.h"

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"

namespace fvd {

namespace {
constexpr int kItemSize = 5;
}

TFVDSystemDirectory::TFVDSystemDirectory(TFVDPageManager& PageManager)
    : LPageManager(PageManager), FHandle(PageManager, ptFileSystemDirectory) {}

void TFVDSystemDirectory::CreateDirectory() {
    FHandle.CreateFile(kSystemSessionID);
    // The new file must land on the reserved directory page, since LoadDirectory opens only that
    // page.
    if (FHandle.StartPageNo() != kSystemDirectoryPageNo)
        throw EFVDException(native::SystemDirectoryPageMismatch, kSystemDirectoryPageNo, FHandle.StartPageNo());
    FFileList.clear();
}

void TFVDSystemDirectory::LoadDirectory() {
    FHandle.OpenFile(kSystemDirectoryPageNo);
    auto bytes = FHandle.ReadAll(kSystemSessionID);
    FFileList.clear();
    // A trailing partial item shorter than 5 bytes is ignored.
    for (size_t at = 0; at + kItemSize <= bytes.size(); at += kItemSize)
        FFileList.push_back({bytes[at], GetLE<int32_t>(bytes.data() + at + 1)});
}

void TFVDSystemDirectory::SaveDirectory() {
    std::vector<uint8_t> bytes(FFileList.size() * kItemSize);
    for (size_t i = 0; i < FFileList.size(); ++i) {
        bytes[i * kItemSize] = FFileList[i].FileID;
        PutLE<int32_t>(bytes.data() + i * kItemSize + 1, FFileList[i].FirstPageNo);
    }
    FHandle.WriteFile(kSystemSessionID, bytes.data(), int32_t(bytes.size()), 0, acaNone);
}

void TFVDSystemDirectory::CreateFile(TFVDDBFileType FileType, int32_t FirstPageNo) {
    FFileList.push_back({uint8_t(FileType), FirstPageNo});
}

int32_t TFVDSystemDirectory::GetFileFirstPageNo(TFVDDBFileType FileType) const {
    for (const auto& item : FFileList)
        if (item.FileID == FileType) return item.FirstPageNo;
    return -1;
}

}  // namespace fvd
