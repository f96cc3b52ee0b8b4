// A dossier never damaged and marked consistent: a file flagged as needing repair is read
// with a warning, refused for changes, and made consistent by `fvd repair` (also after an
// interrupted commit); hostile headers and short index keys are clear problems, not faults;
// every index gets its own object identifier and the check notices one without; repair
// removes what an interrupted ALTER TABLE left and rebuilds a damaged index.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/btree/BTreePage.h"
#include "engine/storage/file/DBHeader.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/file/Page.h"
#include "engine/storage/file/RollbackJournal.h"
#include "engine/storage/catalogue/TableMetadata.h"
#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"
#include "tools/TableRecords.h"
#include "tools/tests/ToolFixture.h"

using namespace fvd;
using namespace fvd::test;

namespace {

constexpr int kHeader = 40;  // page header before the data area

// Sets the header's write-changes state byte directly in the file, the way an unfinished commit
// leaves it.
void SetFlag(const std::string& path, uint8_t state) {
    auto bytes = ReadFileBytes(path);
    bytes[size_t(TFVDDBHeader::kWriteChangesStateOffset)] = state;
    WriteFileBytes(path, bytes);
}

uint8_t FlagOf(const std::string& path) { return ReadFileBytes(path)[size_t(TFVDDBHeader::kWriteChangesStateOffset)]; }

}  // namespace

TEST(DossierSafety, AFlaggedDossierIsReadWithAWarningAndNeverChangedUntilRepaired) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "flagged.fvd");
    SetFlag(path, kWriteChangesWriting);
    const auto before = ReadFileBytes(path);

    // A change to a flagged file is refused, with a pointer to fvd repair, and no byte is written.
    ToolRun write = Fvd({"sql", path, "DELETE FROM Tiers WHERE Code = 5"});
    EXPECT_EQ(write.status, 2);
    EXPECT_NE(write.err.find("fvd repair"), std::string::npos) << write.err;
    EXPECT_NE(write.err.find("refusée"), std::string::npos) << write.err;
    EXPECT_TRUE(ReadFileBytes(path) == before) << "a refused change wrote to the file";

    for (const auto& args : {std::vector<std::string>{"tables", path}, {"dump", path, "Tiers"},
                             {"sql", path, "SELECT COUNT(*) FROM Tiers"}}) {
        // Reads still succeed with status 0 but warn on standard error.
        ToolRun read = Fvd(args);
        EXPECT_EQ(read.status, 0) << args[0] << read.err;
        EXPECT_NE(read.err.find("Attention"), std::string::npos) << args[0];
    }
    // Reading must not clear the flag.
    EXPECT_EQ(FlagOf(path), kWriteChangesWriting);
    EXPECT_EQ(Fvd({"check", path}).status, 1);

    // repair sets the flag back to consistent, after which changes are accepted and the file still
    // checks sound.
    ToolRun repair = Fvd({"repair", path});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    EXPECT_EQ(FlagOf(path), kWriteChangesConsistent);
    EXPECT_EQ(Fvd({"check", path}).status, 0);
    EXPECT_EQ(Fvd({"sql", path, "DELETE FROM Tiers WHERE Code = 5"}).status, 0);
    EXPECT_EQ(Fvd({"check", path}).status, 0);
}

