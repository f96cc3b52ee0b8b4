// One table's whole life on a dossier file, with the file checker run after every step:
// created with every dossier field type and two indexes, filled with 10,000 rows (memos from
// none to megabytes), closed, reopened and read back, emptied, renamed and deleted.
#include <cstring>
#include <gtest/gtest.h>
#include <map>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/check/DatabaseChecker.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tables/DiskTableData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

namespace fvd {
namespace {

using namespace test;

// Drives the fill loop, the record counts expected by the checker and the read-back count.
constexpr int kRows = 10000;

// A few rows carry large memos, up to 3 MB; the others none or a short one.
std::vector<uint8_t> MemoOf(int i) {
    static const std::map<int, size_t> large = {{17, 3 * 1024 * 1024}, {4242, 1024 * 1024 + 3}, {9998, 200000}};
    auto it = large.find(i);
    // Rows 17, 4242 and 9998 take the listed sizes. Any other row has no memo when i is a multiple
    // of 4, and otherwise 1 + (i*13) % 900 bytes: i = 5 gives 1 + 65 = 66 bytes, and i = 8 gives
    // none.
    size_t size = it != large.end() ? it->second : size_t(i % 4 == 0 ? 0 : 1 + (i * 13) % 900);
    std::vector<uint8_t> memo(size);
    // Bytes take 50 values upward from 'A' and depend on both k and i, so a blob swapped between
    // rows or shifted would not compare equal.
    for (size_t k = 0; k < size; ++k) memo[k] = uint8_t('A' + (k * 17 + size_t(i)) % 50);
    return memo;
}

// Accented, mixed-case labels so that the case-insensitive index uses the collation.
std::string LabelOf(int i) {
    static const char* words[] = {"\xe9tude", "Etude", "caf\xe9", "CAFE", "Zo\xe9", "abc"};
    // The word cycles with i % 6 and the number with (i*7919) % 10007; for example, i = 1 gives
    // "Etude 7919".
    return std::string(words[i % 6]) + " " + std::to_string((i * 7919) % 10007);
}

struct LifeDossier {
    ScratchDir dir;
    std::string file = dir.File("Vie.fvd");
    TFVDDiskDatabaseData db{TFVDCollatingKeyComparer::Instance()};
    RawRecord raw{TestFields()};

