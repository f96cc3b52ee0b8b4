/*
 * Builds a Money file image in memory, page by page, and returns its bytes. The constructor
 * creates pages 0 to 14 in order, so each page's index equals its number. AddTable then adds one
 * MnyTableWriter per user table, and all of them share the page image, the long-value writer and
 * the stats. Finish closes the user tables first, because the catalogue rows need each table's
 * definition page. It then writes the catalogue, fills and masks the header, and enciphers pages 1
 * to kMnyLastEncipheredPage. Encipherment rewrites page bytes in place, so it must come after
 * every other write.
 */
#include "converter/mnygen/MnyFileWriter.h"

#include "converter/MnySystem.h"
#include "converter/Rc4.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstring>
#include <stdexcept>

namespace fvd::mnygen {

namespace {

constexpr uint32_t kCataloguePage = 14;  // the catalogue's rows
constexpr uint32_t kSystemMapsPage = 6;  // the system tables' usage maps
// ParentId given to the top-level container rows of the catalogue; the MSysDb row instead points
// at the "Databases" row's id.
constexpr uint32_t kTablesParent = 0x0F000000;
constexpr int64_t kContainer = 3, kDatabaseObject = 2;
// Flags value of every system row; user tables get 0 in WriteCatalogue.
constexpr int64_t kSystemFlag = 0x80000000;

// A fixed-length column: its number, its byte offset in the fixed area and its byte length.
MnyColumn Fixed(const char* name, uint8_t type, uint16_t number, uint16_t offset, uint16_t length) {
    MnyColumn c;
    c.name = name;
    c.type = type;
    c.number = number;
    c.fixed = true;
    c.fixedOffset = offset;
    c.length = length;
    return c;
}

// MSysObjects as the samples have it: fixed-length numbers and dates, the name variable.
std::vector<MnyWriteColumn> CatalogueColumns() {
    MnyColumn name;
    name.name = "Name";
    name.type = kMnyText;
    name.number = 2;
    name.length = 128;
    // The fixed columns sit back to back: Id at 0..3, ParentId at 4..7, Type at 8..9, Flags at
    // 10..13 and DateCreate at 14..21. The flag paired with each column is true for the first four
    // and false for Flags and DateCreate.
    return {{Fixed("Id", kMnyLong, 0, 0, 4), true},        {Fixed("ParentId", kMnyLong, 1, 4, 4), true},
            {name, true},                                    {Fixed("Type", kMnyInteger, 3, 8, 2), true},
            {Fixed("Flags", kMnyLong, 4, 10, 4), false},    {Fixed("DateCreate", kMnyDateTime, 5, 14, 8), false}};
}

// Values are in the same order as CatalogueColumns, so the i-th value fills the i-th column.
std::vector<MnyValue> CatalogueRow(uint32_t id, uint32_t parent, const std::string& name, int64_t type, int64_t flags,
                                   double created) {
    return {MnyValue::Integer(id), MnyValue::Integer(parent), MnyValue::Text(name), MnyValue::Integer(type),
            MnyValue::Integer(flags), MnyValue::Real(created)};
}

// Handles and dates are what Money indexes; each gets one index.
std::vector<uint16_t> IndexedColumns(const std::vector<MnyWriteColumn>& columns) {
    std::vector<uint16_t> out;
    for (const auto& w : columns) {
        const std::string& n = w.column.name;
        // A handle is a Long column whose name starts with 'h' or "lH", such as "hacct" or
        // "lHpay"; a Long like "amt" gets no index. The index list holds column numbers, not
        // positions.
        bool handle = w.column.type == kMnyLong && (n[0] == 'h' || n.rfind("lH", 0) == 0);
        if (handle || w.column.type == kMnyDateTime) out.push_back(w.column.number);
    }
    return out;
}

}  // namespace

// Upper-cases each UTF-16 code unit and writes it little-endian into a zeroed block, so "ab" gives
// 'A',0,'B',0 followed by zeros. It then hashes the whole block, padding included, and keeps the
// first kMnyDigestKeySize bytes.
Bytes MnyPasswordDigest(const std::string& password, bool sha1) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(password);
    Bytes block(kMnyPasswordBlockSize, 0);
    size_t at = 0;
    // Stops once fewer than two bytes remain, so a password longer than the block is cut off and
    // no code unit is split.
    for (int32_t i = 0; i < text.length() && at + 1 < block.size(); ++i) {
        char16_t u = static_cast<char16_t>(u_toupper(text.charAt(i)));
        block[at++] = static_cast<uint8_t>(u);
        block[at++] = static_cast<uint8_t>(u >> 8);
    }
    const Bytes md = mnysys::Digest(sha1 ? mnysys::DigestKind::Sha1 : mnysys::DigestKind::Md5, block);
    return Bytes(md.begin(), md.begin() + kMnyDigestKeySize);
}

