// What a finished run leaves for its closing summary, read back from its report so that the
// summary and the report can never disagree: the count line of each kind of item (-1 when
// that stage did not run) and the reject and warning lines grouped by cause.
#pragma once

#include "migration/RejectCauses.h"

#include <string>
#include <vector>

namespace fvd {

struct CompteBilan {
    const char* szLibelle;  // "catégories"
    int iNombre = -1;       // -1: no count line
};

struct BilanMigration {
    std::vector<CompteBilan> vComptes;  // in the order of the run
    std::vector<GroupeRejets> vGroupes;
    int iLignesRejet = 0;               // reject lines in the report
    int iLignesAvertissement = 0;       // warning lines in the report
};

// Reads the report (Windows-1252, CRLF); a missing file gives an empty balance.
BilanMigration LitBilan(const std::string& sNomFicLog);

}  // namespace fvd
