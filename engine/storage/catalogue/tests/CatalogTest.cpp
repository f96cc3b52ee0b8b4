// The catalogue: table directory, transacted internal files, active sessions
// and counters, tables created whole or not at all.
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/storage/blobs/BlobPageIndexOnBTree.h"
#include "engine/storage/catalogue/DatabaseCatalog.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/file/PinnedPage.h"
#include "engine/storage/catalogue/TableLocksFile.h"
#include "engine/storage/tests/BlobTestSupport.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;
using fvd::testing::DossierFile;

namespace {

// Deterministic bytes: each step adds a fixed odd constant to the seed and keeps the top byte, so
// the same size and seed always rebuild the same content.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((seed += 2654435761u) >> 24);
    return v;
}

// A dossier with its catalogue, reopened on demand as a later run would.
struct Dossier {
    // Ten session slots; the tests expect that count back from the active-sessions file and from
    // each table's locks file.
    Dossier() : catalog(std::make_unique<TFVDDatabaseCatalog>(*file.pm)) { catalog->CreateDatabase(10); }
    // The catalogue is dropped before its page manager closes because it holds a reference to it.
    // The file is then opened anew, so the checks that follow read what was stored.
    void Reopen() {
        path = (file.dir / "test.fvd").string();
        catalog.reset();
        file.pm->CloseDatabase();
        file.pm = std::make_unique<TFVDDiskPageManager>();
        bool readOnly = false, repair = false, multi = false;
        file.pm->OpenDatabase(path, "", readOnly, repair, false, multi);
        catalog = std::make_unique<TFVDDatabaseCatalog>(*file.pm);
        catalog->OpenDatabase();
    }
    DossierFile file;
    std::unique_ptr<TFVDDatabaseCatalog> catalog;
    std::string path;
};

}  // namespace

TEST(TFVDDatabaseCatalog, NewDatabaseHasDirectoryOnPage2AndAnEmptyTableList) {
    Dossier d;
    const auto files = d.catalog->SystemDirectory().Files();  // a copy: the catalogue is reopened below
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].FileID, dbftActiveSessionsList);
    EXPECT_EQ(files[1].FileID, dbftTablesList);
    EXPECT_EQ(d.catalog->ActiveSessions().MaxSessionCount(), 10);
    {
        // The directory page is read raw to check its stored layout.
        PinnedPage page(d.file.pm->GetPage(kSystemSessionID, 2, false, ptFileSystemDirectory));
        const uint8_t* data = page->Data();
        // The header's int32 at offset 1 is the stored size: two 5-byte entries make 10. Byte 9
        // holds the compression algorithm, and entries start at byte 10.
        EXPECT_EQ(data[0], 10);
        EXPECT_EQ(GetLE<int32_t>(data + 1), 10);  // two 5-byte entries, stored uncompressed
        EXPECT_EQ(data[9], acaNone);
        // The first entry holds FileID 2 (active sessions) at byte 10 and its first page at bytes
        // 11..14. The second entry's FileID 1 (table list) is at byte 15.
        EXPECT_EQ(data[10], 2);
        EXPECT_EQ(GetLE<int32_t>(data + 11), files[0].FirstPageNo);
        EXPECT_EQ(data[15], 1);
    }
    d.Reopen();
    // After the reopen, the table list is found again only through the stored directory entry.
    EXPECT_EQ(d.catalog->SystemDirectory().GetFileFirstPageNo(dbftTablesList), files[1].FirstPageNo);
    EXPECT_EQ(d.catalog->TableList().StartPageNo(), files[1].FirstPageNo);
    EXPECT_TRUE(d.catalog->TableList().GetTablesList().empty());
    EXPECT_EQ(d.catalog->ActiveSessions().MaxSessionCount(), 10);
    // No other process holds the dossier, so the single-user connect succeeds; the connection is
    // then released.
    EXPECT_TRUE(d.catalog->ActiveSessions().SingleUserConnect());
    d.catalog->ActiveSessions().SingleUserDisconnect();
}

