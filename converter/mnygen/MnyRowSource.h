// Where the rows of a written Money file come from: a generated household or the tables of
// an existing export. A source names its tables in catalogue order, gives each table's
// columns in the target layout, and emits every row once per pass, in the order written,
// values in column-number order (Booleans as 0/1), as the exported database holds them.
#pragma once

#include "converter/MnyValue.h"
#include "converter/mnygen/MnySchema.h"

#include <functional>
#include <string>
#include <vector>

namespace fvd::mnygen {

using MnyEmit = std::function<void(size_t table, std::vector<MnyValue>&& row)>;

class MnyRowSource {
public:
    virtual ~MnyRowSource() = default;
    virtual const std::vector<std::string>& tableNames() const = 0;
    virtual const std::vector<MnyLayoutColumn>& columns(size_t table) const = 0;
    virtual void Generate(const MnyEmit& emit) const = 0;

    // The rows of one table only.
    void Rows(const std::string& table, const std::function<void(const std::vector<MnyValue>&)>& onRow) const {
        size_t wanted = tableNames().size();
        for (size_t i = 0; i < tableNames().size(); ++i)
            if (tableNames()[i] == table) wanted = i;
        Generate([&](size_t t, std::vector<MnyValue>&& row) {
            if (t == wanted) onRow(row);
        });
    }
};

}  // namespace fvd::mnygen
