// Runs the writing-statement fuzz target over inputs drawn from a fixed random engine, so a
// failing input can be made again. Ends with status 0 when every input was handled; a fault
// aborts it (and the test that runs it). With a folder as second argument the first inputs
// are also written there, to start libFuzzer from.
#include "fuzz/DossierSqlFuzz.h"
#include "fuzz/SeedMutations.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 60;
    std::mt19937 random(1224);
    std::vector<std::vector<uint8_t>> inputs;
    for (int i = 0; i < rounds; ++i) {
        std::vector<uint8_t> input(size_t(4 + random() % 28));
        for (auto& b : input) b = uint8_t(random());
        inputs.push_back(std::move(input));
    }
    if (argc > 2) fvd::fuzz::WriteSeeds({inputs.begin(), inputs.begin() + std::min<size_t>(inputs.size(), 20)}, argv[2], ".bin");
    for (const auto& input : inputs) LLVMFuzzerTestOneInput(input.data(), input.size());
    std::printf("%zu inputs handled\n", inputs.size());
    return 0;
}