TEST(DossierSafety, RepairReclaimsThePagesAnInterruptedCommitLeftBehind) {
    // The process dies at each of the first writes of a table rebuild and its journal is
    // lost: the file is flagged (never consistent with lost pages), and repair makes it sound.
    int flagged = 0, repaired = 0;
    // Each point counts write and allocation calls; once the fault no longer fires, the ALTER has
    // completed and later points add nothing.
    for (int64_t point = 1; point <= 12; ++point) {
        SCOPED_TRACE(point);
        const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "torn.fvd");
        {
            platform::FaultInjectionEnv env(platform::SystemEnv());
            // The point-th write or allocation fails with EIO.
            env.FailAt(point, platform::FaultInjectionEnv::kWrite | platform::FaultInjectionEnv::kAllocate, EIO, true);
            platform::ScopedEnv scoped(env);
            Fvd({"sql", path, "ALTER TABLE Tiers ADD Extra VARCHAR(60)"});
            if (!env.Fired()) break;
        }
        // As a program that does not know the rollback journal finds the file.
        std::filesystem::remove(TFVDRollbackJournal::PathFor(path));
        ToolRun check = Fvd({"check", path});
        // A clean check means the ALTER died before writing anything, so there is nothing to
        // repair.
        if (check.status == 0) continue;  // died before the first byte of the change
        ++flagged;
        EXPECT_EQ(FlagOf(path), kWriteChangesWriting) << check.out;
        ToolRun repair = Fvd({"repair", path});
        // Repair may fail at some points, but then it must leave the flag set so that the file
        // stays refused for changes.
        if (repair.status == 0) {
            ++repaired;
            EXPECT_EQ(Fvd({"check", path}).status, 0);
        } else {
            EXPECT_EQ(FlagOf(path), kWriteChangesWriting) << "a failed repair must leave the flag";
        }
    }
    // At least one point must leave a flagged file and at least one must be repaired, so the loop
    // cannot pass vacuously.
    EXPECT_GT(flagged, 0);
    EXPECT_GT(repaired, 0);
}

TEST(DossierSafety, RepairRebuildsCountersThatDisagreeWithTheRecordPages) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "counters.fvd");
    auto bytes = ReadFileBytes(path);
    const TFVDTableListItem tiers = OpenDossier(path)->Catalog().TableList().OpenTable("Tiers");
    // data: 10-byte file header, N, N x int64, table state, record count (Tiers has 29 fields)
    const int64_t at = PageOffset(tiers.MostUpdatedFilePageNo) + kHeader + 10 + 4 + 29 * 8 + 4;
    ASSERT_EQ(GetLE<int32_t>(bytes.data() + at), kTiersRows);
    PutLE<int32_t>(bytes.data() + at, kTiersRows + 7);
    // Sets the flag as an unfinished commit would, alongside the wrong count.
    bytes[size_t(TFVDDBHeader::kWriteChangesStateOffset)] = kWriteChangesWriting;
    WriteFileBytes(path, bytes);
    ASSERT_EQ(Fvd({"check", path}).status, 1);

    ToolRun repair = Fvd({"repair", path});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    EXPECT_EQ(FlagOf(path), kWriteChangesConsistent);
    ToolRun check = Fvd({"check", path});
    EXPECT_EQ(check.status, 0) << check.out;
    // 406 rows in the whole dossier again, 400 of them in Tiers, so repair recounted from the
    // record pages.
    EXPECT_NE(check.out.find("406 rows"), std::string::npos) << check.out;
    ToolRun count = Fvd({"sql", path, "SELECT COUNT(*) AS N FROM Tiers"});
    EXPECT_EQ(count.out, "{\"N\":400}\n");
}

TEST(DossierSafety, HostileHeadersAreRefusedAsInvalidFormat) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Template(), "hostile.fvd");
    const auto original = ReadFileBytes(path);
    struct Case { const char* what; uint16_t pageSize, extentPages; };
    const Case cases[] = {{"huge extents", 4096, 0xFFFF}, {"huge pages and extents", 0xFFFF, 0x4000},
                          {"no extent", 4096, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = original;
        // Bytes 26 and 28 of the header receive the page size and the extent pages of each case.
        PutLE<uint16_t>(bytes.data() + 26, c.pageSize);
        PutLE<uint16_t>(bytes.data() + 28, c.extentPages);
        WriteFileBytes(path, bytes);
        for (const char* command : {"check", "tables"}) {
            ToolRun r = Fvd({command, path});
            EXPECT_EQ(r.status, 2) << command;
            EXPECT_NE(r.err.find("Invalid database format"), std::string::npos) << r.err;
        }
        // Refusing a header must not write to the file.
        EXPECT_TRUE(ReadFileBytes(path) == bytes);
    }
}

