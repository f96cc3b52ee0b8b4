// A writing statement on a dossier of a few thousand rows fails at sampled failure points
// of its run: the disk fills up from the N-th allocation on, the process dies at the N-th
// write or sync, or the machine loses power there. After each, the next opening finds a
// dossier that is not flagged, passes the check, and holds exactly the state before the
// statement or after it.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/file/DBHeader.h"
#include "engine/storage/file/RollbackJournal.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"
#include "tools/tests/ToolFixture.h"

using namespace fvd;
using namespace fvd::test;
using platform::FaultInjectionEnv;

namespace {

// The dossier is filled by six INSERTs of 500 rows each, for Codes 1 to 3000.
constexpr int kRows = 3000;

// The template with kRows Ecri rows, built once.
const std::string& BigDossier() {
    // A static local is set by the lambda on the first call only, so the dossier is built once per
    // process and later calls get the same path. A failing INSERT throws, so no half-filled
    // dossier is returned.
    static const std::string path = [] {
        const std::string p = ToolFiles::Get().Copy(ToolFiles::Get().Template(), "big.fvd");
        for (int from = 1; from <= kRows; from += 500) {
            std::string sql = "INSERT INTO Ecri (Code, Cpte, Nr, Tiers, Mt, Nature) VALUES ";
            // The first tuple of a batch has no leading comma. Cpte is i % 7 and Mt is i.25, and
            // every tenth row gets a Nature text in place of NULL.
            for (int i = from; i < from + 500; ++i)
                sql += (i > from ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i % 7) + ", " +
                       std::to_string(i) + ", 'Tiers numéro " + std::to_string(i) + "', " + std::to_string(i) +
                       ".25, " + (i % 10 == 0 ? "'une remarque assez longue pour un mémo'" : "NULL") + ")";
            if (Fvd({"sql", p, sql}).status != 0) throw std::runtime_error("cannot fill the dossier");
        }
        return p;
    }();
    return path;
}

// What a reader sees: the tables with their fields and indexes, and every Ecri row.
std::string Content(const std::string& path) { return Fvd({"tables", path}).out + Fvd({"dump", path, "Ecri"}).out; }

// The whole file is read, and only the write-changes state byte of the header is returned.
uint8_t FlagOf(const std::string& path) { return ReadFileBytes(path)[size_t(TFVDDBHeader::kWriteChangesStateOffset)]; }

// operations is the mask of operation kinds the fault counts. kill selects FailAt (one failing
// operation) over FailFrom (every one from the point on). powerCut adds EIO and the dropping of
// unsynced writes.
struct Mode {
    const char* name;
    unsigned operations;
    bool kill, powerCut;
};
const Mode kModes[] = {{"disk full", FaultInjectionEnv::kAllocate, false, false},
                       {"process killed", FaultInjectionEnv::kAll, true, false},
                       {"power cut", FaultInjectionEnv::kAll, true, true}};

// The failure points tried among `count` operations: the first few, then spread evenly.
std::vector<int64_t> Sample(int64_t count, int64_t wanted) {
    // Points 1 to 5 are taken one by one, then the step is count / wanted, at least 1, and count
    // itself is always added last. For count 100 and wanted 12: 1–5, then 13, 21, … 93, then 100.
    std::vector<int64_t> points;
    for (int64_t p = 1; p <= count; p += p <= 4 ? 1 : std::max<int64_t>(1, count / wanted)) points.push_back(p);
    if (points.back() != count) points.push_back(count);
    return points;
}

}  // namespace

