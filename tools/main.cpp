// fvd: looks into dossier files and writes the template dossier.
#include <iostream>

#include "tools/FvdCommands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return fvd::RunFvd(args, std::cout, std::cerr);
}
