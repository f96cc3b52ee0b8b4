/*
 * Routes SIGINT and SIGTERM to one stored handler. SA_RESTART lets an interrupted read or write
 * resume rather than fail with EINTR.
 */
#include "platform/Interruption.h"

#include <signal.h>

namespace fvd::platform {

namespace {
void (*gHandler)() = nullptr;
extern "C" void OnSignal(int) {
    if (gHandler) gHandler();
}
}  // namespace

void OnInterruption(void (*handler)()) {
    gHandler = handler;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace fvd::platform
