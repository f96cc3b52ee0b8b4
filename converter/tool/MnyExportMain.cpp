// mnyexport: exports a Money file into an SQLite database, with a progress log beside the export
// (EXPORT_FILE.log, or where --log says); or, with --tables, lists the tables and their row
// counts; or, with --check, only tells whether the password opens the file.
// The password is read from standard input (one line, empty for none; --password-stdin), or on
// a terminal without echo (--ask-password, the default when standard input is a terminal);
// never from the command line, where other users of the machine could see it.
// It never writes over its Money file, nor over a file that is no export (or no log of its own).
// Exit codes: 0 done; 1 any other error; 2 usage, or an output it refuses to write; and for an
// export that a Money file stops: 3 not a Money file or damaged, 4 wrong password, 5 a password
// given for a file without one, 6 the file cannot be read (gone, no permission); and for an
// export the disk stops: 7 the disk is full, 8 the export or the log cannot be written (I/O
// error, read-only or refused folder).
#include "converter/ExportLog.h"
#include "converter/ExportWriteError.h"
#include "converter/MnyDatabase.h"
#include "converter/MnyError.h"
#include "converter/MnyExporter.h"
#include "converter/MnySystem.h"
#include "platform/FileIdentity.h"
#include "platform/Terminal.h"
#include "platform/TerminalEcho.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kOther = 1, kUsage = 2;

struct Options {
    bool tables = false, check = false, help = false, version = false;
    bool passwordStdin = false, askPassword = false, quiet = false, verbose = false;
    std::string log;
    std::vector<std::string> files;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A refusal of ours: a French message and an exit status.
struct Refusal : std::runtime_error {
    Refusal(const std::string& what, int status) : std::runtime_error(what), status(status) {}
    int status;
};

const char kUsageText[] =
    "Usage : mnyexport [options] FICHIER_MONEY EXPORT.db\n"
    "        mnyexport --tables FICHIER_MONEY\n"
    "        mnyexport --check FICHIER_MONEY\n"
    "\n"
    "Exporte un fichier Microsoft Money dans une base SQLite ; --tables liste ses tables et leur\n"
    "nombre de lignes ; --check dit seulement si le mot de passe ouvre le fichier.\n"
    "\n"
    "Options :\n"
    "  --password-stdin  lit le mot de passe Money sur la première ligne de l'entrée standard\n"
    "                    (une ligne vide : pas de mot de passe ; par défaut hors d'un terminal)\n"
    "  --ask-password    demande le mot de passe au terminal, sans l'afficher (par défaut sur un terminal)\n"
    "  --log FICHIER     journal de l'exportation (par défaut EXPORT.db.log, à côté de l'exportation)\n"
    "  --quiet, -q       n'écrit rien sur la sortie d'erreur (le statut de sortie dit la cause)\n"
    "  --verbose, -v     ajoute aux messages le texte technique du lecteur Money\n"
    "  --help, -h        affiche cette aide\n"
    "  --version         affiche la version\n"
    "Les options acceptent la forme --option=valeur ; -- termine les options.\n"
    "Ni le fichier Money ni un fichier qui n'est pas une exportation ne sont jamais remplacés.\n"
    "\n"
    "Statut de sortie : 0 terminé ; 1 autre erreur ; 2 usage ou sortie refusée ; 3 pas un fichier\n"
    "Money lisible ; 4 mot de passe incorrect ; 5 mot de passe donné pour un fichier qui n'en a pas ;\n"
    "6 fichier illisible ; 7 disque plein ; 8 exportation ou journal impossible à écrire.\n";

Options Parse(const std::vector<std::string>& argv) {
    const size_t argc = argv.size();
    Options o;
    bool optionsEnded = false;
    for (size_t i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, eq);
        if (name == "--log") {
            if (eq != std::string::npos) o.log = a.substr(eq + 1);
            else if (i + 1 < argc) o.log = argv[++i];
            if (o.log.empty()) throw UsageError("l'option --log attend un nom de fichier");
            continue;
        }
        if (name.rfind("--password", 0) == 0 && name != "--password-stdin") {
            throw UsageError("le mot de passe ne se donne pas sur la ligne de commande : utilisez --password-stdin "
                             "ou --ask-password");
        }
        bool* flag = name == "--tables"                     ? &o.tables
                     : name == "--check"                    ? &o.check
                     : name == "--help" || name == "-h"     ? &o.help
                     : name == "--version"                  ? &o.version
                     : name == "--password-stdin"           ? &o.passwordStdin
                     : name == "--ask-password"             ? &o.askPassword
                     : name == "--quiet" || name == "-q"    ? &o.quiet
                     : name == "--verbose" || name == "-v"  ? &o.verbose
                                                            : nullptr;
        if (!flag) throw UsageError("option inconnue : " + a);
        if (eq != std::string::npos) throw UsageError("l'option " + name + " n'attend pas de valeur");
        *flag = true;
    }
    if (o.help || o.version) return o;
    if (o.tables && o.check) throw UsageError("--tables et --check s'excluent");
    if (o.passwordStdin && o.askPassword) throw UsageError("--password-stdin et --ask-password s'excluent");
    const size_t wanted = o.tables || o.check ? 1 : 2;
    if (o.files.size() != wanted) {
        throw UsageError(wanted == 1 ? "indiquez un seul fichier Money" : "indiquez le fichier Money et l'exportation à écrire");
    }
    return o;
}

