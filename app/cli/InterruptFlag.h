// Ctrl+C as the "Annuler" button: the signal handler only raises a flag; the console view reads
// and clears it when the run pumps, and then asks the run's cancellation question.
#pragma once

namespace fvd {

void InstalleInterruption();    // SIGINT (and SIGTERM) raise the flag
bool PrendInterruption();       // true once per signal received since the last call

}  // namespace fvd
