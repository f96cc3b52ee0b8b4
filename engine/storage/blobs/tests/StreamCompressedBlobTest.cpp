// Compressed BLOB streams round-trip every size and position, keep their stored framing and turn damage into codes.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

#include "engine/storage/blobs/CompressedBlobStream.h"
#include "engine/storage/base/Crc32.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/blobs/MemoryStream.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;

namespace {

// Every third byte is pseudo-random and the rest cycle 'A'..'K'; the seed parameter lets several
// values in one test differ.
std::vector<uint8_t> Sample(size_t n, uint32_t seed = 7) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t(i % 3 == 0 ? (seed >> 16) : 'A' + i % 11);
    }
    return v;
}

// Sets only algorithm, mode and block size; other fields keep their defaults, and a block size of
// 0 asks for the mode's default when a value is created.
TFVDBLOBDescriptor Descriptor(TFVDCompressionAlgorithm alg, uint8_t mode, int32_t blockSize) {
    TFVDBLOBDescriptor d;
    d.CompressionAlgorithm = alg;
    d.CompressionMode = mode;
    d.BlockSize = blockSize;
    return d;
}

// Writes `value` as a new value into `stored` and returns the descriptor a reader needs.
TFVDBLOBDescriptor Store(TFVDMemoryStream& stored, TFVDBLOBDescriptor d, const std::vector<uint8_t>& value) {
    // The third argument true opens a new value for writing; the second is the repair flag that
    // later tests set when opening damaged values.
    TFVDCompressedBLOBStream s(stored, false, true, d);
    // An empty value is stored by the constructor alone, with no Write call.
    if (!value.empty()) {
        EXPECT_EQ(s.Write(value.data(), int64_t(value.size())), int64_t(value.size()));
    }
    // Read after the writes, so it holds the final UncompressedSize and NumBlocks.
    return s.BLOBDescriptor();
}

std::vector<uint8_t> ReadRange(TFVDCompressedBLOBStream& s, int64_t from, int64_t count) {
    std::vector<uint8_t> out(static_cast<size_t>(count));
    s.SetPosition(from);
    // Read returns how many bytes it delivered; shrinking to that makes reads past the end come
    // back short, e.g. 7 bytes asked at 998 of 1000 give 2.
    out.resize(size_t(s.Read(out.data(), count)));
    return out;
}

}  // namespace

TEST(TFVDCompressedBLOBStream, RoundTripsEveryCompressorSizeAndPosition) {
    // A small block size makes the sizes below straddle block boundaries: one short of a block,
    // exactly one, one past it, and 5017 bytes ending in a partial sixth block.
    const int32_t B = 1000;
    struct Algo { TFVDCompressionAlgorithm alg; uint8_t mode; };
    const Algo algos[] = {{acaNone, 0}, {acaZLIB, 1}, {acaZLIB, 9}, {acaBZIP, 1}, {acaBZIP, 9}};
    const size_t sizes[] = {0, 1, size_t(B) - 1, size_t(B), size_t(B) + 1, size_t(5 * B + 17)};
    for (const auto& a : algos) {
        for (size_t size : sizes) {
            auto value = Sample(size);
            TFVDMemoryStream stored;
            auto d = Store(stored, Descriptor(a.alg, a.mode, B), value);
            std::string tag = std::to_string(a.alg) + "/" + std::to_string(a.mode) + "/" + std::to_string(size);
            EXPECT_EQ(d.UncompressedSize, int64_t(size)) << tag;
            // Compressed values hold ceil(size / B) blocks, e.g. (5017 + 999) / 1000 = 6;
            // uncompressed values keep raw bytes and count no blocks.
            EXPECT_EQ(d.NumBlocks, a.alg == acaNone ? 0 : int64_t((size + B - 1) / B)) << tag;

            TFVDCompressedBLOBStream r(stored, false, false, d);
            EXPECT_EQ(r.Size(), int64_t(size)) << tag;
            EXPECT_EQ(ReadRange(r, 0, int64_t(size) + 10), value) << tag;
            // From the middle, across a block boundary, and past the end.
            for (int64_t from : {int64_t(size) / 2, int64_t(B) - 3, int64_t(size) - 1}) {
                // Skips positions outside the value: for size 1 only position 0 is tried, and for
                // size 0 none.
                if (from < 0 || from >= int64_t(size)) continue;
                auto part = ReadRange(r, from, 7);
                // Near the end fewer than 7 bytes remain, e.g. size 1000 read from 999 expects 1.
                size_t n = std::min<size_t>(7, size - size_t(from));
                EXPECT_EQ(part, std::vector<uint8_t>(value.begin() + from, value.begin() + from + n)) << tag << " @" << from;
            }
            EXPECT_EQ(ReadRange(r, int64_t(size), 5).size(), 0u) << tag;
        }
    }
}

