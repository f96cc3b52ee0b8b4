/*
 * Implements the writer's growing buffer and the bounds check that every reader call passes before
 * it copies bytes or moves the position.
 */
#include "engine/storage/catalogue/TableMetaStream.h"

#include "engine/storage/base/FVDException.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace fvd {

void TableMetaWriter::Append(const uint8_t* data, size_t size) {
    // Returns before memcpy, so an empty source is never copied.
    if (size == 0) return;
    size_t at = FBytes.size();
    FBytes.resize(at + size);
    std::memcpy(FBytes.data() + at, data, size);
}

void TableMetaWriter::PutShortString(const std::string& s) {
    uint8_t n = uint8_t(std::min<size_t>(s.size(), 255));
    Append(&n, 1);
    Append(reinterpret_cast<const uint8_t*>(s.data()), n);
}

void TableMetaReader::Need(size_t n, int code) const {
    // Compares n with the bytes remaining rather than FPos + n with FSize, so a huge n cannot wrap
    // the sum. FPos never passes FSize.
    if (n > FSize - FPos) throw EFVDException(code, native::CannotReadStreamAt, FPos, FSize, n, FSize - FPos);
}

std::string TableMetaReader::GetShortString(int code) {
    uint8_t n = Get<uint8_t>(code);
    // The length byte is checked against what remains before any character is copied.
    Need(n, code);
    std::string s(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    return s;
}

std::vector<uint8_t> TableMetaReader::GetBytes(size_t n, int code) {
    Need(n, code);
    std::vector<uint8_t> bytes(FData + FPos, FData + FPos + n);
    FPos += n;
    return bytes;
}

}  // namespace fvd
