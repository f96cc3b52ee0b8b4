// fvd: looks into dossier files, queries them in SQL and writes the template dossier.
#include <iostream>

#include "platform/Terminal.h"
#include "tools/FvdCommands.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    fvd::platform::UseUtf8Console();
    const std::vector<std::string> args = fvd::platform::Utf8Arguments(argc, argv);
    fvd::FvdConsole console;
    console.in = &std::cin;
    console.inTerminal = fvd::platform::IsTerminal(fvd::platform::StandardStream::Input);
    console.outTerminal = fvd::platform::IsTerminal(fvd::platform::StandardStream::Output);
    return fvd::RunFvd(args, std::cout, std::cerr, console);
}
