// The whole of mny2fvd behind main(): options, password, demo export, the run on a console view,
// the summary and the exit status. The password goes only into the run context; the data
// module is the program's, handed in by main().
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "migration/contexte/TfMigration.h"

namespace fvd {

class TdmBase;

// 0 success, 1 success with rejects, warnings or accounts the balance check flags (an unexplained
// difference, or a change the import options made), 2 failure (or steps missing from this build),
// 3 cancelled by the user.
int CodeSortie(const TfMigration& ctx);

int LanceMny2fvd(TdmBase& dmBase, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

// Where --demo finds its scripts: the "demo" folder beside the program.
std::string DossierDemo();

}  // namespace fvd
