/*
 * Keeps the table list in memory and maps it to and from fixed 272-byte entries in a transacted
 * internal file. CreateFile or OpenFile attaches the handle, and Load then replaces the in-memory
 * list with every whole entry read in the system session. AddTable, RenameTable and RemoveTable
 * change only the in-memory list until Save rewrites the whole file. Every lookup goes through
 * Find, which compares Windows-1252 upper-cased names. Names are cut to 255 characters both when
 * stored and when searched, so a long name still finds the entry it was saved under.
 */
#include "engine/storage/catalogue/TableListFile.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"

namespace fvd {

// ASCII a..z and the bytes 0xE0..0xFE, except 0xF7 (the division sign), move down 32 to their
// capitals. Three letters move down 16, and ÿ maps to 0x9F. Any other byte is left as it is, so é
// (0xE9) becomes É (0xC9) while digits and spaces are kept.
std::string Cp1252UpperName(const std::string& name) {
    std::string up = name;
    for (char& ch : up) {
        uint8_t c = uint8_t(ch);
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 32);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c = uint8_t(c - 32);
        else if (c == 0x9A || c == 0x9C || c == 0x9E)
            c = uint8_t(c - 16);  // š œ ž
        else if (c == 0xFF)
            c = 0x9F;  // ÿ
        ch = char(c);
    }
    return up;
}

TFVDTableListFile::TFVDTableListFile(TFVDPageManager& PageManager)
    : LPageManager(PageManager), FHandle(PageManager, ptTableList) {}

void TFVDTableListFile::CreateFile() {
    // A second create or open on a handle that is already attached is refused.
    if (FHandle.IsOpened()) throw EFVDException(native::TableListFileAlreadyOpened);
    FHandle.CreateFile(kSystemSessionID);
    // A new file starts with an empty list; nothing is written until Save.
    FTableList.clear();
}

void TFVDTableListFile::OpenFile(int32_t StartPageNo) {
    if (FHandle.IsOpened()) throw EFVDException(native::TableListFileAlreadyOpened);
    // The handle is only attached here; the in-memory list keeps its old content until Load is
    // called.
    FHandle.OpenFile(StartPageNo);
}

void TFVDTableListFile::Load() {
    auto bytes = FHandle.ReadAll(kSystemSessionID);
    FTableList.clear();
    // Only whole entries are read, so a trailing partial entry is ignored. Each entry holds a
    // length byte at 0, name bytes from 1, then little-endian int32 values at 256, 260, 264 and
    // 268.
    for (size_t at = 0; at + TFVDTableListItem::kSize <= bytes.size(); at += TFVDTableListItem::kSize) {
        const uint8_t* e = bytes.data() + at;
        TFVDTableListItem item;
        // The length byte is at most 255, so the name never reads past offset 255 into the
        // TableID.
        item.TableName.assign(reinterpret_cast<const char*>(e + 1), e[0]);
        item.TableID = GetLE<int32_t>(e + 256);
        item.MetaDataFilePageNo = GetLE<int32_t>(e + 260);
        item.MostUpdatedFilePageNo = GetLE<int32_t>(e + 264);
        item.LocksFilePageNo = GetLE<int32_t>(e + 268);
        FTableList.push_back(std::move(item));
    }
}

void TFVDTableListFile::Save() {
    // Zero-filled, so the name bytes beyond each name's length are stored as zeros.
    std::vector<uint8_t> bytes(FTableList.size() * TFVDTableListItem::kSize, 0);
    for (size_t i = 0; i < FTableList.size(); ++i) {
        uint8_t* e = bytes.data() + i * TFVDTableListItem::kSize;
        const auto& item = FTableList[i];
        // Cut to 255 so the length fits its byte and the copy stays inside the 255 name bytes.
        size_t n = std::min<size_t>(item.TableName.size(), 255);
        e[0] = uint8_t(n);
        std::memcpy(e + 1, item.TableName.data(), n);
        PutLE<int32_t>(e + 256, item.TableID);
        PutLE<int32_t>(e + 260, item.MetaDataFilePageNo);
        PutLE<int32_t>(e + 264, item.MostUpdatedFilePageNo);
        PutLE<int32_t>(e + 268, item.LocksFilePageNo);
    }
    // Replaces the whole stored content; an empty list writes zero bytes.
    FHandle.WriteFile(kSystemSessionID, bytes.data(), int32_t(bytes.size()), 0, acaNone);
}

int TFVDTableListFile::Find(const std::string& TableName) const {
    // Linear scan in which the first match wins. Each stored name is upper-cased again on every
    // call.
    std::string wanted = Cp1252UpperName(TableName.substr(0, 255));
    for (size_t i = 0; i < FTableList.size(); ++i)
        if (Cp1252UpperName(FTableList[i].TableName) == wanted) return int(i);
    return -1;
}

void TFVDTableListFile::AddTable(int32_t TableID, const std::string& TableName, int32_t LocksFilePageNo,
                                 int32_t MostUpdatedFilePageNo, int32_t MetadataFilePageNo) {
    // The duplicate check ignores case, so adding 'COMPTE' beside 'Compte' fails with 30395.
    if (Find(TableName) >= 0) throw EFVDException(native::CreateTableAlreadyExists, TableName);
    // The braces follow the struct's field order (metadata, counters, locks), which differs from
    // the parameter order.
    FTableList.push_back(
        {TableName.substr(0, 255), TableID, MetadataFilePageNo, MostUpdatedFilePageNo, LocksFilePageNo});
}

TFVDTableListItem TFVDTableListFile::OpenTable(const std::string& TableName) const {
    int i = Find(TableName);
    if (i < 0) throw EFVDException(native::TableNotExists_30396, TableName);
    return FTableList[size_t(i)];
}

void TFVDTableListFile::RemoveTable(const std::string& TableName) {
    int i = Find(TableName);
    if (i < 0) throw EFVDException(native::TableNotExists_30397, TableName);
    // The entry leaves only the in-memory list; the file keeps it until Save.
    FTableList.erase(FTableList.begin() + i);
}

void TFVDTableListFile::RenameTable(const std::string& TableName, const std::string& newTableName) {
    int i = Find(TableName);
    if (i < 0) throw EFVDException(native::TableNotExists_30405, TableName);
    int other = Find(newTableName);
    // A new name that matches only this table, such as a change of case from 'echeanc' to
    // 'ECHEANC', is allowed; a match with another table fails.
    if (other >= 0 && other != i) throw EFVDException(native::CreateTableAlreadyExists, newTableName);
    FTableList[size_t(i)].TableName = newTableName.substr(0, 255);
}

bool TFVDTableListFile::TableExists(const std::string& TableName) const { return Find(TableName) >= 0; }

std::vector<std::string> TFVDTableListFile::GetTablesList() const {
    std::vector<std::string> names;
    for (const auto& item : FTableList) names.push_back(item.TableName);
    return names;
}

}  // namespace fvd
