// fvd check on sound and damaged dossiers: each kind of damage is named by a problem line
// and exit status 1; a file that is no dossier is a clear error with status 2; random
// damage never crashes the checker, and checking never changes a byte of the file.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/file/Page.h"
#include "tools/TableRecords.h"
#include "tools/tests/ToolFixture.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// The offsets below add this to PageOffset to land in a page's data area.
constexpr int kHeader = 40;  // page header before the data area

// Reopens the dossier on each call; the item gives the table id and the page numbers of its
// counters and metadata files, which the cases below damage.
TFVDTableListItem TableItem(const std::string& path, const std::string& name) {
    return OpenDossier(path)->Catalog().TableList().OpenTable(name);
}

// Reads the object id from each record page's header in the raw bytes, so the result follows the
// file as stored rather than the engine's view.
std::vector<int32_t> RecordPagesOf(const std::vector<uint8_t>& bytes, int32_t tableID) {
    std::vector<int32_t> pages;
    for (int32_t p : PagesOfType(bytes, ptTableRecord))
        if (GetLE<int32_t>(bytes.data() + PageOffset(p) + TFVDDiskPageHeader::kObjectID) == tableID) pages.push_back(p);
    return pages;
}

// Offsets inside a Tiers record page: bitmap of ceil(M / 8) bytes, then records of R bytes.
struct TiersRecords {
    int32_t recordSize, maxRecords, bitmapSize, codeOffset, memoField;
    explicit TiersRecords(const std::string& path) {
        auto database = OpenDossier(path);
        TableHandle tiers(*database, "Tiers");
        const auto& last = tiers->FieldDefs().back();
        // A record ends where the last field's disk data ends, so that end is the record size R.
        recordSize = last.DiskOffset + last.DiskDataSize;
        // Each slot costs R bytes plus one bitmap bit (1/8 byte), so M = floor((page − header − 1)
        // / (R + 0.125)); with a 4096-byte page and R = 100, 4055 / 100.125 gives 40.
        maxRecords = int32_t((kPageSize - kHeader - 1) / (recordSize + 0.125));
        // Rounded up: 40 slots need 5 bitmap bytes, 41 need 6.
        bitmapSize = (maxRecords + 7) / 8;
        // Field 0's offset, used below as the place of the record's Code key.
        codeOffset = tiers->FieldDefs()[0].DiskOffset;
        // The Rmq field's number, used below as a bit position in the flag bytes at the start of a
        // record.
        memoField = FieldNumber(*tiers, "Rmq");
    }
};

// XOR toggles the bit, so applying it twice restores the byte.
void FlipBit(std::vector<uint8_t>& b, int64_t at, int bit) { b[size_t(at)] ^= uint8_t(1u << bit); }

}  // namespace

TEST(Check, AFilledDossierIsConsistent) {
    ToolRun r = Fvd({"check", ToolFiles::Get().Filled()});
    EXPECT_EQ(r.status, 0) << r.out;
    // rfind from position 0 tests only that the output starts with this prefix.
    EXPECT_EQ(r.out.rfind("ok: 20 tables, 406 rows, ", 0), 0u) << r.out;
}

