// The shell of `fvd sql FILE` without statements: lines from a terminal (line editing and a
// history in ~/.fvd_history) or from a stream. Statements end with ";"; a line starting with
// "." is a command: .tables, .schema [TABLE], .mode MODE, .headers on|off, .output [FILE],
// .help, .quit. On a terminal a failed statement is reported and the shell goes on; from a
// stream the first failure ends the run (status 2), so a script never runs half-way on.
#pragma once

#include <istream>
#include <ostream>

#include "tools/ResultPrinter.h"
#include "tools/SqlSession.h"

namespace fvd {

int RunShell(SqlSession& session, ResultPrinter& printer, std::istream& in, bool terminal, std::ostream& out,
             std::ostream& err);

}  // namespace fvd
