/*
 * Checks which stream a log channel name yields, what debug listeners receive and what lands in a
 * log file. A name with neither a capture nor a usable folder yields one shared stream that
 * swallows text; otherwise it gets its own stream, whose finished lines also go to the listeners.
 * Listeners, folder and channels are process-wide, so a test undoes what it set here, by listener
 * id or through a guard. Behaviour at exit is judged from outside, by a child process's exit
 * status and files.
 */
#include "engine/base/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/tstream.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST(Log, UnattachedChannelsShareTheNullLog)
{
    TStream& a = Log::get("application");
    TStream& b = Log::get("whatever");
    EXPECT_EQ(&a, &b);
    Lines seen;
    const int id = add_debug_listener([&](const std::string& c, const std::string& l) { seen.emplace_back(c, l); });
    // The line is ended on purpose: listeners get finished lines, so an unfinished one would prove
    // nothing.
    a << "discarded" << t_io::endl;
    EXPECT_TRUE(seen.empty());
    remove_debug_listener(id);
}

TEST(Log, AttachedChannelBroadcastsCompleteLinesOnly)
{
    Lines seen;
    const int id = add_debug_listener([&](const std::string& c, const std::string& l) { seen.emplace_back(c, l); });
    {
        test::LogCapture cap("game");
        TStream& s = Log::get("game");
        EXPECT_NE(&s, &Log::get("other"));
        // "a" goes out at once without its line end; "b" waits, and the next write completes it to
        // "bc".
        s << "a\r\nb";
        EXPECT_EQ(seen, (Lines{{"game", "a"}}));
        s << "c\r\nd\r\n";
        EXPECT_EQ(seen, (Lines{{"game", "a"}, {"game", "bc"}, {"game", "d"}}));
        EXPECT_EQ(cap.text(), "a\r\nbc\r\nd\r\n");
    }
    EXPECT_EQ(&Log::get("game"), &Log::get("other"));
    remove_debug_listener(id);
}

TEST(Log, ListenerIdsRunInOrderAndAreNeverReused)
{
    std::vector<int> order;
    const int a = add_debug_listener([&](const std::string&, const std::string&) { order.push_back(1); });
    const int b = add_debug_listener([&](const std::string&, const std::string&) { order.push_back(2); });
    // Ids count up by one and removal frees none, so a stale id cannot remove a later listener.
    EXPECT_EQ(b, a + 1);
    remove_debug_listener(a);
    const int c = add_debug_listener([&](const std::string&, const std::string&) { order.push_back(3); });
    EXPECT_EQ(c, b + 1);
    remove_debug_listener(12345); // unknown id: nothing
    broadcast_debug_message("out", "hello");
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    remove_debug_listener(b);
    remove_debug_listener(c);
}

// An object torn down at exit after the listener table: it may still use the operations.
void listeners_after_the_table_is_gone()
{
    // Each unwanted outcome has its own exit code: 4 if this listener is called, 3 if adding
    // returns anything but -1.
    const int id = add_debug_listener([](const std::string&, const std::string&) { _exit(4); });
    remove_debug_listener(0);
    broadcast_debug_message("out", "too late");
    // Calling exit again from an exit handler is undefined, hence _exit.
    _exit(id == -1 ? 0 : 3);
}

TEST(LogDeathTest, ListenerTableGoneAtExitRefusesAddingAndCallsNobody)
{
    // A fresh process, so the table is built inside the statement, after the handler is registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit undoes things in reverse order, so the handler registered first runs after the table is
    // gone. Status 0 can come only from it: a plain exit gives 1, a surviving listener 5.
    EXPECT_EXIT(
        {
            std::atexit(listeners_after_the_table_is_gone);
            add_debug_listener([](const std::string&, const std::string&) { _exit(5); });
            std::exit(1);
        },
        testing::ExitedWithCode(0), "");
}

// Log files in a folder of the test's own; the channels named are closed and the folder unset when
// the guard goes.
class LogFolder {
public:
    // Opens no file yet; that happens at the first Log::get of a channel.
    LogFolder(const std::string& folder, std::vector<std::string> channels) : m_channels(std::move(channels))
    {
        Log::set_folder(folder);
    }
    // A listed channel that never got its file open is fine here: "gamma" is detached after its
    // folder failed.
    ~LogFolder()
    {
        for (const std::string& channel : m_channels)
            Log::detach(channel);
        Log::set_folder("");
    }
    // A copy going away would close the channels and unset the folder under the first guard.
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

private:
    std::vector<std::string> m_channels;
};

std::string file_text(const std::filesystem::path& path)
{
    // Binary mode keeps "\r\n" as stored. A file that cannot be opened gives an empty text, which
    // fails the match.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Checks the shape, not the range: 29:00:60 would match too.
const std::string k_time = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]";

// One run of a channel that wrote the given text.
std::string run_pattern(const std::string& written)
{
    // The argument becomes part of a regular expression, so line ends are passed as "\\r\\n" and
    // special characters need escaping.
    return k_time + " log started\\r\\n\\r\\n" + written + "\\r\\n" + k_time + " log stopped\\r\\n\\r\\n";
}

