// fvd: looks into dossier files, queries them in SQL and writes the template dossier.
#include <iostream>

#include "platform/LineReader.h"
#include "tools/FvdCommands.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    fvd::FvdConsole console;
    console.in = &std::cin;
    console.inTerminal = fvd::platform::StandardInputIsTerminal();
    console.outTerminal = fvd::platform::StandardOutputIsTerminal();
    return fvd::RunFvd(args, std::cout, std::cerr, console);
}
