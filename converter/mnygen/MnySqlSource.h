// The rows of an exported Money database given as SQL scripts (the demo household's
// schema.sql and demo.sql), run into a private in-memory SQLite database. Every table of the
// Money schema found there is written, its rows in rowid order, columns matched by name
// (case-insensitive); a DHD row telling the layout is added when the scripts have none.
#pragma once

#include "converter/mnygen/MnyRowSource.h"

#include <string>
#include <vector>

struct sqlite3;

namespace fvd::mnygen {

class MnySqlSource : public MnyRowSource {
public:
    // Throws std::runtime_error when a script cannot be read or fails.
    MnySqlSource(const std::vector<std::string>& scriptPaths, MnyLayout layout);
    ~MnySqlSource() override;
    MnySqlSource(const MnySqlSource&) = delete;
    MnySqlSource& operator=(const MnySqlSource&) = delete;

    const std::vector<std::string>& tableNames() const override { return FNames; }
    const std::vector<MnyLayoutColumn>& columns(size_t table) const override { return FColumns[table]; }
    void Generate(const MnyEmit& emit) const override;

private:
    void EmitTable(size_t table, const MnyEmit& emit) const;

    sqlite3* FDb = nullptr;
    MnyLayout FLayout;
    bool FHasDhd = false;
    std::vector<std::string> FNames;
    std::vector<std::vector<MnyLayoutColumn>> FColumns;
};

}  // namespace fvd::mnygen
