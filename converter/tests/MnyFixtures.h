// The real Money sample files shared with the project (never copied into it), with their
// passwords and what the format note records of them. Tests skip when they are absent.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fvd::test {

struct MoneyFixture {
    const char* file;
    const char* password;
    size_t userTables;
    const char* layout;
};

inline const MoneyFixture kMoneyFixtures[] = {
    {"money2002.mny", "", 86, "2002"},
    {"money2004-pwd.mny", "123@abc!", 73, "2004"},
    {"sunset01.mny", "", 83, "2008"},
};

inline std::string FixturePath(const char* file) { return std::string(FVD_SHARED_DIR) + "/fixtures/" + file; }

inline bool FixturesPresent() {
    for (const auto& f : kMoneyFixtures)
        if (!std::filesystem::exists(FixturePath(f.file))) return false;
    return true;
}

#define SKIP_WITHOUT_MONEY_FIXTURES()                                                                  \
    if (!fvd::test::FixturesPresent())                                                                 \
    GTEST_SKIP() << "Money sample files not found in " FVD_SHARED_DIR "/fixtures; test skipped"

// A fresh temporary folder removed with the object. create_directory fails on a name that
// exists, so two tests never share one; the same code serves Linux and Windows.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() / ("mnyconv" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) FPath = candidate.string();
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
    }
    const std::string& path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

}  // namespace fvd::test
