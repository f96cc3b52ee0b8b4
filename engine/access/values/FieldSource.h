// What an expression reads from the row it is evaluated on: a cursor's current record, a
// relational operator's row, or a test's record. Fields are found by name once, when the
// expression is bound, and read by number for every row.
#pragma once

#include <cstdint>
#include <string>

#include "engine/access/values/Variant.h"

namespace fvd {

class TFVDFieldSource {
public:
    static constexpr int kFieldNotFound = -1;
    static constexpr int kFieldAmbiguous = -2;

    virtual ~TFVDFieldSource() = default;
    // Field number (from 0) of a name compared without regard to case, under a table name or
    // alias when one is given (empty otherwise); kFieldNotFound or kFieldAmbiguous.
    virtual int FindField(const std::string& tableName, const std::string& fieldName) const = 0;
    virtual TFVDBaseFieldType FieldType(int field) const = 0;
    // The field of the current row; memo and BLOB fields come in full as text.
    virtual void GetFieldValue(int field, TFVDVariant& value) const = 0;
    // ROWNUM: number of the current result row, from 1.
    virtual int64_t RowNumber() const { return 0; }
    // LASTAUTOINC: false when the table or field is unknown.
    virtual bool LastAutoInc(const std::string& /*table*/, const std::string& /*field*/, bool /*memory*/,
                             int64_t& /*value*/) const {
        return false;
    }
};

}  // namespace fvd
