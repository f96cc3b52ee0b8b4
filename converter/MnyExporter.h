// Writes every user table of an opened Money file into a new SQLite "exported database":
// one table per Money table with its columns in order, rows in storage order, the layout
// adjustments older files need, the join indexes and the `_export` record, written last.
// The file appears at `outPath` only when complete (written under a temporary name in the
// same folder, then renamed); on any failure the temporary file is removed, `outPath` is
// left as it was, and the error is thrown.
#pragma once

#include "converter/MnyDatabase.h"

#include <cstddef>
#include <string>

namespace fvd {

class ExportListener {
public:
    virtual ~ExportListener() = default;
    virtual void TablesFound(size_t count) = 0;                       // before the first table
    virtual void TableDone(const std::string& name, size_t rows) = 0;  // after each table
};

struct MnyExportSummary {
    size_t tables = 0;
    std::string layout;  // 2001, 2002, 2004, 2008 or unknown
};

MnyExportSummary ExportMnyDatabase(const MnyDatabase& db, const std::string& outPath,
                                   const std::string& sourceName, ExportListener& listener);

// The Money layout told by DHD.wMagic.
std::string MnyLayoutName(int64_t wMagic);

}  // namespace fvd
