// Block checksums and buffer compression round-trip with every algorithm,
// as the libraries' own streams, and fail with codes.
#include "engine/storage/blobs/Compression.h"
#include "engine/storage/base/Crc32.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/tests/StorageTestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

using namespace fvd;
using fvd::test::NativeCodeOf;

namespace {

// Copies the string's characters as bytes, with no terminating zero.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Builds n repeatable bytes: every seventh byte (i = 0, 7, 14, ...) takes high bits of a linear
// congruential generator, and the rest cycle through 'a'..'e', e.g. i = 1 and i = 6 both give 'b'.
std::vector<uint8_t> Sample(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = uint8_t(i % 7 == 0 ? (x >> 16) : 'a' + i % 5);  // compressible but not trivial
    }
    return v;
}

}  // namespace

// The third argument carries a running value, so passing the previous result continues the
// checksum; seeding with 0xFFFFFFFF and inverting the result reproduces the common CRC-32.
TEST(BlockCrc32, IsTheNonInvertedVariant) {
    struct Case { std::string input; uint32_t crc; };
    const Case cases[] = {
        {"", 0},
        {"abc", 0xCA6598D0u},
        // The common CRC-32 of "abc" is 0x352441C2: start 0xFFFFFFFF and invert at the end.
    };
    for (const auto& c : cases) EXPECT_EQ(BlockCrc32(c.input.data(), c.input.size()), c.crc) << c.input;
    // Continuing over pieces gives the same checksum as one pass.
    std::string s = "The quick brown fox";
    // Split after 9 bytes: the checksum of the first 9 bytes becomes the start value for the
    // remaining 10.
    EXPECT_EQ(BlockCrc32(s.data() + 9, s.size() - 9, BlockCrc32(s.data(), 9)), BlockCrc32(s.data(), s.size()));
    EXPECT_EQ(~BlockCrc32("abc", 3, 0xFFFFFFFFu), 0x352441C2u);
}

TEST(CompressBuffer, RoundTripsEveryAlgorithmAndMode) {
    for (size_t size : {size_t(0), size_t(1), size_t(1000), size_t(250000)}) {
        auto data = Sample(size);
        for (auto alg : {acaNone, acaZLIB, acaBZIP}) {
            for (uint8_t mode : {1, 5, 9}) {
                auto packed = CompressBuffer(alg, mode, data.data(), data.size());
                // Only real compressors must emit bytes even for empty input; acaNone of an empty
                // buffer may stay empty.
                if (alg != acaNone) {
                    EXPECT_FALSE(packed.empty());
                }
                // The expected uncompressed size is passed in, and the failure cases show that a
                // decoded length differing from it is an error, not a silent truncation.
                auto back = DecompressBuffer(alg, packed.data(), packed.size(), data.size());
                EXPECT_EQ(back, data) << int(alg) << "/" << int(mode) << "/" << size;
            }
        }
    }
}

TEST(CompressBuffer, ProducesTheLibrariesOwnStreams) {
    // zlib at level 9 with 15 window bits: the header bytes 78 DA; bzip2 at mode 3: "BZh3".
    auto data = Bytes("hello hello hello hello");
    auto z = CompressBuffer(acaZLIB, 9, data.data(), data.size());
    ASSERT_GE(z.size(), 2u);
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0xDA);
    auto z1 = CompressBuffer(acaZLIB, 1, data.data(), data.size());
    // Level 1 sets the second zlib header byte to 0x01, the fastest-level flag, where level 9 set
    // 0xDA.
    EXPECT_EQ(z1[1], 0x01);
    auto b = CompressBuffer(acaBZIP, 3, data.data(), data.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "BZh3");

    // Exactly what a fresh zlib stream gives, whatever buffers and levels came before.
    const auto sample = Sample(5000);
    for (int level : {6, 1, 6, 9}) {
        // compressBound gives the worst-case output size; compress2 then writes the real length
        // into freshSize, which the resize applies.
        std::vector<uint8_t> fresh(compressBound(uLong(sample.size())));
        uLongf freshSize = uLongf(fresh.size());
        ASSERT_EQ(compress2(fresh.data(), &freshSize, sample.data(), uLong(sample.size()), level), Z_OK);
        fresh.resize(freshSize);
        EXPECT_EQ(CompressBuffer(acaZLIB, uint8_t(level), sample.data(), sample.size()), fresh) << level;
    }
}