// FLongValues gets references to FImage and FStats. This relies on those two members being
// declared before it, so they are built first.
MnyFileWriter::MnyFileWriter(MnyFileOptions options) : FOptions(std::move(options)), FLongValues(FImage, FStats) {
    FImage.NewPage(kMnyPageHeader);
    FImage.NewDataPage(0);  // 1: the global page-usage map (not needed to read)
    for (uint32_t n = 2; n <= 5; ++n) FImage.NewPage(kMnyPageTdef);  // system table definitions
    FImage.NewDataPage(0);  // 6: usage maps of the system tables
    for (uint32_t n = 7; n <= 13; ++n) FImage.NewPage(kMnyPageIndexLeaf);
    FImage.NewDataPage(kMnyCatalogueTdef);  // 14: the catalogue's rows
}

MnyFileWriter::~MnyFileWriter() = default;

// Converts layout columns into MnyColumn entries plus a parallel list of required flags. The name
// is pushed at the same index as the table writer, so WriteCatalogue can pair FNames[t] with
// FTables[t].
MnyTableWriter& MnyFileWriter::AddTable(const std::string& name, const std::vector<MnyLayoutColumn>& columns) {
    std::vector<MnyColumn> plain;
    std::vector<bool> required;
    for (const auto& c : columns) {
        MnyColumn m;
        m.name = c.name;
        m.type = c.type;
        m.number = c.number;
        m.length = c.size;
        plain.push_back(m);
        required.push_back(c.required);
    }
    FNames.push_back(name);
    FColumns.push_back(VariableStorage(plain, required));
    MnyTableOptions options;
    options.indexColumns = IndexedColumns(FColumns.back());
    FTables.push_back(std::make_unique<MnyTableWriter>(FImage, FLongValues, FStats, FColumns.back(), options));
    return *FTables.back();
}

