// Whether a dossier file holds what only the end of a migration writes: its one Dossier row.
// Read through the data module, as the run opens it.
#pragma once

#include <string>

#include "data/TdmBase.h"

namespace fvd::test {

inline bool ALaLigneDossier(const std::string& dossier) {
    TdmBase dm;
    dm.OuvreBaseFVD(dossier);
    dm.tDossier.Open();
    const bool ligne = dm.tDossier.RecordCount() == 1;
    dm.tDossier.Close();
    dm.FermeBaseFVD();
    return ligne;
}

}  // namespace fvd::test
