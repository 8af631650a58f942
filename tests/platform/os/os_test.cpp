/*
 * Runs the os layer against the real platform: clock, interruptible sleep, process and program
 * folder, user data folder and folder creation. The sleep tests share one pending wake for the
 * whole process, so each starts with a throwaway one-millisecond sleep that clears it. The
 * environment tests go through a fixture that puts the changed variables back, and the folder
 * tests work under a temporary directory with the umask restored at the end.
 */
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/tempdir.h"

namespace tev {
namespace {

TEST(OsClock, StartsNearZeroAndNeverGoesBack)
{
    std::int64_t last = os::monotonic_ms();
    EXPECT_GE(last, 0);
    // The test process has just started; a reading relative to anything else would be huge.
    EXPECT_LT(last, 60000);
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t now = os::monotonic_ms();
        // Equal readings pass, since many iterations fall within one millisecond; only a step
        // backwards fails.
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(OsSleep, SleepsAtLeastTheTimeWhenNobodyWakes)
{
    os::sleep_ms(1); // consumes a wake left over by anything earlier in this process
    const std::int64_t t0 = os::monotonic_ms();
    EXPECT_TRUE(os::sleep_ms(60));
    const std::int64_t elapsed = os::monotonic_ms() - t0;
    EXPECT_GE(elapsed, 60);
    EXPECT_LT(elapsed, 2000);
}

TEST(OsSleep, ZeroAndNegativeReturnAtOnceAndKeepAPendingWake)
{
    os::sleep_ms(1);
    os::wake();
    // Neither call may take the wake: if one did, the 10000 ms sleep below would run its full
    // length and break the 1000 ms bound.
    EXPECT_TRUE(os::sleep_ms(0));
    EXPECT_TRUE(os::sleep_ms(-5));
    // The wake is still pending for the next real sleep.
    const std::int64_t t0 = os::monotonic_ms();
    EXPECT_TRUE(os::sleep_ms(10000));
    EXPECT_LT(os::monotonic_ms() - t0, 1000);
}

TEST(OsSleep, WakeFromAnotherThreadEndsTheSleepEarly)
{
    os::sleep_ms(1);
    // The delay normally lets the main thread fall asleep first. If the wake wins the race it
    // stays pending and still ends the sleep early.
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        os::wake();
    });
    const std::int64_t t0 = os::monotonic_ms();
    EXPECT_TRUE(os::sleep_ms(20000));
    const std::int64_t elapsed = os::monotonic_ms() - t0;
    waker.join();
    EXPECT_LT(elapsed, 10000);

    // The wake was drained: the next sleep lasts its time.
    const std::int64_t t1 = os::monotonic_ms();
    EXPECT_TRUE(os::sleep_ms(30));
    EXPECT_GE(os::monotonic_ms() - t1, 30);
}

TEST(OsProcess, IdAndProgramFolder)
{
    EXPECT_EQ(os::process_id(), static_cast<std::uint32_t>(getpid()));

    const std::string dir = os::program_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
    // readlink writes no terminating zero; the zeroed array and the byte held back supply it.
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exe_path(exe);
    EXPECT_EQ(exe_path.substr(0, dir.size()), dir);
    // With no slash after the prefix, the rest is the bare file name: for /a/b/prog the folder
    // must be /a/b/, not /a/.
    EXPECT_EQ(exe_path.find('/', dir.size()), std::string::npos);

    os::set_program_dir_override("/some/where");
    EXPECT_EQ(os::program_dir(), "/some/where/");
    os::set_program_dir_override("");
    EXPECT_EQ(os::program_dir(), dir);
}

// Saves and restores the variables user_data_dir reads.
class UserDataDir : public testing::Test {
protected:
    void SetUp() override
    {
        m_xdg = get("XDG_DATA_HOME");
        m_home = get("HOME");
    }
    void TearDown() override
    {
        put("XDG_DATA_HOME", m_xdg);
        put("HOME", m_home);
    }
    static std::optional<std::string> get(const char* name)
    {
        const char* v = std::getenv(name);
        // Copied, because a later setenv or unsetenv may invalidate the pointer; nullopt marks a
        // variable that was not set.
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::optional<std::string> m_xdg, m_home;
};

TEST_F(UserDataDir, FollowsTheXdgRules)
{
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    // XDG_DATA_HOME counts only as an absolute path, so relative/xdg gives way to HOME. The result
    // ends in one slash, and a HOME of / gives /.local/share/ without doubling it.
    const Case cases[] = {
        {"/data/xdg", "/home/me", "/data/xdg/"},
        {"/data/xdg/", "/home/me", "/data/xdg/"},
        {"relative/xdg", "/home/me", "/home/me/.local/share/"},
        {"", "/home/me", "/home/me/.local/share/"},
        {std::nullopt, "/home/me", "/home/me/.local/share/"},
        {std::nullopt, "/home/me/", "/home/me/.local/share/"},
        {std::nullopt, "/", "/.local/share/"},
    };
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(os::user_data_dir(), c.expected)
            << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
    }
}

TEST_F(UserDataDir, FallsBackToThePasswordFileHome)
{
    std::string expected;
    // Without an entry that has an absolute home, expected stays empty and user_data_dir must
    // return the same.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        std::string home = pw->pw_dir;
        while (!home.empty() && home.back() == '/')
            home.pop_back();
        expected = home + "/.local/share/";
    }
    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // not deduce.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        put("XDG_DATA_HOME", std::nullopt);
        put("HOME", home ? std::optional<std::string>(home) : std::nullopt);
        EXPECT_EQ(os::user_data_dir(), expected) << "HOME=" << (home ? home : "(unset)");
    }
}

mode_t mode_of(const std::filesystem::path& p)
{
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type bits and keeps the permissions.
    return st.st_mode & 07777;
}

TEST(OsCreateDirectories, CreatesMissingLevelsPrivately)
{
    test::TempDir tmp("mkdirs");
    // Under this mask a plain 0777 request would give 0755, so 0700 below cannot come from the
    // mask.
    const mode_t old_mask = umask(022);
    std::filesystem::create_directory(tmp.path() / "open");
    chmod((tmp.path() / "open").c_str(), 0755);

    const std::filesystem::path deep = tmp.path() / "open" / "a" / "b" / "c";
    EXPECT_EQ(os::create_directories(deep.string() + "/"), "");
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(mode_of(tmp.path() / "open" / "a"), 0700u);
    EXPECT_EQ(mode_of(deep), 0700u);
    EXPECT_EQ(mode_of(tmp.path() / "open"), 0755u); // existing levels keep their mode

    // Already there, and with doubled slashes: still fine.
    EXPECT_EQ(os::create_directories(tmp.dir() + "open//a/b/c"), "");
    umask(old_mask);
}

TEST(OsCreateDirectories, ReportsWhatStandsInTheWay)
{
    test::TempDir tmp("mkdirs");
    std::ofstream(tmp.path() / "file") << "x";
    // A non-empty result is the error text. The last check shows that the refused relative path
    // created nothing in the working directory.
    EXPECT_NE(os::create_directories(tmp.dir() + "file/sub"), "");
    EXPECT_NE(os::create_directories(tmp.dir() + "file"), "");
    EXPECT_NE(os::create_directories("relative/path"), "");
    EXPECT_NE(os::create_directories(""), "");
    EXPECT_FALSE(std::filesystem::exists("relative"));
}

} // namespace
} // namespace tev
