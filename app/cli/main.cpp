// mny2fvd: migrates a Microsoft Money 2005 file into a new Fintrove dossier from the command line.
#include <iostream>

#include "app/cli/Mny2fvd.h"
#include "data/TdmBase.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The program's one data module, alive until mny2fvd ends.
    fvd::TdmBase dataModule;
    return fvd::LanceMny2fvd(dataModule, args, std::cin, std::cout, std::cerr);
}
