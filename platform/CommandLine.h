// The program's arguments in UTF-8, as every string of the program is (on Windows argv is in
// the ANSI code page, so the command line is read again wide), and a console that shows UTF-8
// output as such (Windows consoles otherwise read it in their OEM code page).
#pragma once

#include <string>
#include <vector>

namespace fvd::platform {

// The arguments after the program's name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
void UseUtf8Console();

}  // namespace fvd::platform
