// For the command-line tests: mny2fvd run inside the test program with what it printed, and a
// scratch folder for its dossiers and reports.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/Mny2fvd.h"
#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"

namespace fvd::test {

struct Sortie {
    int iStatut;
    std::string sOut, sErr;
};

inline Sortie Lance(const std::vector<std::string>& args, const std::string& stdinText = "") {
    std::istringstream in(stdinText);
    std::ostringstream out, err;
    TdmBase dm;   // the module main() would hand in
    const int status = LanceMny2fvd(dm, args, in, out, err);
    return {status, out.str(), err.str()};
}

// Removed with everything in it at the end.
struct Repertoire {
    std::string sDir = CheminTemporaire("cli");
    Repertoire() { std::filesystem::create_directories(sDir); }
    ~Repertoire() { std::filesystem::remove_all(sDir); }
    std::string operator/(const std::string& name) const { return sDir + "/" + name; }
};

}  // namespace fvd::test
