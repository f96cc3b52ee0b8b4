// The converter's progress log (log.txt in its working folder), which the migration run
// copies and reads while the export runs. It appears whole with its first line, the table
// count ("> Adding tables N"), so a reader never sees a log without it; then one
// "< endCopyTable" line per table, and "< DONE" last. The last table's line is held back
// until the export file is in place, because a reader may stop as soon as it has counted
// every table. Each line is flushed as it is written.
#pragma once

#include "converter/MnyExporter.h"

#include <cstdio>
#include <string>

namespace fvd {

class ExportLog : public ExportListener {
public:
    explicit ExportLog(std::string path) : FPath(std::move(path)) {}
    ~ExportLog() override;

    void TablesFound(size_t count) override;
    void TableDone(const std::string& name, size_t rows) override;
    void Done();                                // the export file is complete and in place
    void Fail(const std::string& message);      // never writes a table count

private:
    void Create(const std::string& firstLine);
    void Line(const std::string& text);

    std::string FPath;
    FILE* FFile = nullptr;
    size_t FExpected = 0, FDone = 0;
    std::string FPending;
};

}  // namespace fvd
