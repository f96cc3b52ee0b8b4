// A dossier opened for statements (fvd sql and its shell). Each text is lexed and parsed
// whole before any of it runs: on a dossier flagged for repair, a text holding any statement
// that writes (INSERT, UPDATE, DELETE, SELECT … INTO, CREATE, DROP, ALTER…) is refused and
// nothing runs. Results are printed statement by statement, in order. Texts the dossier
// cannot hold as written (Windows-1252, field lengths) are warned on `err`.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/sql/SqlProcessor.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "tools/ResultPrinter.h"

namespace fvd {

// The French text for a dossier whose last write did not complete.
std::string FlaggedText(const std::string& path);

class SqlSession {
public:
    // Opens the dossier (EFVDException when it cannot be read as one); a flagged dossier is
    // warned on err.
    SqlSession(const std::string& path, std::ostream& err);

    // Runs a UTF-8 text: kOk, kWarnings when a text was changed to fit, kFailed when refused
    // on a flagged dossier (the message on err). An engine failure goes on as its exception.
    int Run(const std::string& utf8, ResultPrinter& printer, std::ostream& err);

    TFVDDiskDatabaseData& Database() { return FDatabase; }
    const std::string& Path() const { return FPath; }
    bool Flagged() { return FDatabase.PageManager().RepairNeeded(); }

private:
    std::string FPath;
    TFVDDiskDatabaseData FDatabase;
    std::unique_ptr<FVDQuerySqlDatabase> FTables;
    std::unique_ptr<TFVDSQLProcessor> FProcessor;
};

}  // namespace fvd
