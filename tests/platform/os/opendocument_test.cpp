#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;

// PATH holds the given folder, alone or before the old PATH, for the life of the guard.
class PathGuard {
public:
    PathGuard(const fs::path& dir, bool alone)
    {
        if (const char* old = std::getenv("PATH"))
            m_old = old;
        setenv("PATH", alone ? dir.c_str() : (dir.string() + ":" + m_old).c_str(), 1);
    }
    ~PathGuard() { setenv("PATH", m_old.c_str(), 1); }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    std::string m_old;
};

// A stand-in "xdg-open" on PATH. It reports its argument count and arguments, NUL-separated, in
// "args", and in "self" its /proc stat line, where its stdin leads, where the descriptor named by
// TEV_WATCH_FD leads, and its ignored-signal mask; each published by a rename, so a report is
// never read half-written.
class StandInOpener {
public:
    StandInOpener() : m_path(m_dir.path(), false)
    {
        const fs::path script = m_dir.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "d=$(dirname \"$0\")\n"
                                 "{ cat /proc/$$/stat; readlink /proc/$$/fd/0 || echo;\n"
                                 "  readlink /proc/$$/fd/${TEV_WATCH_FD:-999} || echo;\n"
                                 "  grep SigIgn /proc/$$/status; } > \"$d/self.tmp\"\n"
                                 "mv \"$d/self.tmp\" \"$d/self\"\n"
                                 "printf '%s\\0' \"$#\" \"$@\" > \"$d/args.tmp\"\n"
                                 "mv \"$d/args.tmp\" \"$d/args\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    const fs::path& dir() const { return m_dir.path(); }

    // Waits for the report and takes it away, so that the next run writes a fresh one.
    std::string take(const char* name)
    {
        const fs::path file = m_dir.path() / name;
        for (int i = 0; i < 1000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        fs::remove(file);
        return text.str();
    }

    // The arguments, the count first.
    std::vector<std::string> take_args()
    {
        const std::string text = take("args");
        std::vector<std::string> args;
        for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(text.substr(start, end - start));
        return args;
    }

private:
    test::TempDir m_dir{"opener"};
    PathGuard m_path;
};

bool no_children_left()
{
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(OpenDocument, TheArgumentArrivesAsOneUnchangedArgument)
{
    StandInOpener opener;
    const std::string planted = (opener.dir() / "planted").string();
    const std::string cases[] = {
        "/home/player/Manual.pdf",
        "https://example.org/help?page=2&lang=en",
        "with spaces  and\ttab.txt",
        "quotes \"double\" and 'single' \\ back",
        "a; touch " + planted + "; b",
        "$(touch " + planted + ") `touch " + planted + "` $HOME | cat > " + planted,
        "line\nbreak",
        "",
    };
    for (const std::string& target : cases) {
        EXPECT_EQ(os::open_document(target), "") << target;
        const std::vector<std::string> args = opener.take_args();
        EXPECT_EQ(args, (std::vector<std::string>{"1", target})) << target;
    }
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_TRUE(no_children_left());
}

TEST(OpenDocument, TheOpenerIsDetachedAndGetsNothingOfOurs)
{
    StandInOpener opener;
    const fs::path watched = opener.dir() / "watched";
    const int fd = open(watched.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    setenv("TEV_WATCH_FD", std::to_string(fd).c_str(), 1);
    // Ignored and blocked signals would otherwise reach the opener through exec.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_pipe {};
    sigaction(SIGPIPE, &ignore, &old_pipe);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &block, &old_mask);

    EXPECT_EQ(os::open_document("doc.txt"), "");
    EXPECT_TRUE(no_children_left());
    std::istringstream self(opener.take("self"));
    opener.take("args");
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    unsetenv("TEV_WATCH_FD");
    close(fd);

    std::string stat, stdin_target, watched_target, ignored;
    std::getline(self, stat);
    std::getline(self, stdin_target);
    std::getline(self, watched_target);
    std::getline(self, ignored);
    // "pid (comm) state ppid pgrp session ...": a session of its own, so it leads it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state, ppid, pgrp, session;
    fields >> state >> ppid >> pgrp >> session;
    EXPECT_EQ(session, stat.substr(0, stat.find(' '))) << stat;
    EXPECT_NE(std::stoi(ppid), getpid());
    EXPECT_EQ(stdin_target, "/dev/null");
    EXPECT_EQ(watched_target, "") << "a close-on-exec descriptor reached the opener";
    const unsigned long long mask = std::stoull(ignored.substr(ignored.find(':') + 1), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << ignored;
}

TEST(OpenDocument, AMissingOpenerIsAnErrorAndLeavesNoChild)
{
    test::TempDir empty{"no_opener"};
    PathGuard path(empty.path(), true);
    EXPECT_EQ(os::open_document("doc.txt"), "xdg-open: No such file or directory");
    EXPECT_TRUE(no_children_left());
}

} // namespace
} // namespace tev
