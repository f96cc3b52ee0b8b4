// A table's definition (TDEF pages): its row count, usage map and columns sorted by column
// number. Continuation pages are followed with a cycle check; every offset is checked
// against the assembled definition, so a damaged definition throws MnyError(Corrupt).
#pragma once

#include "converter/MnyFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fvd {

// Jet data type codes used by Money files.
enum MnyType : uint8_t {
    kMnyBoolean = 0x01, kMnyByte = 0x02, kMnyInteger = 0x03, kMnyLong = 0x04,
    kMnyCurrency = 0x05, kMnySingle = 0x06, kMnyDouble = 0x07, kMnyDateTime = 0x08,
    kMnyBinary = 0x09, kMnyText = 0x0A, kMnyOle = 0x0B, kMnyMemo = 0x0C,
    kMnyGuid = 0x0F, kMnyNumeric = 0x10
};

struct MnyColumn {
    std::string name;
    uint8_t type = 0;
    uint16_t number = 0;       // bit in the null mask and logical order
    uint16_t varIndex = 0;     // entry in the row's variable-offset table
    bool fixed = false;        // stored in the fixed area (flag 0x01, whatever the type)
    uint16_t fixedOffset = 0;
    uint16_t length = 0;       // bytes (Text: 2 per character)
    uint8_t precision = 0;     // Numeric only
    uint8_t scale = 0;         // Numeric only
};

struct MnyTableDef {
    uint32_t tdefPage = 0;
    uint8_t tableType = 0;     // 0x4E user, 0x53 system
    uint32_t rowCount = 0;     // as the definition records it
    uint16_t varColumnCount = 0;
    uint32_t ownedPagesMap = 0;  // row address of the owned-pages usage map
    std::vector<MnyColumn> columns;  // sorted by number

    const MnyColumn* Find(const std::string& name) const;  // case-insensitive
};

MnyTableDef ReadTableDef(const MnyFile& file, uint32_t tdefPage);

}  // namespace fvd
