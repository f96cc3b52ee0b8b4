// The command line of `fvd`: a subcommand, its operands and options in the GNU manner
// (--opt and --opt=value anywhere, "--" ends the options, --help and --version). A wrong
// line raises CommandLineError (Usage) with a French message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace fvd {

class CommandLineError : public Error {
public:
    explicit CommandLineError(const std::string& what) : Error(ErrorKind::Usage, what) {}
};

enum class OutputMode { Json, Csv, Tsv, Table };

struct FvdOptions {
    std::string command;                // empty with --help or --version alone
    std::vector<std::string> operands;
    bool help = false, version = false, verbose = false;
    bool force = false;                 // create-template: replace an existing file
    std::optional<OutputMode> mode;     // sql and dump; none: the command's default
    std::optional<bool> headers;        // csv, tsv and table: a header line (default yes)
    bool dumpSql = false;               // dump: CREATE and INSERT statements
};

FvdOptions ParseFvdOptions(const std::vector<std::string>& args);
// "csv", "json", "tsv", "table"; nullopt for any other name.
std::optional<OutputMode> OutputModeNamed(const std::string& name);

}  // namespace fvd
