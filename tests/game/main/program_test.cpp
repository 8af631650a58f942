// Runs the real program as a user would: the per-user folder, the lock, a second copy, termination
// signals, the main window and failed starts. The program opens its window on the X server that
// scripts/test starts.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/game/main/programrun.h"
#include "tests/support/freedisplay.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tev::test;

// Polls until the file holds at least that many bytes.
bool wait_for_file(const fs::path& file, std::chrono::milliseconds limit, std::uintmax_t bytes = 1)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        if (fs::file_size(file, ec) >= bytes && !ec)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool wait_for_lock(const fs::path& lock, std::chrono::milliseconds limit) { return wait_for_file(lock, limit, 4); }

TEST(Program, RunsOnceLocksAndStopsCleanlyOnSigterm)
{
    tev::test::TempDir tmp("program");
    const std::string xdg = (tmp.path() / "data").string();
    fs::create_directories(xdg);
    const fs::path personal = fs::path(xdg) / "velmora" / "brindlewood";
    const fs::path lock = personal / "locker.tmp";

    Child first = spawn(tmp.path(), xdg, tmp.path() / "first.err");
    KillOnExit first_guard(first.pid);
    ASSERT_TRUE(wait_for_lock(lock, kWait)) << "no lock file";
    EXPECT_EQ(fs::status(personal).permissions() & fs::perms::all, fs::perms::owner_all);

    const auto bytes = read_file(lock);
    ASSERT_EQ(bytes.size(), 4u);
    const std::uint32_t pid = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
    EXPECT_EQ(pid, static_cast<std::uint32_t>(first.pid));

    // A second copy leaves at once with 0 and the first keeps running.
    Child second = spawn(tmp.path(), xdg, tmp.path() / "second.err");
    KillOnExit second_guard(second.pid);
    EXPECT_EQ(wait_exit(second.pid, kWait), 0);
    EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "first copy ended";
    EXPECT_EQ(read_file(lock), bytes) << "the second copy touched the lock";

    // The second copy's raise request does not end the first: only the termination signal does,
    // and it ends it cleanly.
    ASSERT_EQ(kill(first.pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(first.pid, kWait), 0);
    EXPECT_FALSE(fs::exists(lock));
}

TEST(Program, StaleLockFromACrashedRunIsTakenOver)
{
    tev::test::TempDir tmp("program");
    const std::string xdg = (tmp.path() / "data").string();
    const fs::path personal = fs::path(xdg) / "velmora" / "brindlewood";
    fs::create_directories(personal);
    const fs::path lock = personal / "locker.tmp";
    std::ofstream(lock, std::ios::binary) << "stale lock contents";

    Child c = spawn(tmp.path(), xdg, tmp.path() / "err");
    KillOnExit guard(c.pid);
    // The taken-over lock holds the new copy's process id.
    const std::uint32_t pid = static_cast<std::uint32_t>(c.pid);
    const std::vector<unsigned char> expected{static_cast<unsigned char>(pid), static_cast<unsigned char>(pid >> 8),
                                              static_cast<unsigned char>(pid >> 16),
                                              static_cast<unsigned char>(pid >> 24)};
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < end && read_file(lock) != expected)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(read_file(lock), expected);
    kill(c.pid, SIGINT);
    EXPECT_EQ(wait_exit(c.pid, kWait), 0);
}

TEST(Program, FailedStartExitsOneWithTheMessageOnStderr)
{
    tev::test::TempDir tmp("program");
    // The data folder is a plain file, so the per-user folder cannot be made.
    const fs::path blocker = tmp.path() / "not-a-folder";
    std::ofstream(blocker) << "x";

    Child c = spawn(tmp.path(), blocker.string(), tmp.path() / "err");
    KillOnExit guard(c.pid);
    EXPECT_EQ(wait_exit(c.pid, kWait), 1);
    const auto err = read_file(tmp.path() / "err");
    const std::string text(err.begin(), err.end());
    EXPECT_NE(text.find("TEV debug message"), std::string::npos) << text;
    EXPECT_NE(text.find("Application error: "), std::string::npos) << text;
    EXPECT_NE(text.find("Please contact support."), std::string::npos) << text;
    // The system's reason beside it.
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
}


// The processes whose parent is the given one.
std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": the command may hold spaces and parentheses. A process may
        // end while it is looked at, so its file is read without the streams, which throw then.
        char buffer[512] = {};
        std::FILE* file = std::fopen((entry.path() / "stat").c_str(), "r");
        if (!file)
            continue;
        const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
        std::fclose(file);
        const std::string stat(buffer, got);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}