TEST(DossierSafety, ABlobIndexKeyShorterThanAPageNumberIsAProblem) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "shortkey.fvd");
    auto bytes = ReadFileBytes(path);
    int patched = 0;
    // Looks for leaves of the BLOB page index: a key prefix of 4 bytes, the leaf flag set and at
    // least one entry.
    for (int32_t p : PagesOfType(bytes, ptTableIndex)) {
        uint8_t* data = bytes.data() + PageOffset(p) + kHeader;
        // The BLOB page index: 4-byte keys, leaf entries of key + 2-byte reference.
        if (GetLE<uint16_t>(data + TFVDBTreePage::kKeyPrefixSize) == 4 && data[TFVDBTreePage::kIsLeaf] &&
            GetLE<uint16_t>(data + TFVDBTreePage::kEntryCount) > 0) {
            // A key prefix of 1 byte is shorter than the 4-byte page number the entries hold.
            PutLE<uint16_t>(data + TFVDBTreePage::kKeyPrefixSize, 1);
            ++patched;
        }
    }
    // Makes sure the filled dossier has such an index leaf at all.
    ASSERT_GT(patched, 0);
    WriteFileBytes(path, bytes);
    ToolRun r = Fvd({"check", path});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
}

TEST(DossierSafety, EveryIndexHasItsOwnObjectIdentifierAndTheCheckNoticesOneWithout) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "objectid.fvd");
    ASSERT_EQ(Fvd({"sql", path, "CREATE INDEX I_TiersLib ON Tiers (Lib)"}).status, 0);
    ASSERT_EQ(Fvd({"check", path}).status, 0);
    {
        auto database = OpenDossier(path);
        TableHandle tiers(*database, "Tiers");
        bool found = false;
        for (const auto& i : tiers->IndexDefs())
            if (i.Name == "I_TiersLib") {
                found = true;
                // A created index gets a positive object id.
                EXPECT_GT(i.ObjectID, 0);
            }
        EXPECT_TRUE(found);
    }
    {
        auto database = OpenDossier(path);
        auto& catalog = database->Catalog();
        TFVDTableListItem item = catalog.TableList().OpenTable("Tiers");
        // Edits the metadata through the catalogue, so only the last index's id is zeroed and all
        // else stays as written.
        TFVDTableMetadata meta = TFVDTableMetadata::Decode(catalog.ReadTableMetadata(item));
        ASSERT_FALSE(meta.Indexes.empty());
        meta.Indexes.back().ObjectID = 0;
        catalog.WriteTableMetadata(item, meta.Encode());
    }
    ToolRun r = Fvd({"check", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("has no object identifier"), std::string::npos) << r.out;
}