std::string ReadPassword(const Options& o) {
    const bool terminal = fvd::platform::IsTerminal(fvd::platform::StandardStream::Input);
    if (o.askPassword && !terminal) {
        throw Refusal("pas de terminal pour demander le mot de passe : utilisez --password-stdin", kUsage);
    }
    std::string password;
    if (terminal && !o.passwordStdin) {
        std::fputs("Mot de passe Money : ", stderr);
        // Echo comes back on every way out, Ctrl+C and kill included.
        const fvd::platform::TerminalEchoOff silence(0);
        std::getline(std::cin, password);
        std::fputs("\n", stderr);
    } else {
        std::getline(std::cin, password);
    }
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) password.pop_back();
    return password;
}

bool StartsWith(const std::string& path, const char* head, size_t size) {
    std::string start(size, '\0');
    std::ifstream in(path, std::ios::binary);
    return in.read(start.data(), static_cast<std::streamsize>(size)) && std::memcmp(start.data(), head, size) == 0;
}

bool Exists(const std::string& path) { return std::ifstream(path).good() || fvd::platform::SameFile(path, path); }

// An export of ours is an SQLite database.
bool IsExport(const std::string& path) { return StartsWith(path, "SQLite format 3", 16); }

// A log of ours starts with the table count or an error line.
bool IsOwnLog(const std::string& path) {
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    return first.rfind("> Adding tables", 0) == 0 || first.rfind("Error: ", 0) == 0;
}

// Refused before anything is written: an output that is the Money file itself (or the other
// output), and an existing log that is not one of ours.
void CheckOutputs(const std::string& moneyPath, const std::string& exportPath, const std::string& logPath) {
    for (const auto& [out, what] : {std::pair{exportPath, "l'exportation"}, std::pair{logPath, "le journal"}}) {
        if (fvd::platform::SameFile(moneyPath, out)) {
            throw Refusal(std::string(what) + " " + out + " serait le fichier Money " + moneyPath +
                              " lui-même : rien n'est écrit ; choisissez un autre nom",
                          kUsage);
        }
    }
    if (fvd::platform::SameFile(exportPath, logPath)) {
        throw Refusal("le journal " + logPath + " et l'exportation " + exportPath + " sont un même fichier", kUsage);
    }
    if (Exists(logPath) && !IsOwnLog(logPath)) {
        throw Refusal("le fichier " + logPath + " existe et n'est pas un journal de mnyexport : il n'est pas remplacé ; "
                          "choisissez-en un autre avec --log",
                      kUsage);
    }
}

class Program {
public:
    explicit Program(Options o) : FOptions(std::move(o)) {}

    int Run() {
        if (FOptions.tables) return ListTables(FOptions.files[0]);
        if (FOptions.check) return Check(FOptions.files[0]);
        return ExportFile(FOptions.files[0], FOptions.files[1]);
    }

    void Say(const std::string& text, const std::string& technical = "") const {
        if (FOptions.quiet) return;
        std::string line = "mnyexport : " + text;
        if (FOptions.verbose && !technical.empty()) line += " (" + technical + ")";
        std::fprintf(stderr, "%s\n", line.c_str());
    }

private:
    int ListTables(const std::string& moneyPath) {
        const std::string password = ReadPassword(FOptions);
        try {
            auto db = fvd::MnyDatabase::Open(moneyPath, password);
            for (const auto& t : db.tables()) {
                auto def = db.Definition(t);
                size_t rows = db.Scan(def, [](const std::vector<fvd::MnyValue>&) {});
                std::printf("%s\t%zu\n", t.name.c_str(), rows);
            }
        } catch (const fvd::MnyError& e) {
            return MoneyFailure(e, moneyPath, password);
        }
        return 0;
    }

