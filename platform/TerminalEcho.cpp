#include "platform/TerminalEcho.h"

#ifdef _WIN32
#include <io.h>

#include "platform/win/WinSystem.h"
#else
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace fvd::platform {

#ifdef _WIN32

TerminalEchoOff::TerminalEchoOff(int fd) {
    FActive = win::ConsoleEchoOff(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

TerminalEchoOff::~TerminalEchoOff() {
    if (FActive) win::RestoreConsoleEcho();
}

#else

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Only written while no handler of ours is installed.
int gFd = -1;
termios gSaved{};
struct sigaction gPrevious[kSignalCount];

// Async-signal-safe: tcsetattr, sigaction and raise are. The signal stays blocked until the
// handler returns, so the raised one then meets the disposition that was there before us.
extern "C" void RestoreThenRaise(int sig) {
    tcsetattr(gFd, TCSANOW, &gSaved);
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == sig) sigaction(sig, &gPrevious[i], nullptr);
    }
    raise(sig);
}

}  // namespace

TerminalEchoOff::TerminalEchoOff(int fd) {
    termios saved{};
    if (gFd >= 0 || tcgetattr(fd, &saved) != 0) return;
    gFd = fd;
    gSaved = saved;
    struct sigaction sa {};
    sa.sa_handler = RestoreThenRaise;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no SA_RESTART: a read under way ends with EINTR
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &gPrevious[i]);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSANOW, &quiet);
    FActive = true;
}

TerminalEchoOff::~TerminalEchoOff() {
    if (!FActive) return;
    tcsetattr(gFd, TCSANOW, &gSaved);
    // A handler that already ran put its own signal's disposition back; putting it back again
    // is the same.
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
    gFd = -1;
}

#endif

}  // namespace fvd::platform
