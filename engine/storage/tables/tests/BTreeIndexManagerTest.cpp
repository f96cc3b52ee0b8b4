// The indexes of one table kept in step with its rows in a dossier file: refusals of
// duplicate keys by the index that holds them, updates and deletes reaching every index,
// an index added to a table with rows, and the definitions reopened after a close.
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "engine/storage/tables/BaseIndexManager.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/btree/RecordManagerIndexSource.h"
#include "engine/storage/btree/RecordPageIndexDirectory.h"
#include "engine/storage/tests/RecordTableFile.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;
using fvd::test::RecordTableFile;

namespace {

// Every page change in these tests is made in this session and committed with ApplyChanges.
constexpr int32_t kSession = 1;
constexpr int32_t kTableID = 9;

// Code int32, Nom varchar(30), Mt double.
struct Rows {
    // The field offsets come from the layout, so Make writes each value where the record manager
    // and indexes read it.
    RecordLayout layout{{{bftSignedInt32}, {bftVarchar, 30}, {bftDouble}}};
    std::vector<uint8_t> Make(int32_t code, const std::string& nom, double mt) const {
        std::vector<uint8_t> rec(size_t(layout.MemoryRecordSize()), 0);
        std::memcpy(rec.data() + layout.Field(0).MemoryOffset, &code, 4);
        // The copy includes the terminating zero; names must stay within the 30 characters of the
        // field.
        std::memcpy(rec.data() + layout.Field(1).MemoryOffset, nom.c_str(), nom.size() + 1);
        std::memcpy(rec.data() + layout.Field(2).MemoryOffset, &mt, 8);
        return rec;
    }
};

// Odd i gives lower case and even i upper case, and i % 50 makes names repeat: NomOf(7), NomOf(57)
// and NomOf(107) are all "dupont 7", while NomOf(8) is "DUPONT 8".
std::string NomOf(int i) { return (i % 2 ? "dupont " : "DUPONT ") + std::to_string(i % 50); }

}  // namespace