    int Check(const std::string& moneyPath) {
        const std::string password = ReadPassword(FOptions);
        try {
            fvd::MnyDatabase::Open(moneyPath, password);
            return 0;
        } catch (const fvd::MnyError& e) {
            return MoneyFailure(e, moneyPath, password);
        }
    }

    int ExportFile(const std::string& moneyPath, const std::string& exportPath) {
        const std::string logPath = FOptions.log.empty() ? exportPath + ".log" : FOptions.log;
        CheckOutputs(moneyPath, exportPath, logPath);
        const std::string password = ReadPassword(FOptions);
        fvd::ExportLog log(logPath);
        try {
            auto db = fvd::MnyDatabase::Open(moneyPath, password);
            if (Exists(exportPath) && !IsExport(exportPath)) {
                throw Refusal("le fichier " + exportPath + " existe et n'est pas une exportation : il n'est pas "
                                  "remplacé par celle de " + moneyPath,
                              kUsage);
            }
            fvd::ExportMnyDatabase(db, exportPath, BaseName(moneyPath), log);
            log.Done();
            return 0;
        } catch (const fvd::MnyError& e) {
            try {
                log.Fail(e.what());
            } catch (const fvd::ExportWriteError&) {
                // No room for the log: the exit status still tells the Money file's problem.
            }
            return MoneyFailure(e, moneyPath, password);
        } catch (const Refusal&) {
            throw;   // nothing was written, the log neither
        } catch (const fvd::ExportWriteError& e) {
            // The log may be refused as well: the exit status alone then tells the cause.
            try {
                log.Fail(e.what());
            } catch (const std::exception&) {
            }
            const bool full = e.cause() == fvd::ExportWriteError::Cause::DiskFull;
            Say(full ? "disque plein : l'exportation ne peut pas être écrite" : "l'exportation ou son journal ne peut pas être écrit (erreur d'entrée-sortie, répertoire en lecture seule ou accès refusé)",
                e.what());
            return full ? 7 : 8;
        } catch (const std::exception& e) {
            log.Fail(e.what());
            throw;
        }
    }

    // The French cause first; the reader's own text only under --verbose.
    int MoneyFailure(const fvd::MnyError& e, const std::string& moneyPath, const std::string& password) const {
        switch (e.kind()) {
            case fvd::MnyError::Kind::NotMoneyFile:
            case fvd::MnyError::Kind::Corrupt:
                Say("ce fichier n'est pas un fichier Microsoft Money 2005 lisible, ou il est endommagé : " + moneyPath,
                    e.what());
                return 3;
            case fvd::MnyError::Kind::Io:
                Say("fichier Money illisible (absent, ou accès refusé) : " + moneyPath, e.what());
                return 6;
            case fvd::MnyError::Kind::WrongPassword: break;
        }
        if (password.empty()) {
            Say("le fichier Money " + moneyPath + " est protégé par un mot de passe : donnez-le sur l'entrée standard "
                "(--password-stdin) ou au terminal (--ask-password)", e.what());
            return 4;
        }
        // Tells a wrong password from one typed for a file that has none.
        try {
            fvd::MnyDatabase::Open(moneyPath, "");
        } catch (const std::exception&) {
            Say("mot de passe Money incorrect pour " + moneyPath, e.what());
            return 4;
        }
        Say("le fichier Money " + moneyPath + " n'a pas de mot de passe : n'en donnez pas (une ligne vide)", e.what());
        return 5;
    }

    static std::string BaseName(const std::string& path) {
        auto slash = path.find_last_of(fvd::mnysys::kPathSeparators);
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    Options FOptions;
};

// Output nobody received is a failure: a full disk, a closed pipe.
bool OutputWritten() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

void SayLost() { std::fputs("mnyexport : écriture impossible sur la sortie standard (disque plein ou sortie fermée)\n", stderr); }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = Parse(fvd::mnysys::Utf8Arguments(argc, argv));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "mnyexport : %s\nmnyexport --help décrit l'usage.\n", e.what());
        return kUsage;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? kUsageText : "mnyexport (Fintrove) " MNYEXPORT_VERSION "\n", stdout);
        if (OutputWritten()) return 0;
        SayLost();
        return kOther;
    }
    Program program(options);
    try {
        const int status = program.Run();
        if (OutputWritten()) return status;
        SayLost();
        return status == 0 ? kOther : status;
    } catch (const Refusal& e) {
        program.Say(e.what());
        return e.status;
    } catch (const std::exception& e) {
        program.Say(std::string("échec de l'exportation : ") + e.what());
        return kOther;
    }
}
