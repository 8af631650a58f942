// The generators themselves: run again into a fresh folder they write exactly the bytes the build
// put into the program folder (so builds are reproducible), together exactly the program folder's
// "data" tree, and a failure ends in exit code 1.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/tempdir.h"
#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

int run(const std::string& command)
{
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> out;
    if (!fs::exists(root))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.insert(fs::relative(e.path(), root).string());
    return out;
}

TEST(Generators, RunAgainTheyWriteTheSameBytes)
{
    TempDir out("gen");
    const std::string dir = quoted(out.path().string());
    ASSERT_EQ(0, run(quoted(TEV_FONTGEN) + " " + dir + " " + quoted(TEV_FONT_REGULAR) + " " + quoted(TEV_FONT_BOLD)));
    ASSERT_EQ(0, run(quoted(TEV_IMAGEGEN) + " " + dir));
    ASSERT_EQ(0, run(quoted(TEV_SOUNDGEN) + " " + dir));
    ASSERT_EQ(0, run(quoted(TEV_SPRITEGEN) + " " + dir));

    // Everything they write lies in their own folders, and those hold nothing else.
    // The packed pictures are counted where they keep their files; the atlas indexes the packing
    // wrote beside them are not the generators'.
    std::set<std::string> fresh = files_under(out.path());
    std::set<std::string> built = files_under(packed_dir());
    for (const char* folder : kGeneratedFolders) {
        for (const std::string& f : files_under(program_dir() / folder)) {
            const fs::path name = fs::path(folder) / f;
            if (name.filename() != "default.tah" || !fs::is_directory(packed_dir() / name.parent_path()))
                built.insert(name.string());
        }
    }
    EXPECT_EQ(built, fresh);
    EXPECT_GE(fresh.size(), 50u);
    for (const std::string& f : fresh) {
        EXPECT_EQ(read_resource(f), read_bytes(out.path() / f)) << f;
        EXPECT_EQ(std::string::npos, f.find(".temp")) << "temporary file left behind: " << f;
    }
}

TEST(Generators, FailuresEndWithExitCodeOne)
{
    TempDir out("gen");
    const std::string dir = quoted(out.path().string());
    EXPECT_EQ(1, run(quoted(TEV_IMAGEGEN)));
    EXPECT_EQ(1, run(quoted(TEV_FONTGEN) + " " + dir + " " + dir + "/missing.ttf " + dir + "/missing.ttf"));
    // A file where a folder must go.
    fs::create_directories(out.path() / "x");
    { std::ofstream(out.path() / "x" / "data"); }
    EXPECT_EQ(1, run(quoted(TEV_SOUNDGEN) + " " + quoted((out.path() / "x").string())));
    EXPECT_EQ(1, run(quoted(TEV_SPRITEGEN) + " " + quoted((out.path() / "x").string())));
    EXPECT_EQ(1, run(quoted(TEV_SPRITEGEN)));
}

} // namespace
} // namespace tev::test
