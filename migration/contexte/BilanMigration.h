// What a finished run leaves for its closing summary: the reject and warning lines grouped by
// cause, read back from its report so that the summary and the report can never disagree, and
// the count of each kind of item. When the balance check ran, the counts are its own (the rows
// of Money carried into the dossier, as its csv shows them); otherwise the report's count
// lines (-1 when that stage did not run).
#pragma once

#include "migration/contexte/CausesRejet.h"

#include <string>
#include <vector>

namespace fvd {

struct CompteBilan {
    std::string sLibelle;         // "catégories"
    int iNombre = -1;             // -1: no count line
    std::string sCeQuiEstCompte;  // what one item of the kind is
};

struct BilanMigration {
    std::vector<CompteBilan> vComptes;  // in the order of the run
    std::vector<GroupeRejets> vGroupes;
    int iLignesRejet = 0;               // reject lines in the report
    int iLignesAvertissement = 0;       // warning lines in the report
};

struct TfMigration;

// Reads the report (Windows-1252, CRLF); a missing file gives an empty balance.
BilanMigration LitBilan(const std::string& sNomFicLog);
// The run's report, with the balance check's counts when it ran.
BilanMigration BilanDuRun(const TfMigration& ctx);

}  // namespace fvd
