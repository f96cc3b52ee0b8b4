/*
 * Parses the fvd argument list in one pass: the first positional word becomes the command, later
 * ones become operands, and each option sets one field of FvdOptions. Every wrong option goes
 * through Refuse, which throws CommandLineError. OutputModeNamed serves both --mode=value and the
 * shorthand options such as --csv.
 */
#include "tools/FvdOptions.h"

namespace fvd {

namespace {

[[noreturn]] void Refuse(const std::string& text) { throw CommandLineError(text); }

}  // namespace

std::optional<OutputMode> OutputModeNamed(const std::string& name) {
    if (name == "json") return OutputMode::Json;
    if (name == "csv") return OutputMode::Csv;
    if (name == "tsv") return OutputMode::Tsv;
    if (name == "table") return OutputMode::Table;
    return std::nullopt;
}

FvdOptions ParseFvdOptions(const std::vector<std::string>& args) {
    FvdOptions o;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // A word shorter than two characters, a lone "-", and every word after "--" are
        // positional. The first one fills the command and the rest are kept in order as operands.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            if (o.command.empty()) o.command = arg;
            else o.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--mode=csv" splits into the name "--mode" and the value "csv". Without '=', the value
        // is absent and the name is the whole word.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const std::optional<std::string> value =
            equals == std::string::npos ? std::nullopt : std::optional<std::string>(arg.substr(equals + 1));
        auto noValue = [&] {
            if (value) Refuse("l'option " + name + " ne prend pas de valeur");
        };
        // Short forms match only whole, so "-hv" is not split and ends as an unknown option. The
        // shorthand branch requires a leading "--", so "-xjson" is refused even though its tail
        // names a mode.
        if (name == "--help" || name == "-h") noValue(), o.help = true;
        else if (name == "--version") noValue(), o.version = true;
        else if (name == "--verbose" || name == "-v") noValue(), o.verbose = true;
        else if (name == "--force" || name == "-f") noValue(), o.force = true;
        else if (name == "--sql") noValue(), o.dumpSql = true;
        else if (name == "--header" || name == "--headers") noValue(), o.headers = true;
        else if (name == "--no-header" || name == "--no-headers") noValue(), o.headers = false;
        else if (auto m = OutputModeNamed(name.substr(2)); m && name.rfind("--", 0) == 0) noValue(), o.mode = m;
        else if (name == "--mode") {
            if (!value) Refuse("l'option --mode attend une valeur : --mode=table, csv, tsv ou json");
            o.mode = OutputModeNamed(*value);
            if (!o.mode) Refuse("mode de sortie inconnu « " + *value + " » : table, csv, tsv ou json");
        } else {
            Refuse("option inconnue « " + arg + " »");
        }
    }
    // Later options override earlier ones: "--csv --json" leaves Json, and "--header --no-header"
    // leaves headers false.
    return o;
}

}  // namespace fvd
