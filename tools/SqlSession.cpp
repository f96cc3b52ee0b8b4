#include "tools/SqlSession.h"

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/Cp1252.h"
#include "engine/storage/base/FVDException.h"
#include "tools/ExitStatus.h"
#include "tools/TextWarnings.h"

namespace fvd {

std::string FlaggedText(const std::string& path) {
    return "le dossier « " + path + " » n'a pas été fermé correctement et doit être réparé (fvd repair " + path + ")";
}

SqlSession::SqlSession(const std::string& path, std::ostream& err)
    : FPath(path), FDatabase(TFVDCollatingKeyComparer::Instance()) {
    FDatabase.OpenDatabase(path);
    if (Flagged()) err << "fvd: Attention : " << FlaggedText(path) << " ; son contenu peut être incomplet.\n";
    FTables = std::make_unique<FVDQuerySqlDatabase>(FDatabase);
    FProcessor = std::make_unique<TFVDSQLProcessor>(*FTables);
    FProcessor->SetStreamResults(true);  // each result is printed once, as it is read
}

int SqlSession::Run(const std::string& utf8, ResultPrinter& printer, std::ostream& err) {
    FProcessor->PrepareStatement(Cp1252::FromUtf8(utf8));
    FProcessor->ParseAll();
    // Decided from the parsed statements: a writing one anywhere in the text refuses it all.
    if (Flagged() && FProcessor->AnyParsedWrites()) {
        err << "fvd: modification refusée : " << FlaggedText(FPath) << " ; rien n'a été écrit.\n";
        return kFailed;
    }
    const std::vector<TextWarning> warnings = FindTextWarnings(utf8, FDatabase);
    try {
        FProcessor->RunParsed([&](TFVDSQLTable* result, int64_t rowsAffected) {
            if (result) printer.Result(*result);
            else printer.RowsChanged(rowsAffected);
        });
    } catch (const EFVDException&) {
        // The engine refuses a text longer than its field; say which one before its error.
        for (const TextWarning& w : warnings)
            if (w.cut) err << "fvd: texte trop long pour " << w.field << " : « " << w.given << " »\n";
        throw;
    }
    for (const TextWarning& w : warnings) err << "fvd: Attention : " << WarningText(w) << "\n";
    return warnings.empty() ? kOk : kWarnings;
}

}  // namespace fvd