TEST(Program, ALockFileThatCannotBeMadeNamesTheSystemsReason)
{
    tev::test::TempDir tmp("program");
    const std::string xdg = (tmp.path() / "data").string();
    const fs::path lock = fs::path(xdg) / "velmora" / "brindlewood" / "locker.tmp";
    fs::create_directories(lock);

    Child c = spawn(tmp.path(), xdg, tmp.path() / "err");
    KillOnExit guard(c.pid);
    EXPECT_EQ(wait_exit(c.pid, kWait), 1);
    const std::string text = read_text(tmp.path() / "err");
    // The box itself names the file and the cause.
    EXPECT_NE(text.find("TEV debug message: Application error: Core: unable to create lock file \"" + lock.string() +
                        "\": Is a directory."),
              std::string::npos)
        << text;
}

TEST(Program, AFailedVideoStartSaysWhyAndLeavesTheLockFree)
{
    const std::string absent = tev::test::absent_display();
    struct Case {
        const char* display;
        const char* driver;
        const char* cause;
    } cases[] = {
        // No display, and one that is not there: SDL would fall back to drawing nowhere.
        {nullptr, nullptr, "no display: video fell back to the \"offscreen\" driver"},
        {absent.c_str(), nullptr, "no display: video fell back to the \"offscreen\" driver"},
        // SDL's own reason.
        {absent.c_str(), "nosuchdriver", "video start failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "no DISPLAY") + " " + (c.driver ? c.driver : ""));
        tev::test::TempDir tmp("program");
        const std::string xdg = (tmp.path() / "data").string();
        const fs::path lock = fs::path(xdg) / "velmora" / "brindlewood" / "locker.tmp";
        Child child = spawn(tmp.path(), xdg, tmp.path() / "err", BRINDLEWOOD_EXE,
                            {{"DISPLAY", c.display}, {"SDL_VIDEODRIVER", c.driver}, {"WAYLAND_DISPLAY", nullptr}});
        KillOnExit guard(child.pid);
        EXPECT_EQ(wait_exit(child.pid, kWait), 1);
        const std::string text = read_text(tmp.path() / "err");
        EXPECT_NE(text.find("Application error: SERVICE [api_window]: unable to register class."), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(lock));
    }
}


TEST(Program, OpensItsWindowAndEndsWithZeroWhenItIsClosedOrDestroyed)
{
    // Closed as a window manager asks, or destroyed by another client (xdotool windowclose).
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        tev::test::TempDir tmp("program");
        const std::string xdg = (tmp.path() / "data").string();
        fs::create_directories(xdg);
        const fs::path lock = fs::path(xdg) / "velmora" / "brindlewood" / "locker.tmp";
        XWindowOf x;
        ASSERT_NE(x.display(), nullptr) << "the program tests need an X server: run them through scripts/test";

        // The start report comes with the first presented frame: until then the window may still
        // show what an earlier window left on the screen, and destroying it would end the start.
        Child c = spawn(tmp.path(), xdg, tmp.path() / "err", BRINDLEWOOD_EXE, {{"BRINDLEWOOD_START_REPORT", "1"}});
        KillOnExit guard(c.pid);
        const ::Window w = x.wait_for(c.pid, kWait);
        ASSERT_NE(w, 0u) << "no window";
        ASSERT_TRUE(wait_for_text(tmp.path() / "err", "first frame=", kWait)) << read_text(tmp.path() / "err");
        // The design format of "brindlewood.window", titled from the dictionary.
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(x.display(), w, &attributes));
        EXPECT_EQ(attributes.width, 1024);
        EXPECT_EQ(attributes.height, 768);
        char* title = nullptr;
        ASSERT_TRUE(XFetchName(x.display(), w, &title));
        EXPECT_STREQ(title, "Brindlewood");
        XFree(title);
        ASSERT_TRUE(x.wait_for_picture(w, kWait)) << "nothing drawn";
        EXPECT_EQ(waitpid(c.pid, nullptr, WNOHANG), 0) << "the program ended by itself";

        if (destroy) {
            XDestroyWindow(x.display(), w);
            XSync(x.display(), False);
        } else {
            x.close(w);
        }
        EXPECT_EQ(wait_exit(c.pid, kWait), 0) << read_text(tmp.path() / "err");
        EXPECT_FALSE(fs::exists(lock));
    }
}

// Where the window stands among the top-level windows, bottom first; -1 when it is not one of them.
int stacking_index(Display* display, ::Window w)
{
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == w)
            index = static_cast<int>(i);
    if (children)
        XFree(children);
    return index;
}

