// The commands of the dossier tool `fvd`: tables, dump, check, create-template, sql, repair.
// Exit status: 0 success, 1 when check (or repair) finds inconsistencies, 2 for a usage
// error, a file that cannot be read as a dossier, or a change refused because the dossier
// is flagged as needing repair (the message goes to `err`; nothing is written). Reading a
// flagged dossier warns on `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace fvd {

// args: the command and its operands, without the program name.
int RunFvd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fvd