TEST(BTreeIndexManager, KeepsEveryIndexInStepWithTheRows) {
    fvd::test::ScratchDir dir;
    const std::string file = dir.File("table.fvd");
    Rows rows;
    const auto& layout = rows.layout;
    std::vector<TFVDBTreeIndexDef> saved;
    RecordTableFile::Saved stored;
    std::map<int32_t, TFVDPageItemID> ids;  // code -> record
    {
        RecordTableFile table(file, kTableID, layout, kSession);
        TFVDDiskPageManager& pm = table.pm;
        TFVDDiskRecordManager& rm = *table.rm;
        TFVDRecordManagerIndexSource source(rm, layout);
        TFVDBaseIndexManager indexes(pm, source);
        // IdxCode refuses duplicate codes further down; IdxNom is built with the extra column flag
        // that the later lookup of "DUPONT 7" shows to be case-insensitive.
        indexes.CreateIndex(kSession, {"IdxCode", true, false, {IndexColumnOf(layout, 0, "Code")}});
        indexes.CreateIndex(kSession, {"IdxNom", false, false, {IndexColumnOf(layout, 1, "Nom", false, true)}});
        // A second index whose name differs only by case is refused with 20044, because index
        // names are compared without regard to case.
        EXPECT_EQ(NativeCodeOf([&] {
                      indexes.CreateIndex(kSession, {"IDXCODE", false, false, {IndexColumnOf(layout, 0, "Code")}});
                  }),
                  20044);
        pm.ApplyChanges(kSession);

        for (int32_t code = 0; code < 400; ++code) {
            // code % 300 maps codes 300..399 back onto 0..99, which are already stored, so IdxCode
            // must refuse each of them.
            auto rec = rows.Make(code % 300, NomOf(code), code * 1.5);  // codes 0..99 come twice
            // The refusal is asked for before anything is written, so a refused row leaves neither
            // a record nor keys behind.
            TFVDBTreeRecordIndex* refusing = indexes.FindIndexRefusingInsert(kSession, rec.data());
            if (code >= 300) {
                ASSERT_NE(refusing, nullptr);
                EXPECT_EQ(refusing->Name(), "IdxCode");
                continue;
            }
            ASSERT_EQ(refusing, nullptr);
            TFVDPageItemID id;
            ASSERT_TRUE(rm.AddRecord(kSession, rec.data(), id));
            indexes.InsertRecord(kSession, rec.data(), id);
            pm.ApplyChanges(kSession);
            ids[code] = id;
        }
        // Renaming a row moves it in the name index only; deleting removes it everywhere.
        for (int32_t code = 0; code < 300; code += 3) {
            auto before = rows.Make(code, NomOf(code), code * 1.5);
            auto after = rows.Make(code, "Zola", code * 1.5);
            ASSERT_EQ(indexes.FindIndexRefusingUpdate(kSession, before.data(), after.data()), nullptr);
            // The index update runs in two passes around the record write: true with the old
            // values before rm.UpdateRecord, false with the new values after it.
            indexes.UpdateRecord(kSession, before.data(), after.data(), ids[code], true);
            ASSERT_TRUE(rm.UpdateRecord(kSession, after.data(), ids[code]));
            indexes.UpdateRecord(kSession, before.data(), after.data(), ids[code], false);
            pm.ApplyChanges(kSession);
        }
        // At this point every code still exists, so moving row 4 to code 5 would collide with
        // stored row 5 in IdxCode.
        auto clash = rows.Make(5, "x", 0);
        EXPECT_EQ(indexes.FindIndexRefusingUpdate(kSession, rows.Make(4, "x", 0).data(), clash.data()),
                  indexes.FindIndex("idxcode"));
        // Codes 1, 4, ..., 298 are deleted, which leaves codes with code % 3 of 0 (renamed) or 2
        // (untouched).
        for (int32_t code = 1; code < 300; code += 3) {
            auto rec = rows.Make(code, NomOf(code), code * 1.5);
            indexes.DeleteRecord(kSession, rec.data(), ids[code]);
            ASSERT_TRUE(rm.DeleteRecord(kSession, ids[code]));
            pm.ApplyChanges(kSession);
            ids.erase(code);
        }
        // An index added to a table that has rows takes them all.
        TFVDBTreeRecordIndex& byMt =
            indexes.CreateIndex(kSession, {"IdxMt", false, false, {IndexColumnOf(layout, 2, "Mt", true)}});
        // The new index is filled from the records rm holds at this moment, including the renamed
        // rows and excluding the deleted ones.
        indexes.FillIndex(kSession, byMt, rm, layout.MemoryRecordSize());
        pm.ApplyChanges(kSession);
        // The definitions are copied before Close so that the reopened file can attach the same
        // three indexes.
        saved = indexes.IndexDefs();
        // Close hands back what the second RecordTableFile needs to reopen the table.
        stored = table.Close();
    }

    RecordTableFile table(file, kTableID, layout, stored);
    TFVDDiskPageManager& pm = table.pm;
    TFVDDiskRecordManager& rm = *table.rm;
    TFVDRecordManagerIndexSource source(rm, layout);
    TFVDBaseIndexManager indexes(pm, source);
    ASSERT_EQ(saved.size(), 3u);
    // OpenIndex attaches the saved definitions without refilling, so every later lookup reads what
    // was written before the close.
    for (const auto& def : saved) indexes.OpenIndex(def);

    TFVDBTreeRecordIndex* byCode = indexes.FindIndex("IDXCODE");
    TFVDBTreeRecordIndex* byNom = indexes.FindIndex("idxnom");
    TFVDBTreeRecordIndex* byMt = indexes.FindIndex("IdxMt");
    ASSERT_TRUE(byCode && byNom && byMt);
    for (auto* index : {byCode, byNom, byMt}) {
        EXPECT_NO_THROW(index->CheckIntegrity(kSession)) << index->Name();
    }
    // Every remaining row is found through every index; deleted rows through none.
    for (int32_t code = 0; code < 300; ++code) {
        // A row is kept unless the delete loop erased it (code % 3 == 1).
        const bool kept = ids.count(code) != 0;
        // This mirrors the rename loop: codes with code % 3 == 0 now carry the name "Zola".
        const std::string nom = code % 3 == 0 ? "Zola" : NomOf(code);
        auto rec = rows.Make(code, nom, code * 1.5);
        TFVDPageItemID found;
        EXPECT_EQ(byCode->FindRecord(kSession, byCode->MakeKeyFromRecord(rec.data()), found), kept) << code;
        if (kept) {
            EXPECT_EQ(found, ids[code]);
            EXPECT_NO_THROW(byNom->GetRecNoByRecordID(kSession, byNom->MakeKeyFromRecord(rec.data()), ids[code]));
            EXPECT_NO_THROW(byMt->GetRecNoByRecordID(kSession, byMt->MakeKeyFromRecord(rec.data()), ids[code]));
        }
    }
    // Descending amounts: the highest kept code first.
    EXPECT_EQ(byMt->GetRecordIDByRecNo(kSession, 1), ids.rbegin()->second);
    // "dupont 7" and "DUPONT 7" are one name to a case-insensitive index.
    TFVDPageItemID any;
    // Rows 107 and 257 are stored as lower-case "dupont 7" (107 % 3 and 257 % 3 are 2, so neither
    // was renamed nor deleted), so the upper-case key must still find one of them.
    auto upper = rows.Make(0, "DUPONT 7", 0);
    EXPECT_TRUE(byNom->FindRecord(kSession, byNom->MakeKeyFromRecord(upper.data()), any));

    std::string message;
    // The message carries the name as it was asked for.
    EXPECT_EQ(NativeCodeOf([&] { indexes.DropIndex(kSession, "IdxAbsent"); }, &message), 20045);
    EXPECT_EQ(message, "Cannot delete index 'IdxAbsent'. Index not found");
    // The lower-case name still drops IdxMt.
    indexes.DropIndex(kSession, "idxmt");
    EXPECT_FALSE(indexes.IsIndexExists("IdxMt"));
    // Entries are removed but the indexes remain, so code 2, which was kept, is no longer found.
    indexes.EmptyAllIndexes(kSession);
    EXPECT_FALSE(byCode->FindRecord(kSession, byCode->MakeKeyFromRecord(rows.Make(2, "", 0).data()), any));
    // Afterwards the manager holds no index at all.
    indexes.DropAllIndexes(kSession);
    EXPECT_EQ(indexes.IndexCount(), 0u);
    pm.ApplyChanges(kSession);
    pm.CloseDatabase();
}

