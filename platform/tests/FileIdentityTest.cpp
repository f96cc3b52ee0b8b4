// Whether two paths name one file: every other name of a file (relative, with "..", a symbolic
// link, a hard link) is the same file; a copy, another file or a missing path is not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/FileIdentity.h"

namespace fvd::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileIdentity, EveryNameOfAFileIsTheSameFileAndNothingElseIs) {
    const fs::path dir = fs::temp_directory_path() / ("identite." + std::to_string(::getpid()));
    fs::remove_all(dir);   // a run that died here (process ids repeat under wine)
    fs::create_directories(dir / "sous");
    std::ofstream(dir / "a") << "a";
    fs::copy_file(dir / "a", dir / "copie");
    // Windows gives symbolic links to administrators and developer mode only (wine to nobody):
    // there the hard link stands for every other name of the file.
    std::error_code noLink;
    fs::create_symlink(dir / "a", dir / "lien", noLink);
#ifndef _WIN32
    ASSERT_FALSE(noLink) << noLink.message();
#endif
    if (noLink) fs::create_hard_link(dir / "a", dir / "lien");
    fs::create_hard_link(dir / "a", dir / "dur");
    const std::string a = (dir / "a").string();
    struct Case {
        std::string sAutre;
        bool bMeme;
    };
    const Case cases[] = {
        {a, true},
        {(dir / "sous" / ".." / "a").string(), true},
        {(dir / "lien").string(), true},
        {(dir / "dur").string(), true},
        {(dir / "copie").string(), false},
        {(dir / "absent").string(), false},
        {dir.string(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameFile(a, c.sAutre), c.bMeme) << c.sAutre;
        EXPECT_EQ(SameFile(c.sAutre, a), c.bMeme) << c.sAutre;
    }
    EXPECT_FALSE(SameFile((dir / "absent").string(), (dir / "absent").string())) << "nothing is not a file";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fvd::platform