void MnyFileWriter::WriteCatalogue() {
    // Built once and shared by every writer in the process.
    static const std::vector<MnyWriteColumn> columns = CatalogueColumns();
    // The system tables' usage maps go on page 6; user tables' maps go through the placer made in
    // Finish.
    MnyMapRowPlacer systemMaps(FImage, kSystemMapsPage);
    MnyTableOptions options;
    options.tableType = kMnySystemTable;
    options.edits = false;
    options.tdefPage = kMnyCatalogueTdef;
    options.dataPage = kCataloguePage;
    // The catalogue's definition goes on kMnyCatalogueTdef and its rows on page 14; edits are
    // turned off.
    MnyTableWriter catalogue(FImage, FLongValues, FStats, columns, options);
    double created = FOptions.creationDate;
    catalogue.AddRow(CatalogueRow(kMnyTablesContainerId, kTablesParent, "Tables", kContainer, kSystemFlag, created));
    catalogue.AddRow(CatalogueRow(0x0F000002, kTablesParent, "Databases", kContainer, kSystemFlag, created));
    catalogue.AddRow(CatalogueRow(0x0F000003, kTablesParent, "Relationships", kContainer, kSystemFlag, created));
    catalogue.AddRow(CatalogueRow(0x0F000004, 0x0F000002, "MSysDb", kDatabaseObject, kSystemFlag, created));
    const char* systemTables[] = {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"};
    // Each system table's id is its definition page: the catalogue's own page, then the three
    // pages the loop below fills (3 to 5).
    for (uint32_t i = 0; i < 4; ++i)
        catalogue.AddRow(CatalogueRow(kMnyCatalogueTdef + i, kMnyTablesContainerId, systemTables[i], kMnyObjectTable,
                                      kSystemFlag, created));
    // A user table's id is its definition page, with flags 0. Creation dates step by 0.001 per
    // table, so the third table gets created + 0.002.
    for (size_t t = 0; t < FTables.size(); ++t)
        catalogue.AddRow(CatalogueRow(FTables[t]->tdefPage(), kMnyTablesContainerId, FNames[t], kMnyObjectTable, 0,
                                      created + 0.001 * static_cast<double>(t)));
    catalogue.Finish(systemMaps);

    // The other system tables: definitions without rows.
    static const std::vector<MnyWriteColumn> empty = {{Fixed("ObjectId", kMnyLong, 0, 0, 4), true}};
    // Pages 3 to 5 each get a one-column definition with dataPage 0 instead of a row page. They
    // keep the system type and flags of the catalogue's options.
    for (uint32_t page = 3; page <= 5; ++page) {
        MnyTableOptions o = options;
        o.tdefPage = page;
        o.dataPage = 0;
        MnyTableWriter(FImage, FLongValues, FStats, empty, o).Finish(systemMaps);
    }
}

void MnyFileWriter::WriteHeaderAndEncipher() {
    auto header = FImage.page(0);
    std::memcpy(header.data() + kMnyEngineNameAt, kMnyEngineName, 15);
    header[kMnyEngineVersionAt] = 0x01;
    // Code page 1252 split little-endian: 0xE4, then 0x04.
    header[kMnyCodePageAt] = 1252 & 0xFF;
    header[kMnyCodePageAt + 1] = 1252 >> 8;
    header[kMnySortOrderAt] = 0x09;
    header[kMnySortOrderAt + 1] = 0x04;
    // The salt is the raw 8 bytes of the creation-date double, so two files with the same date
    // share a salt.
    uint8_t salt[8];
    std::memcpy(salt, &FOptions.creationDate, 8);
    std::memcpy(header.data() + kMnySaltAt, salt, 8);

    bool sha1 = FOptions.layout == MnyLayout::Money2008;
    header[kMnyFlagsAt] = sha1 ? kMnyFlagsDigestSha1 : kMnyFlagsDigestMd5;
    Bytes digest = MnyPasswordDigest(FOptions.password, sha1);
    Bytes checkKey = digest;
    checkKey.insert(checkKey.end(), salt, salt + 8);
    // The first four salt bytes are enciphered under digest + salt. They are stored at
    // kMnyCheckBase + salt[0], so their position moves by up to 255 bytes with the salt.
    uint8_t check[4] = {salt[0], salt[1], salt[2], salt[3]};
    Rc4Apply(checkKey, check);
    std::memcpy(header.data() + kMnyCheckBase + salt[0], check, 4);
    // Runs after every header field is written, so the mask covers their final values.
    Rc4Apply(kMnyMaskKey, header.subspan(kMnyMaskedStart, kMnyMaskedLength));

    // Page n's key is the digest plus the first four salt bytes, XORed with n little-endian; for
    // page 1 only the lowest bit of the first salt byte flips. Page 0 is masked rather than
    // enciphered.
    for (uint32_t n = 1; n <= kMnyLastEncipheredPage; ++n) {
        Bytes key = digest;
        key.insert(key.end(), salt, salt + 4);
        for (int k = 0; k < 4; ++k) key[kMnyDigestKeySize + k] ^= static_cast<uint8_t>(n >> (8 * k));
        Rc4Apply(key, FImage.page(n));
    }
}

// User tables finish first so their definition pages exist for the catalogue. The page count is
// recorded before the image bytes are handed out.
Bytes MnyFileWriter::Finish() {
    MnyMapRowPlacer maps(FImage);
    for (auto& t : FTables) t->Finish(maps);
    WriteCatalogue();
    WriteHeaderAndEncipher();
    FStats.pages = FImage.pageCount();
    return std::move(FImage.bytes());
}

}  // namespace fvd::mnygen