TEST(TFVDCompressedBLOBStream, PieceByPieceAppendsGiveTheSameValue) {
    auto value = Sample(3500);
    for (auto alg : {acaZLIB, acaBZIP}) {
        TFVDMemoryStream stored;
        TFVDCompressedBLOBStream w(stored, false, true, Descriptor(alg, 6, 1000));
        for (size_t at = 0; at < value.size();) {
            // Piece lengths 1 + at % 777 start at 1, 2, 4, 8, 16 and later wrap, so pieces end
            // inside blocks and cross them.
            size_t n = std::min<size_t>(value.size() - at, 1 + at % 777);  // uneven pieces, partly filled blocks
            ASSERT_EQ(w.Write(value.data() + at, int64_t(n)), int64_t(n));
            at += n;
        }
        // 3500 bytes at block size 1000 make 4 blocks, the last holding 500.
        EXPECT_EQ(w.NumBlocks(), 4);
        TFVDCompressedBLOBStream r(stored, false, false, w.BLOBDescriptor());
        EXPECT_EQ(ReadRange(r, 0, 4000), value) << int(alg);
        // The stored size adds up, block by block.
        EXPECT_GT(r.CompressionRate(), 0.0);
        EXPECT_LT(r.CompressionRate(), 100.0);
    }
}

