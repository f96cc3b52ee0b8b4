#include "platform/Terminal.h"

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

bool Terminal::ReadByte(char& c) { return read(int(FIn), &c, 1) == 1; }

Terminal::EchoOff::EchoOff(Terminal& terminal) : FTerminal(terminal) {
    termios saved{};
    if (tcgetattr(int(terminal.FIn), &saved) != 0) return;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    FSaved = saved.c_lflag;
    FChanged = tcsetattr(int(terminal.FIn), TCSAFLUSH, &quiet) == 0;
}

Terminal::EchoOff::~EchoOff() {
    termios now{};
    if (!FChanged || tcgetattr(int(FTerminal.FIn), &now) != 0) return;
    now.c_lflag = static_cast<tcflag_t>(FSaved);
    tcsetattr(int(FTerminal.FIn), TCSAFLUSH, &now);
}

}  // namespace fvd::platform