TEST(LogFile, OneStampedRunPerOpeningAppendedToTheSameFile)
{
    test::TempDir dir{"logs"};
    const std::filesystem::path file = dir.path() / "alpha.log";
    {
        LogFolder folder(dir.path().string(), {"alpha"}); // no trailing '/': one is added
        EXPECT_EQ(Log::folder(), dir.dir());
        TStream& s = Log::get("alpha");
        EXPECT_EQ(&s, &Log::get("alpha"));
        s << "first" << t_io::endl;
        // Closing writes the stop line, so the run is complete in the file before it is read. The
        // channel is then fetched anew, since `s` belongs to the closed run.
        Log::detach("alpha");
        EXPECT_TRUE(std::regex_match(file_text(file), std::regex(run_pattern("first\\r\\n")))) << file_text(file);

        Log::get("alpha") << "second " << 2 << t_io::endl;
    }
    EXPECT_TRUE(std::regex_match(file_text(file),
                                 std::regex(run_pattern("first\\r\\n") + run_pattern("second 2\\r\\n"))))
        << file_text(file);
    EXPECT_EQ(&Log::get("alpha"), &Log::get("unopened")); // the folder is unset again
}

TEST(LogFile, ListenersGetEveryCompleteLineAndTheFileEveryByte)
{
    test::TempDir dir{"logs"};
    Lines seen;
    const int id = add_debug_listener([&](const std::string& c, const std::string& l) { seen.emplace_back(c, l); });
    {
        LogFolder folder(dir.dir(), {"beta"});
        TStream& s = Log::get("beta");
        // Opening alone sends two lines, the start stamp and the empty line after it.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(std::regex_match(seen[0].second, std::regex(k_time + " log started")));
        EXPECT_EQ(seen[1], Lines::value_type("beta", ""));
        seen.clear();
        s << "a\r\nb";
        EXPECT_EQ(seen, (Lines{{"beta", "a"}}));
        s << "c\r\n";
        EXPECT_EQ(seen, (Lines{{"beta", "a"}, {"beta", "bc"}}));
        // An open tab level: the indent after the last line end stays pending and is dropped.
        s << t_io::push_tab;
        seen.clear();
    }
    // Closing sends an empty line, the stop line and another empty line, here each indented by the
    // open level's two spaces.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], Lines::value_type("beta", "  "));
    EXPECT_TRUE(std::regex_match(seen[1].second, std::regex("  " + k_time + " log stopped")));
    EXPECT_EQ(seen[2], Lines::value_type("beta", "  "));
    // The file also holds the two spaces after the last line end; with no line end following,
    // listeners do not get them.
    EXPECT_TRUE(std::regex_match(file_text(dir.path() / "beta.log"),
                                 std::regex(k_time + " log started\\r\\n\\r\\na\\r\\nbc\\r\\n  \\r\\n  " + k_time +
                                            " log stopped\\r\\n  \\r\\n  ")))
        << file_text(dir.path() / "beta.log");
    remove_debug_listener(id);
}

TEST(LogFile, AFolderThatCannotBeWrittenLeavesTheNullLogAndIsTriedAgain)
{
    test::TempDir dir{"logs"};
    std::ofstream(dir.path() / "plain").put('x');
    TStream& null_log = Log::get("unopened");
    for (const std::string folder : {"missing", "plain"}) { // no such folder; a file, not a folder
        LogFolder guard(dir.dir() + folder, {"gamma"});
        Lines seen;
        const int id = add_debug_listener([&](const std::string& c, const std::string& l) { seen.emplace_back(c, l); });
        TStream& s = Log::get("gamma");
        EXPECT_EQ(&s, &null_log) << folder;
        s << "lost" << t_io::endl;
        EXPECT_TRUE(seen.empty()) << folder;
        remove_debug_listener(id);
    }
    // Not registered: once the folder exists the next call opens the file.
    LogFolder guard(dir.dir() + "missing", {"gamma"});
    std::filesystem::create_directory(dir.path() / "missing");
    EXPECT_NE(&Log::get("gamma"), &null_log);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "missing" / "gamma.log"));
}

TEST(LogFile, ChannelsCloseWithTheirStopLineAtExit)
{
    test::TempDir dir{"logs"};
    // The child inherits unwritten stdio buffers and would print them a second time at its exit.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // No LogFolder here: std::exit skips destructors of locals, so the stop lines must come
        // from the log's own shutdown. The child's copy of `dir` is likewise not destroyed, and
        // the parent can still read the files.
        Log::set_folder(dir.dir());
        Log::get("delta") << "bye" << t_io::endl;
        Log::get("epsilon") << "also" << t_io::endl;
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::regex_match(file_text(dir.path() / "delta.log"), std::regex(run_pattern("bye\\r\\n"))));
    EXPECT_TRUE(std::regex_match(file_text(dir.path() / "epsilon.log"), std::regex(run_pattern("also\\r\\n"))));
}

} // namespace
} // namespace tev
