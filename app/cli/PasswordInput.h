// Reading the Money password without it ever reaching the command line or the screen: from the
// first line of standard input, or from the terminal with echo turned off (and back on after,
// on every way out: return, exception, Ctrl+C or a kill).
// A line longer than any Money password is refused at once (std::runtime_error, French text).
#pragma once

#include <istream>
#include <string>

namespace fvd {

std::string LitMotDePasse(std::istream& in);   // first line, without its line end
std::string DemandeMotDePasse();               // prompt on /dev/tty; throws when there is none

}  // namespace fvd
