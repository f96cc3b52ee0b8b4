// Builds one row of a table by column name: columns not set are null (Booleans false), and
// a column the layout lacks is silently left out, so one household fills every layout.
#pragma once

#include "converter/MnyValue.h"
#include "converter/mnygen/MnySchema.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace fvd::mnygen {

class MnyRowBuilder {
public:
    explicit MnyRowBuilder(const std::vector<MnyLayoutColumn>& columns) : FColumns(columns) {
        for (size_t i = 0; i < columns.size(); ++i) FIndex[columns[i].name] = i;
        Reset();
    }
    MnyRowBuilder& Int(const std::string& name, int64_t v) { return Set(name, MnyValue::Integer(v)); }
    MnyRowBuilder& Real(const std::string& name, double v) { return Set(name, MnyValue::Real(v)); }
    MnyRowBuilder& Text(const std::string& name, std::string v) { return Set(name, MnyValue::Text(std::move(v))); }
    MnyRowBuilder& Bool(const std::string& name, bool v) { return Set(name, MnyValue::Integer(v ? 1 : 0)); }
    MnyRowBuilder& Blob(const std::string& name, std::vector<uint8_t> v) {
        return Set(name, MnyValue::Blob(std::move(v)));
    }
    // The row built so far; the builder starts again from an empty row.
    std::vector<MnyValue> Take() {
        std::vector<MnyValue> row = std::move(FRow);
        Reset();
        return row;
    }

private:
    MnyRowBuilder& Set(const std::string& name, MnyValue v) {
        auto it = FIndex.find(name);
        if (it != FIndex.end()) FRow[it->second] = std::move(v);
        return *this;
    }
    void Reset() {
        FRow.assign(FColumns.size(), MnyValue::Null());
        for (size_t i = 0; i < FColumns.size(); ++i)
            if (FColumns[i].type == kMnyBoolean) FRow[i] = MnyValue::Integer(0);
    }

    const std::vector<MnyLayoutColumn>& FColumns;
    std::unordered_map<std::string, size_t> FIndex;
    std::vector<MnyValue> FRow;
};

}  // namespace fvd::mnygen
