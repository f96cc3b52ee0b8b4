// The real programs on a generated Money file of 100,000 transactions (FVD_BENCH_TRN=<n>
// for another size): mnyexport alone, and the whole mny2fvd --mny (export step included),
// against the reference mny2fvd --from-export on the export of the same file, so the cost
// of reading the Money file shows as the difference. Each program runs as a child process:
// its own time and peak resident memory (its children included) come from wait4.
#include "converter/mnygen/MnyGenerator.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

size_t Transactions() {
    const char* env = std::getenv("FVD_BENCH_TRN");
    long n = env ? std::atol(env) : 0;
    return n > 0 ? static_cast<size_t>(n) : 100000;
}

// One folder, one generated file and its export, shared by the benchmarks of the run.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("bench_money_file_" + std::to_string(getpid()));
    std::string mny = (dir / "comptes.mny").string();
    std::string exportDb = (dir / "comptes.db").string();
    std::string empty = (dir / "empty.txt").string();
    Files() {
        fs::create_directories(dir);
        fvd::mnygen::MnyGenOptions options;
        options.household.transactions = Transactions();
        fvd::mnygen::SaveMnyFile(mny, fvd::mnygen::GenerateMnyFile(options).file);
        FILE* f = std::fopen(empty.c_str(), "w");
        if (f) std::fclose(f);
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Files& Shared() {
    static Files files;
    return files;
}

struct Outcome {
    int status = -1;
    double seconds = 0;
    double peakMb = 0;
};

// Runs bin/<program> with an empty standard input (no password) in the shared folder.
Outcome Run(const std::string& program, std::vector<std::string> args) {
    std::string path = std::string(FVD_BIN_DIR) + "/" + program;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(Shared().empty.c_str(), O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || chdir(Shared().dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv{path.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    Outcome o;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return o;
}

void Report(benchmark::State& state, const Outcome& o, bool ok) {
    state.SetIterationTime(o.seconds);
    state.counters["peak_MB"] = o.peakMb;
    state.counters["trn"] = static_cast<double>(Transactions());
    if (!ok) state.SkipWithError("the program failed");
}

void BM_MnyexportGenerated(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        fs::remove(Shared().exportDb);
        Outcome o = Run("mnyexport", {Shared().mny, Shared().exportDb});
        Report(state, o, o.status == 0);
    }
}
BENCHMARK(BM_MnyexportGenerated)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Mny2fvdMnyGenerated(benchmark::State& state) {
    for (auto _ : state) {
        // 1: migrated, with the investment activities the migration rejects reported.
        Outcome o = Run("mny2fvd", {"--mny", Shared().mny, "--out", (Shared().dir / "mny.fvd").string(),
                                    "--password-stdin", "--yes"});
        Report(state, o, o.status == 0 || o.status == 1);
    }
}
BENCHMARK(BM_Mny2fvdMnyGenerated)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reference: the same migration from the export already made, without reading the Money file.
void BM_Mny2fvdFromExportGenerated(benchmark::State& state) {
    for (auto _ : state) {
        if (!fs::exists(Shared().exportDb)) Run("mnyexport", {Shared().mny, Shared().exportDb});
        Outcome o = Run("mny2fvd", {"--from-export", Shared().exportDb, "--out", (Shared().dir / "export.fvd").string(),
                                    "--yes"});
        Report(state, o, o.status == 0 || o.status == 1);
    }
}
BENCHMARK(BM_Mny2fvdFromExportGenerated)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
