// Scratch files for storage tests: a fresh folder per test, removed afterwards, and
// helpers to read raw bytes of a file as the format tests need them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/storage/base/FVDException.h"

namespace fvd::test {

class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "fvd_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid());
        for (char& c : name)
            if (c == '/') c = '_';  // typed and parameterized tests name themselves Suite/Type
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Windows' share modes refuse a second open of a file the engine holds exclusively (a dossier,
// its journal), so a test that reads such a file's raw bytes while it is open runs elsewhere.
#ifdef _WIN32
#define FVD_SKIP_READING_A_HELD_FILE() \
    GTEST_SKIP() << "reads a file the engine holds open exclusively, which Windows refuses to a second open"
#else
#define FVD_SKIP_READING_A_HELD_FILE() static_cast<void>(0)
#endif

inline std::vector<uint8_t> ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline int32_t I32At(const std::vector<uint8_t>& b, size_t pos) {
    return int32_t(uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 | uint32_t(b[pos + 3]) << 24);
}

// Runs f and returns the native code of the EFVDException it raised (0 if none).
template <typename F>
int NativeCodeOf(F&& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const EFVDException& e) {
        if (message) *message = e.Message();
        return e.NativeCode();
    }
    return 0;
}

}  // namespace fvd::test