TEST(Program, ASecondCopyBringsTheFirstCopysWindowToTheFront)
{
    tev::test::TempDir tmp("program");
    const std::string xdg = (tmp.path() / "data").string();
    fs::create_directories(xdg);
    XWindowOf x;
    ASSERT_NE(x.display(), nullptr) << "the program tests need an X server: run them through scripts/test";

    // Once the first frame is presented the program has shown and raised its window itself.
    Child first =
        spawn(tmp.path(), xdg, tmp.path() / "first.err", BRINDLEWOOD_EXE, {{"BRINDLEWOOD_START_REPORT", "1"}});
    KillOnExit first_guard(first.pid);
    const ::Window w = x.wait_for(first.pid, kWait);
    ASSERT_NE(w, 0u) << "no window";
    ASSERT_TRUE(wait_for_text(tmp.path() / "first.err", "first frame=", kWait)) << read_text(tmp.path() / "first.err");

    // A window of the test's own, mapped over the program's (XSync returns once the server has
    // stacked it).
    Display* d = x.display();
    const ::Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1280, 1024, 0, 0, 0);
    XMapRaised(d, cover);
    XSync(d, False);
    ASSERT_LT(stacking_index(d, w), stacking_index(d, cover)) << "the cover is not on top";

    Child second = spawn(tmp.path(), xdg, tmp.path() / "second.err");
    KillOnExit second_guard(second.pid);
    EXPECT_EQ(wait_exit(second.pid, kWait), 0);

    // The first copy takes the request at its next message pump and raises its window.
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < end && stacking_index(d, w) < stacking_index(d, cover))
        std::this_thread::sleep_for(20ms);
    EXPECT_GT(stacking_index(d, w), stacking_index(d, cover)) << "the first copy's window stayed below";
    EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "first copy ended";

    XDestroyWindow(d, cover);
    XSync(d, False);
    ASSERT_EQ(kill(first.pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(first.pid, kWait), 0);
}

// A program folder of its own: the program and its content, whose window node the test may take
// away.
fs::path copy_program(const fs::path& dest)
{
    const fs::path from = fs::path(BRINDLEWOOD_EXE).parent_path();
    fs::create_directories(dest / "data");
    fs::copy_file(BRINDLEWOOD_EXE, dest / "brindlewood");
    fs::copy_file(from / "default.root", dest / "default.root");
    // Without twins: they are read when not older than their texts, and none may outlive an edit.
    tev::test::copy_authored(from / "skin", dest / "skin");
    tev::test::copy_authored(from / "data" / "skin", dest / "data" / "skin");
    return dest / "brindlewood";
}

TEST(Program, AMissingWindowNodeEndsInTheEmergencyShutdown)
{
    tev::test::TempDir tmp("program");
    const std::string xdg = (tmp.path() / "data").string();
    fs::create_directories(xdg);
    const fs::path exe = copy_program(tmp.path() / "bin");
    std::ofstream(tmp.path() / "bin" / "skin" / "game" / "game.sdt", std::ios::trunc) << "// nothing here\n";

    Child c = spawn(tmp.path(), xdg, tmp.path() / "err", exe.string());
    KillOnExit guard(c.pid);
    EXPECT_EQ(wait_exit(c.pid, kWait), 1);
    const auto err = read_file(tmp.path() / "err");
    const std::string text(err.begin(), err.end());
    EXPECT_NE(text.find("Application error: SERVICE [skin]: node not found [brindlewood.window.name]"),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(fs::path(xdg) / "velmora" / "brindlewood" / "locker.tmp"));
}

