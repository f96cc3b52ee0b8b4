/*
 * Encodes table rows in stored form: a 16-bit column count, a fixed area, the variable-length
 * values, their offset table with end offset and count, and then the null mask. VariableStorage
 * makes Boolean the only fixed type and gives every other column the next variable index. The
 * constructor derives the row geometry once from those columns. Encode then converts each value
 * list through FieldBytes, which sends Memo and OLE values to the long-value writer. Booleans take
 * no row bytes, because their value is their mask bit.
 */
#include "converter/mnygen/MnyRowEncoder.h"

#include "converter/mnygen/MnyTextEncoder.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace fvd::mnygen {

std::vector<MnyWriteColumn> VariableStorage(const std::vector<MnyColumn>& columns, const std::vector<bool>& required) {
    std::vector<MnyWriteColumn> out;
    uint16_t varIndex = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        // `required` is indexed alongside `columns`, so it needs at least as many entries.
        MnyWriteColumn w{columns[i], required[i]};
        // Booleans count as fixed but stay at offset 0, and the constructor adds no size for them.
        w.column.fixed = w.column.type == kMnyBoolean;
        w.column.fixedOffset = 0;
        if (!w.column.fixed) w.column.varIndex = varIndex++;
        out.push_back(w);
    }
    return out;
}

Bytes GuidBytes(const std::string& text) {
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    // Braces, dashes and any other non-hex characters are dropped first, so any punctuation passes
    // as long as exactly 32 hex digits remain.
    if (hex.size() != 32) throw std::invalid_argument("not a GUID: " + text);
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16)); };
    Bytes b(16);
    // The first three groups are stored byte-reversed and the last eight bytes as written. For
    // example, text starting 00112233 gives bytes 33 22 11 00.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) b[i] = byteAt(order[i]);
    return b;
}

MnyRowEncoder::MnyRowEncoder(const std::vector<MnyWriteColumn>& columns, MnyLongValueWriter& longValues,
                             MnyWriteStats& stats)
    : FColumns(columns), FLongValues(longValues), FStats(stats) {
    for (const auto& w : columns) {
        const MnyColumn& c = w.column;
        // Sized from the highest column number plus one, so gaps in the numbering still get mask
        // bits.
        FStoredColumns = std::max<size_t>(FStoredColumns, c.number + 1u);
        // The fixed area reaches as far as the furthest end of any fixed non-Boolean column.
        if (c.fixed && c.type != kMnyBoolean) FFixedSize = std::max<size_t>(FFixedSize, c.fixedOffset + c.length);
        if (!c.fixed) FVarCount = std::max<size_t>(FVarCount, c.varIndex + 1u);
    }
}

Bytes MnyRowEncoder::FieldBytes(const MnyColumn& c, const MnyValue& v) {
    Bytes b;
    switch (c.type) {
    // Integer values are cut to the column's width.
    case kMnyByte: Put8(b, 0, static_cast<uint32_t>(v.integer)); break;
    case kMnyInteger: Put16(b, 0, static_cast<uint32_t>(v.integer)); break;
    case kMnyLong: Put32(b, 0, static_cast<uint32_t>(v.integer)); break;
    case kMnyCurrency: Put64(b, 0, static_cast<uint64_t>(v.integer)); break;
    case kMnyDouble: case kMnyDateTime: PutDouble(b, 0, v.real); break;
    case kMnyGuid: b = GuidBytes(v.text); break;
    case kMnyText: b = EncodePlainText(v.text); break;
    case kMnyMemo: {
        size_t switches = 0;
        Bytes text = EncodeCompressedText(v.text, &switches);
        // A leading FF FE marks text the encoder compressed, and such text is counted.
        if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) ++FStats.compressedTexts;
        FStats.textModeSwitches += switches;
        b = FLongValues.Field(text);
        break;
    }
    case kMnyOle: b = FLongValues.Field(v.blob); break;
    case kMnyBinary: b = v.blob; break;
    default: throw std::invalid_argument("mnygen cannot write column type " + std::to_string(c.type));
    }
    return b;
}

Bytes MnyRowEncoder::Encode(const std::vector<MnyValue>& values) {
    Bytes row;
    row.reserve(kMnyPageSize);
    Append16(row, static_cast<uint32_t>(FStoredColumns));
    // The fixed area follows the count and starts zeroed, so an unset fixed column reads as zeros.
    row.resize(2 + FFixedSize, 0);
    Bytes mask((FStoredColumns + 7) / 8, 0);
    auto setBit = [&](uint16_t number) { mask[number / 8] |= static_cast<uint8_t>(1u << (number % 8)); };

    std::vector<const Bytes*> vars(FVarCount, nullptr);
    std::vector<Bytes> held;
    // Reserving keeps the pointers into `held` valid, since at most one entry per column is pushed
    // and the buffer never moves.
    held.reserve(FColumns.size());
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const MnyColumn& c = FColumns[i].column;
        const MnyValue& v = values[i];
        if (c.type == kMnyBoolean) {
            // A Boolean sets its bit only when true, so false and null both store as a clear bit.
            if (v.integer != 0) setBit(c.number);
            continue;
        }
        // A null value leaves its bit clear and stores no bytes.
        if (v.isNull()) continue;
        setBit(c.number);
        held.push_back(FieldBytes(c, v));
        if (c.fixed) std::copy(held.back().begin(), held.back().end(), row.begin() + 2 + c.fixedOffset);
        else vars[c.varIndex] = &held.back();
    }
    // Trailing null variable columns take no entry at all.
    size_t stored = FVarCount;
    while (stored > 0 && vars[stored - 1] == nullptr) --stored;
    std::vector<uint16_t> offsets;
    // A null column before the last stored one gets the same offset as its successor, which reads
    // as zero length.
    for (size_t j = 0; j < stored; ++j) {
        offsets.push_back(static_cast<uint16_t>(row.size()));
        if (vars[j]) Append(row, *vars[j]);
    }
    // With no variable columns at all there is no table, not even the count. With all of them
    // null, only the end offset and a count of 0 are written.
    if (FVarCount > 0) {
        // Example: two values of 3 and 5 bytes starting at offset 6 have offsets 6 and 9 and end
        // at 14, written as 14, 9, 6, 2.
        Append16(row, static_cast<uint32_t>(row.size()));
        for (size_t j = offsets.size(); j-- > 0;) Append16(row, offsets[j]);
        Append16(row, static_cast<uint32_t>(offsets.size()));
    }
    Append(row, mask);
    return row;
}

}  // namespace fvd::mnygen
