// mny2fvd: migrates a Microsoft Money 2005 file into a new Fintrove dossier from the command line.
#include <iostream>

#include "app/cli/Mny2fvd.h"
#include "data/TdmBase.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    fvd::platform::UseUtf8Console();
    const std::vector<std::string> args = fvd::platform::Utf8Arguments(argc, argv);
    // The program's one data module, alive until mny2fvd ends.
    fvd::TdmBase dataModule;
    return fvd::LanceMny2fvd(dataModule, args, std::cin, std::cout, std::cerr);
}
