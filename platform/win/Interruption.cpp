#include "platform/Interruption.h"

#include "platform/win/WinSystem.h"

namespace fvd::platform {

namespace {
void (*gHandler)() = nullptr;

// Runs on a thread of its own that the system starts; the handler only sets a flag.
BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT: case CTRL_BREAK_EVENT: case CTRL_CLOSE_EVENT:
        if (gHandler) gHandler();
        return TRUE;
    default:
        return FALSE;
    }
}
}  // namespace

void OnInterruption(void (*handler)()) {
    gHandler = handler;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace fvd::platform
