// fvd: looks into dossier files and writes the template dossier.
#include <iostream>

#include "tools/FvdCommands.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    fvd::platform::UseUtf8Console();
    const std::vector<std::string> args = fvd::platform::Utf8Arguments(argc, argv);
    return fvd::RunFvd(args, std::cout, std::cerr);
}