TEST(TFVDCompressedBLOBStream, StoredFramingByteByByte) {
    // Two zlib blocks of B = 4: "abcd" and "ef", each a 20-byte header then the zlib stream.
    TFVDMemoryStream stored;
    std::string text = "abcdef";
    Store(stored, Descriptor(acaZLIB, 6, 4), std::vector<uint8_t>(text.begin(), text.end()));
    const auto& bytes = stored.Bytes();

    // An independent zlib stream at level 6, the level that mode 6 uses, so the stored payload
    // must match it byte for byte.
    auto zlibOf = [](const std::string& s) {
        std::vector<uint8_t> out(compressBound(uLong(s.size())));
        uLongf len = uLongf(out.size());
        compress2(out.data(), &len, reinterpret_cast<const Bytef*>(s.data()), uLong(s.size()), 6);
        out.resize(len);
        return out;
    };
    std::vector<uint8_t> expected;
    for (const std::string& block : {std::string("abcd"), std::string("ef")}) {
        auto z = zlibOf(block);
        uint8_t header[20];
        // Each header is little-endian: compressed length at 0, uncompressed length at 4, checksum
        // of the uncompressed bytes at 8, and at 12 a 64-bit distance to the next header, which is
        // the compressed length plus the header's 20 bytes.
        PutLE<int32_t>(header + 0, int32_t(z.size()));
        PutLE<int32_t>(header + 4, int32_t(block.size()));
        PutLE<uint32_t>(header + 8, BlockCrc32(block.data(), block.size()));
        PutLE<int64_t>(header + 12, int64_t(z.size()) + 20);
        expected.insert(expected.end(), header, header + 20);
        expected.insert(expected.end(), z.begin(), z.end());
    }
    EXPECT_EQ(bytes, expected);

    // The 20-byte descriptor temporary tables write ahead of each value.
    uint8_t partial[20];
    // The bytes show a 32-bit NumBlocks, then a 64-bit UncompressedSize (5000 = 0x1388, stored as
    // 88 13), then a 64-bit CompressedSize (0x0102030405 stored as 05 04 03 02 01 00 00 00).
    TFVDPartialTemporaryBLOBDescriptor{3, 5000, 0x0102030405}.Encode(partial);
    EXPECT_EQ(std::vector<uint8_t>(partial, partial + 20),
              (std::vector<uint8_t>{3, 0, 0, 0, 0x88, 0x13, 0, 0, 0, 0, 0, 0, 5, 4, 3, 2, 1, 0, 0, 0}));
    auto decoded = TFVDPartialTemporaryBLOBDescriptor::Decode(partial);
    EXPECT_EQ(decoded.NumBlocks, 3);
    EXPECT_EQ(decoded.UncompressedSize, 5000);
    EXPECT_EQ(decoded.CompressedSize, 0x0102030405);

    // And the checksum of a one-block "abc" value lands as D0 98 65 CA.
    TFVDMemoryStream abc;
    Store(abc, Descriptor(acaBZIP, 1, 100), {'a', 'b', 'c'});
    // Bytes 4 to 11 of the first header hold the uncompressed length 3 and the checksum 0xCA6598D0
    // in little-endian, the value the checksum test expects for "abc".
    EXPECT_EQ(std::vector<uint8_t>(abc.Bytes().begin() + 4, abc.Bytes().begin() + 12),
              (std::vector<uint8_t>{3, 0, 0, 0, 0xD0, 0x98, 0x65, 0xCA}));
}

TEST(TFVDCompressedBLOBStream, UncompressedValuesAreTheirBytesAfterTheStartPosition) {
    // Three unrelated bytes come before the value, and StartPosition 3 makes the value begin after
    // them.
    TFVDMemoryStream stored(std::vector<uint8_t>{'x', 'y', 'z'});
    TFVDBLOBDescriptor d = Descriptor(acaNone, 0, 102400);
    d.StartPosition = 3;
    {
        // The writer lives in its own scope, so it is destroyed before the same stream is opened
        // for reading.
        TFVDCompressedBLOBStream w(stored, false, true, d);
        EXPECT_EQ(w.Write("hello", 5), 5);
        EXPECT_EQ(w.NumBlocks(), 0);
        d = w.BLOBDescriptor();
    }
    EXPECT_EQ(stored.Bytes(), (std::vector<uint8_t>{'x', 'y', 'z', 'h', 'e', 'l', 'l', 'o'}));
    TFVDCompressedBLOBStream r(stored, false, false, d);
    // Positions are relative to the value: 1 is 'e', and a read of 10 gets only the 4 bytes left.
    EXPECT_EQ(ReadRange(r, 1, 10), (std::vector<uint8_t>{'e', 'l', 'l', 'o'}));
    EXPECT_EQ(r.CompressionRate(), 0.0);

    d.UncompressedSize = 6;  // one byte more than stored
    // Without repair, opening a descriptor that claims more bytes than the stream holds throws.
    EXPECT_EQ(NativeCodeOf([&] { TFVDCompressedBLOBStream s(stored, false, false, d); }), 10081);
    // With the repair flag set, the size drops to the 5 bytes actually present.
    TFVDCompressedBLOBStream repaired(stored, true, false, d);
    EXPECT_EQ(repaired.Size(), 5);
}

