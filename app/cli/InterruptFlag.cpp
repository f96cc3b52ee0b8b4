/*
 * Turns each interruption into a flag that the handler only sets and that PrendInterruption reads
 * and clears in the normal flow.
 */
#include "app/cli/InterruptFlag.h"

#include <csignal>

#include "platform/Interruption.h"

namespace fvd {

namespace {
volatile std::sig_atomic_t gInterruption = 0;
void OnInterrupt() { gInterruption = 1; }
}  // namespace

void InstalleInterruption() {
    platform::OnInterruption(OnInterrupt);
}

bool PrendInterruption() {
    if (!gInterruption) return false;
    gInterruption = 0;
    return true;
}

}  // namespace fvd
