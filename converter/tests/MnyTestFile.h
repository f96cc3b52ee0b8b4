// Hand-made Money files for tests: a header page, enciphered catalogue pages, and helpers
// that lay out table definitions, data pages, rows and long values byte by byte, so a test
// shows exactly the structure it exercises.
#pragma once

#include "converter/MnyCipher.h"
#include "converter/MnyFile.h"
#include "converter/MnyHeader.h"
#include "converter/Rc4.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fvd::test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline void Append16(Bytes& b, uint32_t v) { Put16(b, b.size(), v); }
inline void Append32(Bytes& b, uint32_t v) { Put32(b, b.size(), v); }
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline uint32_t RowWord(uint32_t page, uint8_t row) { return (page << 8) | row; }

inline Bytes Utf16(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) Append16(b, c);
    return b;
}

// Page 0 with the given flags, salt and check bytes, its region masked as Money does.
inline Bytes HeaderPage(uint8_t flags, const Bytes& salt, const Bytes& check = {0, 0, 0, 0}) {
    Bytes page(kMnyPageSize, 0);
    std::memcpy(page.data() + 4, "MSISAM Database", 15);
    page[0x14] = 0x01;
    std::memcpy(page.data() + 0x72, salt.data(), 8);
    std::memcpy(page.data() + 0x2E9 + salt[0], check.data(), 4);
    const uint8_t maskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4Apply(maskKey, std::span<uint8_t>(page.data() + 0x18, 128));
    page[0x298] = flags;
    return page;
}

// A table definition page (no continuation) for columns described as
// {type, number, varIndex, fixed, length, name}.
struct ColumnLayout {
    uint8_t type;
    uint16_t number;
    uint16_t varIndex;
    bool fixed;
    uint16_t length;
    std::u16string name;
};

// `realIndexes` blank index counters push the columns further down, across a page; the
// index definitions that would follow the names are left out, as the reader skips them.
inline Bytes TableDefinition(uint32_t rowCount, uint32_t usageMap, const std::vector<ColumnLayout>& columns,
                             uint32_t realIndexes = 0) {
    Bytes d(63 + 12 * realIndexes, 0);
    d[0] = 0x02;
    d[1] = 0x01;
    Put32(d, 16, rowCount);
    d[40] = 0x4E;
    uint16_t vars = 0;
    for (const auto& c : columns) vars += c.fixed ? 0 : 1;
    Put16(d, 41, columns.size());
    Put16(d, 43, vars);
    Put16(d, 45, columns.size());
    Put32(d, 51, realIndexes);
    Put32(d, 55, usageMap);
    for (const auto& c : columns) {
        Bytes desc(25, 0);
        desc[0] = c.type;
        Put16(desc, 5, c.number);
        Put16(desc, 7, c.varIndex);
        desc[15] = c.fixed ? 0x03 : 0x02;
        Put16(desc, 23, c.length);
        Append(d, desc);
    }
    for (const auto& c : columns) {
        Bytes name = Utf16(c.name);
        Append16(d, name.size());
        Append(d, name);
    }
    Append16(d, 0xFFFF);  // end of the column usage-map entries
    Put32(d, 8, d.size());
    return d;
}

// A data page (type 0x01) owned by `owner` (or "LVAL") holding rows; each row may carry
// slot flags (0x8000 deleted, 0x4000 overflow).
struct RowLayout {
    Bytes bytes;
    uint16_t flags = 0;
};

inline Bytes DataPage(uint32_t owner, const std::vector<RowLayout>& rows, bool longValues = false) {
    Bytes page(kMnyPageSize, 0);
    page[0] = 0x01;
    page[1] = 0x01;
    if (longValues) std::memcpy(page.data() + 4, "LVAL", 4);
    else Put32(page, 4, owner);
    Put16(page, 0x0C, rows.size());
    size_t end = kMnyPageSize;
    for (size_t i = 0; i < rows.size(); ++i) {
        size_t start = end - rows[i].bytes.size();
        std::memcpy(page.data() + start, rows[i].bytes.data(), rows[i].bytes.size());
        Put16(page, 0x0E + 2 * i, start | rows[i].flags);
        end = start;
    }
    Put16(page, 2, end - (0x0E + 2 * rows.size()));
    return page;
}

// A row of a table with only variable columns and Booleans: `vars[j]` is the value of the
// variable column of index j (empty for null), `present` the null-mask bits by column number.
inline Bytes Row(uint16_t columnCount, const std::vector<Bytes>& vars, const std::vector<int>& present) {
    Bytes r;
    Append16(r, columnCount);
    std::vector<uint16_t> offsets;
    for (const auto& v : vars) {
        offsets.push_back(r.size());
        Append(r, v);
    }
    Append16(r, r.size());  // end of data
    for (size_t j = offsets.size(); j-- > 0;) Append16(r, offsets[j]);
    Append16(r, offsets.size());
    Bytes mask((columnCount + 7) / 8, 0);
    for (int c : present) mask[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    Append(r, mask);
    return r;
}

// The catalogue's definition (for page 2), its columns stored variable-length, and one of
// its rows naming a table.
inline Bytes CatalogueDefinition(uint32_t rowCount, uint32_t usageMap) {
    Bytes d = TableDefinition(rowCount, usageMap,
                              {{0x04, 0, 0, false, 4, u"Id"}, {0x0A, 1, 1, false, 128, u"Name"},
                               {0x03, 2, 2, false, 2, u"Type"}, {0x04, 3, 3, false, 4, u"Flags"}});
    d[40] = 0x53;
    d.resize(kMnyPageSize, 0);
    return d;
}

inline Bytes CatalogueRow(uint32_t tdefPage, const std::u16string& name, uint16_t type = 1, uint32_t flags = 0) {
    Bytes id, kind, fl;
    Append32(id, tdefPage);
    Append16(kind, type);
    Append32(fl, flags);
    return Row(4, {id, Utf16(name), kind, fl}, {0, 1, 2, 3});
}

// A file whose pages 1..14 are enciphered for `password` with the MD5 digest scheme and no
// check bytes; page 2 is the minimal mark of the catalogue definition. `pages` follow.
inline Bytes MoneyFile(const std::string& password, const std::vector<Bytes>& extraPages,
                       const Bytes& catalogue = {}) {
    const Bytes salt = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xE3, 0x40};
    Bytes file = HeaderPage(0x05, salt);
    for (uint32_t n = 1; n <= 14; ++n) {
        Bytes page(kMnyPageSize, 0);
        if (n == 2) {
            if (!catalogue.empty()) page = catalogue;
            page[0] = 0x02;
            page[1] = 0x01;
            page[40] = 0x53;
        }
        Append(file, page);
    }
    MnyHeader header = ParseMnyHeader(file);
    MnyCipher cipher = MnyCipher::Open(header, password);
    for (uint32_t n = 1; n <= 14; ++n)
        cipher.DecipherPage(n, std::span<uint8_t>(file.data() + n * kMnyPageSize, kMnyPageSize));
    for (const auto& p : extraPages) Append(file, p);
    return file;
}

}  // namespace fvd::test
