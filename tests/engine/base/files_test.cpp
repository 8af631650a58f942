/*
 * Checks path handling, buffered file access, the descriptor calls beneath it and the folder
 * functions, mostly against real files. The FilePath cases work on strings and streams alone; the
 * others use the fixture's TempDir, in which at() builds names. Files are prepared with spill and
 * checked with slurp, which use standard streams and so do not depend on the code under test. In
 * the writer tests, content first goes to a ".temp" file beside the target and takes the target's
 * name only at commit(); append and temporary modes work on the named file directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "platform/os/os.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, the same as
// an empty file, so tests that care about the difference ask fs::exists as well.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the file's content with exactly these bytes: an ofstream truncates by default, and
// binary mode leaves line ends alone. The stream closes on return, so the data is flushed before
// the test opens the file itself.
void spill(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// ---------------------------------------------------------------------------------------------
// FilePath

TEST(FilePath, NormalisesCaseAndSlashes)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    // The start of the given text decides about case: a leading '/' keeps it, while a leading
    // backslash, a drive letter or a relative path is lowered. The two backslashes that open a
    // share name stay; later ones become '/'. Nothing is resolved or collapsed, so "data//./../X"
    // only changes its last letter.
    const Case cases[] = {
        {"Data\\Skin\\Game.SDT", "data/skin/game.sdt"},
        {"\\\\Server\\Share\\X", "\\\\server/share/x"},
        {"\\Data\\X", "/data/x"},
        {"C:\\Data/Skin", "c:/data/skin"},
        {"data//./../X", "data//./../x"},
        // Absolute Linux paths keep their case.
        {"/Home/User/Data/A.PNG", "/Home/User/Data/A.PNG"},
        {"/Home\\Mixed", "/Home/Mixed"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePath(c.given).str(), c.stored) << c.given;
        EXPECT_EQ(FilePath(std::string(c.given)).str(), c.stored) << c.given;
    }
    EXPECT_EQ(FilePath("Data\\A.txt"), FilePath("data/a.TXT"));
    EXPECT_NE(FilePath("/Data/A.txt"), FilePath("/data/a.txt"));
}

TEST(FilePath, SplitsIntoParts)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
        const char* folders;
        u32 count;
        const char* file_name;
        const char* stem;
        const char* extension;
    };
    // directory() runs through the last slash and includes the drive; folders() leaves out the
    // drive or the leading slash. The extension starts after the last dot of the name, so A.tar.gz
    // splits into A.tar and gz, and the dot in the folder a.b does not count. For .cfg both the
    // stem and file_name() are empty, and only the extension holds text.
    const Case cases[] = {
        {"c:/data/skin/game.sdt", "c:/", "c:/data/skin/", "data/skin/", 2, "game.sdt", "game", "sdt"},
        {"data/readme", "", "data/", "data/", 1, "readme", "readme", ""},
        {"data/.cfg", "", "data/", "data/", 1, "", "", "cfg"},
        {"game.sdt", "", "", "", 0, "game.sdt", "game", "sdt"},
        {"a.b/c", "", "a.b/", "a.b/", 1, "c", "c", ""},
        {"/home/u/Data/A.tar.gz", "", "/home/u/Data/", "home/u/Data/", 3, "A.tar.gz", "A.tar", "gz"},
        {"/x", "", "/", "", 0, "x", "x", ""},
        {"", "", "", "", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        const FilePath p(c.path);
        EXPECT_EQ(p.drive(), c.drive) << c.path;
        EXPECT_EQ(p.directory(), c.directory) << c.path;
        EXPECT_EQ(p.folders(), c.folders) << c.path;
        EXPECT_EQ(p.folder_count(), c.count) << c.path;
        EXPECT_EQ(p.file_name(), c.file_name) << c.path;
        EXPECT_EQ(p.stem(), c.stem) << c.path;
        EXPECT_EQ(p.extension(), c.extension) << c.path;
    }
    const FilePath p("c:/data/skin/game.sdt");
    EXPECT_EQ(p.folder(0), "data/");
    EXPECT_EQ(p.folder(1), "skin/");
    // An index equal to the folder count gives an empty string, not an error.
    EXPECT_EQ(p.folder(2), "");
    EXPECT_EQ(FilePath("/home/u/x").folder(0), "home/");
    EXPECT_EQ(FilePath("game.sdt").folder(0), "");
}

TEST(FilePath, ReplacesNameAndExtension)
{
    FilePath p("c:/data/skin/game.sdt");
    p.replace_extension("sdb");
    EXPECT_EQ(p.str(), "c:/data/skin/game.sdb");

    // The new name is joined to the old extension with a dot even when that extension is empty, so
    // a file without one ends up with a trailing dot.
    FilePath readme("data/readme");
    readme.replace_name("notes");
    EXPECT_EQ(readme.str(), "data/notes.");

    // Built paths are stored as they come, not normalised again.
    FilePath linux_path("/Home/Skin/Main.sdt");
    linux_path.replace_extension("SDB");
    EXPECT_EQ(linux_path.str(), "/Home/Skin/Main.SDB");
    FilePath relative("skin/main.sdt");
    relative.replace_name("Other");
    EXPECT_EQ(relative.str(), "skin/Other.sdt");
}

TEST(FilePath, TellsAbsolutePaths)
{
    EXPECT_TRUE(FilePath("c:/x").is_absolute());
    EXPECT_TRUE(FilePath("\\\\server/x").is_absolute());
    EXPECT_TRUE(FilePath("/data/x").is_absolute());
    // A single leading backslash counts as absolute because it is stored as '/'.
    EXPECT_TRUE(FilePath("\\data\\x").is_absolute());
    EXPECT_FALSE(FilePath("data/x").is_absolute());
    EXPECT_FALSE(FilePath("").is_absolute());
}

TEST(FilePath, FindsParentReferences)
{
    EXPECT_TRUE(FilePath("data/../x").has_parent_reference());
    EXPECT_TRUE(FilePath("..\\x").has_parent_reference());
    EXPECT_TRUE(FilePath("a/..").has_parent_reference());
    // Only a component that is exactly ".." counts; dots at the start or end of a longer name are
    // part of that name.
    EXPECT_FALSE(FilePath("data/..x/y").has_parent_reference());
    EXPECT_FALSE(FilePath("data/x..").has_parent_reference());
    // Leading, doubled and trailing separators would give empty components; these are dropped,
    // which leaves three.
    EXPECT_EQ(FilePath("/a//b\\\\c/").components(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FilePath, StoresAsTextAndBinary)
{
    // After C++ unescaping, the stream still holds a quoted string with an escaped backslash.
    // Reading undoes that escape and then normalises, so Maps\M1.MAP arrives in lower case with
    // '/'.
    StringStream text("\"Maps\\\\M1.MAP\" Next");
    FilePath p;
    text >> p;
    EXPECT_EQ(p.str(), "maps/m1.map");
    // Reading the path has already moved the stream on to the token behind it. The next_token()
    // below steps past "Next", so the second read meets the end of the text and throws.
    EXPECT_EQ(text.stream().token(), "Next");
    text.stream().next_token();
    try {
        text >> p;
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("unexcepted end of file reached."), std::string::npos);
    }

    StringStream out;
    out << FilePath("a\\b \"c\"");
    EXPECT_EQ(out.str(), "\"a/b \\\"c\\\"\"");

    MemBuffer buffer;
    BStream s(&buffer);
    // raw() stores the text without normalising it. The binary read must not normalise either,
    // unlike the text read above, so capitals and backslash come back as written.
    s << FilePath::raw("Maps\\M1.MAP");
    const u32 origin = SO_BEGIN;
    // The write left the position behind the data, so it has to go back to the start before the
    // read.
    s.seek(0, origin);
    FilePath back;
    s >> back;
    EXPECT_EQ(back.str(), "Maps\\M1.MAP");
}

// ---------------------------------------------------------------------------------------------
// FileBuffer

class FileBufferTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so each one works in its own TempDir.
    test::TempDir dir{"files"};
    fs::path at(const std::string& name) const { return dir.path() / name; }
};

TEST_F(FileBufferTest, MissingFileThrowsWithTheCurrentFolder)
{
    // Makes the test's folder the current one, which the second line of the message has to name.
    test::CurrentDirGuard guard(dir.path());
    try {
        FileBuffer f("Missing\\File.TXT", BM_READ);
        FAIL();
    } catch (const Exception& e) {
        // The path as passed, not normalised; the current folder keeps its case.
        EXPECT_EQ(std::string(e.what()), "Unable to open file \"Missing\\\\File.TXT\"\r\nCurrent directory \"" +
                                             get_current_dir().str() + "\"");
    }
}

TEST_F(FileBufferTest, AFolderIsNotAFileToOpen)
{
    fs::create_directories(at("folder"));
    // Reading needs its own case: on Linux a plain read-only open() of a folder succeeds, so an
    // error from the system call alone would not stop it.
    for (u32 mode : {u32(BM_READ), u32(BM_READ | BM_WRITE)}) {
        try {
            FileBuffer f(at("folder").string(), mode);
            FAIL() << mode;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Unable to open file ", 0), 0u) << mode;
        }
    }
}

TEST_F(FileBufferTest, ReadsSeeksAndNamesItself)
{
    spill(at("data.bin"), "abcdef");
    const std::string path = at("data.bin").string();
    FileBuffer f(path, BM_READ);
    EXPECT_EQ(f.name(), "[file \"" + path + "\"]");
    EXPECT_EQ(f.size(), 6u);
    char buf[4] = {};
    EXPECT_EQ(f.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_FALSE(f.eof());
    // Four of the six bytes are gone, so a request for four returns the two that are left and puts
    // the position at the end. A short read is reported by its count, not by an exception.
    EXPECT_EQ(f.read(buf, 4), 2u);
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(f.seek(1, SO_BEGIN), 1u);
    EXPECT_EQ(f.seek(2, SO_CURRENT), 3u);
    EXPECT_EQ(f.seek(2, SO_END), 4u); // the offset counts back from the end, as for memory buffers
    EXPECT_EQ(f.write("x", 1), 0u);   // opened for reading
}

// Reads are served from a block read ahead: positions, steps back, seeks and the end must stay
// those of the file, across block edges and for reads larger than a block.
TEST_F(FileBufferTest, ReadAheadKeepsTheFilePosition)
{
    std::string data(200 * 1024, '\0');
    // i * 7 alone repeats every 256 bytes. Adding i / 251 makes bytes 256 apart differ by 1 or 2,
    // so data taken from the wrong place in the file shows up in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    spill(at("big.bin"), data);
    FileBuffer f(at("big.bin").string(), BM_READ);
    std::string got(data.size(), '\0');
    u32 pos = 0;
    // One byte at a time with a step back each time, across the first block's end.
    for (; pos < 70000; ++pos) {
        ASSERT_EQ(f.read(&got[pos], 1), 1u);
        if (pos % 3 == 0) {
            // After the read the position is pos + 1, so one step back must report pos. The second
            // read overwrites got[pos], and a wrong byte would be caught by the compare below.
            ASSERT_EQ(f.seek(-1, SO_CURRENT), pos);
            ASSERT_EQ(f.read(&got[pos], 1), 1u);
        }
    }
    EXPECT_EQ(f.seek(0, SO_CURRENT), pos);
    // A read larger than a block, then a forward skip past the block held.
    ASSERT_EQ(f.read(&got[pos], 100000), 100000u);
    pos += 100000;
    // The position goes from 70000 + 100000 = 170000 to 171000, still inside the 204800 bytes of
    // the file.
    EXPECT_EQ(f.seek(1000, SO_CURRENT), pos + 1000);
    EXPECT_EQ(f.read(&got[pos + 1000], 10), 10u);
    // The skipped 1000 bytes were never read and are still zero in got, so the comparison is done
    // in two parts around that gap.
    EXPECT_EQ(got.compare(0, pos, data, 0, pos), 0);
    EXPECT_EQ(got.compare(pos + 1000, 10, data, pos + 1000, 10), 0);
    // Absolute seeks and the end.
    EXPECT_EQ(f.seek(5, SO_BEGIN), 5u);
    char c = 0;
    ASSERT_EQ(f.read(&c, 1), 1u);
    EXPECT_EQ(c, data[5]);
    EXPECT_FALSE(f.eof());
    EXPECT_EQ(f.seek(1, SO_END), data.size() - 1);
    ASSERT_EQ(f.read(&c, 1), 1u);
    EXPECT_EQ(c, data.back());
    EXPECT_TRUE(f.eof());
    // Reading at the end gives a count of 0 rather than an exception.
    EXPECT_EQ(f.read(&c, 1), 0u);

    // A step back within the block is the buffer's own bookkeeping: the kernel is not asked (a
    // position moved behind its back does not show).
    FileBuffer g(at("big.bin").string(), BM_READ);
    ASSERT_EQ(g.read(&c, 1), 1u);
    ASSERT_EQ(g.read(&c, 1), 1u);
    ASSERT_EQ(::lseek(g.descriptor(), 12345, SEEK_SET), 12345);
    // Two bytes were read, so the step goes from 2 to 1 in the buffer's own count. A relative seek
    // passed to the kernel would have answered 12344.
    EXPECT_EQ(g.seek(-1, SO_CURRENT), 1u);
    ASSERT_EQ(g.read(&c, 1), 1u);
    EXPECT_EQ(c, data[1]);
}

TEST_F(FileBufferTest, ShortFileFailsWithTheStreamError)
{
    // The length is passed because the literal contains a zero byte, at which a string built from
    // the pointer alone would stop. Two bytes are too few for the i32 read below.
    spill(at("short.bin"), std::string("\x05\x00", 2));
    const std::string path = at("short.bin").string();
    FileBuffer f(path, BM_READ);
    BStream s(&f);
    i32 v;
    try {
        s >> v;
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Stream [file \"" + path + "\"]: unexpected end of buffer.");
    }
}

TEST_F(FileBufferTest, WritingPublishesOnlyOnCommit)
{
    const fs::path target = at("profile.dat");
    spill(target, "old");
    {
        FileBuffer f(target.string(), BM_CREATE | BM_WRITE);
        EXPECT_EQ(f.write("new content", 11), 11u);
        // The written bytes are in the ".temp" file so far, so a reader of the target still finds
        // the old content.
        EXPECT_EQ(slurp(target), "old");
        EXPECT_TRUE(fs::exists(target.string() + ".temp"));
        f.commit();
        // commit() also closes the buffer. A later write takes nothing and reports 0 instead of
        // throwing, so the caller has to look at the count.
        EXPECT_FALSE(f.is_open());
        EXPECT_EQ(f.write("more", 4), 0u);
    }
    EXPECT_EQ(slurp(target), "new content");
    EXPECT_FALSE(fs::exists(target.string() + ".temp"));
}

TEST_F(FileBufferTest, DroppedWriterLeavesTheOldFile)
{
    const fs::path target = at("profile.dat");
    spill(target, "old");
    {
        FileBuffer f(target.string(), BM_CREATE | BM_WRITE);
        // The buffer leaves scope without a commit(). Its destructor discards the ".temp" file and
        // the target is not touched.
        f.write("half", 4);
    }
    EXPECT_EQ(slurp(target), "old");
    EXPECT_FALSE(fs::exists(target.string() + ".temp"));

    {
        // The same without an earlier file: nothing may appear under the target's name.
        FileBuffer f(at("fresh.dat").string(), BM_CREATE | BM_WRITE);
        f.write("x", 1);
    }
    EXPECT_FALSE(fs::exists(at("fresh.dat")));
}

TEST_F(FileBufferTest, WritingWithoutCreateStartsFromTheOldContent)
{
    const fs::path target = at("map.bin");
    spill(target, "abcdef");
    {
        // Without BM_CREATE the old content is carried over first, hence the size of 6 before any
        // write. Two bytes at offset 2 then replace "cd" and the rest survives the commit.
        FileBuffer f(target.string(), BM_READ | BM_WRITE);
        EXPECT_EQ(f.size(), 6u);
        f.seek(2, SO_BEGIN);
        f.write("XY", 2);
        f.commit();
    }
    EXPECT_EQ(slurp(target), "abXYef");
    // Without BM_CREATE the file must already exist, and the refused open may not leave a ".temp"
    // file behind.
    EXPECT_THROW(FileBuffer(at("absent.bin").string(), BM_WRITE), Exception);
    EXPECT_FALSE(fs::exists(at("absent.bin.temp")));
}

TEST_F(FileBufferTest, FailedCommitKeepsTheTargetAndReports)
{
    // A folder in the target's place: the final rename cannot replace it.
    const fs::path target = at("folder");
    fs::create_directory(target);
    test::LogCapture errors("error");
    // Opening succeeds although the target is a folder, because the data goes to folder.temp
    // beside it. The conflict appears only when commit() renames.
    FileBuffer f(target.string(), BM_CREATE | BM_WRITE);
    f.write("data", 4);
    try {
        f.commit();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write file \"" + target.string() + "\"");
    }
    EXPECT_TRUE(errors.contains("Unable to write file"));
    // The exception names only the target; the step that failed is found in the error log.
    EXPECT_TRUE(errors.contains("rename"));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_FALSE(fs::exists(target.string() + ".temp"));
}

// A write that stops short (a full disk; here the file size limit) fails the commit: the old
// file stays as it was and no temp file is left.
TEST_F(FileBufferTest, ShortWriteFailsTheCommit)
{
    const fs::path target = at("profile.dat");
    spill(target, "old");
    test::LogCapture errors("error");
    FileBuffer f(target.string(), BM_CREATE | BM_WRITE);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write simply stops short and returns.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the saved value can be set again
    // without special rights.
    small.rlim_cur = 4;
    const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
    const u32 written = f.write("new content", 11);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    // Checked only after the limit and the signal handler are back in place. A failing ASSERT
    // returns at once and would otherwise leave the whole test process limited to 4-byte files.
    ASSERT_TRUE(limited);
    EXPECT_EQ(written, 4u);

    try {
        f.commit();
        FAIL() << "a short write was published";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write file \"" + target.string() + "\"");
    }
    // The log names the write to the ".temp" file as the step that failed, even though the
    // exception comes out of commit().
    EXPECT_TRUE(errors.contains("write \"" + target.string() + ".temp\": "));
    EXPECT_EQ(slurp(target), "old");
    EXPECT_FALSE(fs::exists(target.string() + ".temp"));
}

TEST_F(FileBufferTest, AppendAndTemporaryModesWriteInPlace)
{
    const fs::path log = at("channel.log");
    spill(log, "one ");
    {
        // There is no commit() here: appended bytes go into the log file itself and stay there
        // when the buffer closes.
        FileBuffer f(log.string(), BM_APPEND | BM_WRITE);
        f.write("two", 3);
    }
    EXPECT_EQ(slurp(log), "one two");

    const fs::path temp = at("scratch.tmp");
    {
        // The file exists under its own name while the buffer is open and is removed when the
        // buffer is destroyed.
        FileBuffer f(temp.string(), BM_CREATE | BM_READ | BM_WRITE | BM_TEMPORARY);
        f.write("abc", 3);
        EXPECT_TRUE(fs::exists(temp));
        f.seek(0, SO_BEGIN);
        char buf[3];
        EXPECT_EQ(f.read(buf, 3), 3u);
    }
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(FileBufferTest, LowLevelCalls)
{
    const std::string a = at("a.txt").string();
    const std::string b = at("b.txt").string();
    const int fd = open_file(a, BM_CREATE | BM_WRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "hello", 5), 5);
    EXPECT_EQ(file_length(fd), 5);
    // After five bytes are written, the position equals the length, which counts as the end.
    // Seeking to 1 takes it away from the end again.
    EXPECT_TRUE(file_eof(fd));
    EXPECT_EQ(file_seek(fd, 1, SO_BEGIN), 1);
    EXPECT_FALSE(file_eof(fd));
    EXPECT_EQ(file_close(fd), 0);
    EXPECT_TRUE(file_exists(a));
    EXPECT_GT(file_mtime(a), 0);
    // A missing file has time 0, which the caller can tell from a real time because that is
    // greater than 0.
    EXPECT_EQ(file_mtime(at("none").string()), 0);
    EXPECT_EQ(rename_file(a, b), 0);
    EXPECT_FALSE(file_exists(a));
    EXPECT_EQ(remove_file(b), 0);
    EXPECT_FALSE(file_exists(b));
    EXPECT_EQ(open_file(b, BM_READ), -1);
}

TEST_F(FileBufferTest, RenamingWithoutReplacingLeavesATakenNameAlone)
{
    const std::string a = at("a.txt").string();
    const std::string b = at("b.txt").string();
    // Both texts must be three bytes long, since the write below uses a fixed count.
    for (const auto& [path, text] : {std::pair{a, "new"}, std::pair{b, "old"}}) {
        const int fd = open_file(path, BM_CREATE | BM_WRITE);
        ASSERT_EQ(file_write(fd, text, 3), 3);
        file_close(fd);
    }
    EXPECT_TRUE(is_regular_file(a));
    EXPECT_FALSE(is_regular_file(dir.path().string()));
    EXPECT_FALSE(is_regular_file(at("none").string()));

    // Cleared first, so that the EEXIST checked below can only come from this rename.
    errno = 0;
    EXPECT_EQ(rename_file_no_replace(a, b), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(file_exists(a));
    char got[3] = {};
    // The return value is not enough: the content shows that the refused rename left the file
    // under the taken name as it was.
    const int fd = open_file(b, BM_READ);
    ASSERT_EQ(file_read(fd, got, 3), 3);
    file_close(fd);
    EXPECT_EQ(std::string(got, 3), "old");

    const std::string c = at("c.txt").string();
    EXPECT_EQ(rename_file_no_replace(a, c), 0);
    EXPECT_FALSE(file_exists(a));
    EXPECT_TRUE(is_regular_file(c));
}

// ---------------------------------------------------------------------------------------------
// Folders

TEST_F(FileBufferTest, CurrentFolderFollowsTheFolderPart)
{
    test::CurrentDirGuard guard;
    fs::create_directory(at("Sub"));
    // Only the part up to the last slash is used, so ignored.txt does not have to exist.
    ASSERT_TRUE(set_current_dir(FilePath((at("Sub") / "ignored.txt").string())));
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // made canonical before the comparison.
    EXPECT_EQ(get_current_dir().str(), fs::canonical(at("Sub")).string() + "/");
    EXPECT_FALSE(set_current_dir(FilePath(at("none").string() + "/x")));
    // A path without a folder part is refused; it does not mean "stay here".
    EXPECT_FALSE(set_current_dir(FilePath("no_folder_part")));
}

TEST_F(FileBufferTest, CreatesNestedFolders)
{
    // Absolute: every level from the root, the file name part left out.
    const std::string deep = (at("A") / "b" / "c").string() + "/file.txt";
    create_directories(FilePath(deep));
    EXPECT_TRUE(fs::is_directory(at("A") / "b" / "c"));
    EXPECT_FALSE(fs::exists(at("A") / "b" / "c" / "file.txt"));
    create_directories(FilePath(deep)); // all there: nothing happens

    // Relative: below the current folder, lower-cased like every content name.
    test::CurrentDirGuard guard(dir.path());
    // The trailing backslash makes One a folder. Without it, One would be the file name part and
    // would not be created.
    create_directories(FilePath("Rel\\One\\"));
    EXPECT_TRUE(fs::is_directory(at("rel") / "one"));
}

TEST(Folders, ExecutableAndPersonalFolders)
{
    const FilePath exe = get_exe_path();
    // The name the program was started by (CI links these tests into a program with other folders').
    EXPECT_EQ(exe.file_name(), program_invocation_short_name);
    EXPECT_EQ(exe.directory(), os::program_dir());

    // test_main points XDG_DATA_HOME into the test's own folder.
    const FilePath system = get_system_personal_dir();
    // The folder comes back with a trailing slash, so names can be appended to it directly, as
    // below.
    EXPECT_EQ(system.str(), std::string(std::getenv("XDG_DATA_HOME")) + "/");
    EXPECT_TRUE(fs::is_directory(system.str()));

    const FilePath mine(system + "velmora/brindlewood/");
    set_personal_dir(mine);
    EXPECT_EQ(get_personal_dir(), mine);
    struct stat st;
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    // The mask leaves only the permission bits. The personal folder must be open to its owner and
    // to nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(get_personal_dir() + "locker.tmp", mine.str() + "locker.tmp");
}

} // namespace
} // namespace tev