TEST(TFVDCompressedBLOBStream, WritesOnlyAtTheEndAndZeroFillsGaps) {
    auto value = Sample(2500);
    TFVDMemoryStream stored;
    TFVDCompressedBLOBStream s(stored, false, true, Descriptor(acaZLIB, 3, 1000));
    s.Write(value.data(), int64_t(value.size()));
    auto before = stored.Bytes();
    s.SetPosition(1200);
    EXPECT_EQ(s.Write("zz", 2), 0);  // into the middle: nothing written
    EXPECT_EQ(stored.Bytes(), before);
    // The refused write leaves the size untouched.
    EXPECT_EQ(s.Size(), 2500);

    s.SetPosition(4100);  // beyond the end: zeros up to the write position
    // Bytes 2500 to 4099 read back as zeros, and 4103 bytes need 5 blocks of 1000.
    EXPECT_EQ(s.Write("END", 3), 3);
    EXPECT_EQ(s.Size(), 4103);
    EXPECT_EQ(s.NumBlocks(), 5);
    auto all = ReadRange(s, 0, 5000);
    std::vector<uint8_t> expected = value;
    expected.resize(4100, 0);
    expected.insert(expected.end(), {'E', 'N', 'D'});
    EXPECT_EQ(all, expected);
}

TEST(TFVDCompressedBLOBStream, SetSizeTruncatesAndExtends) {
    auto value = Sample(3500);
    struct Case { int64_t newSize; int64_t blocks; };
    // Expected blocks are ceil(newSize / 1000): 2001 needs 3, and 5000 extends the 3500-byte value
    // with zeros into a fifth block.
    const Case cases[] = {{0, 0}, {1, 1}, {999, 1}, {1000, 1}, {2001, 3}, {3500, 4}, {5000, 5}};
    for (const auto& c : cases) {
        TFVDMemoryStream stored;
        auto d = Store(stored, Descriptor(acaBZIP, 2, 1000), value);
        TFVDCompressedBLOBStream s(stored, false, false, d);
        s.SetPosition(3000);
        s.SetSize(c.newSize);
        EXPECT_EQ(s.Size(), c.newSize);
        EXPECT_EQ(s.NumBlocks(), c.blocks) << c.newSize;
        // A position past the new end is pulled back to it; an extension leaves position 3000
        // where it was.
        EXPECT_EQ(s.Position(), std::min<int64_t>(3000, c.newSize));
        // Appending after a truncation continues the value where it now ends.
        s.Seek(0, TFVDSeekOrigin::soEnd);
        s.Write("+", 1);
        std::vector<uint8_t> expected = value;
        // Truncation drops the tail; extension fills with zeros before the appended '+'.
        expected.resize(size_t(c.newSize), 0);
        expected.push_back('+');
        TFVDCompressedBLOBStream r(stored, false, false, s.BLOBDescriptor());
        EXPECT_EQ(ReadRange(r, 0, 6000), expected) << c.newSize;
    }
}

TEST(TFVDCompressedBLOBStream, NewValuesTakeTheDefaultBlockSizeOfTheirMode) {
    struct Case { uint8_t mode; int32_t size; };
    // Default block sizes grow with the mode: 100 KiB at 0, 512 KiB for 1 to 3, 1 MiB for 4 to 6
    // and 1.5 MiB for 7 to 9.
    const Case cases[] = {{0, 102400}, {1, 524288}, {3, 524288}, {4, 1048576}, {6, 1048576}, {7, 1572864}, {9, 1572864}};
    for (const auto& c : cases) {
        TFVDMemoryStream stored;
        TFVDCompressedBLOBStream s(stored, false, true, Descriptor(acaZLIB, c.mode, 0));
        EXPECT_EQ(s.BlockSize(), c.size) << int(c.mode);
    }
    TFVDMemoryStream stored;
    // Only a new value may take the default; opening an existing one with block size 0 throws.
    EXPECT_EQ(NativeCodeOf([&] { TFVDCompressedBLOBStream s(stored, false, false, Descriptor(acaZLIB, 1, 0)); }), 20149);
}

