/*
 * Finds the rate from one currency into a reference currency by scanning the dossier's Changedv
 * table. It tries the direct pair first, then the inverse pair. When neither gives a rate, it
 * raises the application error.
 */
#include "migration/TauxOperation.h"

#include "migration/DossierTransactions.h"
#include "migration/RunProgress.h"

namespace fvd {

namespace {

// The latest Cours of the pair (Devise1, Devise2) in primary-key order, which ends with Dtmaj.
bool DernierCours(TFVDTable& t, const std::string& d1, const std::string& d2, double& cours) {
    bool trouve = false;
    // The scan never stops early and keeps overwriting cours, so the last matching row in the
    // table's order wins.
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.FieldByName("Devise1").AsString() == d1 && t.FieldByName("Devise2").AsString() == d2) {
            cours = t.FieldByName("Cours").AsFloat();
            trouve = true;
        }
    }
    return trouve;
}

}  // namespace

double TauxOperation(RunView& view, const std::string& sDevise, const std::string& sDeviseRef) {
    if (sDevise == sDeviseRef) return 1.0;
    {
        auto tChangedv = OuvreTableTransactions("Changedv");
        double cours = 0.0;
        if (DernierCours(*tChangedv, sDevise, sDeviseRef, cours)) return cours;
        // A zero reverse rate is skipped rather than divided by. A reverse rate of 0.8 gives 1/0.8
        // = 1.25.
        if (DernierCours(*tChangedv, sDeviseRef, sDevise, cours) && cours != 0.0) return 1.0 / cours;
    }
    ErreurAppli(view, "DmDoss", "w_TauxChange", 10,
                "Taux de change non trouvé entre " + sDevise + " et " + sDeviseRef);
}

}  // namespace fvd
