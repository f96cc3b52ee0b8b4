/*
 * Runs an interactive or scripted SQL session over a SqlSession. RunShell reads lines through the
 * terminal's line editor or from the stream, and collects them in a pending text until IsComplete
 * finds a closing ";". The text then goes to Shell::Statement and on to SqlSession::Run. A line
 * starting with "." at the start of a statement goes to Shell::Command. Commands share one
 * ResultPrinter with the statements: .mode and .headers change it, and .output points it at a file
 * or back at the screen, which the Shell's destructor restores.
 */
#include "tools/SqlShell.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/access/values/Cp1252.h"
#include "engine/storage/tables/TableHandle.h"
#include "platform/LineReader.h"
#include "tools/ExitStatus.h"
#include "tools/FailureText.h"
#include "tools/SchemaText.h"

namespace fvd {

namespace {

const char* kShellHelp =
    ".tables               les tables du dossier\n"
    ".schema [TABLE]       CREATE TABLE et CREATE INDEX des tables (ou d'une)\n"
    ".mode table|csv|tsv|json\n"
    "                      présentation des résultats\n"
    ".headers on|off       ligne d'en-tête (table, csv, tsv)\n"
    ".output [FICHIER]     résultats dans FICHIER (sans FICHIER : de nouveau à l'écran)\n"
    ".quit                 quitte (aussi Ctrl+D)\n"
    "Les instructions SQL se terminent par « ; ».\n";

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    // A line made only of blanks trims to an empty string.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A statement is complete once it ends with ";" outside any quoted text.
bool IsComplete(const std::string& text) {
    // Holds the closing character of the open quote: "'" or '"' for themselves, "]" for "[". A
    // doubled quote such as 'O''Brien' closes and reopens, so the state stays right.
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '[') {
            quote = c == '[' ? ']' : c;
        }
    }
    const std::string t = Trimmed(text);
    // "SELECT ';'" without a final ";" is incomplete; "SELECT 'a;b';" is complete, since its only
    // ";" outside quotes is the last character.
    return !quote && !t.empty() && t.back() == ';';
}

class Shell {
public:
    Shell(SqlSession& session, ResultPrinter& printer, std::ostream& out, std::ostream& err)
        : FSession(session), FPrinter(printer), FOut(out), FErr(err) {}

    // false when the shell is to end (.quit).
    bool Command(const std::string& line) {
        std::istringstream words(line);
        std::string name, argument, extra;
        // Words are split on blanks, so an argument such as a file name cannot contain a space.
        words >> name >> argument >> extra;
        if (name == ".quit" || name == ".exit") return false;
        if (name == ".help") {
            Output() << kShellHelp;
        } else if (name == ".tables") {
            for (const auto& t : FSession.Database().TableNames()) Output() << Cp1252::ToUtf8(t) << "\n";
        } else if (name == ".schema") {
            std::vector<std::string> names;
            if (argument.empty()) names = FSession.Database().TableNames();
            else names.push_back(Cp1252::FromUtf8(argument));
            for (const auto& n : names) {
                TableHandle table(FSession.Database(), n);
                for (const auto& s : SchemaStatements(*table)) Output() << s << "\n";
            }
        } else if (name == ".mode") {
            const auto mode = OutputModeNamed(argument);
            // An unknown mode raises a usage error and leaves the printer's mode as it was.
            if (!mode) throw Error(ErrorKind::Usage, "mode inconnu « " + argument + " » : table, csv, tsv ou json");
            FPrinter.SetMode(*mode);
        } else if (name == ".headers" || name == ".header") {
            if (argument != "on" && argument != "off") throw Error(ErrorKind::Usage, ".headers on ou .headers off");
            FPrinter.SetHeaders(argument == "on");
        } else if (name == ".output") {
            FFile.reset();
            if (!argument.empty()) {
                // Opened in binary and truncated, so the file holds only this session's output,
                // byte for byte.
                auto file = std::make_unique<std::ofstream>(argument, std::ios::binary | std::ios::trunc);
                if (!*file) throw Error(ErrorKind::Io, "fichier « " + argument + " » impossible à ouvrir en écriture");
                FFile = std::move(file);
            }
            // The printer writes wherever Output points: the new file, or the screen when no file
            // name was given.
            FPrinter.SetOutput(Output());
        } else {
            throw Error(ErrorKind::Usage, "commande inconnue « " + name + " » (.help pour la liste)");
        }
        // A failed write of the command's own output raises OutputError.
        CheckWritten(Output());
        return true;
    }

    int Statement(const std::string& text) { return FSession.Run(text, FPrinter, FErr); }

    void Flush() {
        Output().flush();
        CheckWritten(Output());
    }

    // Points the printer back at FOut before FFile is destroyed with the Shell.
    ~Shell() { FPrinter.SetOutput(FOut); }

private:
    std::ostream& Output() { return FFile ? *FFile : FOut; }

    SqlSession& FSession;
    ResultPrinter& FPrinter;
    std::ostream& FOut;
    std::ostream& FErr;
    std::unique_ptr<std::ofstream> FFile;
};

}  // namespace

int RunShell(SqlSession& session, ResultPrinter& printer, std::istream& in, bool terminal, std::ostream& out,
             std::ostream& err) {
    Shell shell(session, printer, out, err);
    std::unique_ptr<platform::LineReader> reader;
    if (terminal) {
        const std::string home = platform::HomeFolder();
        // With no home folder, the line reader gets an empty history path.
        reader = std::make_unique<platform::LineReader>(home.empty() ? "" : home + "/.fvd_history");
        out << "fvd " << session.Path() << " : instructions terminées par « ; », .help pour l'aide.\n";
    }
    int status = kOk;
    std::string pending, line;
    for (;;) {
        bool got = false;
        if (reader) {
            // Earlier results are flushed before the prompt, so they appear above it.
            shell.Flush();
            // The "...>" prompt shows that a statement is still open.
            got = reader->ReadLine(pending.empty() ? "fvd> " : "...> ", line);
            if (got) reader->AddHistory(line);
        } else {
            got = bool(std::getline(in, line));
        }
        // At end of input, a pending text that is only blanks ends the loop; anything else is
        // still run once, even without a final ";".
        if (!got && Trimmed(pending).empty()) break;
        try {
            // A dot line counts as a command only when no statement is open; inside an open
            // statement it is added as SQL text.
            if (got && pending.empty() && Trimmed(line).rfind('.', 0) == 0) {
                if (!shell.Command(Trimmed(line))) break;
                continue;
            }
            if (got) pending += line + "\n";
            if (got && !IsComplete(pending)) continue;
            const std::string text = pending;
            pending.clear();
            const int ran = shell.Statement(text);
            // From a stream, a refusal on a flagged dossier ends the run at once; on a terminal
            // the highest status seen is kept.
            if (ran == kFailed && !terminal) return kFailed;
            status = std::max(status, ran);
        } catch (const OutputError&) {
            throw;
        } catch (const std::exception& e) {
            // The failed text is dropped, so the next line starts a new statement.
            pending.clear();
            err << "fvd: " << FailureText(e, false) << "\n";
            if (!terminal) return kFailed;
        }
        // After end of input, the last pending text has just been run, so the loop ends.
        if (!got) break;
    }
    shell.Flush();
    return status;
}

}  // namespace fvd
