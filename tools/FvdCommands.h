// The commands of the dossier tool `fvd`: tables, dump, check, create, create-template, sql,
// repair, with --help (also after a command) and --version. Exit statuses: see ExitStatus.h;
// every message goes to `err`, prefixed "fvd: ", its French cause first and the engine's
// native code only under --verbose. A failed write to `out` is an error (status 2). Reading
// a flagged dossier warns on `err`; changing it is refused.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace fvd {

// What the program's standard streams are: statements come from `in` when `fvd sql` is
// given none (a shell when it is a terminal), and results default to a table on a terminal.
struct FvdConsole {
    std::istream* in = nullptr;
    bool inTerminal = false, outTerminal = false;
};

// args: the command and its operands, without the program name.
int RunFvd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunFvd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const FvdConsole& console);

}  // namespace fvd
