// The exchange-rate lookup: the factor that turns an amount in one currency into another
// (the reference, in practice the dossier currency), from the dossier's Changedv rows.
// Guarantees: equal codes give 1.0 without reading the table; otherwise the latest rate of the
// pair, else 1 / the latest rate of the reverse pair when it is not 0. When neither exists the
// application error report is shown and AbandonSilencieux is thrown. Changedv is left as it was found
// (closed, unless the caller had it open) with no filter, on every way out.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "migration/contexte/VueMigration.h"

namespace fvd {

class TdmBase;

double TauxChange(TdmBase& dm, const std::string& sDevise, const std::string& sDeviseRef, VueMigration& view);

// TauxChange for a stage that writes no rate (the transaction stages): each pair is read from
// Changedv once, at its first use, and answered from memory afterwards.
class TauxDuStage {
public:
    double Taux(TdmBase& dm, const std::string& sDevise, const std::string& sDeviseRef, VueMigration& view);

private:
    std::map<std::pair<std::string, std::string>, double> FTaux;
};

}  // namespace fvd
