// Memory, file and temporary streams: zero fill, read-back, missing files, and spilling to disk past one mebibyte.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/blobs/FileStream.h"
#include "engine/storage/blobs/MemoryStream.h"
#include "engine/storage/blobs/TemporaryStream.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;

TEST(TFVDMemoryStream, WritesPastTheEndFillWithZeros) {
    TFVDMemoryStream s;
    EXPECT_EQ(s.Write("ab", 2), 2);
    EXPECT_EQ(s.Seek(5, TFVDSeekOrigin::soBeginning), 5);
    EXPECT_EQ(s.Size(), 2);
    char buf[4];
    EXPECT_EQ(s.Read(buf, 4), 0);  // reading beyond the end yields nothing
    EXPECT_EQ(s.Write("z", 1), 1);
    EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{'a', 'b', 0, 0, 0, 'z'}));
    EXPECT_TRUE(s.Modified());
    s.SetSize(3);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.Seek(-1, TFVDSeekOrigin::soEnd), 2);
    EXPECT_EQ(s.Seek(-10, TFVDSeekOrigin::soCurrent), 2);  // before 0: unchanged
}

TEST(TFVDFileStream, ReadsBackWhatItWroteAndFailsOnMissingFile) {
    auto dir = std::filesystem::temp_directory_path() / ("fvd_stream_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string name = (dir / "data.bin").string();
    {
        TFVDFileStream f(name, TFVDFileStream::fmCreate);
        EXPECT_EQ(f.Write("hello", 5), 5);
        f.SetPosition(10);
        EXPECT_EQ(f.Write("!", 1), 1);
        EXPECT_EQ(f.Size(), 11);
        f.SetSize(6);
        EXPECT_EQ(f.Position(), 6);
    }
    {
        TFVDFileStream f(name, TFVDFileStream::fmOpenRead);
        auto bytes = f.ReadAll();
        EXPECT_EQ(bytes, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0}));
        EXPECT_EQ(f.Write("x", 1), 0);  // read-only: nothing written
    }
    EXPECT_EQ(NativeCodeOf([&] { TFVDFileStream f((dir / "missing" / "x").string(), TFVDFileStream::fmOpenReadWrite); }),
              10104)
        << "opened a missing file";
    std::filesystem::remove_all(dir);
}

class TFVDTemporaryStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("fvd_tmp_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    size_t FilesInDir() {
        return size_t(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
    }
    std::filesystem::path dir;
};

TEST_F(TFVDTemporaryStreamTest, StaysInMemoryUpToOneMebibyteThenSpills) {
    std::vector<uint8_t> chunk(TFVDTemporaryStream::kMemoryLimit);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t(i * 7);
    TFVDTemporaryStream s(false, dir.string());
    EXPECT_EQ(s.Write(chunk.data(), int64_t(chunk.size())), int64_t(chunk.size()));
    EXPECT_TRUE(s.InMemory());
    s.SetPosition(100);  // the position carries over to the file
    s.Seek(0, TFVDSeekOrigin::soEnd);
    EXPECT_EQ(s.Write("X", 1), 1);
    EXPECT_FALSE(s.InMemory());
    EXPECT_EQ(s.Position(), int64_t(chunk.size()) + 1);
    EXPECT_EQ(s.Size(), int64_t(chunk.size()) + 1);
    // Named with the prefix, but already gone from the folder: nobody else can open it.
    EXPECT_EQ(std::filesystem::path(s.FileName()).filename().string().rfind("FVD", 0), 0u);
#ifdef _WIN32
    // Windows takes the name away at once only where the file system deletes the POSIX way
    // (NTFS, Windows 10 on); elsewhere, wine included, it goes when the file closes.
    EXPECT_LE(FilesInDir(), 1u);
#else
    EXPECT_EQ(FilesInDir(), 0u);
#endif
    auto all = s.ReadAll();
    ASSERT_EQ(all.size(), chunk.size() + 1);
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), all.begin()));
    EXPECT_EQ(all.back(), 'X');
}

TEST_F(TFVDTemporaryStreamTest, ResizeAndDisabledFilesAndUnusableFolder) {
    {
        TFVDTemporaryStream s(true, dir.string());  // temporary files off: all in memory
        s.SetSize(3 * TFVDTemporaryStream::kMemoryLimit);
        EXPECT_TRUE(s.InMemory());
    }
    {
        TFVDTemporaryStream s(false, dir.string());
        s.SetSize(TFVDTemporaryStream::kMemoryLimit + 1);
        EXPECT_FALSE(s.InMemory());
        EXPECT_EQ(s.Size(), TFVDTemporaryStream::kMemoryLimit + 1);
    }
    TFVDTemporaryStream s(false, (dir / "no" / "such" / "folder").string());
    std::vector<uint8_t> big(TFVDTemporaryStream::kMemoryLimit + 1);
    try {
        s.Write(big.data(), int64_t(big.size()));
        ADD_FAILURE() << "spilled into a missing folder";
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 10104);
        EXPECT_NE(std::string(e.what()).find("Cannot create file. FileName = "), std::string::npos);
    }
    EXPECT_TRUE(s.InMemory());  // nothing lost: the bytes are still in memory
}
