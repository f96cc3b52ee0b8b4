// Builds the tool tests' dossiers once per test program.
#include "tools/tests/ToolFixture.h"

#include <unistd.h>

#include <fstream>

#include "engine/access/values/Cp1252.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/file/Page.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "platform/FileCopy.h"
#include "tools/RecordValues.h"
#include "tools/TableRecords.h"
#include "tools/TemplateWriter.h"

namespace fvd::test {

std::string TiersMemo(int code) {
    // Letters drawn at random compress to about two thirds, so the longest memos need pages
    // of their own while the others share pages.
    static const std::vector<std::string> letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
                                                     "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x",
                                                     "y", "z", "é", "è", "à", "ç", " ", ",", "."};
    std::string memo;
    // The seed depends only on code, so the same code always yields the same memo and tests can
    // rebuild it.
    uint32_t seed = uint32_t(code) * 2654435761u;
    // Stops at the first length of at least code % 7 * 1500 bytes. An accented letter adds two
    // UTF-8 bytes, so the length can exceed the bound by one. Code 7 gives an empty memo; code 6
    // gives at least 9000 bytes.
    while (memo.size() < size_t(code % 7) * 1500) {
        seed = seed * 1103515245u + 12345u;
        // The state's higher bits choose the letter.
        memo += letters[(seed >> 16) % letters.size()];
    }
    return memo;
}

namespace {

void FillTiers(const std::string& path) {
    auto database = OpenDossier(path);
    TableHandle tiers(*database, "Tiers");
    const auto& fields = tiers->FieldDefs();
    const int code = FieldNumber(*tiers, "Code"), lib = FieldNumber(*tiers, "Lib"), rmq = FieldNumber(*tiers, "Rmq");
    for (int i = 1; i <= kTiersRows; ++i) {
        auto rec = NewRecord(*tiers);
        SetIntegerValue(fields, rec.data(), code, i);
        SetTextValue(fields, rec.data(), lib, "Tiers " + std::to_string(i));
        // Converted to Cp1252 before storing, so each accented letter takes one byte in the blob.
        const std::string memo = Cp1252::FromUtf8(TiersMemo(i));
        // Codes that are multiples of 7 write no memo.
        if (!memo.empty()) tiers->WriteBlob(rec.data(), rmq, std::vector<uint8_t>(memo.begin(), memo.end()));
        TFVDPageItemID id;
        // Throwing keeps the fixture from quietly building a table with fewer than kTiersRows
        // rows.
        if (!tiers->InsertRecord(rec.data(), id)) throw std::runtime_error("Tiers row not stored");
    }
    TableHandle history(*database, "Titrehist");
    for (int titre = 1; titre <= kTitrehistRows; ++titre) {
        auto rec = NewRecord(*history);
        SetIntegerValue(history->FieldDefs(), rec.data(), FieldNumber(*history, "Titre"), titre);
        SetIntegerValue(history->FieldDefs(), rec.data(), FieldNumber(*history, "Ecri"), titre);  // unique
        // Auto-increment fields are applied after the explicit values are set and before the
        // insert.
        history->ApplyAutoincs(rec.data());
        TFVDPageItemID id;
        if (!history->InsertRecord(rec.data(), id)) throw std::runtime_error("Titrehist row not stored");
    }
}

}  // namespace

std::unique_ptr<TFVDDiskDatabaseData> OpenDossier(const std::string& path) {
    auto database = std::make_unique<TFVDDiskDatabaseData>(TFVDCollatingKeyComparer::Instance());
    database->OpenDatabase(path);
    return database;
}

const ToolFiles& ToolFiles::Get() {
    // Built on the first call only. C++ initialises a function-local static once, even when called
    // from several threads.
    static const ToolFiles files = [] {
        ToolFiles f;
        // The process id in the folder name keeps concurrent test programs apart. Anything left by
        // an earlier run with the same id is removed first.
        f.dir = std::filesystem::temp_directory_path() / ("fvd_tool_tests_" + std::to_string(::getpid()));
        std::filesystem::remove_all(f.dir);
        std::filesystem::create_directories(f.dir);
        CreateTemplateDossier(f.Template());
        // Filled begins as a byte copy of the template and only then receives its Tiers and
        // Titrehist rows.
        std::filesystem::copy_file(f.Template(), f.Filled());
        FillTiers(f.Filled());
        return f;
    }();
    // Made after the files, so gone before them: the scratch folder goes at exit.
    static const struct Remover {
        std::filesystem::path dir;
        ~Remover() {
            std::error_code ec;
            // The error_code overload keeps a failed removal from throwing during program exit.
            std::filesystem::remove_all(dir, ec);
        }
    } remover{files.dir};
    return files;
}

void CopyOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!platform::CopyFileOver(from, to, ec)) throw std::filesystem::filesystem_error("cannot copy file", from, to, ec);
}

std::string ToolFiles::Copy(const std::string& from, const std::string& name) const {
    const auto to = dir / name;
    // Overwrites any earlier file of that name in the scratch folder.
    CopyOver(from, to.string());
    return to.string();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads back as an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<int32_t> PagesOfType(const std::vector<uint8_t>& file, uint16_t type) {
    std::vector<int32_t> pages;
    // Only whole pages are visited: page 0 starts at byte 380 and needs a file of at least 4476
    // bytes, and a trailing partial page is ignored.
    for (int32_t p = 0; PageOffset(p) + kPageSize <= int64_t(file.size()); ++p) {
        const uint8_t* h = file.data() + PageOffset(p);
        // A page is listed when it starts with the "FVDP" tag, its type field matches and its
        // state is not the released state.
        if (std::string(reinterpret_cast<const char*>(h), 4) == "FVDP" &&
            GetLE<uint16_t>(h + TFVDDiskPageHeader::kPageType) == type &&
            GetLE<int32_t>(h + TFVDDiskPageHeader::kState) != kReleasedPageState)
            pages.push_back(p);
    }
    return pages;
}

}  // namespace fvd::test
