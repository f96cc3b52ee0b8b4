// Runs the dossier fuzz target over a corpus generated here: the template dossier, a small
// dossier with memos, an index and an altered table, and seeded mutations of both (bytes
// changed in the head and the first pages, a page zeroed, the file cut). Ends with status 0
// when every input was handled; a fault crashes it (and the test that runs it). With a
// folder as second argument the seeds are also written there, to start libFuzzer from.
#include "fuzz/DossierFileFuzz.h"
#include "fuzz/SeedMutations.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "tools/FvdCommands.h"
#include "tools/TemplateWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Sql(const std::string& path, const std::string& statement) {
    std::ostringstream out, err;
    if (fvd::RunFvd({"sql", path, statement}, out, err) != 0) {
        std::fprintf(stderr, "seed statement failed: %s\n%s", statement.c_str(), err.str().c_str());
        std::exit(1);
    }
}

std::vector<Bytes> Seeds(const fs::path& dir) {
    const fs::path tmpl = dir / "template.fvd", small = dir / "small.fvd";
    fvd::CreateTemplateDossier(tmpl.string());
    fs::copy_file(tmpl, small, fs::copy_options::overwrite_existing);
    Sql(small.string(), "CREATE TABLE Note (Code INTEGER NOT NULL, Lib VARCHAR(40), Rmq MEMO)");
    for (int i = 1; i <= 40; ++i)
        Sql(small.string(), "INSERT INTO Note (Code, Lib, Rmq) VALUES (" + std::to_string(i) + ", 'note " +
                                std::to_string(i) + "', '" + std::string(size_t(i % 5) * 900, char('a' + i % 26)) + "')");
    Sql(small.string(), "CREATE INDEX I_NoteLib ON Note (Lib)");
    Sql(small.string(), "ALTER TABLE Note ADD Jour DATE");
    return {ReadFile(tmpl), ReadFile(small)};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 150;
    const fs::path dir = fs::temp_directory_path() / ("dossier-fuzz-seeds-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<Bytes> seeds = Seeds(dir);
    if (argc > 2) {
        fs::create_directories(argv[2]);
        for (size_t i = 0; i < seeds.size(); ++i)
            std::ofstream(fs::path(argv[2]) / ("seed" + std::to_string(i) + ".fvd"), std::ios::binary)
                .write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
    }
    std::mt19937 random(1213);
    size_t inputs = 0;
    auto run = [&](const Bytes& b) {
        LLVMFuzzerTestOneInput(b.data(), b.size());
        ++inputs;
    };
    for (const auto& seed : seeds)
        fvd::fuzz::RunSeedAndMutations(seed, rounds, {380, 4096, 380 + 24 * 4096, 12}, random, run);
    fs::remove_all(dir);
    std::printf("%zu inputs handled\n", inputs);
    return 0;
}