TEST(Check, NamesEachKindOfDamage) {
    const auto& files = ToolFiles::Get();
    const std::string filled = files.Filled();
    const auto tiers = TableItem(filled, "Tiers");
    const auto history = TableItem(filled, "Titrehist");
    const TiersRecords layout(filled);
    const auto original = ReadFileBytes(filled);
    const auto recordPages = RecordPagesOf(original, tiers.TableID);
    // At least three record pages are needed so that the first page and the last one are distinct
    // pages.
    ASSERT_GE(recordPages.size(), 3u);
    const int32_t full = recordPages[0], last = recordPages.back();
    const int64_t lastData = PageOffset(last) + kHeader;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* expected;  // part of a problem line
    };
    const Case cases[] = {
        {"a free slot marked used on the last record page",
         [&](auto& b) { FlipBit(b, lastData + layout.bitmapSize - 1, (layout.maxRecords - 1) % 8); },
         "its index counts"},
        {"a record's key changed on its page",
         [&](auto& b) { b[size_t(PageOffset(full) + kHeader + layout.bitmapSize + layout.codeOffset)] ^= 0x40; },
         "differs from the record's values"},
        {"a record page given to another table",
         [&](auto& b) { PutLE<int32_t>(b.data() + PageOffset(full) + TFVDDiskPageHeader::kObjectID, 777); },
         "belongs to object 777"},
        {"a record page with another page type",
         [&](auto& b) { PutLE<uint16_t>(b.data() + PageOffset(full) + TFVDDiskPageHeader::kPageType, ptTableBlob); },
         "expected a"},
        {"the record count of the counters file",
         [&](auto& b) {
             // data: 10-byte file header, N, N x int64, table state, record count
             const int64_t at = PageOffset(tiers.MostUpdatedFilePageNo) + kHeader + 10 + 4 + 29 * 8 + 4;
             // Confirms the offset before damaging it: the counters file must hold the Tiers row
             // count here, which is then made 401.
             ASSERT_EQ(GetLE<int32_t>(b.data() + at), kTiersRows);
             PutLE<int32_t>(b.data() + at, kTiersRows + 1);
         },
         "its counters file says 401"},
        {"the compressed metadata stream",
         [&](auto& b) {
             // Flips bits in 16 bytes of the metadata page's data; the expected line only requires
             // that the metadata cannot be read.
             for (int k = 0; k < 16; ++k) b[size_t(PageOffset(tiers.MetaDataFilePageNo) + kHeader + 40 + k)] ^= 0x5A;
         },
         "table 'Tiers': metadata:"},
        {"a released record page",
         [&](auto& b) { PutLE<int32_t>(b.data() + PageOffset(full) + TFVDDiskPageHeader::kState, kReleasedPageState); },
         "is a released page"},
        {"a commit torn half-way", [&](auto& b) { b[42] = 1; },  // WriteChangesState: writing
         "the last commit did not complete"},
        {"a header counting far more pages than the file holds",
         [&](auto& b) { PutLE<int32_t>(b.data() + 30, 2000000000); },  // TotalPageCount
         "pages, the file holds"},
        {"a memo no longer referred to by its record",
         [&](auto& b) {
             // Slot 0 of the first record page, whose records follow the bitmap.
             const int64_t record = PageOffset(full) + kHeader + layout.bitmapSize;  // slot 0
             // Confirms that slot 0 holds a row whose code leaves remainder 1 by 7 before its memo
             // reference is touched.
             ASSERT_EQ(GetLE<int32_t>(b.data() + record + layout.codeOffset) % 7, 1);  // a shared memo
             // Sets the Rmq bit in the record's flag bytes, the change after which check reports
             // the memo as unreferenced.
             b[size_t(record + layout.memoField / 8)] |= uint8_t(1u << (layout.memoField % 8));
         },
         "which no record refers to"},
        {"an auto-increment counter behind the stored values",
         [&](auto& b) {
             // Id's last value is the first int64 after the 10-byte header and the count N.
             const int64_t at = PageOffset(history.MostUpdatedFilePageNo) + kHeader + 10 + 4;  // Id's last value
             // The last value must equal the row count before it is set back to 1, below the
             // stored Id 3.
             ASSERT_EQ(GetLE<int64_t>(b.data() + at), kTitrehistRows);
             PutLE<int64_t>(b.data() + at, 1);
         },
         "field 'Id' holds 3, past the last auto-increment value 1"},
        {"an extent with a free page marked full",
         [&](auto& b) {
             // PFS page 0 holds one bit per page; EAM page 1 two bits per extent of 8 pages.
             const uint8_t* pfs = b.data() + PageOffset(0) + kHeader;
             // Starts at 2, past the PFS and EAM pages, and stops at the first page whose PFS bit
             // is clear.
             int32_t freePage = 2;
             while ((pfs[freePage / 8] >> (freePage % 8)) & 1) ++freePage;
             // The free page must lie inside the file for check to look at it.
             ASSERT_LT(PageOffset(freePage), int64_t(b.size()));
             // Page 19, for example, is in extent 2; its EAM bits are bits 4 and 5 of byte 0, and
             // setting both marks the extent full.
             const int32_t extent = freePage / 8;
             b[size_t(PageOffset(1) + kHeader + extent / 4)] |= uint8_t(3u << ((extent % 4) * 2));
         },
         "is marked full, but page"},
        {"every BLOB page emptied",
         [&](auto& b) {
             // Zeroes the data of every BLOB page but keeps their headers, so the Rmq memos can no
             // longer be read.
             for (int32_t p : PagesOfType(b, ptTableBlob))
                 std::fill(b.begin() + PageOffset(p) + kHeader, b.begin() + PageOffset(p) + kPageSize, 0);
         },
         "field 'Rmq'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the original bytes, so the damage never accumulates.
        auto bytes = original;
        c.damage(bytes);
        // Copy creates the file, and the damaged bytes then overwrite it.
        const std::string path = files.Copy(filled, "damaged.fvd");
        WriteFileBytes(path, bytes);
        ToolRun r = Fvd({"check", path});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out << r.err;
        // check must not write, even to a damaged file.
        EXPECT_TRUE(ReadFileBytes(path) == bytes) << "check changed the file";
    }
}

