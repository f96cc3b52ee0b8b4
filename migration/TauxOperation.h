// The rate that converts an amount in one currency into the dossier currency, from the
// dossier's Changedv table: the latest direct rate, else the inverse of the latest non-zero
// reverse rate, 1 for equal codes. No rate is an inconsistency the run cannot get past: the
// application error report "w_TauxChange" and the silent abort.
#pragma once

#include <string>

namespace fvd {

class RunView;

double TauxOperation(RunView& view, const std::string& sDevise, const std::string& sDeviseRef);

}  // namespace fvd