TEST(TFVDCompressedBLOBStream, DamagedStoredBytesGiveCodesNotCrashes) {
    auto value = Sample(2500);
    TFVDMemoryStream pristine;
    auto d = Store(pristine, Descriptor(acaZLIB, 6, 1000), value);
    const auto good = pristine.Bytes();
    // The first header's compressed length, read from offset 0, plus its 20-byte header gives
    // where the second block begins.
    const size_t second = size_t(20 + GetLE<int32_t>(good.data()));  // second block's header

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, TFVDBLOBDescriptor&)> damage;
        int openCode;   // when opening
        int readCode;   // when reading everything
    };
    // Damage to framing (next-header offsets, a negative size, a cut header, too many blocks, a
    // bad start) fails at open; damage to a checksum, to payload (byte 30 lies in the first
    // block's zlib data), to block sizes or to cut payload fails only when reading. A 0 means no
    // exception.
    const Case cases[] = {
        {"checksum", [](auto& b, auto&) { b[8] ^= 1; }, 0, 10089},
        {"compressed byte", [](auto& b, auto&) { b[30] ^= 0xFF; }, 0, 10087},
        {"uncompressed size smaller", [](auto& b, auto&) { PutLE<int32_t>(&b[4], 999); }, 0, 10088},
        {"uncompressed size above B", [](auto& b, auto&) { PutLE<int32_t>(&b[4], 0x7FFFFFF0); }, 0, 10087},
        {"compressed size past the end", [&](auto& b, auto&) { PutLE<int32_t>(&b[second], 100000); }, 0, 10086},
        {"offset to next header zero", [](auto& b, auto&) { PutLE<int64_t>(&b[12], 0); }, 10083, 0},
        {"offset to next header huge", [](auto& b, auto&) { PutLE<int64_t>(&b[12], int64_t(1) << 40); }, 10083, 0},
        {"negative compressed size", [](auto& b, auto&) { PutLE<int32_t>(&b[0], -1); }, 10083, 0},
        {"cut in a header", [&](auto& b, auto&) { b.resize(second + 10); }, 10082, 0},
        {"cut in compressed bytes", [](auto& b, auto&) { b.resize(b.size() - 5); }, 0, 10086},
        {"more blocks than stored", [](auto&, auto& desc) { desc.NumBlocks = int64_t(1) << 40; }, 10082, 0},
        {"start beyond any seek", [](auto&, auto& desc) { desc.StartPosition = -4; }, 10103, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        TFVDBLOBDescriptor desc = d;
        c.damage(bytes, desc);
        TFVDMemoryStream stored(bytes);
        // Held by pointer, so a throwing constructor leaves it empty and the read step is skipped.
        std::unique_ptr<TFVDCompressedBLOBStream> s;
        EXPECT_EQ(NativeCodeOf([&] { s = std::make_unique<TFVDCompressedBLOBStream>(stored, false, false, desc); }), c.openCode)
            << c.what;
        if (s) {
            EXPECT_EQ(NativeCodeOf([&] { ReadRange(*s, 0, 3000); }), c.readCode) << c.what;
        }
    }
}

TEST(TFVDCompressedBLOBStream, RepairKeepsTheBlocksThatCanBeRead) {
    auto value = Sample(2500);
    TFVDMemoryStream stored;
    auto d = Store(stored, Descriptor(acaZLIB, 6, 1000), value);
    auto bytes = stored.Bytes();
    // The value has three blocks, the last of 500 bytes; cutting 10 bytes leaves its header whole
    // but its payload short.
    bytes.resize(bytes.size() - 10);  // the third header survives, its data does not
    TFVDMemoryStream cut(bytes);
    d.NumBlocks = 5;                  // and the record claims more blocks than there are
    // Repair disregards the claimed 5 blocks, and the first 2000 bytes, two full blocks, still
    // read back intact.
    TFVDCompressedBLOBStream r(cut, true, false, d);
    EXPECT_EQ(r.NumBlocks(), 3);
    EXPECT_EQ(ReadRange(r, 0, 2000), std::vector<uint8_t>(value.begin(), value.begin() + 2000));
}

