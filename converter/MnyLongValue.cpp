/*
 * Reassembles Memo and OLE values from their 12-byte field header. The first word holds the kind
 * in its top two bits and the length in its low 30 bits. The next word is the address of the first
 * long-value row. Every row read goes through LongValueRow, which refuses pages not marked "LVAL".
 */
#include "converter/MnyLongValue.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"
#include "converter/MnyPage.h"

#include <set>

namespace fvd {

namespace {

constexpr size_t kHeaderSize = kMnyLongValueHeaderSize;

std::span<const uint8_t> LongValueRow(const MnyFile& file, MnyRowAddress at) {
    MnyDataPage page(file, at.page);
    if (!page.isLongValuePage())
        ThrowCorrupt("long value points to page " + std::to_string(at.page) + ", not a long-value page");
    return page.row(at.row);
}

}  // namespace

std::vector<uint8_t> ReadLongValue(const MnyFile& file, std::span<const uint8_t> field) {
    ByteReader r(field, "long value");
    uint32_t word = r.u32(0);
    size_t length = word & 0x3FFFFFFF;
    // Example: a first word of 0x80000005 gives kind 0x80 (inline) and length 5, with the data at
    // bytes 12..16 of the field.
    uint8_t kind = static_cast<uint8_t>((word >> 24) & 0xC0);
    MnyRowAddress first = MnyRowAddress::FromWord(r.u32(4));

    if (kind == kMnyLongValueInline) {
        ++file.stats().inlineLongValues;
        auto data = r.slice(kHeaderSize, length);
        return {data.begin(), data.end()};
    }
    if (kind == kMnyLongValueOneRow) {
        ++file.stats().oneRowLongValues;
        // Only the first length bytes of the row are kept; any trailing bytes are ignored.
        auto row = LongValueRow(file, first);
        if (row.size() < length)
            ThrowCorrupt("long value row shorter than its length " + std::to_string(length));
        return {row.begin(), row.begin() + length};
    }
    if (kind != kMnyLongValueChain) ThrowCorrupt("unknown long value kind " + std::to_string(kind));

    // A chain can never hold more than the file itself; checking this first keeps a
    // damaged length from reserving memory for nothing.
    if (length > static_cast<size_t>(file.pageCount()) * 4096)
        ThrowCorrupt("long value length " + std::to_string(length) + " exceeds the file");
    // Each piece starts with the 4-byte address of the next piece, and the rest is data. The last
    // piece is cut to what remains: length 6000 over 4000-byte pieces takes 4000, then 2000.
    std::vector<uint8_t> value;
    value.reserve(length);
    // The set is keyed by page and row, so revisiting any piece throws before the loop can run
    // forever.
    std::set<std::pair<uint32_t, uint8_t>> seen;
    MnyRowAddress at = first;
    // A chain of length 0 reads no rows and returns an empty value.
    while (value.size() < length) {
        // A null address before the length is reached means the chain is shorter than announced.
        if (at.isNull()) ThrowCorrupt("long value chain ends before its length " + std::to_string(length));
        if (!seen.insert({at.page, at.row}).second) ThrowCorrupt("long value chain loops");
        ByteReader piece(LongValueRow(file, at), "long value piece");
        MnyRowAddress next = MnyRowAddress::FromWord(piece.u32(0));
        auto data = piece.bytes().subspan(4);
        size_t take = std::min(data.size(), length - value.size());
        value.insert(value.end(), data.begin(), data.begin() + take);
        at = next;
        ++file.stats().chainPieces;
    }
    ++file.stats().chainedLongValues;
    return value;
}

}  // namespace fvd
