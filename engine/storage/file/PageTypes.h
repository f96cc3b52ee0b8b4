// Page types, the page item identifier and the fixed numbers every storage layer shares.
// A page type above 12 has no name: PageTypeName raises "Unknown Page Type" for it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/base/LittleEndian.h"

namespace fvd {

enum TFVDPageType : uint16_t {
    ptUnknown = 0,
    ptEmpty = 1,
    ptEAM = 2,
    ptPFS = 3,
    ptFileSystemDirectory = 4,
    ptActiveSessionList = 5,
    ptTableList = 6,
    ptTableLocks = 7,
    ptTableMetaData = 8,
    ptTableMostUpdated = 9,
    ptTableRecord = 10,
    ptTableBlob = 11,
    ptTableIndex = 12,
};

// Asking for this type skips the page type check on reading.
constexpr uint16_t kAnyPageType = 255;

constexpr int32_t kSystemSessionID = -2;   // the engine's own session (catalogue files)
constexpr int32_t kInvalidSessionID = -1;

constexpr uint16_t kDiskPageHeaderSize = 40;
constexpr uint16_t kDefaultPageSize = 4096;
constexpr uint16_t kDefaultPageCountInExtent = 8;

// State of a released page; live pages carry 0 .. kMaxLivePageState.
constexpr int32_t kReleasedPageState = 0x7FFFFFFF;
constexpr int32_t kPageStateWrap = 0x7FFFFFFD;     // a write reaching this stores 0
constexpr int32_t kMaxLivePageState = 0x7FFFFFFC;
constexpr int32_t kNewPageStateLimit = 0x3FFFFFFF; // random State of an added page is below

// "EAM Page", "TableRecord Page", ...; raises code 30382 for a type above 12.
std::string PageTypeName(int pageType);

// Identifies an item (a record, a BLOB) on a page: 6 bytes on disk, page number then item.
struct TFVDPageItemID {
    int32_t PageNo = -1;
    uint16_t PageItemNo = 0;

    static constexpr size_t kSize = 6;
    void Store(uint8_t* p) const { PutLE<int32_t>(p, PageNo); PutLE<uint16_t>(p + 4, PageItemNo); }
    static TFVDPageItemID Load(const uint8_t* p) { return {GetLE<int32_t>(p), GetLE<uint16_t>(p + 4)}; }
    bool operator==(const TFVDPageItemID&) const = default;
};

}  // namespace fvd
