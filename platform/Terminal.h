// The user's terminal (the console on Windows), reached directly rather than through standard
// input, so a question whose answer must come from the person at the keyboard (a password, a
// yes/no) still reaches them when the input is redirected. EchoOff hides what is typed and
// restores the terminal as it was, on every way out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fvd::platform {

class TerminalEchoOff;

enum class StandardStream { Input, Output, Error };
bool IsTerminal(StandardStream stream);

class Terminal {
public:
    // nullptr when the process has no terminal.
    static std::unique_ptr<Terminal> Open();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void Write(const std::string& text);
    // One byte typed; false at the end of the input or on a failure.
    bool ReadByte(char& c);

    // Turns the echo off for its lifetime (nothing when the terminal cannot).
    class EchoOff {
    public:
        explicit EchoOff(Terminal& terminal);
        ~EchoOff();
        EchoOff(const EchoOff&) = delete;
        EchoOff& operator=(const EchoOff&) = delete;

    private:
        Terminal& FTerminal;
        std::unique_ptr<TerminalEchoOff> FGuard;   // POSIX: restores on signals too
        bool FChanged = false;
        unsigned long FSaved = 0;   // the POSIX local flags or the Windows console mode
    };

private:
    explicit Terminal(intptr_t in, intptr_t out) : FIn(in), FOut(out) {}
    intptr_t FIn, FOut;   // one descriptor twice on POSIX; the console input and output handles on Windows
};

}  // namespace fvd::platform
