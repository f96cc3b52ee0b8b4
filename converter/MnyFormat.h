// The fixed numbers of the Money (MSISAM) page format: page types, header fields, data-page
// and row-offset layout, usage maps, long values and table-definition offsets. The reader
// and the test-file writer (mnygen) both take them from here, so they cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fvd {

constexpr size_t kMnyPageSize = 4096;

// Page types (byte 0 of every page).
constexpr uint8_t kMnyPageHeader = 0x00;
constexpr uint8_t kMnyPageData = 0x01;  // also long-value pages
constexpr uint8_t kMnyPageTdef = 0x02;
constexpr uint8_t kMnyPageIndexLeaf = 0x04;
constexpr uint8_t kMnyPageUsageMap = 0x05;

// Header page (page 0).
constexpr char kMnyEngineName[] = "MSISAM Database";  // 15 bytes at offset 4
constexpr size_t kMnyEngineNameAt = 0x04;
constexpr size_t kMnyEngineVersionAt = 0x14;  // 0x01: Jet 4
constexpr size_t kMnyMaskedStart = 0x18;
constexpr size_t kMnyMaskedLength = 128;
constexpr uint8_t kMnyMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr size_t kMnyCodePageAt = 0x3C;
constexpr size_t kMnySortOrderAt = 0x6E;
constexpr size_t kMnySaltAt = 0x72;       // the creation date's 8 bytes
constexpr size_t kMnyFlagsAt = 0x298;     // cipher flags
constexpr size_t kMnyCheckBase = 0x2E9;   // check bytes at this + first salt byte
constexpr uint8_t kMnyFlagsDigestMd5 = 0x1D;   // as Money 2004/2005 write them
constexpr uint8_t kMnyFlagsDigestSha1 = 0x3D;  // as Money 2008 and later write them

// Pages 1..14 are enciphered; the digest scheme hashes a 40-byte password block.
constexpr uint32_t kMnyLastEncipheredPage = 14;
constexpr size_t kMnyPasswordBlockSize = 40;
constexpr size_t kMnyDigestKeySize = 16;

// Data pages.
constexpr size_t kMnyFreeSpaceAt = 0x02;
constexpr size_t kMnyOwnerAt = 0x04;  // owning TDEF page, or "LVAL"
constexpr size_t kMnySlotCountAt = 0x0C;
constexpr size_t kMnySlotTableAt = 0x0E;
constexpr uint16_t kMnySlotOffsetMask = 0x1FFF;
constexpr uint16_t kMnySlotDeleted = 0x8000;
constexpr uint16_t kMnySlotOverflow = 0x4000;
constexpr size_t kMnyMaxSlotsPerPage = 255;  // a row address holds the slot in one byte

// Usage maps.
constexpr uint8_t kMnyMapInline = 0x00;
constexpr uint8_t kMnyMapReference = 0x01;
constexpr size_t kMnyMapPageBitmapAt = 4;
constexpr uint32_t kMnyPagesPerMapPage = (kMnyPageSize - kMnyMapPageBitmapAt) * 8;

// Long values (Memo, OLE): a 12-byte field header, kind in the top two bits of its first word.
constexpr size_t kMnyLongValueHeaderSize = 12;
constexpr uint8_t kMnyLongValueInline = 0x80;
constexpr uint8_t kMnyLongValueOneRow = 0x40;
constexpr uint8_t kMnyLongValueChain = 0x00;
constexpr uint32_t kMnyLongValueLengthMask = 0x3FFFFFFF;

// Table definitions, offsets in the assembled definition.
constexpr size_t kMnyTdefNextPageAt = 4;
constexpr size_t kMnyTdefContinuationHeader = 8;  // dropped from every continuation page
constexpr size_t kMnyTdefLengthAt = 8;
constexpr size_t kMnyTdefRowCountAt = 16;
constexpr size_t kMnyTdefTableTypeAt = 40;
constexpr size_t kMnyTdefMaxColumnsAt = 41;
constexpr size_t kMnyTdefVarColumnsAt = 43;
constexpr size_t kMnyTdefColumnsAt = 45;
constexpr size_t kMnyTdefIndexesAt = 47;
constexpr size_t kMnyTdefRealIndexesAt = 51;
constexpr size_t kMnyTdefOwnedMapAt = 55;
constexpr size_t kMnyTdefFreeMapAt = 59;
constexpr size_t kMnyTdefIndexCountersAt = 63;
constexpr size_t kMnyRealIndexCounterSize = 12;
constexpr size_t kMnyColumnDescriptorSize = 25;
constexpr size_t kMnyRealIndexSize = 52;
constexpr size_t kMnyLogicalIndexSize = 28;
constexpr uint8_t kMnyUserTable = 0x4E;
constexpr uint8_t kMnySystemTable = 0x53;
constexpr uint8_t kMnyColumnFixed = 0x01;     // descriptor flags (byte 15)
constexpr uint8_t kMnyColumnNullable = 0x02;

// The system catalogue (MSysObjects).
constexpr uint32_t kMnyCatalogueTdef = 2;
constexpr int64_t kMnyObjectTable = 1;
constexpr int64_t kMnySystemObjectFlags = 0x80000002;
constexpr uint32_t kMnyTablesContainerId = 0x0F000001;

}  // namespace fvd