// True once none of the processes is left (a zombie is gone too), within the limit.
bool all_gone(const std::vector<pid_t>& processes, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool left = false;
        for (pid_t p : processes) {
            const std::string stat = read_text("/proc/" + std::to_string(p) + "/stat");
            const std::size_t close = stat.rfind(')');
            left = left || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z');
        }
        if (!left)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

TEST(Program, AnErrorBoxHoldsNoLockAndEndsWithTheProgram)
{
    tev::test::TempDir tmp("program");
    const std::string xdg = (tmp.path() / "data").string();
    fs::create_directories(xdg);
    const fs::path lock = fs::path(xdg) / "velmora" / "brindlewood" / "locker.tmp";
    const fs::path exe = copy_program(tmp.path() / "bin");
    std::ofstream(tmp.path() / "bin" / "skin" / "game" / "game.sdt", std::ios::trunc) << "// nothing here\n";
    XWindowOf x;
    ASSERT_NE(x.display(), nullptr) << "the program tests need an X server: run them through scripts/test";

    // SDL shows the box through zenity where it can: a stand-in stays up until it is killed, as a
    // box does until the user answers it.
    const fs::path tools = tmp.path() / "tools";
    const fs::path box_pid = tmp.path() / "box.pid";
    fs::create_directories(tools);
    std::ofstream(tools / "zenity") << "#!/bin/sh\necho $$ > '" << box_pid.string() << "'\nexec sleep 60\n";
    fs::permissions(tools / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string search = tools.string() + ":" + (path ? path : "/usr/bin:/bin");

    // SDL shows its own X11 box where the server has the fonts for it, and zenity otherwise: either
    // way the failed start has said why and waits, alive, for its box. Boxes of earlier runs on the
    // same server are not this one.
    const auto failed_start = [&](const std::string& err) {
        fs::remove(box_pid);
        const std::vector<::Window> earlier_boxes = x.find_named("TEV debug message");
        Child failed = spawn(tmp.path(), xdg, tmp.path() / err, exe.string(),
                             {{"BRINDLEWOOD_NO_MESSAGEBOX", nullptr}, {"PATH", search.c_str()}});
        const auto in_box = [&] {
            if (read_text(tmp.path() / err).find("Application error:") == std::string::npos)
                return false;
            std::error_code ec;
            if (fs::file_size(box_pid, ec) > 0 && !ec)
                return true;
            for (::Window w : x.find_named("TEV debug message"))
                if (std::find(earlier_boxes.begin(), earlier_boxes.end(), w) == earlier_boxes.end())
                    return true;
            return false;
        };
        bool shown = false;
        for (auto end = std::chrono::steady_clock::now() + kWait; !shown && std::chrono::steady_clock::now() < end;) {
            shown = in_box();
            if (!shown)
                std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(shown) << "no box: " << read_text(tmp.path() / err);
        return failed;
    };
    // The box is shown by a process of the failed start's own (SDL's, or zenity): killed or
    // stopped, the game takes it along, as the box of its own it stands for.
    const auto ends_with_its_box = [&](const Child& failed, int signal) {
        const std::vector<pid_t> box_processes = children_of(failed.pid);
        EXPECT_FALSE(box_processes.empty());
        ASSERT_EQ(kill(failed.pid, signal), 0);
        EXPECT_EQ(wait_exit(failed.pid, 15s), 128 + signal);
        EXPECT_TRUE(all_gone(box_processes, 15s)) << "a box outlived the game";
        for (pid_t p : box_processes)
            kill(p, SIGKILL);
    };

    Child failed = failed_start("failed.err");
    KillOnExit failed_guard(failed.pid);
    EXPECT_EQ(waitpid(failed.pid, nullptr, WNOHANG), 0) << "the failed start did not wait for its box";
    EXPECT_FALSE(fs::exists(lock)) << "the box holds the lock";

    // A later start runs and shows its window.
    Child later = spawn(tmp.path(), xdg, tmp.path() / "later.err");
    KillOnExit later_guard(later.pid);
    EXPECT_NE(x.wait_for(later.pid, kWait), 0u) << "the later start did not run";

    ends_with_its_box(failed, SIGTERM);
    ASSERT_EQ(kill(later.pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(later.pid, kWait), 0);
    EXPECT_FALSE(fs::exists(lock));

    Child killed = failed_start("killed.err");
    KillOnExit killed_guard(killed.pid);
    ends_with_its_box(killed, SIGKILL);
}

TEST(Program, ALostDisplayEndsTheRunWithOneAndTouchesNothing)
{
    tev::test::TempDir tmp("program");
    const std::string xdg = (tmp.path() / "data").string();
    fs::create_directories(xdg);
    const fs::path personal = fs::path(xdg) / "velmora" / "brindlewood";
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    Child c = spawn(tmp.path(), xdg, tmp.path() / "err", BRINDLEWOOD_EXE, {{"DISPLAY", server.display().c_str()}});
    KillOnExit guard(c.pid);
    {
        XWindowOf own(server.display().c_str());
        ASSERT_NE(own.display(), nullptr);
        const ::Window w = own.wait_for(c.pid, kWait);
        ASSERT_NE(w, 0u) << "no window";
        ASSERT_TRUE(own.wait_for_picture(w, kWait)) << "nothing drawn";
    }
    server.stop();
    EXPECT_EQ(wait_exit(c.pid, kWait), 1);
    const std::string text = read_text(tmp.path() / "err");
    EXPECT_NE(text.find("TEV debug message: Application error: SERVICE [api_window]: the connection to the display "
                        "was lost."),
              std::string::npos)
        << text;
    EXPECT_TRUE(fs::is_empty(personal)) << "the per-user folder was written";
}

} // namespace
