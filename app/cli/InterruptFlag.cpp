#include "app/cli/InterruptFlag.h"

#include <csignal>

namespace fvd {

namespace {
volatile std::sig_atomic_t gInterruption = 0;
extern "C" void OnInterrupt(int) { gInterruption = 1; }
}  // namespace

void InstalleInterruption() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool PrendInterruption() {
    if (!gInterruption) return false;
    gInterruption = 0;
    return true;
}

}  // namespace fvd
