// Fuzz target for the writers: the input's bytes choose a few statements of `fvd sql`
// (inserts, updates, deletes, INSERT ... SELECT, SELECT ... INTO, ALTER, CREATE and DROP
// INDEX and TABLE, RENAME) on a small dossier, and for some of them a failure of the disk (full from
// the N-th allocation, or the process dying at the N-th write or sync). After each statement
// the dossier must open unflagged and pass the check; at the end `fvd repair` must leave it
// passing too. A statement may be refused; a failed check, a crash or a sanitizer report is
// a fault (the target aborts with the statement and the check's lines).
#include "fuzz/DossierSqlFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/file/RollbackJournal.h"
#include "platform/Env.h"
#include "platform/FaultInjectionEnv.h"
#include "tools/FvdCommands.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string ScratchPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/dossier-sql-fuzz-" + std::to_string(::getpid()) + name;
}

int Run(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream o, e;
    const int status = fvd::RunFvd(args, o, e);
    if (out) *out = o.str() + e.str();
    return status;
}

void RunOrDie(const std::string& path, const std::string& statement) {
    std::string text;
    if (Run({"sql", path, statement}, &text) != 0) {
        std::fprintf(stderr, "seed statement failed: %s\n%s", statement.c_str(), text.c_str());
        std::abort();
    }
}

// The small dossier every input starts from: one table with memos and an index.
const Bytes& Seed() {
    static const Bytes seed = [] {
        const std::string path = ScratchPath("-seed.fvd");
        {
            fvd::TFVDDiskDatabaseData database(fvd::TFVDCollatingKeyComparer::Instance());
            database.CreateDatabase(path);
            database.CloseDatabase();
        }
        RunOrDie(path, "CREATE TABLE Note (Code INTEGER NOT NULL, Lib VARCHAR(40), Rmq MEMO, Mt FLOAT)");
        for (int i = 1; i <= 60; i += 10) {
            std::string sql = "INSERT INTO Note (Code, Lib, Rmq, Mt) VALUES ";
            for (int k = i; k < i + 10; ++k)
                sql += (k > i ? ", (" : "(") + std::to_string(k) + ", 'note " + std::to_string(k) + "', '" +
                       std::string(size_t(k % 4) * 700, char('a' + k % 26)) + "', " + std::to_string(k) + ".5)";
            RunOrDie(path, sql);
        }
        RunOrDie(path, "CREATE INDEX I_NoteLib ON Note (Lib)");
        std::ifstream in(path, std::ios::binary);
        Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::remove(path.c_str());
        return bytes;
    }();
    return seed;
}

// Reads the input a byte at a time; zeros once it is used up.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool AtEnd() const { return at >= size; }
    int Next(int bound) { return at < size ? data[at++] % bound : 0; }
};

std::string Statement(Reader& r) {
    const std::string n = std::to_string(r.Next(80)), m = std::to_string(r.Next(80));
    const size_t length = size_t(r.Next(5)) * 600;
    std::string text(length + 2, char('a' + r.Next(26)));  // a quoted memo text
    text.front() = text.back() = '\'';
    static const char* const fields[] = {"Lib", "Code", "Mt", "Extra", "Rmq"};
    const std::string field = fields[r.Next(5)];
    switch (r.Next(14)) {
    case 0: return "INSERT INTO Note (Code, Lib, Rmq) VALUES (" + n + ", 'n" + m + "', " + text + ")";
    case 1: return "UPDATE Note SET Lib = 'changé " + m + "', Mt = Mt * 2 WHERE Code > " + n;
    case 2: return "UPDATE Note SET Rmq = " + text + " WHERE Code < " + n;
    case 3: return "DELETE FROM Note WHERE Code > " + n;
    case 4: return "DELETE FROM Note WHERE Code = " + n;
    case 5: return "INSERT INTO Note (Code, Lib, Rmq) SELECT Code + " + n + ", Lib, Rmq FROM Note WHERE Code < " + m;
    case 6: return "ALTER TABLE Note ADD Extra" + n + " VARCHAR(" + std::to_string(1 + r.Next(60)) + ")";
    case 7: return "ALTER TABLE Note DROP " + field;
    case 8: {
        std::string sql = r.Next(2) ? "CREATE UNIQUE INDEX I_" : "CREATE INDEX I_";
        sql += n;
        sql += " ON Note (";
        sql += field;
        sql += ")";
        return sql;
    }
    case 9: {
        std::string sql = "DROP INDEX Note.I_";
        sql += r.Next(2) ? std::string("NoteLib") : n;
        return sql;
    }
    case 10: return "SELECT Code + " + n + " AS Code, Lib, Rmq INTO Note FROM Note WHERE Code < " + m;
    case 11: return "CREATE TABLE Autre (Code INTEGER NOT NULL, Lib VARCHAR(" + std::to_string(1 + r.Next(60)) + "), Rmq MEMO)";
    case 12: return r.Next(8) ? "DROP TABLE Autre" : "DROP TABLE Note";
    default: return "RENAME TABLE Note TO Note" + n + "; RENAME TABLE Note" + n + " TO Note";
    }
}

[[noreturn]] void Fault(const std::string& what, const std::string& statement, const std::string& text) {
    std::fprintf(stderr, "%s after: %s\n%s", what.c_str(), statement.c_str(), text.c_str());
    std::abort();
}

void ExpectSound(const std::string& path, const std::string& statement) {
    std::string text;
    if (Run({"check", path}, &text) != 0) Fault("failed check", statement, text);
    std::ifstream in(path, std::ios::binary);
    char head[43] = {};
    in.read(head, sizeof head);
    if (head[42] != 2) Fault("flagged dossier", statement, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ScratchPath(".fvd");
    {
        const Bytes& seed = Seed();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
    std::remove(fvd::TFVDRollbackJournal::PathFor(path).c_str());
    Reader r{data, size};
    std::string last;
    for (int step = 0; step < 4 && !r.AtEnd(); ++step) {
        last = Statement(r);
        const int failure = r.Next(4), point = 1 + r.Next(200);
        if (failure == 0) {
            Run({"sql", path, last});
        } else {
            fvd::platform::FaultInjectionEnv env(fvd::platform::Env::Posix());
            if (failure == 1) env.FailFrom(point, fvd::platform::FaultInjectionEnv::kAllocate, ENOSPC);
            else env.FailAt(point, fvd::platform::FaultInjectionEnv::kAll, ENOSPC, true);
            fvd::platform::ScopedEnv scoped(env);
            Run({"sql", path, last});
            if (failure == 3) env.DropUnsyncedData();
        }
        // Opening rolls a torn statement back; the check then finds the dossier sound.
        Run({"tables", path});
        ExpectSound(path, last);
    }
    std::string text;
    if (Run({"repair", path}, &text) != 0) Fault("failed repair", last, text);
    ExpectSound(path, "fvd repair");
    return 0;
}
