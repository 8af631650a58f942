// The build's copy of content/ into the program folder: only files whose content changed are
// written, so unchanged texts keep their times and the binary twins beside them stay current.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int copy_content(const fs::path& from, const fs::path& to)
{
    const std::string command = std::string("\"") + TEV_CMAKE + "\" -DSRC=\"" + from.string() + "\" -DDST=\"" +
                                to.string() + "\" -P \"" + TEV_COPY_CONTENT + "\"";
    return std::system(command.c_str());
}

TEST(ContentCopy, OnlyChangedFilesAreWrittenAndTheRestKeepTheirTimes)
{
    tev::test::TempDir tmp("contentcopy");
    const fs::path src = tmp.path() / "content";
    const fs::path dst = tmp.path() / "bin";
    write(src / "skin" / "game.sdt", "game {}\n");
    write(src / "skin" / "edited.sdt", "old {}\n");
    write(src / "default.root", "root\n");
    ASSERT_EQ(copy_content(src, dst), 0);
    EXPECT_EQ(read(dst / "skin" / "game.sdt"), "game {}\n");
    EXPECT_EQ(read(dst / "default.root"), "root\n");

    // Times well in the past, as left by an earlier build; a twin written after them.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* name : {"skin/game.sdt", "skin/edited.sdt", "default.root"})
        fs::last_write_time(dst / name, past);
    write(dst / "skin" / "game.sdb", "twin");

    write(src / "skin" / "edited.sdt", "new {}\n");
    write(src / "skin" / "added.sdt", "added {}\n");
    ASSERT_EQ(copy_content(src, dst), 0);
    EXPECT_EQ(fs::last_write_time(dst / "skin" / "game.sdt"), past);
    EXPECT_EQ(fs::last_write_time(dst / "default.root"), past);
    EXPECT_GT(fs::last_write_time(dst / "skin" / "edited.sdt"), past);
    EXPECT_EQ(read(dst / "skin" / "edited.sdt"), "new {}\n");
    EXPECT_EQ(read(dst / "skin" / "added.sdt"), "added {}\n");
    EXPECT_EQ(read(dst / "skin" / "game.sdb"), "twin");
}

} // namespace