    // Closes the file, checks it, and opens it again.
    void ExpectSound(const char* step, int32_t tables, int64_t records) {
        // The file is closed first so the checker sees only what reached disk, and it is reopened
        // last so the next step finds the database open.
        db.CloseDatabase();
        TFVDCheckResult r = TFVDDatabaseChecker(TFVDCollatingKeyComparer::Instance()).Check(file);
        // gtest builds the streamed message only when the expectation fails, so front() is reached
        // only when there is at least one problem.
        EXPECT_TRUE(r.Problems.empty()) << step << ": " << r.Problems.size() << " problems, first: " << r.Problems.front();
        EXPECT_EQ(r.TableCount, tables) << step;
        EXPECT_EQ(r.RecordCount, records) << step;
        db.OpenDatabase(file);
    }
    std::vector<uint8_t> Record(int i) {
        TestRow row = MakeTestRow(i);
        // Only these six fields are set, so equal i give equal bytes there; fCode and fMemo are
        // left to the caller.
        auto r = raw.New();
        raw.Put(r, fNum, row.num);
        raw.Put(r, fSmall, row.small);
        raw.Put(r, fMt, row.mt);
        raw.PutText(r, fLib, LabelOf(i));
        raw.Put(r, fDt, row.dt);
        raw.Put(r, fDth, row.dth);
        return r;
    }
};

TEST(TableLifeCheckTest, EveryStepOfATablesLifeLeavesASoundFile) {
    LifeDossier d;
    d.db.CreateDatabase(d.file);
    d.db.CreateTable("Ecri", TestFields(), TestIndexes());
    d.ExpectSound("created", 1, 0);

    std::map<int32_t, int> rowOfCode;
    {
        TFVDTableData& t = d.db.OpenTableData("Ecri");
        for (int i = 0; i < kRows; ++i) {
            auto r = d.Record(i);
            // Record leaves fCode unset. The code read from the buffer after ApplyAutoincs and the
            // insert keys rowOfCode, which is how the read-back finds each row's i.
            t.ApplyAutoincs(r.data());
            auto memo = MemoOf(i);
            // Empty memos are not written, and the read-back expects a null memo field for them.
            if (!memo.empty()) t.WriteBlob(r.data(), fMemo, memo);
            TFVDPageItemID id;
            ASSERT_TRUE(t.InsertRecord(r.data(), id)) << i;
            rowOfCode[d.raw.Get<int32_t>(r.data(), fCode)] = i;
        }
        d.db.CloseTableData(t);
    }
    // The size equals kRows only if every inserted row carried a different code.
    ASSERT_EQ(rowOfCode.size(), size_t(kRows));
    d.ExpectSound("filled", 1, kRows);

    {
        // Opened in capitals though created as "Ecri"; the test expects this lookup to reach the
        // same table.
        TFVDTableData& t = d.db.OpenTableData("ECRI");
        ASSERT_EQ(t.RecordCount(), kRows);
        std::vector<uint8_t> buf(d.raw.size);
        TFVDNavigationInfo nav;
        nav.FirstPosition = true;
        nav.GetRecordMode = grmNext;
        nav.RecordBuffer = buf.data();
        int read = 0;
        // The first call starts at the first record, and each later call steps on with grmNext
        // until the result is no longer grrOK; read counts the rows seen.
        for (t.GetRecordBuffer(nav); nav.GetRecordResult == grrOK; t.GetRecordBuffer(nav), ++read) {
            const int32_t code = d.raw.Get<int32_t>(buf.data(), fCode);
            ASSERT_TRUE(rowOfCode.count(code)) << code;
            const int i = rowOfCode[code];
            auto expected = d.Record(i);
            // Record never sets fCode, so the code read back is copied in before the byte
            // comparison below.
            d.raw.Put(expected, fCode, code);
            const auto memo = MemoOf(i);
            ASSERT_EQ(d.raw.IsNull(buf.data(), fMemo), memo.empty()) << i;
            if (!memo.empty()) {
                ASSERT_EQ(t.ReadBlob(buf.data(), fMemo), memo) << i;
            }
            // Every field but the memo's reference is the value written, null flags included.
            ASSERT_EQ(d.raw.Text(buf.data(), fLib), LabelOf(i)) << i;
            for (int f : {fCode, fNum, fSmall, fMt, fDt, fDth}) {
                const auto& def = d.raw.F[size_t(f)];
                ASSERT_EQ(d.raw.IsNull(buf.data(), f), d.raw.IsNull(expected.data(), f)) << i << " " << def.Name;
                // Compares each field's raw bytes, MemoryDataSize of them at its MemoryOffset,
                // rather than decoded values.
                ASSERT_EQ(0, std::memcmp(buf.data() + def.MemoryOffset, expected.data() + def.MemoryOffset,
                                         size_t(def.MemoryDataSize)))
                    << i << " " << def.Name;
            }
        }
        // Catches a scan that stops early or returns more rows than were inserted.
        EXPECT_EQ(read, kRows);
        d.db.CloseTableData(t);
    }
    d.ExpectSound("read back", 1, kRows);

    // Emptying keeps the table, so the checker must still count one table but no records.
    d.db.EmptyTable("Ecri");
    d.ExpectSound("emptied", 1, 0);
    {
        TFVDTableData& t = d.db.OpenTableData("Ecri");
        EXPECT_EQ(t.RecordCount(), 0);
        d.db.CloseTableData(t);
    }

    d.db.RenameTable("Ecri", "Ecriture");
    d.ExpectSound("renamed", 1, 0);
    EXPECT_EQ(d.db.TableNames(), std::vector<std::string>{"Ecriture"});

    d.db.DeleteTable("Ecriture");
    d.ExpectSound("deleted", 0, 0);
    EXPECT_TRUE(d.db.TableNames().empty());
    // ExpectSound leaves the database open, so it is closed here.
    d.db.CloseDatabase();
}

}  // namespace
}  // namespace fvd