TEST(TFVDDatabaseCatalog, TablesAreFoundWithoutRegardToCaseAndSurviveReopen) {
    Dossier d;
    auto metadata = Bytes(9000);
    // Three auto-increment slots, table state 7 and record count 3.
    TFVDTableCounters counters{{0, 41, 0}, 7, 3};
    auto item = d.catalog->CreateTableFiles("Echeanc", 12, metadata, counters);
    d.catalog->CreateTableFiles("Compte", 13, Bytes(10), {});
    // This name differs from 'Compte' only in case, so it is refused as a duplicate with 30395.
    EXPECT_EQ(NativeCodeOf([&] { d.catalog->CreateTableFiles("COMPTE", 14, {}, {}); }), 30395);
    d.Reopen();
    auto& list = d.catalog->TableList();
    // Creation order is kept, and each name keeps the case it was given.
    EXPECT_EQ(list.GetTablesList(), (std::vector<std::string>{"Echeanc", "Compte"}));
    auto found = list.OpenTable("eCHEANC");
    EXPECT_EQ(found.TableID, 12);
    EXPECT_EQ(found.MetaDataFilePageNo, item.MetaDataFilePageNo);
    EXPECT_EQ(d.catalog->ReadTableMetadata(found), metadata);
    TFVDTableMostUpdatedFile file(*d.file.pm);
    file.OpenFile(found.MostUpdatedFilePageNo);
    auto back = file.Load(kSystemSessionID);
    EXPECT_EQ(back.LastAutoIncValues, counters.LastAutoIncValues);
    EXPECT_EQ(back.TableState, 7);
    EXPECT_EQ(back.RecordCount, 3);
    TFVDTableLocksFile locks(*d.file.pm);
    locks.OpenFile(found.LocksFilePageNo);
    EXPECT_EQ(locks.GetSize(), 120);  // 12 x 10 connections
    EXPECT_EQ(locks.MaxSessionCount(), 10);

    // The entry's bytes: a length byte, then the name.
    TFVDInternalDBTransactedAccessFile raw(*d.file.pm, ptTableList);
    raw.OpenFile(list.StartPageNo());
    auto entries = raw.ReadAll(kSystemSessionID);
    ASSERT_EQ(entries.size(), 2u * TFVDTableListItem::kSize);
    // Length byte 7 for 'Echeanc', then its characters; the TableID is at offset 256.
    EXPECT_EQ(entries[0], 7);
    EXPECT_EQ(std::string(entries.begin() + 1, entries.begin() + 8), "Echeanc");
    EXPECT_EQ(GetLE<int32_t>(entries.data() + 256), 12);

    // The source name is found without regard to case.
    d.catalog->RenameTable("echeanc", "Echeance");
    EXPECT_TRUE(list.TableExists("ECHEANCE"));
    // 'compte' matches another table, so the rename fails and 'Echeance' keeps its name.
    EXPECT_EQ(NativeCodeOf([&] { d.catalog->RenameTable("Echeance", "compte"); }), 30395);
    d.catalog->DeleteTableFiles("Echeance");
    // Each missing-table path has its own code: 30396 for OpenTable, 30397 for deletion.
    EXPECT_EQ(NativeCodeOf([&] { list.OpenTable("Echeance"); }), 30396);
    EXPECT_EQ(NativeCodeOf([&] { d.catalog->DeleteTableFiles("Echeance"); }), 30397);
    EXPECT_TRUE(list.TableExists("Compte"));  // a failed change leaves the list as it was
    d.Reopen();
    EXPECT_EQ(d.catalog->TableList().GetTablesList(), (std::vector<std::string>{"Compte"}));
    // é becomes É (0xE9 to 0xC9), the space is kept, and œ becomes Œ (0x9C to 0x8C).
    EXPECT_EQ(Cp1252UpperName("\xe9t\xe9 \x9c"), "\xc9T\xc9 \x8c");
}

