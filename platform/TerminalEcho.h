// Echo turned off on a terminal while a password is typed, and back on at every way out: when
// the guard goes (return or exception), and when Ctrl+C, a kill or a hang-up comes meanwhile:
// the terminal gets its settings back, then the signal does what it would have done without
// the guard (ends the program, or interrupts the read for a handler of the caller's). One
// guard at a time in a process.
#pragma once

namespace fvd::platform {

class TerminalEchoOff {
public:
    explicit TerminalEchoOff(int fd);   // does nothing when fd is no terminal
    ~TerminalEchoOff();
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

    bool Active() const { return FActive; }

private:
    bool FActive = false;
};

}  // namespace fvd::platform
