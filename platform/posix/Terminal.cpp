/*
 * Reaches the controlling terminal through /dev/tty, with one descriptor stored as both input and
 * output, so the destructor closes it once. Hiding the echo is left to TerminalEchoOff, whose
 * Active() tells EchoOff whether anything changed.
 */
#include "platform/Terminal.h"

#include "platform/TerminalEcho.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace fvd::platform {

bool IsTerminal(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return isatty(STDIN_FILENO);
    case StandardStream::Output: return isatty(STDOUT_FILENO);
    case StandardStream::Error: return isatty(STDERR_FILENO);
    }
    return false;
}

std::unique_ptr<Terminal> Terminal::Open() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<Terminal>(new Terminal(fd, fd));
}

Terminal::~Terminal() { close(int(FIn)); }

void Terminal::Write(const std::string& text) { (void)!write(int(FOut), text.data(), text.size()); }

// Returns false at the end of input (read gives 0) and on any error, including an EINTR from a
// signal caught by the echo guard.
bool Terminal::ReadByte(char& c) { return read(int(FIn), &c, 1) == 1; }

// The guard of TerminalEcho.h puts the settings back on Ctrl+C, a kill or a hang-up too.
Terminal::EchoOff::EchoOff(Terminal& terminal) : FTerminal(terminal), FGuard(std::make_unique<TerminalEchoOff>(int(terminal.FIn))) {
    FChanged = FGuard->Active();
}

Terminal::EchoOff::~EchoOff() = default;

}  // namespace fvd::platform
