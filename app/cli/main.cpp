// mny2fvd: migrates a Microsoft Money 2005 file into a new Fintrove dossier from the command line.
#include <iostream>

#include "app/cli/Mny2fvd.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return fvd::LanceMny2fvd(args, std::cin, std::cout, std::cerr);
}
