// A mapped Money file that another program shortens while it is read ends the reader with
// status 1 and a message, not with a crash by signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "converter/MnyMappedFile.h"

namespace fvd {
namespace {

TEST(MnyMappedFileDeathTest, AFileShortenedWhileMappedEndsWithAMessage) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses to shorten a file while it is mapped";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto path = std::filesystem::temp_directory_path() / ("mapped-" + std::to_string(getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(1 << 20, 'x');
    }
    EXPECT_EXIT(
        {
            MnyMappedFile file(path.string());
            std::filesystem::resize_file(path, 0);
            volatile uint8_t last = file.bytes().back();
            (void)last;
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "shortened by another program");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace fvd
