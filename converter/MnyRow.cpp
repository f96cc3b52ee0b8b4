/*
 * Turns a stored row into one value per column, in def.columns order. A row begins with its stored
 * column count, and fixed-length data follows at offset 2. The variable-length data comes next,
 * then the variable-offset table stored backwards, and finally the null mask. DecodeMnyField turns
 * each column's bytes into a value by type.
 */
#include "converter/MnyRow.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"
#include "converter/MnyLongValue.h"
#include "converter/MnyText.h"

#include <cstdio>
#include <cstring>

namespace fvd {

namespace {

// A size of 0 means the field's width is not checked: Text, Memo, OLE, Binary and Boolean.
size_t FixedSize(uint8_t type) {
    switch (type) {
    case kMnyByte: return 1;
    case kMnyInteger: return 2;
    case kMnyLong: case kMnySingle: return 4;
    case kMnyCurrency: case kMnyDouble: case kMnyDateTime: return 8;
    case kMnyGuid: return 16;
    case kMnyNumeric: return 17;
    default: return 0;
    }
}

std::string GuidText(ByteReader r) {
    // The braced, upper-case text is 38 characters plus the terminator, which fits in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", r.u32(0), r.u16(4),
                  r.u16(6), r.u8(8), r.u8(9), r.u8(10), r.u8(11), r.u8(12), r.u8(13), r.u8(14), r.u8(15));
    return buf;
}

// Sign byte, then a 128-bit magnitude as four 32-bit words, most significant first.
std::string NumericText(ByteReader r, uint8_t scale) {
    // A 128-bit integer holds all four words. Digits come out least significant first, and the
    // do-while gives "0" for a zero magnitude.
    unsigned __int128 magnitude = 0;
    for (int w = 0; w < 4; ++w) magnitude = (magnitude << 32) | r.u32(1 + 4 * w);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale > 38) ThrowCorrupt("numeric scale " + std::to_string(scale));
    if (scale > 0) {
        // Example: digits "5" with scale 2 are padded to "005", and the point is inserted to give
        // "0.05".
        if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.end() - scale, '.');
    }
    // A set sign byte on a zero magnitude prints no minus sign, so "0.00" never becomes "-0.00".
    bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return (r.u8(0) != 0 && !zero ? "-" : "") + digits;
}

}  // namespace

MnyValue DecodeMnyField(const MnyFile& file, const MnyColumn& column, std::span<const uint8_t> bytes) {
    // The width check comes before any read, so a wrong-sized field throws instead of being read
    // short or long.
    size_t size = FixedSize(column.type);
    if (size != 0 && bytes.size() != size)
        ThrowCorrupt("column " + column.name + " holds " + std::to_string(bytes.size()) + " bytes, expected " +
                     std::to_string(size));
    ByteReader r(bytes, "field");
    switch (column.type) {
    case kMnyByte: return MnyValue::Integer(r.u8(0));
    // Casting to signed types sign-extends Integer and Long values.
    case kMnyInteger: return MnyValue::Integer(static_cast<int16_t>(r.u16(0)));
    case kMnyLong: return MnyValue::Integer(static_cast<int32_t>(r.u32(0)));
    // Currency is returned as the stored 64-bit integer, unchanged.
    case kMnyCurrency: return MnyValue::Integer(static_cast<int64_t>(r.u64(0)));
    case kMnySingle: {
        uint32_t bits = r.u32(0);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return MnyValue::Real(f);
    }
    case kMnyDouble: case kMnyDateTime: return MnyValue::Real(r.f64(0));
    case kMnyGuid: return MnyValue::Text(GuidText(r));
    case kMnyNumeric: return MnyValue::Text(NumericText(r, column.scale));
    case kMnyText: return MnyValue::Text(DecodeMnyText(bytes, &file.stats().textModeSwitches));
    case kMnyMemo: return MnyValue::Text(DecodeMnyText(ReadLongValue(file, bytes), &file.stats().textModeSwitches));
    case kMnyOle: return MnyValue::Blob(ReadLongValue(file, bytes));
    case kMnyBinary: return MnyValue::Blob({bytes.begin(), bytes.end()});
    default: ThrowCorrupt("column " + column.name + " has unknown type " + std::to_string(column.type));
    }
}

std::vector<MnyValue> DecodeMnyRow(const MnyFile& file, const MnyTableDef& def, std::span<const uint8_t> row) {
    ByteReader r(row, "row");
    // Columns numbered at or above the stored count are absent from this row. They read as null,
    // or as 0 for Boolean.
    size_t storedColumns = r.u16(0);
    // One mask bit per stored column, rounded up: 10 columns take 2 bytes.
    size_t maskSize = (storedColumns + 7) / 8;
    if (maskSize + 2 > row.size()) ThrowCorrupt("row too short for its null mask");
    auto mask = row.subspan(row.size() - maskSize);
    // Column 9 is bit 1 of mask byte 1.
    auto present = [&](uint16_t number) {
        return number < storedColumns && (mask[number / 8] & (1u << (number % 8))) != 0;
    };

    // The variable-offset table, stored backwards before the null mask.
    size_t t = row.size() - maskSize;
    size_t varCount = 0;
    size_t endOfData = t;
    if (def.varColumnCount > 0) {
        if (t < 4) ThrowCorrupt("row too short for its variable-column table");
        // Example with t = 100 and 3 variable columns: the count is at 98, column offsets j = 0,
        // 1, 2 are at 96, 94 and 92, and endOfData is at 90.
        varCount = r.u16(t - 2);
        if (4 + 2 * varCount > t) ThrowCorrupt("row claims " + std::to_string(varCount) + " variable columns");
        endOfData = r.u16(t - 4 - 2 * varCount);
        if (endOfData > t - 4 - 2 * varCount) ThrowCorrupt("row data runs into its variable-column table");
    }
    // Index varCount stands for the end of the last variable column, so it ends at endOfData.
    auto varOffset = [&](size_t j) { return j == varCount ? endOfData : static_cast<size_t>(r.u16(t - 4 - 2 * j)); };

    std::vector<MnyValue> values;
    values.reserve(def.columns.size());
    for (const auto& c : def.columns) {
        // A Boolean's value is its mask bit itself, so it is never null.
        if (c.type == kMnyBoolean) {
            values.push_back(MnyValue::Integer(present(c.number) ? 1 : 0));
            continue;
        }
        if (!present(c.number)) {
            values.push_back(MnyValue::Null());
            continue;
        }
        std::span<const uint8_t> bytes;
        if (c.fixed) {
            // Fixed offsets count from after the 2-byte column count.
            bytes = r.slice(2 + static_cast<size_t>(c.fixedOffset), c.length);
        } else {
            // A variable index past the row's own count reads as null rather than throwing.
            if (c.varIndex >= varCount) {
                values.push_back(MnyValue::Null());
                continue;
            }
            size_t from = varOffset(c.varIndex), to = varOffset(c.varIndex + 1);
            if (from > to || to > endOfData)
                ThrowCorrupt("column " + c.name + " has impossible offsets " + std::to_string(from) + ".." +
                             std::to_string(to));
            bytes = row.subspan(from, to - from);
        }
        values.push_back(DecodeMnyField(file, c, bytes));
    }
    return values;
}

}  // namespace fvd
