// mnyexport: exports a Money file into an SQLite database, reporting progress in log.txt
// of the working folder; or, with --tables, lists the tables and their row counts; or, with
// --check, only opens the file with the password (nothing written) and tells by its exit code.
// The password is read from standard input (one line, empty for none), never taken from
// the command line, where other users of the machine could see it.
// Exit codes: 0 done; 1 any other error; 2 usage; and for an export or a check that a Money file stops:
// 3 not a Money file or damaged, 4 wrong password, 5 a password given for a file without one,
// 6 the file cannot be read (gone, no permission); and for an export the disk stops: 7 the disk
// is full, 8 the export or the log cannot be written (I/O error, read-only or refused folder).
#include "converter/ExportLog.h"
#include "converter/ExportWriteError.h"
#include "converter/MnyDatabase.h"
#include "converter/MnyError.h"
#include "converter/MnyExporter.h"
#include "converter/MnySystem.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string ReadPassword() {
    const bool terminal = fvd::mnysys::StdinIsTerminal();
    if (terminal) std::fputs("Mot de passe Money : ", stderr);
    std::string password;
    {
        fvd::mnysys::StdinEchoOff echoOff;   // changes nothing when the input is no terminal
        std::getline(std::cin, password);
    }
    if (terminal) std::fputs("\n", stderr);
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) password.pop_back();
    return password;
}

std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of(fvd::mnysys::kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ListTables(const std::string& moneyPath) {
    auto db = fvd::MnyDatabase::Open(moneyPath, ReadPassword());
    for (const auto& t : db.tables()) {
        auto def = db.Definition(t);
        size_t rows = db.Scan(def, [](const std::vector<fvd::MnyValue>&) {});
        std::printf("%s\t%zu\n", t.name.c_str(), rows);
    }
    return 0;
}

// Tells a wrong password from one typed for a file that has none.
int ExitCodeOf(const fvd::MnyError& e, const std::string& moneyPath, const std::string& password) {
    switch (e.kind()) {
        case fvd::MnyError::Kind::NotMoneyFile:
        case fvd::MnyError::Kind::Corrupt: return 3;
        case fvd::MnyError::Kind::Io: return 6;
        case fvd::MnyError::Kind::WrongPassword: break;
    }
    if (password.empty()) return 4;
    try {
        fvd::MnyDatabase::Open(moneyPath, "");
        return 5;
    } catch (const std::exception&) {
        return 4;
    }
}

// The file opens with this password: what the wizard asks before the user goes on.
int CheckFile(const std::string& moneyPath) {
    const std::string password = ReadPassword();
    try {
        fvd::MnyDatabase::Open(moneyPath, password);
        return 0;
    } catch (const fvd::MnyError& e) {
        std::fprintf(stderr, "mnyexport: %s\n", e.what());
        return ExitCodeOf(e, moneyPath, password);
    }
}

int ExportFile(const std::string& moneyPath, const std::string& exportPath) {
    fvd::ExportLog log("log.txt");
    const std::string password = ReadPassword();
    try {
        auto db = fvd::MnyDatabase::Open(moneyPath, password);
        fvd::ExportMnyDatabase(db, exportPath, BaseName(moneyPath), log);
        log.Done();
        return 0;
    } catch (const fvd::MnyError& e) {
        try {
            log.Fail(e.what());
        } catch (const fvd::ExportWriteError&) {
            // No room for the log: the exit status still tells the Money file's problem.
        }
        std::fprintf(stderr, "mnyexport: %s\n", e.what());
        return ExitCodeOf(e, moneyPath, password);
    } catch (const fvd::ExportWriteError& e) {
        // The log may be refused as well: the exit status alone then tells the cause.
        try {
            log.Fail(e.what());
        } catch (const std::exception&) {
        }
        std::fprintf(stderr, "mnyexport: %s\n", e.what());
        return e.cause() == fvd::ExportWriteError::Cause::DiskFull ? 7 : 8;
    } catch (const std::exception& e) {
        log.Fail(e.what());
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args = fvd::mnysys::Utf8Arguments(argc, argv);
        if (args.size() == 3 && args[1] == "--tables") return ListTables(args[2]);
        if (args.size() == 3 && args[1] == "--check") return CheckFile(args[2]);
        if (args.size() == 3 && !args[1].empty() && args[1][0] != '-') return ExportFile(args[1], args[2]);
        std::fprintf(stderr,
                     "usage: mnyexport MONEY_FILE EXPORT_FILE   (writes log.txt in the current folder)\n"
                     "       mnyexport --tables MONEY_FILE\n"
                     "       mnyexport --check MONEY_FILE   (opens it only; exit code 0, 3, 4, 5 or 6)\n"
                     "The Money password is read from standard input (an empty line for none).\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mnyexport: %s\n", e.what());
        return 1;
    }
}