TEST(StatementUndo, AFailedStatementLeavesExactlyTheStateBeforeOrAfterIt) {
    namespace fs = std::filesystem;
    const char* const statements[] = {
        "UPDATE Ecri SET Tiers = 'un tiers renommé par la mise à jour', Mt = Mt * 2 WHERE Code > 500",
        "DELETE FROM Ecri WHERE Code > 1200",
        "INSERT INTO Ecri (Code, Cpte, Nr, Tiers, Mt) SELECT Code + 100000, Cpte, Nr, Tiers, Mt FROM Ecri WHERE Code <= 1500",
        "ALTER TABLE Ecri ADD Remarque2 VARCHAR(60)",
    };
    // The next line's assertion confirms that the dossier holds the last of the 3000 rows before
    // any statement is tried.
    const std::string& big = BigDossier();
    const std::string oldContent = Content(big);
    ASSERT_NE(oldContent.find("Tiers numéro 3000"), std::string::npos);
    std::map<std::string, int> outcomes;
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        // A fault-free run gives the new state. It must differ from the old one, or the two
        // outcomes below could not be told apart.
        const std::string work = ToolFiles::Get().Copy(big, "work.fvd");
        ASSERT_EQ(Fvd({"sql", work, statement}).status, 0);
        const std::string newContent = Content(work);
        ASSERT_NE(newContent, oldContent);
        for (const Mode& mode : kModes) {
            int64_t count = 0;
            {
                // CopyOver resets work to the untouched dossier before each run, since the
                // previous run changed it.
                CopyOver(big, work);
                FaultInjectionEnv env(platform::SystemEnv());
                // With point 0 the run still has to succeed. Count then gives how many operations
                // of the mode's kinds the whole statement made, and this is the range that Sample
                // draws from.
                env.FailAt(0, mode.operations);
                platform::ScopedEnv scoped(env);
                ASSERT_EQ(Fvd({"sql", work, statement}).status, 0);
                count = env.Count();
            }
            for (int64_t point : Sample(count, 12)) {
                const std::string where = std::string(mode.name) + " at operation " + std::to_string(point) + " of " +
                                          std::to_string(count);
                CopyOver(big, work);
                {
                    FaultInjectionEnv env(platform::SystemEnv());
                    // A kill fails only the operation at the point, with EIO for a power cut or
                    // ENOSPC otherwise. Disk full fails every allocation from the point on with
                    // ENOSPC.
                    if (mode.kill) env.FailAt(point, mode.operations, mode.powerCut ? EIO : ENOSPC, true);
                    else env.FailFrom(point, mode.operations, ENOSPC);
                    platform::ScopedEnv scoped(env);
                    // The status is not checked: the run may fail or be cut short at the point.
                    Fvd({"sql", work, statement});
                    // Unsynced data is dropped while env is still installed, before the block
                    // ends.
                    if (mode.powerCut) env.DropUnsyncedData();
                }
                // The checks run outside the block, without faults. The first fvd call here is the
                // next opening, the one that must undo a torn statement.
                const std::string content = Content(work);
                EXPECT_EQ(FlagOf(work), kWriteChangesConsistent) << where;
                // Once the dossier has been opened again, neither the flag nor the journal file
                // may remain.
                EXPECT_FALSE(fs::exists(TFVDRollbackJournal::PathFor(work))) << where;
                ToolRun check = Fvd({"check", work});
                EXPECT_EQ(check.status, 0) << where << "\n" << check.out;
                if (content == oldContent) ++outcomes[std::string(mode.name) + ": old state"];
                else if (content == newContent) ++outcomes[std::string(mode.name) + ": new state"];
                else ADD_FAILURE() << where << ": neither the old nor the new state";
            }
        }
    }
    // The counts per mode and per state are printed once, after every statement and mode.
    for (const auto& [what, n] : outcomes) std::printf("%s %d; ", what.c_str(), n);
    std::printf("\n");
}