TEST(DossierSafety, RepairRemovesWhatAnInterruptedAlterLeftAndChecksTheConstraintsOwner) {
    // An ALTER TABLE builds "<T>_ALTER" with T's constraints, copies the rows, drops T and
    // renames the copy. Cut short by a writer without the journal, it leaves either both
    // tables (the copy to drop) or the copy alone (to rename).
    struct Case {
        const char* what;
        bool originalStays;
        const char* done;
    };
    const Case cases[] = {{"cut during the copy", true, "supprimée"},
                          {"cut after the old table was dropped", false, "renommée « Tiers »"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "altered.fvd");
        {
            auto database = OpenDossier(path);
            auto& catalog = database->Catalog();
            if (c.originalStays) {
                std::vector<TFVDFieldDef> fields;
                std::vector<TFVDConstraintDef> constraints;
                {
                    TableHandle tiers(*database, "Tiers");
                    fields = tiers->FieldDefs();
                    constraints = tiers->ConstraintDefs();
                }
                // Ids are cleared so that CreateTable assigns new ones to the copy.
                for (auto& f : fields) f.ObjectID = 0;
                for (auto& k : constraints) k.ObjectID = k.TargetObjectID = 0;
                ASSERT_FALSE(constraints.empty());
                // The copy gets Tiers' fields and constraints but no indexes, while Tiers stays
                // beside it.
                database->CreateTable("Tiers_ALTER", fields, {}, constraints);
            } else {
                // Only the copy remains under the new name, and its constraints are made to name
                // Tiers again.
                database->RenameTable("Tiers", "Tiers_ALTER");
                TFVDTableListItem item = catalog.TableList().OpenTable("Tiers_ALTER");
                TFVDTableMetadata meta = TFVDTableMetadata::Decode(catalog.ReadTableMetadata(item));
                for (auto& k : meta.Constraints) k.TableName = "Tiers";
                catalog.WriteTableMetadata(item, meta.Encode());
            }
        }
        SetFlag(path, kWriteChangesWriting);
        ToolRun check = Fvd({"check", path});
        EXPECT_EQ(check.status, 1);
        // Both cases leave constraints owned by Tiers inside Tiers_ALTER, which check reports.
        EXPECT_NE(check.out.find("table 'Tiers_ALTER': constraint 'NN_Tiers_Code' belongs to table 'Tiers'"),
                  std::string::npos)
            << check.out;

        ToolRun repair = Fvd({"repair", path});
        EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
        // done shows which way repair went: dropping the copy, or renaming it to Tiers.
        EXPECT_NE(repair.out.find(c.done), std::string::npos) << repair.out;
        EXPECT_EQ(FlagOf(path), kWriteChangesConsistent);
        ToolRun tables = Fvd({"tables", path});
        EXPECT_EQ(tables.out.find("Tiers_ALTER"), std::string::npos) << tables.out;
        // After repair only Tiers remains, with all 400 rows.
        EXPECT_NE(tables.out.find("Tiers (400 rows)"), std::string::npos) << tables.out;
        EXPECT_EQ(Fvd({"check", path}).status, 0);
    }
}

TEST(DossierSafety, RepairRebuildsADamagedIndexFromItsTableRecords) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "badindex.fvd");
    ASSERT_EQ(Fvd({"sql", path, "CREATE INDEX I_TiersLib ON Tiers (Lib)"}).status, 0);
    int32_t root = -1;
    {
        auto database = OpenDossier(path);
        TableHandle tiers(*database, "Tiers");
        for (const auto& i : tiers->IndexDefs())
            if (i.Name == "I_TiersLib") root = i.RootPageNo;
    }
    ASSERT_GE(root, 0);
    auto bytes = ReadFileBytes(path);
    // Zeroing the root's entry count empties the index while the table still holds its records.
    PutLE<uint16_t>(bytes.data() + PageOffset(root) + kHeader + TFVDBTreePage::kEntryCount, 0);
    bytes[size_t(TFVDDBHeader::kWriteChangesStateOffset)] = kWriteChangesWriting;
    WriteFileBytes(path, bytes);
    ToolRun check = Fvd({"check", path});
    ASSERT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("index 'I_TiersLib'"), std::string::npos) << check.out;

    ToolRun repair = Fvd({"repair", path});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    // repair names the index it rebuilt in French.
    EXPECT_NE(repair.out.find("index « I_TiersLib » de la table « Tiers » reconstruit"), std::string::npos)
        << repair.out;
    EXPECT_EQ(FlagOf(path), kWriteChangesConsistent);
    ToolRun after = Fvd({"check", path});
    EXPECT_EQ(after.status, 0) << after.out;
    // A query on Lib, the indexed field, still runs on the rebuilt index.
    EXPECT_EQ(Fvd({"sql", path, "SELECT COUNT(*) AS N FROM Tiers WHERE Lib >= 'Tiers 1'"}).status, 0);
}
