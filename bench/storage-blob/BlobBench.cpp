// 1. A 1 MiB text value written and read back through the block-compressed stream, by
//    algorithm and level; reference: the same bytes through zlib's compress2/uncompress in
//    one call (the cost of the framing, the checksum and the block cut).
// 2. 5,000 memo values of 40 to 2,000 characters stored one by one with a commit after
//    each (zlib level 6, small values sharing pages through the B-tree BLOB page index),
//    then all read back; reference: SQLite, one INSERT per transaction, synchronous=OFF.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "engine/storage/blobs/BlobPageIndexOnBTree.h"
#include "engine/storage/blobs/CompressedBlobStream.h"
#include "engine/storage/blobs/DiskBlobManager.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/blobs/LocalBlobStream.h"
#include "engine/storage/blobs/MemoryStream.h"

using namespace fvd;

namespace {

// Deterministic text: each step of the linear congruential generator picks one of the 8 words from
// its top byte, and the last word is cut at n bytes; the same seed always yields the same bytes,
// so runs compare.
std::vector<uint8_t> MemoText(size_t n, uint32_t seed) {
    static const char* words[] = {"virement ", "loyer ", "janvier ", "remboursement ", "facture ", "EDF ", "carte ", "123 "};
    std::vector<uint8_t> v;
    v.reserve(n);
    while (v.size() < n) {
        seed = seed * 1664525u + 1013904223u;
        const char* w = words[(seed >> 24) % 8];
        while (*w && v.size() < n) v.push_back(uint8_t(*w++));
    }
    return v;
}

void BM_CompressedStream(benchmark::State& state) {
    // range(0) selects the algorithm and range(1) the level, as listed in the registration below.
    auto alg = TFVDCompressionAlgorithm(state.range(0));
    auto mode = uint8_t(state.range(1));
    auto value = MemoText(1 << 20, 7);
    std::vector<uint8_t> back(value.size());
    int64_t stored = 0;
    for (auto _ : state) {
        TFVDMemoryStream under;
        TFVDBLOBDescriptor d;
        d.CompressionAlgorithm = alg;
        d.CompressionMode = mode;
        // With 102400-byte blocks the 1,048,576-byte value is cut into 10 full blocks and a last
        // one of 24,576 bytes.
        d.BlockSize = 102400;
        TFVDCompressedBLOBStream w(under, false, true, d);
        w.Write(value.data(), int64_t(value.size()));
        // The reader is built on the same memory stream with the descriptor the writer ends with,
        // so it decodes with the settings the writer used.
        TFVDCompressedBLOBStream r(under, false, false, w.BLOBDescriptor());
        r.Read(back.data(), int64_t(back.size()));
        // Only the last iteration's stored size survives into the counter; every iteration writes
        // the same input, so any one is representative.
        stored = under.Size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(value.size()));
    state.counters["stored_bytes"] = double(stored);
}
BENCHMARK(BM_CompressedStream)->Args({0, 0})->Args({1, 1})->Args({1, 6})->Args({1, 9})->Args({2, 9})->Unit(benchmark::kMillisecond);

void BM_ZlibOneCallReference(benchmark::State& state) {
    auto value = MemoText(1 << 20, 7);
    // compressBound gives zlib's worst-case output size, so compress2 always has room for its
    // single call.
    std::vector<uint8_t> packed(compressBound(uLong(value.size())));
    std::vector<uint8_t> back(value.size());
    for (auto _ : state) {
        uLongf len = uLongf(packed.size());
        // The level comes from Arg: 1 and 6, matching two of the compressed-stream cases above.
        compress2(packed.data(), &len, value.data(), uLong(value.size()), int(state.range(0)));
        uLongf out = uLongf(back.size());
        uncompress(back.data(), &out, packed.data(), len);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(value.size()));
}
BENCHMARK(BM_ZlibOneCallReference)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

constexpr int kMemos = 5000;

std::vector<std::vector<uint8_t>> Memos() {
    std::vector<std::vector<uint8_t>> memos;
    // Sizes run from 40 to 1999 bytes: i = 1 gives 40 + 7919 % 1960 = 40 + 79 = 119.
    for (int i = 0; i < kMemos; ++i) memos.push_back(MemoText(40 + size_t(i * 7919) % 1960, uint32_t(i)));
    return memos;
}

void BM_DossierMemos(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() / "bench_blob.fvd").string();
    auto memos = Memos();
    // One memo field compressed with zlib at level 6 in 102400-byte blocks, the same block size as
    // the stream benchmark.
    const std::vector<TFVDBlobField> fields = {{0, 1, {acaZLIB, 6, 102400}}};
    for (auto _ : state) {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        TFVDBlobPageIndexOnBTree index(pm);
        TFVDDiskBlobManager blobs(pm, &index, fields);
        blobs.CreateBlobPageIndex();
        // Commits the page index creation under the system session before any memo is written.
        pm.ApplyChanges(kSystemSessionID);
        // A record of one memo field: the null flag (set) and the 10-byte slot, reference {0, 0}.
        std::vector<uint8_t> fresh(11, 0);
        fresh[0] = 1;
        std::vector<std::vector<uint8_t>> records(kMemos, fresh);
        for (int i = 0; i < kMemos; ++i) {
            // Per memo: write through the stream, copy its reference into the record buffer,
            // release the stream, write the record's blobs, then commit with session 1, so each
            // memo is its own commit.
            auto s = CreateLocalBlobStream(blobs, 1, records[size_t(i)].data(), 0, bomWrite, false);
            s->Write(memos[size_t(i)].data(), int64_t(memos[size_t(i)].size()));
            blobs.CopyBlobFromStreamToRecordBuffer(records[size_t(i)].data(), 0, s->CompressedStream());
            s.reset();
            blobs.WriteBlobs(1, records[size_t(i)].data());
            pm.ApplyChanges(1);
        }
        size_t total = 0;
        for (auto& r : records) {
            // Reads every memo back through a read stream on the record buffer that holds its
            // reference, summing the bytes returned.
            auto s = CreateLocalBlobStream(blobs, 1, r.data(), 0, bomRead, false);
            total += s->ReadAll().size();
            s.reset();
            blobs.ClearBlobInRecordBuffer(r.data(), 0, true);
        }
        benchmark::DoNotOptimize(total);
        // Taken before closing, from the last iteration's file, so it shows the space the 5,000
        // memos use.
        state.counters["file_bytes"] = double(pm.DatabaseFile().Size());
        pm.CloseDatabase();
    }
    // The file is only removed after all iterations; each iteration recreates it at the same path.
    std::filesystem::remove(file);
}
BENCHMARK(BM_DossierMemos)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteMemos(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() / "bench_blob.sqlite").string();
    auto memos = Memos();
    for (auto _ : state) {
        // Each iteration starts from an absent file so it measures building from empty, as the
        // dossier side does.
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE m(id INTEGER PRIMARY KEY, memo BLOB)", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO m VALUES(?, ?)", -1, &ins, nullptr);
        for (int i = 0; i < kMemos; ++i) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_bind_int(ins, 1, i);
            // SQLITE_STATIC: the memo vectors outlive the step, so SQLite need not copy them.
            sqlite3_bind_blob(ins, 2, memos[size_t(i)].data(), int(memos[size_t(i)].size()), SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(ins);
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT memo FROM m", -1, &sel, nullptr);
        size_t total = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) total += size_t(sqlite3_column_bytes(sel, 0));
        sqlite3_finalize(sel);
        benchmark::DoNotOptimize(total);
        sqlite3_close(db);
        // Read after sqlite3_close so the size includes everything written.
        state.counters["file_bytes"] = double(std::filesystem::file_size(file));
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_SqliteMemos)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