// In the refused run, the second row duplicates Code 1, and the status must be non-zero. The row
// before it stays in the table.
TEST(StatementUndo, ARefusedRowOfInsertValuesKeepsTheRowsBeforeItAFailedWriteUndoesThemAll) {
    const std::string work = ToolFiles::Get().Copy(BigDossier(), "values.fvd");
    const std::string statement = "INSERT INTO Ecri (Code, Tiers) VALUES (90001, 'avant'), (1, 'en double')";
    ToolRun refused = Fvd({"sql", work, statement});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(Fvd({"dump", work, "Ecri"}).out.find("\"Code\":90001"), std::string::npos) << "the row before the refused one";

    // A full disk at any point of the rows' writes: both rows or none, never the first alone.
    const std::string insert = "INSERT INTO Ecri (Code, Tiers, Nature) VALUES (90001, 'un', 'mémo'), (90002, 'deux', 'mémo')";
    const std::string full = ToolFiles::Get().Copy(BigDossier(), "values-full.fvd");
    const std::string before = Content(full);
    int64_t count = 0;
    {
        FaultInjectionEnv env(platform::SystemEnv());
        // A counting run with point 0, as in the test above, gives the number of allocations of
        // the two-row INSERT.
        env.FailAt(0, FaultInjectionEnv::kAllocate);
        platform::ScopedEnv scoped(env);
        ASSERT_EQ(Fvd({"sql", full, insert}).status, 0);
        count = env.Count();
    }
    const std::string after = Content(full);
    // Every allocation point is tried, not a sample, since the statement is small.
    for (int64_t point = 1; point <= count; ++point) {
        SCOPED_TRACE(point);
        CopyOver(BigDossier(), full);
        {
            FaultInjectionEnv env(platform::SystemEnv());
            env.FailFrom(point, FaultInjectionEnv::kAllocate, ENOSPC);
            platform::ScopedEnv scoped(env);
            Fvd({"sql", full, insert});
        }
        const std::string now = Content(full);
        // Content is taken after the faulty run, on a dossier reset from BigDossier for each
        // point, and must equal one of the two states.
        EXPECT_TRUE(now == before || now == after) << "one row of two";
        EXPECT_EQ(FlagOf(full), kWriteChangesConsistent);
    }
}

namespace {

// The writing fuzz target's dossier: one table with memos of up to 2 KB and an index.
const std::string& NoteDossier() {
    // The dossier is created empty through the engine and closed before any fvd process opens it.
    // Rows are then added in six INSERTs of ten. Each memo holds (k % 4) * 700 copies of one
    // letter, for example 2100 'd' for k = 3, or an empty text when k is a multiple of 4.
    static const std::string path = [] {
        const std::string p = (ToolFiles::Get().dir / "note.fvd").string();
        {
            TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
            database.CreateDatabase(p);
            database.CloseDatabase();
        }
        std::vector<std::string> sql = {"CREATE TABLE Note (Code INTEGER NOT NULL, Lib VARCHAR(40), Rmq MEMO, Mt FLOAT)"};
        for (int i = 1; i <= 60; i += 10) {
            std::string insert = "INSERT INTO Note (Code, Lib, Rmq, Mt) VALUES ";
            for (int k = i; k < i + 10; ++k)
                insert += (k > i ? ", (" : "(") + std::to_string(k) + ", 'note " + std::to_string(k) + "', '" +
                          std::string(size_t(k % 4) * 700, char('a' + k % 26)) + "', " + std::to_string(k) + ".5)";
            sql.push_back(insert);
        }
        // The index is created after the rows, so building it reads 60 existing rows.
        sql.push_back("CREATE INDEX I_NoteLib ON Note (Lib)");
        for (const std::string& s : sql)
            if (Fvd({"sql", p, s}).status != 0) throw std::runtime_error("cannot build the dossier: " + s);
        return p;
    }();
    return path;
}

// Every table with its fields and indexes, and every row of each.
std::string AllContent(const std::string& path) {
    std::string s = Fvd({"tables", path}).out;
    // A table is dumped only when the tables listing names it, so the content still reads after
    // DROP TABLE or RENAME TABLE.
    for (const char* table : {"Note", "Autre"})
        if (s.find(table) != std::string::npos) s += Fvd({"dump", path, table}).out;
    return s;
}

}  // namespace