TEST(TFVDInternalDBTransactedAccessFile, StoresContentAcrossPagesCompressedOrNot) {
    DossierFile f;
    // With the 10-byte header, a one-page file holds D - 10 content bytes.
    const int32_t D = f.pm->PageDataSize();
    TFVDInternalDBTransactedAccessFile file(*f.pm, ptTableMetaData);
    file.CreateFile(0);
    struct Case { size_t size; TFVDCompressionAlgorithm alg; int pages; };
    // The sizes straddle page edges: D - 10 fits one page and D - 9 needs two. The 3D case comes
    // first, so the empty case that follows checks that surplus pages are freed. A page count of 0
    // means the compressed size decides, and only the formula is checked.
    const Case cases[] = {
        {size_t(3 * D), acaNone, 4}, {0, acaNone, 1}, {1, acaNone, 1}, {size_t(D - 10), acaNone, 1},
        {size_t(D - 9), acaNone, 2}, {20000, acaZLIB, 0}, {5, acaBZIP, 1}, {size_t(2 * D), acaNone, 3},
    };
    for (const auto& c : cases) {
        auto content = Bytes(c.size, uint32_t(c.size));
        file.WriteFile(0, content.data(), int32_t(content.size()), 1, c.alg);
        f.pm->ApplyChanges(0);
        auto header = file.GetFileSize(0);
        EXPECT_EQ(header.UncompressedSize, int32_t(c.size));
        EXPECT_EQ(header.CompressionAlgorithm, c.alg);
        EXPECT_EQ(file.ReadAll(0), content) << c.size;
        // Chain length follows the stored size; surplus pages are released, not leaked.
        int chain = 0;
        // The chain is walked page by page until a negative NextPageNo ends it.
        for (int32_t no = file.StartPageNo(); no >= 0; ++chain) {
            PinnedPage p(f.pm->GetPage(0, no, false, ptTableMetaData));
            no = p->NextPageNo();
        }
        // Example: a StoredSize of 3D gives (3D + 10 + D - 1) / D = 4 pages; an empty file still
        // takes one page.
        EXPECT_EQ(chain, (header.StoredSize + 10 + D - 1) / D > 0 ? (header.StoredSize + 10 + D - 1) / D : 1) << c.size;
        if (c.pages) {
            EXPECT_EQ(chain, c.pages) << c.size;
        }
    }
    std::vector<uint8_t> buf(10);
    // The last case stored 2D bytes, so asking for 2D + 1 fails with 30387.
    EXPECT_EQ(NativeCodeOf([&] { file.ReadFile(0, buf.data(), int32_t(2 * D + 1)); }), 30387);
}

TEST(TFVDInternalDBTransactedAccessFile, DamageGivesErrorsNotHangsOrCrashes) {
    struct Case {
        const char* what;
        std::function<void(DossierFile&, TFVDInternalDBTransactedAccessFile&)> damage;
        int code;
        bool commit = true;  // false: the damaged page is still in the cache when read
    };
    const Case cases[] = {
        {"chain cut short", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             // The chain is cut at the first page, so the rest of the 10000 bytes cannot be
             // reached.
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             p->SetNextPageNo(-1);
             p->SetDirty();
         }, 30388},
        {"chain loops", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             // The first page points to itself; the read must report a bad chain, not follow it
             // forever.
             p->SetNextPageNo(file.StartPageNo());
             p->SetDirty();
         }, 30388},
        {"bytes do not inflate", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             // Plain bytes are marked as zlib, so inflating them fails with 20189.
             p->Data()[9] = acaZLIB;
             p->SetDirty();
         }, 20189},
        {"more content said than stored", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             // Offset 5 holds the uncompressed size; claiming 2000000 bytes when 10000 are stored
             // is refused.
             PutLE<int32_t>(p->Data() + 5, 2000000);
             p->SetDirty();
         }, 30388},
        {"more stored than the file holds", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             // Both the stored and the uncompressed sizes are set far beyond what the chain's
             // pages can hold.
             PutLE<int32_t>(p->Data() + 1, 2000000000);
             PutLE<int32_t>(p->Data() + 5, 2000000000);
             p->SetDirty();
         }, 30388},
        {"header garbage", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             // An unexpected value in header byte 0 is refused with 20164.
             p->Data()[0] = 0x77;
             p->SetDirty();
         }, 20164},
        {"page of another type", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             // After a commit, a first page of another type is refused with 20153.
             p->SetPageType(ptTableRecord);
             p->SetDirty();
         }, 20153},
        {"cached page of another type", [](DossierFile& f, TFVDInternalDBTransactedAccessFile& file) {
             PinnedPage p(f.pm->GetPage(0, file.StartPageNo(), false, ptTableMetaData));
             p->SetPageType(ptTableRecord);
             p->SetDirty();
         }, 0, false},
    };
    for (const auto& c : cases) {
        DossierFile f;
        TFVDInternalDBTransactedAccessFile file(*f.pm, ptTableMetaData);
        file.CreateFile(0);
        auto content = Bytes(10000);
        file.WriteFile(0, content.data(), int32_t(content.size()), 0, acaNone);
        f.pm->ApplyChanges(0);
        c.damage(f, file);
        if (c.commit) f.pm->ApplyChanges(0);
        int code = NativeCodeOf([&] { file.ReadAll(0); });
        if (c.code) {
            EXPECT_EQ(code, c.code) << c.what;
        } else {  // the page manager or the file itself refuses it
            EXPECT_TRUE(code == 20153 || code == 20155) << c.what << " " << code;
        }
    }
    // A handle that was never created or opened refuses ReadAll. The message names GetFileSize,
    // the step that failed, with code 20156.
    DossierFile f;
    TFVDInternalDBTransactedAccessFile closed(*f.pm, ptTableMetaData);
    try {
        closed.ReadAll(0);
        ADD_FAILURE();
    } catch (const EFVDException& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation (GetFileSize) on closed internal file - Native error: 20156");
    }
}

