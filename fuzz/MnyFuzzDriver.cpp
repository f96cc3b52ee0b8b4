// Runs the Money file fuzz target over a corpus generated here: a hand-made file with
// every kind of row and long value, a multi-megabyte file written by mnygen (reference
// usage maps, chained long values, moved and deleted rows), the shared sample files when
// present, and seeded mutations of all of them (bytes changed, pages zeroed, files cut). Ends with status 0 when
// every input was handled; a fault crashes it (and the test that runs it). With a folder
// as second argument the seeds are also written there, to start libFuzzer from.
#include "fuzz/MnyFileFuzz.h"
#include "fuzz/SeedMutations.h"

#include "converter/MnyTableDef.h"
#include "converter/mnygen/MnyGenerator.h"
#include "converter/tests/MnyTestFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

using fvd::test::Bytes;

namespace {

Bytes HandMadeFile() {
    using namespace fvd::test;
    // A table definition on page 15, its usage map on 16 (with the catalogue's map as its
    // second row), rows on 17, long values on 18, catalogue rows on 19.
    std::vector<ColumnLayout> columns = {{fvd::kMnyLong, 0, 0, false, 4, u"id"},
                                       {fvd::kMnyMemo, 1, 1, false, 0xFFFF, u"mMemo"},
                                       {fvd::kMnyBoolean, 2, 0, true, 0, u"f"},
                                       {fvd::kMnyText, 3, 2, false, 20, u"sz"}};
    Bytes def = TableDefinition(3, RowWord(16, 0), columns);
    def.resize(fvd::kMnyPageSize, 0);
    Bytes map = {0x00};
    Append32(map, 17);
    map.push_back(0x01);
    Bytes memo = {0xFF, 0xFE, 'a', 0xE9, 0x00, 0xAC, 0x20, 0x00, 'z'};
    Bytes field;
    Append32(field, 0x40000000u | memo.size());
    Append32(field, RowWord(18, 0));
    Append32(field, 0);
    Bytes id;
    Append32(id, 7);
    Bytes pointer;
    Append32(pointer, RowWord(17, 2));
    std::vector<RowLayout> rows = {{Row(4, {id, field, Utf16(u"é€")}, {0, 1, 2, 3})}, {pointer, 0x4000},
                                 {Row(4, {id}, {0}), 0x8000}};
    Bytes catalogueMap = {0x00};
    Append32(catalogueMap, 19);
    catalogueMap.push_back(0x01);
    Bytes catalogue = DataPage(2, {{CatalogueRow(15, u"TRN")}, {CatalogueRow(2, u"MSysObjects", 1, 0x80000000u)}});
    return MoneyFile("", {def, DataPage(15, {{map}, {catalogueMap}}), DataPage(15, rows), DataPage(0, {{memo}}, true), catalogue},
                     CatalogueDefinition(2, RowWord(16, 1)));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
    fvd::mnygen::MnyGenOptions large{{17, 12000, fvd::mnygen::MnyLayout::Money2004}, ""};
    // A file enciphered for the password the target also tries.
    fvd::mnygen::MnyGenOptions enciphered{{23, 2000, fvd::mnygen::MnyLayout::Money2004}, kFuzzPassword};
    std::vector<Bytes> seeds = {HandMadeFile(), fvd::mnygen::GenerateMnyFile(large).file,
                                fvd::mnygen::GenerateMnyFile(enciphered).file};
    for (const char* name : {"money2002.mny", "money2004-pwd.mny", "sunset01.mny"}) {
        std::string path = std::string(FVD_SHARED_DIR) + "/fixtures/" + name;
        if (std::filesystem::exists(path)) seeds.push_back(ReadFile(path));
    }
    if (argc > 2) fvd::fuzz::WriteSeeds(seeds, argv[2], ".mny");
    std::mt19937 random(42);
    size_t inputs = 0;
    auto run = [&](const Bytes& b) {
        LLVMFuzzerTestOneInput(b.data(), b.size());
        ++inputs;
    };
    for (const auto& seed : seeds) fvd::fuzz::RunSeedAndMutations(seed, rounds, {0, 4096, 120 * 4096, 16}, random, run);
    std::printf("%zu inputs handled\n", inputs);
    return 0;
}
