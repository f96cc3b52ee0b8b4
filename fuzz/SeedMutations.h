// The seeded mutations both fuzz drivers make of their seed files: a few bytes changed in
// the structures at the front, one page zeroed, the file cut short. Deterministic for a
// given random engine, so a failing input can be made again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace fvd::fuzz {

struct FileShape {
    size_t firstPage;    // where page 0 starts
    size_t pageSize;
    size_t frontBytes;   // the byte changes fall before this offset
    int changedBytes;
};

// Runs `run` on the seed, then on `rounds` mutations of it.
template <typename Run>
void RunSeedAndMutations(const std::vector<uint8_t>& seed, int rounds, const FileShape& shape, std::mt19937& random,
                         Run&& run) {
    run(seed);
    for (int i = 0; i < rounds; ++i) {
        std::vector<uint8_t> b = seed;
        switch (i % 3) {
        case 0:  // a few bytes changed, mostly in the structures at the front
            for (int k = 0; k < shape.changedBytes; ++k)
                b[random() % std::min(b.size(), shape.frontBytes)] = uint8_t(random());
            break;
        case 1: {  // one page zeroed
            const size_t pages = (b.size() - std::min(b.size(), shape.firstPage)) / shape.pageSize;
            if (pages == 0) break;
            const size_t at = shape.firstPage + (random() % pages) * shape.pageSize;
            std::fill(b.begin() + long(at), b.begin() + long(at + shape.pageSize), 0);
            break;
        }
        default:  // cut short
            b.resize(random() % b.size());
        }
        run(b);
    }
}

}  // namespace fvd::fuzz