TEST(TFVDActiveSessionsFile, AnotherProcessHoldingTheBytesMeansReadOnly) {
    Dossier d;
    d.Reopen();  // shared for reading and writing, as the migration opens a dossier
    ASSERT_TRUE(d.catalog->ActiveSessions().SingleUserConnect());
    std::string path = (d.file.dir / "test.fvd").string();
    // A child process opens the same file while the parent still holds its single-user connection.
    pid_t child = fork();
    if (child == 0) {
        // Another process opening the same dossier finds the bytes taken.
        int code = 1;
        // Exit codes: 0 when the connect is refused as expected, 2 when it succeeds, 3 when the
        // slot count read back is not 10, and 4 on any exception.
        try {
            TFVDDiskPageManager pm;
            bool readOnly = false, repair = false, multi = false;
            pm.OpenDatabase(path, "", readOnly, repair, false, multi);
            TFVDDatabaseCatalog catalog(pm);
            catalog.OpenDatabase();
            code = catalog.ActiveSessions().SingleUserConnect() ? 2 : 0;
            if (catalog.ActiveSessions().GetDBFileConnectionsCount() != 10) code = 3;
        } catch (const std::exception& e) {
            fprintf(stderr, "child: %s\n", e.what());
            code = 4;
        }
        // _exit ends the child without running exit handlers or static destructors.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's connection is released once the child has finished.
    d.catalog->ActiveSessions().SingleUserDisconnect();
}

TEST(TFVDTableCounters, RoundTripAndRefuseOtherLengths) {
    // One value above 32 bits, plus a negative slot, a negative record count and a state of 99.
    TFVDTableCounters c{{5, -1, 1LL << 40}, 99, -2};
    auto bytes = c.Encode();
    // 4 + 3 x 8 + 8 = 36 bytes.
    EXPECT_EQ(bytes.size(), 4u + 24 + 8);
    auto back = TFVDTableCounters::Decode(bytes);
    EXPECT_EQ(back.LastAutoIncValues, c.LastAutoIncValues);
    EXPECT_EQ(back.TableState, 99);
    EXPECT_EQ(back.RecordCount, -2);
    // At 35 bytes the length no longer equals 4 + 8n + 8 for n = 3, so Decode refuses it.
    bytes.pop_back();
    EXPECT_EQ(NativeCodeOf([&] { TFVDTableCounters::Decode(bytes); }), 20164);
    // Row ltIS allows every request except ltX; row ltRW refuses ltS.
    EXPECT_TRUE(AreTableLocksCompatible(ltIS, ltXIRW));
    EXPECT_FALSE(AreTableLocksCompatible(ltRW, ltS));
    EXPECT_FALSE(AreTableLocksCompatible(ltIS, ltX));
}

TEST(TFVDDatabaseCatalog, CreateTableInstallsIndexesInOneChangeOrNothing) {
    Dossier d;
    TFVDTableMetadata m;
    TFVDFieldDef code;
    code.Name = "Code";
    code.BaseFieldType = bftSignedInt32;
    code.AdvancedFieldType = aftAutoInc;  // an auto-increment integer
    code.AutoincInitialValue = 1000;
    TFVDFieldDef memo;
    memo.Name = "Memo";
    memo.BaseFieldType = bftClob;
    memo.AdvancedFieldType = aftMemo;
    m.Fields = {code, memo};

    // An installer that fails half-way leaves no table behind (its pages are rolled back).
    int32_t pagesBefore = d.file.pm->PageCount();
    EXPECT_EQ(NativeCodeOf([&] {
                  d.catalog->CreateTable("Ecri", m, [&](const TFVDTableListItem&, TFVDTableMetadata&, TFVDTableCounters&) {
                      d.file.pm->PutPage(d.file.pm->AddPage(kSystemSessionID, ptTableIndex));
                      throw EFVDException(
                          NativeError{20128, ErrorKind::Internal, "Error creating table - no fields were specified"});
                  });
              }),
              20128);
    EXPECT_FALSE(d.catalog->TableList().TableExists("Ecri"));
    // Metadata without fields fails validation with 20142; no installer is passed.
    EXPECT_EQ(NativeCodeOf([&] { d.catalog->CreateTable("Vide", TFVDTableMetadata{}, {}); }), 20142);

    int32_t blobRoot = -1;
    // The installer receives the new list item, the metadata to complete (here the BLOB index
    // root) and counters seeded from auto-increment initial values: 1000 for Code and 0 for Memo.
    auto item = d.catalog->CreateTable("Ecri", m, [&](const TFVDTableListItem& files, TFVDTableMetadata& meta,
                                                      TFVDTableCounters& counters) {
        EXPECT_GT(files.TableID, 0);
        EXPECT_EQ(counters.LastAutoIncValues, (std::vector<int64_t>{1000, 0}));
        TFVDBlobPageIndexOnBTree index(*d.file.pm);
        index.CreateIndex(kSystemSessionID);
        meta.BlobPageIndexRoot = blobRoot = index.RootPageNo();
    });
    d.Reopen();
    // The upper-cased name loads the table created as 'Ecri'.
    auto table = d.catalog->LoadTable("ECRI");
    EXPECT_EQ(table.Files.TableID, item.TableID);
    EXPECT_EQ(table.Metadata.BlobPageIndexRoot, blobRoot);
    // Memo, the second field, gets memory offset 5 from the offsets computed on decode.
    EXPECT_EQ(table.Metadata.Fields[1].MemoryOffset, 5);
    EXPECT_EQ(table.Counters.LastAutoIncValues, (std::vector<int64_t>{1000, 0}));
    TFVDBlobPageIndexOnBTree index(*d.file.pm);
    index.OpenIndex(table.Metadata.BlobPageIndexRoot);
    index.BTree().CheckIntegrity(kSystemSessionID);
    EXPECT_GE(d.file.pm->PageCount(), pagesBefore);

    table.Counters.RecordCount = 1;
    // The counters are written in session 0 and committed before LoadTable reads them back.
    d.catalog->WriteTableCounters(0, table.Files, table.Counters);
    d.file.pm->ApplyChanges(0);
    EXPECT_EQ(d.catalog->LoadTable("Ecri").Counters.RecordCount, 1);

    // Deleting drops what the table installed, in the same change.
    EXPECT_EQ(NativeCodeOf([&] {
                  // A deleter that throws leaves the table listed: the code is 20017 and
                  // TableExists stays true.
                  d.catalog->DeleteTable("Ecri", [](const TFVDTableDefinition&) {
                      throw EFVDException(NativeError{20017, ErrorKind::Internal,
                                                      "Cannot delete table '%s'. Table is open by another dataset"},
                                          "Ecri");
                  });
              }),
              20017);
    EXPECT_TRUE(d.catalog->TableList().TableExists("Ecri"));
    // The deleter drops the BLOB index whose root it receives in the table definition.
    d.catalog->DeleteTable("Ecri", [&](const TFVDTableDefinition& t) {
        TFVDBlobPageIndexOnBTree dropped(*d.file.pm);
        dropped.OpenIndex(t.Metadata.BlobPageIndexRoot);
        dropped.DropIndex(kSystemSessionID);
    });
    d.Reopen();
    EXPECT_FALSE(d.catalog->TableList().TableExists("Ecri"));
    // After the reopen, the BLOB index root and the metadata file's first page are both released.
    EXPECT_TRUE(d.file.IsReleased(blobRoot));
    EXPECT_TRUE(d.file.IsReleased(item.MetaDataFilePageNo));
}