// Every failure point of each kind of writing statement, definitions included, on a small
// dossier: the disk full from the N-th allocation or from the N-th write on, or the power
// lost at the N-th write, sync or allocation (unsynced writes dropped).
TEST(StatementUndo, EveryFailurePointOfEveryKindOfStatementLeavesTheStateBeforeOrAfterIt) {
    namespace fs = std::filesystem;
    const std::string statements[] = {
        "DROP INDEX Note.I_NoteLib",
        "CREATE INDEX I_Mt ON Note (Mt)",
        "CREATE UNIQUE INDEX I_Code ON Note (Code)",
        "CREATE TABLE Autre (Code INTEGER NOT NULL, Lib VARCHAR(20), Rmq MEMO)",
        "DROP TABLE Note",
        "ALTER TABLE Note ADD Extra VARCHAR(30)",
        "ALTER TABLE Note DROP Rmq",
        "ALTER TABLE Note DROP Lib",
        "SELECT Code + 100 AS Code, Lib, Rmq INTO Note FROM Note WHERE Code < 40",
        "RENAME TABLE Note TO Autre",
        "UPDATE Note SET Rmq = '" + std::string(1800, 'r') + "' WHERE Code < 30",
        "DELETE FROM Note WHERE Code > 10",
        "INSERT INTO Note (Code, Lib, Rmq) SELECT Code + 100, Lib, Rmq FROM Note WHERE Code < 50",
        "INSERT INTO Note (Code, Lib, Rmq) VALUES (200, 'n', '" + std::string(2400, 'v') + "')",
    };
    struct Fault {
        const char* name;
        unsigned operations;
        bool powerCut;
    };
    const Fault faults[] = {{"disk full from allocation", FaultInjectionEnv::kAllocate, false},
                            {"disk full from write", FaultInjectionEnv::kWrite, false},
                            {"power cut at operation", FaultInjectionEnv::kAll, true}};
    const std::string& seed = NoteDossier();
    const std::string work = (ToolFiles::Get().dir / "note-work.fvd").string();
    const std::string oldContent = AllContent(seed);
    int points = 0;
    for (const std::string& statement : statements) {
        SCOPED_TRACE(statement.substr(0, 80));
        CopyOver(seed, work);
        ToolRun done = Fvd({"sql", work, statement});
        ASSERT_EQ(done.status, 0) << done.err;
        const std::string newContent = AllContent(work);
        ASSERT_NE(newContent, oldContent);
        for (const Fault& fault : faults) {
            // There is no counting run. The point grows until the fault no longer fires, which is
            // when the statement made fewer operations of that kind than the point.
            for (int64_t point = 1;; ++point) {
                CopyOver(seed, work);
                bool fired;
                {
                    FaultInjectionEnv env(platform::SystemEnv());
                    if (fault.powerCut) env.FailAt(point, fault.operations, EIO, true);
                    else env.FailFrom(point, fault.operations, ENOSPC);
                    platform::ScopedEnv scoped(env);
                    ToolRun r = Fvd({"sql", work, statement});
                    // The user is told the cause of a full disk, whichever step met it.
                    if (!fault.powerCut && r.status != 0) {
                        EXPECT_NE(r.err.find("disque plein"), std::string::npos) << fault.name << " " << point << ": " << r.err;
                    }
                    // Fired is read inside the block, before env is destroyed.
                    fired = env.Fired();
                    if (fault.powerCut) env.DropUnsyncedData();
                }
                if (!fired) break;
                ++points;
                // The first wrong outcome of a kind of fault is reported; the next kind is tried.
                const std::string content = AllContent(work);
                std::string wrong;
                // The checks go from the cheapest symptom to the state comparison, and only the
                // first wrong one is kept.
                if (FlagOf(work) != kWriteChangesConsistent) wrong = "flagged";
                else if (fs::exists(TFVDRollbackJournal::PathFor(work))) wrong = "journal left";
                else if (ToolRun check = Fvd({"check", work}); check.status != 0) wrong = "check failed\n" + check.out;
                else if (content != oldContent && content != newContent) wrong = "neither state\n" + content;
                if (!wrong.empty()) {
                    ADD_FAILURE() << fault.name << " " << point << ": " << wrong;
                    // After the first wrong outcome the point loop stops, so each kind of fault
                    // reports at most one failure per statement.
                    break;
                }
            }
        }
    }
    // points counts every run in which the fault fired, over all statements and kinds.
    std::printf("%d failure points\n", points);
}