TEST(Check, ComparesTheFreeSpaceMapsWithWhatIsReferred) {
    const auto& files = ToolFiles::Get();
    const auto tiers = TableItem(files.Filled(), "Tiers");
    const int32_t recordPage = RecordPagesOf(ReadFileBytes(files.Filled()), tiers.TableID)[0];

    const std::string freed = files.Copy(files.Filled(), "freed.fvd");
    int32_t leaked = -1;
    {
        TFVDDiskPageManager pm;
        bool readOnly, repair, multi = false;
        pm.OpenDatabase(freed, "", readOnly, repair, false, multi);
        // Freeing the page and taking it back at once shows that it is the lowest free page.
        // Freeing it again leaves a Tiers record page marked free while Tiers still uses it.
        FreeSpaceManager(pm)->FreePage(recordPage);
        leaked = FreeSpaceManager(pm)->GetPage();  // taken again at once, the lowest free page
        ASSERT_EQ(leaked, recordPage);
        FreeSpaceManager(pm)->FreePage(recordPage);
        pm.CloseDatabase();
    }
    ToolRun r = Fvd({"check", freed});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Page " + std::to_string(recordPage) + " (table 'Tiers' records) is marked free"),
              std::string::npos)
        << r.out;

    const std::string leaking = files.Copy(files.Filled(), "leaking.fvd");
    {
        TFVDDiskPageManager pm;
        bool readOnly, repair, multi = false;
        pm.OpenDatabase(leaking, "", readOnly, repair, false, multi);
        // A page is taken and the file closed without using it, so the page is marked in use with
        // no owner.
        leaked = FreeSpaceManager(pm)->GetPage();
        pm.CloseDatabase();
    }
    r = Fvd({"check", leaking});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Page " + std::to_string(leaked) + " is marked in use but no structure refers to it"),
              std::string::npos)
        << r.out;
}

TEST(Check, AFileThatIsNoDossierIsAClearError) {
    const auto& files = ToolFiles::Get();
    const auto tmpl = ReadFileBytes(files.Template());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> text(5000, 'x');
    std::vector<uint8_t> headless = tmpl;
    // Zeroes the first 380 bytes, which wipes the head but keeps the pages.
    std::fill(headless.begin(), headless.begin() + 380, 0);
    const Case cases[] = {
        {"an empty file", {}},
        {"a text file", text},
        {"the head only", std::vector<uint8_t>(tmpl.begin(), tmpl.begin() + 400)},
        {"a file without its head", headless},
        {"half a dossier", std::vector<uint8_t>(tmpl.begin(), tmpl.begin() + tmpl.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (files.dir / "foreign.fvd").string();
        WriteFileBytes(path, c.bytes);
        ToolRun r = Fvd({"check", path});
        EXPECT_NE(r.status, 0);
        // Status 2 is a refusal that must name the file; any other nonzero status must come with
        // problem lines on standard output.
        if (r.status == 2) {
            EXPECT_NE(r.err.find("foreign.fvd"), std::string::npos) << r.err;
        } else {
            EXPECT_FALSE(r.out.empty());
        }
        EXPECT_TRUE(ReadFileBytes(path) == c.bytes) << "check changed the file";
    }
    // A missing file is always a refusal with status 2 and a message.
    ToolRun missing = Fvd({"check", (files.dir / "none.fvd").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(missing.err.empty());
}

TEST(Check, RandomDamageNeverCrashesAReadingCommandNorChangesTheFile) {
    const auto& files = ToolFiles::Get();
    const auto original = ReadFileBytes(files.Filled());
    // The page count is worked out from the file size beyond the first page offset.
    const int32_t pages = int32_t((original.size() - kFirstPageOffset) / kPageSize);
    // The fixed seed makes every run damage the same bytes.
    std::mt19937 random(20261212);
    int reported = 0;
    for (int round = 0; round < 25; ++round) {
        auto bytes = original;
        const int32_t page = int32_t(random() % uint32_t(pages));
        const int flips = 1 + int(random() % 8);
        for (int k = 0; k < flips; ++k)
            bytes[size_t(PageOffset(page) + int64_t(random() % kPageSize))] ^= uint8_t(1 + random() % 255);
        const std::string path = (files.dir / "random.fvd").string();
        WriteFileBytes(path, bytes);
        ToolRun r = Fvd({"check", path});
        // Any status other than 0, 1 or 2 counts as a crash, and so does an abnormal end.
        ASSERT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << "round " << round;
        reported += r.status != 0;
        // Reading commands either read or refuse; none may crash or write.
        for (const auto& args : {std::vector<std::string>{"tables", path}, {"dump", path, "Tiers"},
                                 {"sql", path, "SELECT Code, COUNT(*) FROM Tiers GROUP BY Code"}}) {
            ToolRun read = Fvd(args);
            // Reading commands may refuse with 2 but never report 1.
            ASSERT_TRUE(read.status == 0 || read.status == 2) << args[0] << " round " << round << read.err;
        }
        // Neither check nor the reading commands may change a byte.
        ASSERT_TRUE(ReadFileBytes(path) == bytes) << "round " << round;
    }
    // Much of a page is values or unused room, where damage cannot be told from data.
    EXPECT_GT(reported, 3) << "damage to structures is noticed";
}
