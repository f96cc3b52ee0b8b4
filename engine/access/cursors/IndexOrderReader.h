// Reads a table in the order of some of its fields through an index whose leading columns
// they are, filling record buffers from the index entries alone: for a statement that needs
// only fields the index holds, such as the per-account count and highest entry number.
// Only integer and calendar columns qualify (ascending, for the order): the index orders
// them as statements compare them, and equal values being identical, the order of rows
// within a group changes no result. Text follows the index's collation, which statements do
// not share, and a sum of floats depends on the order of its terms. The table must not
// change while it is read.
#pragma once

#include "engine/storage/btree/IndexScan.h"
#include "engine/storage/tables/TableData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fvd {

class TFVDIndexOrderReader {
public:
    // Null when no index of the table leads with orderFields and holds every readField.
    static std::unique_ptr<TFVDIndexOrderReader> ForFields(TFVDTableData& table, const std::vector<int>& orderFields,
                                                           const std::vector<int>& readFields);

    void First() { FScan.First(); }
    // The next record in order: null flags and values of the read fields, and the bookmark
    // (identifier and current flag) at bookmarkOffset. Other fields are left as they were.
    // False past the last record.
    bool Next(uint8_t* record, int32_t bookmarkOffset);

private:
    struct Copy {
        int32_t FieldNo;
        uint16_t KeyOffset;     // the part's null marker in the short key
        uint32_t RecordOffset;  // the value in the memory record
        uint16_t Size;
    };
    TFVDIndexOrderReader(TFVDTableData& table, TFVDBTreeRecordIndex& index, std::vector<Copy> copies);

    TFVDIndexScan FScan;
    std::vector<Copy> FCopies;
};

}  // namespace fvd
