/*
 * Converts a table's counters to the byte layout the counters file stores, converts them back, and
 * writes them through the file handle. Encode sizes its buffer from the number of auto-increment
 * slots. Decode reads only content whose length matches the count it holds exactly, and Save
 * replaces the file's content with the encoded bytes.
 */
#include "engine/storage/catalogue/TableCounters.h"

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"

namespace fvd {

std::vector<uint8_t> TFVDTableCounters::Encode() const {
    // Count, one int64 per slot, then state and record count; for example three slots give 4 + 24
    // + 8 = 36 bytes.
    std::vector<uint8_t> bytes(4 + 8 * LastAutoIncValues.size() + 8);
    PutLE<int32_t>(bytes.data(), int32_t(LastAutoIncValues.size()));
    size_t at = 4;
    for (int64_t v : LastAutoIncValues) {
        PutLE<int64_t>(bytes.data() + at, v);
        at += 8;
    }
    PutLE<int32_t>(bytes.data() + at, TableState);
    PutLE<int32_t>(bytes.data() + at + 4, RecordCount);
    return bytes;
}

TFVDTableCounters TFVDTableCounters::Decode(const std::vector<uint8_t>& bytes) {
    // Twelve bytes is the smallest valid content: a zero count plus the table state and the record
    // count.
    if (bytes.size() < 12) throw EFVDException(native::InvalidTableHeaderData);
    int32_t n = GetLE<int32_t>(bytes.data());
    // A negative count is refused before size_t(n) is used in the length check. With n = 3,
    // exactly 36 bytes pass, and 35 or 37 are refused.
    if (n < 0 || bytes.size() != 4 + 8 * size_t(n) + 8) throw EFVDException(native::InvalidTableHeaderData);
    TFVDTableCounters c;
    size_t at = 4;
    for (int32_t i = 0; i < n; ++i, at += 8) c.LastAutoIncValues.push_back(GetLE<int64_t>(bytes.data() + at));
    c.TableState = GetLE<int32_t>(bytes.data() + at);
    c.RecordCount = GetLE<int32_t>(bytes.data() + at + 4);
    return c;
}

void TFVDTableMostUpdatedFile::Save(int32_t SessionID, const TFVDTableCounters& counters) {
    auto bytes = counters.Encode();
    // Every save rewrites the whole content, uncompressed (acaNone).
    FHandle.WriteFile(SessionID, bytes.data(), int32_t(bytes.size()), 0, acaNone);
}

}  // namespace fvd
