// Table indexes over records stored in a dossier file: keys built from memory records,
// ties of truncated names settled by reading the records back, and the index surviving
// a reopen of the file.
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/btree/RecordManagerIndexSource.h"
#include "engine/storage/btree/RecordPageIndexDirectory.h"
#include "engine/storage/tests/RecordTableFile.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::RecordTableFile;

namespace {

// Every call on the file, record manager and indexes runs under this one session number.
constexpr int32_t kSession = 1;
// Table identifier under which RecordTableFile stores the records.
constexpr int32_t kTableID = 5;

}  // namespace

TEST(BTreeRecordSource, IndexesStoredRecordsAndReadsThemBackForTies) {
    fvd::test::ScratchDir dir;
    const std::string file = dir.File("tiers.fvd");
    // Code int32, Nom varchar(40).
    RecordLayout layout{{{bftSignedInt32}, {bftVarchar, 40}}};
    // 21 characters, so every name using it ties on the 20 stored characters and is settled by
    // reading the record back.
    const std::string prefix = "Societe generale des ";  // longer than the 20 stored characters
    struct Row { int32_t code; std::optional<std::string> nom; bool accepted; };
    const Row rows[] = {
        {1, prefix + "eaux", true},
        {2, prefix + "assurances", true},
        {3, prefix + "eaux", false},  // duplicate name
        {4, std::nullopt, true},
        {5, std::nullopt, false},    // a second null is a duplicate too
        {6, "Banque", true},
    };
    // Root pages saved after creation so the indexes can be opened again after the file is
    // reopened.
    int32_t nomRoot, codeRoot;
    RecordTableFile::Saved stored;
    {
        RecordTableFile table(file, kTableID, layout, kSession);
        TFVDDiskPageManager& pm = table.pm;
        TFVDDiskRecordManager& rm = *table.rm;
        TFVDRecordManagerIndexSource source(rm, layout);
        TFVDBTreeRecordIndex byNom(pm, source, "TiersNom", {IndexColumnOf(layout, 1, "Nom")}, false, true);
        // The Code index is primary without the unique flag; its trailing true gives the
        // descending order walked below.
        TFVDBTreeRecordIndex byCode(pm, source, "TiersCode", {IndexColumnOf(layout, 0, "Code", true)}, true, false);
        byNom.CreateIndex(kSession);
        byCode.CreateIndex(kSession);
        // Applying changes after creation writes both new roots before any record is added.
        pm.ApplyChanges(kSession);
        nomRoot = byNom.RootPageNo();
        codeRoot = byCode.RootPageNo();

        std::vector<uint8_t> rec(size_t(layout.MemoryRecordSize()));
        for (const auto& r : rows) {
            // The buffer is cleared for each row so no bytes of an earlier row, such as a longer
            // name, are left behind.
            std::fill(rec.begin(), rec.end(), 0);
            std::memcpy(rec.data() + layout.Field(0).MemoryOffset, &r.code, 4);
            RecordLayout::SetNull(rec.data(), 1, !r.nom);
            if (r.nom) std::memcpy(rec.data() + layout.Field(1).MemoryOffset, r.nom->c_str(), r.nom->size() + 1);
            TFVDIndexKey nomKey = byNom.MakeKeyFromRecord(rec.data());
            TFVDIndexKey codeKey = byCode.MakeKeyFromRecord(rec.data());
            // Both indexes are asked before the record is written, so a refused row adds neither a
            // record nor an entry; the Code index is not asked once Nom refuses.
            bool accepted = byNom.CanInsertRecord(kSession, nomKey) && byCode.CanInsertRecord(kSession, codeKey);
            EXPECT_EQ(accepted, r.accepted) << r.code;
            if (!accepted) continue;
            TFVDPageItemID id;
            // AddRecord assigns the identifier that both index entries then point to.
            ASSERT_TRUE(rm.AddRecord(kSession, rec.data(), id)) << rm.LastError();
            byNom.InsertRecord(kSession, nomKey, id);
            byCode.InsertRecord(kSession, codeKey, id);
            pm.ApplyChanges(kSession);
        }
        // Close returns the saved state that the reopening below needs.
        stored = table.Close();
    }

    RecordTableFile table(file, kTableID, layout, stored);
    TFVDDiskPageManager& pm = table.pm;
    TFVDDiskRecordManager& rm = *table.rm;
    TFVDRecordManagerIndexSource source(rm, layout);
    TFVDBTreeRecordIndex byNom(pm, source, "TiersNom", {IndexColumnOf(layout, 1, "Nom")}, false, true);
    TFVDBTreeRecordIndex byCode(pm, source, "TiersCode", {IndexColumnOf(layout, 0, "Code", true)}, true, false);
    // OpenIndex reuses the saved roots; CreateIndex here would start new empty trees.
    byNom.OpenIndex(nomRoot);
    byCode.OpenIndex(codeRoot);
    EXPECT_NO_THROW(byNom.CheckIntegrity(kSession));
    TFVDPageItemID found;
    std::vector<uint8_t> rec(size_t(layout.MemoryRecordSize()), 0);
    std::string eaux = prefix + "eaux";
    std::memcpy(rec.data() + layout.Field(1).MemoryOffset, eaux.c_str(), eaux.size() + 1);
    // The searched name ties on the stored prefix with the other long name, so the match rests on
    // reading the stored records through the record manager.
    ASSERT_TRUE(byNom.FindRecord(kSession, byNom.MakeKeyFromRecord(rec.data()), found));
    // Code 1 is last of the descending codes 6, 4, 2, 1, so its record number is 4.
    EXPECT_EQ(found, byCode.GetRecordIDByRecNo(kSession, 4)) << "code 1";
    EXPECT_FALSE(byNom.CanInsertRecord(kSession, byNom.MakeKeyFromRecord(rec.data())));

    // Descending codes: 6, 4, 2, 1.
    std::vector<int32_t> codes;
    TFVDKeyPath path;
    for (bool ok = byCode.Tree().GetFirstPosition(kSession, path); ok; ok = byCode.Tree().Next(kSession, path)) {
        std::vector<uint8_t> key;
        byCode.Tree().GetEntry(kSession, path, &key, nullptr);
        int32_t code;
        // The first key byte is the null marker; the code's four bytes follow it.
        std::memcpy(&code, key.data() + 1, 4);
        codes.push_back(code);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{6, 4, 2, 1}));
    // Nom order is null (code 4), Banque (code 6), then the two long names; each maps to its place
    // in the descending code order.
    EXPECT_EQ(byNom.GetRecordIDByRecNo(kSession, 1), byCode.GetRecordIDByRecNo(kSession, 2)) << "null name first";
    EXPECT_EQ(byNom.GetRecordIDByRecNo(kSession, 2), byCode.GetRecordIDByRecNo(kSession, 1)) << "then Banque";
    EXPECT_EQ(byNom.GetRecordIDByRecNo(kSession, 3), byCode.GetRecordIDByRecNo(kSession, 3)) << "assurances before eaux";
    EXPECT_EQ(byNom.GetRecordIDByRecNo(kSession, 4), byCode.GetRecordIDByRecNo(kSession, 4));
}
