// The local wall clock as the dossier's date fields take it (days since 1899-12-30, the time
// of day as the fraction): today at midnight for rate dates, now for creation stamps.
#pragma once

namespace fvd {

double DateDuJour();
double MaintenantDateHeure();

}  // namespace fvd