TEST(CompressBuffer, FailuresCarryTheirCodes) {
    auto data = Bytes("some bytes to pack, some bytes to pack");
    auto z = CompressBuffer(acaZLIB, 6, data.data(), data.size());
    auto b = CompressBuffer(acaBZIP, 6, data.data(), data.size());
    auto damaged = z;
    // XOR with 0x55 flips four bits of a byte in the middle of the zlib stream, so that byte
    // always differs from the original.
    damaged[damaged.size() / 2] ^= 0x55;
    auto garbage = Bytes("definitely not compressed");
    struct Case { const char* what; std::function<void()> f; int code; };
    // Compression-side failures, including unsupported algorithms and out-of-range modes, all
    // expect one code; decoding failures expect another; and a decoded length that differs from
    // the size passed in expects a third.
    const Case cases[] = {
        {"ppm compress", [&] { CompressBuffer(acaPPM, 5, data.data(), data.size()); }, 10085},
        {"ppm decompress", [&] { DecompressBuffer(acaPPM, z.data(), z.size(), data.size()); }, 10087},
        {"unknown algorithm", [&] { CompressBuffer(TFVDCompressionAlgorithm(7), 5, data.data(), data.size()); }, 10085},
        {"bzip mode 0", [&] { CompressBuffer(acaBZIP, 0, data.data(), data.size()); }, 10085},
        {"zlib mode 10", [&] { CompressBuffer(acaZLIB, 10, data.data(), data.size()); }, 10085},
        {"zlib garbage", [&] { DecompressBuffer(acaZLIB, garbage.data(), garbage.size(), 10); }, 10087},
        {"bzip garbage", [&] { DecompressBuffer(acaBZIP, garbage.data(), garbage.size(), 10); }, 10087},
        {"zlib damaged", [&] { DecompressBuffer(acaZLIB, damaged.data(), damaged.size(), data.size()); }, 10087},
        {"zlib truncated", [&] { DecompressBuffer(acaZLIB, z.data(), z.size() - 3, data.size()); }, 10087},
        {"zlib shorter than said", [&] { DecompressBuffer(acaZLIB, z.data(), z.size(), data.size() + 1); }, 10088},
        {"zlib longer than said", [&] { DecompressBuffer(acaZLIB, z.data(), z.size(), data.size() - 1); }, 10088},
        {"bzip shorter than said", [&] { DecompressBuffer(acaBZIP, b.data(), b.size(), data.size() + 1); }, 10088},
        {"bzip longer than said", [&] { DecompressBuffer(acaBZIP, b.data(), b.size(), data.size() - 1); }, 10088},
        {"zlib empty input", [&] { DecompressBuffer(acaZLIB, nullptr, 0, 5); }, 10087},
    };
    // NativeCodeOf runs each call and yields the native code of what it threw, compared case by
    // case.
    for (const auto& c : cases) EXPECT_EQ(NativeCodeOf(c.f), c.code) << c.what;
}

TEST(CompressionAlgorithmFromName, SqlNamesInAnyCase) {
    struct Case { const char* name; TFVDCompressionAlgorithm alg; };
    // Matching ignores case; unknown names such as LZMA and the empty string fall back to acaNone.
    const Case cases[] = {{"zlib", acaZLIB}, {"BZIP", acaBZIP}, {"Ppm", acaPPM}, {"NONE", acaNone}, {"LZMA", acaNone}, {"", acaNone}};
    for (const auto& c : cases) EXPECT_EQ(CompressionAlgorithmFromName(c.name), c.alg) << c.name;
}