TEST(BTreeIndexManager, TemporaryIndexesFollowTheRowsButStayOutOfTheFile) {
    fvd::test::ScratchDir dir;
    const std::string file = dir.File("temp.fvd");
    Rows rows;
    const auto& layout = rows.layout;
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    TFVDDiskRecordManager rm(&pm, kTableID, RecordPageIndexFactory(pm));
    rm.Init(layout);
    // The record manager's own page index is created before the first record is added.
    rm.CreateRecordPageIndex(kSession);
    TFVDRecordManagerIndexSource source(rm, layout);
    TFVDBaseIndexManager indexes(pm, source);
    indexes.CreateIndex(kSession, {"IdxCode", true, false, {IndexColumnOf(layout, 0, "Code")}});
    for (int32_t code = 0; code < 500; ++code) {
        auto rec = rows.Make(code, NomOf(code), double(code % 7));
        TFVDPageItemID id;
        ASSERT_TRUE(rm.AddRecord(kSession, rec.data(), id));
        indexes.InsertRecord(kSession, rec.data(), id);
    }
    pm.ApplyChanges(kSession);
    // The page count after the committed rows is the reference the temporary index must not
    // change.
    const int32_t pagesBefore = pm.PageCount();

    // The temporary index is built from the rows rm already holds, yet no file page becomes a
    // pending change.
    TFVDBTreeRecordIndex& byMt = indexes.CreateTemporaryIndex(
        kSession, {"Tmp", false, false, {IndexColumnOf(layout, 2, "Mt")}}, rm, layout.MemoryRecordSize());
    EXPECT_FALSE(pm.HasChanges(kSession)) << "no page of the file is touched";
    EXPECT_EQ(pm.PageCount(), pagesBefore);
    EXPECT_EQ(indexes.IndexDefs().size(), 1u) << "temporary indexes are not saved";
    // Mt is code % 7, so Mt 0 belongs to codes 0, 7, ..., 497: 497 / 7 = 71, plus code 0, gives
    // 72.
    EXPECT_EQ(byMt.GetApproxRangeRecordCount(kSession, byMt.MakeKeyFromRecord(rows.Make(0, "", 0).data()),
                                             byMt.MakeKeyFromRecord(rows.Make(0, "", 0).data())),
              72);  // codes 0, 7, ..., 497

    // This row also has Mt 0, so the same range rises to 73 once InsertRecord has reached the
    // temporary index.
    auto extra = rows.Make(1000, "Nouveau", 0);
    TFVDPageItemID id;
    ASSERT_TRUE(rm.AddRecord(kSession, extra.data(), id));
    indexes.InsertRecord(kSession, extra.data(), id);
    EXPECT_EQ(byMt.GetApproxRangeRecordCount(kSession, byMt.MakeKeyFromRecord(extra.data()),
                                             byMt.MakeKeyFromRecord(extra.data())),
              73);
    EXPECT_NO_THROW(byMt.CheckIntegrity(kSession));
    // Only the temporary indexes are dropped; IdxCode stays.
    indexes.DropTemporaryIndexes(kSession);
    EXPECT_FALSE(indexes.IsIndexExists("Tmp"));
    EXPECT_TRUE(indexes.IsIndexExists("IdxCode"));
    pm.ApplyChanges(kSession);
    pm.CloseDatabase();
}