TEST(TFVDCompressedBLOBStream, PpmValuesFailCleanly) {
    TFVDMemoryStream stored;
    TFVDCompressedBLOBStream w(stored, false, true, Descriptor(acaPPM, 4, 1000));
    // The failure surfaces on Write with the compression code and leaves both the value and the
    // stored stream empty.
    EXPECT_EQ(NativeCodeOf([&] { w.Write("abc", 3); }), 10085);
    EXPECT_EQ(w.Size(), 0);
    EXPECT_EQ(stored.Size(), 0);
    // A stored PPM value (framed like any other) cannot be decoded.
    TFVDMemoryStream zlibStored;
    auto d = Store(zlibStored, Descriptor(acaZLIB, 4, 1000), {'a', 'b', 'c'});
    // Relabelling zlib-framed bytes as PPM reaches the decoder, which fails with the same code as
    // DecompressBuffer with acaPPM.
    d.CompressionAlgorithm = acaPPM;
    TFVDCompressedBLOBStream r(zlibStored, false, false, d);
    EXPECT_EQ(NativeCodeOf([&] { ReadRange(r, 0, 3); }), 10087);
}

TEST(TFVDCompressedBLOBStream, RandomDamageNeverEscapesAsAnythingButAnEngineError) {
    auto value = Sample(3000);
    for (auto alg : {acaZLIB, acaBZIP}) {
        TFVDMemoryStream pristine;
        auto d = Store(pristine, Descriptor(alg, 5, 700), value);
        uint32_t seed = 99;
        // 300 rounds each flip 1 to 4 bytes; repair is set on even rounds, and reads start at
        // varying positions before an append and a truncation.
        for (int round = 0; round < 300; ++round) {
            auto bytes = pristine.Bytes();
            for (int k = 0; k < 1 + round % 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                // The XOR value is 1 to 255, never 0, so each chosen byte changes.
                bytes[(seed >> 8) % bytes.size()] ^= uint8_t(1 + (seed >> 24) % 255);
            }
            TFVDMemoryStream stored(bytes);
            // Only EFVDException is caught; any other exception leaves the test body and fails it.
            try {
                TFVDCompressedBLOBStream r(stored, round % 2 == 0, false, d);
                auto back = ReadRange(r, (round * 37) % 3000, 3000);
                r.Seek(0, TFVDSeekOrigin::soEnd);
                r.Write("tail", 4);
                r.SetSize(r.Size() / 2);
            } catch (const EFVDException&) {
                // expected for most damage; anything else fails the test
            }
        }
    }
}

TEST(TFVDCompressedBLOBStream, SeveralValuesShareOneUnderlyingStream) {
    // How a temporary table keeps its values: one after another in a single stream.
    TFVDMemoryStream file;
    std::vector<TFVDBLOBDescriptor> stored;
    // Distinct seeds make the three values differ.
    std::vector<std::vector<uint8_t>> values = {Sample(10, 1), Sample(2500, 2), Sample(1, 3)};
    for (size_t i = 0; i < values.size(); ++i) {
        TFVDBLOBDescriptor d = Descriptor(i == 1 ? acaBZIP : acaZLIB, 4, 1000);
        // Each value starts where the previous one ended in the shared stream.
        d.StartPosition = file.Size();
        TFVDCompressedBLOBStream w(file, false, true, d);
        w.Write(values[i].data(), int64_t(values[i].size()));
        stored.push_back(w.BLOBDescriptor());
    }
    // Read back in reverse order, so each descriptor must locate its value on its own.
    for (size_t i = values.size(); i-- > 0;) {
        TFVDCompressedBLOBStream r(file, false, false, stored[i]);
        EXPECT_EQ(ReadRange(r, 0, 5000), values[i]) << i;
    }
}
