// The commands of the dossier tool `fvd`: tables, dump, check, create-template and sql.
// Exit status: 0 success, 1 when check finds inconsistencies, 2 for a usage error or a
// file that cannot be read as a dossier (the message goes to `err`; nothing is written).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace fvd {

// args: the command and its operands, without the program name.
int RunFvd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fvd
