#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "tests/platform/os/child.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

std::string read_all(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string le_bytes(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

void write_file(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class InstanceLockTest : public testing::Test {
protected:
    test::TempDir m_tmp{"lock"};
    std::string m_path = m_tmp.dir() + "locker.tmp";
};

TEST_F(InstanceLockTest, AcquireWritesOurPidAndReleaseRemovesTheFile)
{
    os::InstanceLock lock;
    EXPECT_FALSE(lock.held());
    ASSERT_EQ(lock.acquire(m_path), os::InstanceLock::Result::acquired);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(read_all(m_path), le_bytes(static_cast<std::uint32_t>(getpid())));

    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(std::filesystem::exists(m_path));
    lock.release(); // a second release does nothing
}

TEST_F(InstanceLockTest, DestructorReleases)
{
    {
        os::InstanceLock lock;
        ASSERT_EQ(lock.acquire(m_path), os::InstanceLock::Result::acquired);
    }
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(InstanceLockTest, AnotherProcessFindsItHeldAndLeavesTheFileAlone)
{
    os::InstanceLock lock;
    ASSERT_EQ(lock.acquire(m_path), os::InstanceLock::Result::acquired);
    const int status = test::run_in_child([&] {
        os::InstanceLock second;
        const auto r = second.acquire(m_path);
        return r == os::InstanceLock::Result::held && !second.held() ? 0 : 1;
    });
    EXPECT_TRUE(test::exited_with(status, 0));
    // Neither truncated nor removed by the loser.
    EXPECT_EQ(read_all(m_path), le_bytes(static_cast<std::uint32_t>(getpid())));
}

TEST_F(InstanceLockTest, TakesOverTheFileOfADeadRun)
{
    // A run that died without releasing: its file stays, its lock went with the process.
    const int status = test::run_in_child([&] {
        static os::InstanceLock lock; // never destroyed: _exit skips the release
        return lock.acquire(m_path) == os::InstanceLock::Result::acquired ? 0 : 1;
    });
    ASSERT_TRUE(test::exited_with(status, 0));
    ASSERT_TRUE(std::filesystem::exists(m_path));
    // Longer than a pid, so a missing truncate would show.
    write_file(m_path, std::string("\x01\x02\x03\x04garbage", 11));

    os::InstanceLock lock;
    ASSERT_EQ(lock.acquire(m_path), os::InstanceLock::Result::acquired);
    EXPECT_EQ(read_all(m_path), le_bytes(static_cast<std::uint32_t>(getpid())));
}

TEST_F(InstanceLockTest, ReleaseLeavesAFileThatReplacedOurs)
{
    os::InstanceLock lock;
    ASSERT_EQ(lock.acquire(m_path), os::InstanceLock::Result::acquired);
    std::filesystem::remove(m_path);
    write_file(m_path, "1234");
    lock.release();
    EXPECT_EQ(read_all(m_path), "1234");
}

TEST_F(InstanceLockTest, FailsWhereNoFileCanBeMade)
{
    os::InstanceLock lock;
    EXPECT_EQ(lock.acquire(m_tmp.dir() + "missing/locker.tmp"), os::InstanceLock::Result::failed);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.error_text().empty());
}

// A forked copy of this test program that waits for SIGUSR1 with the real handlers.
class RunningCopy {
public:
    RunningCopy()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = test::start_child([&] {
            close(fds[0]);
            os::install_signal_handlers();
            os::reset_signal_flags();
            const char ready = 'r';
            if (write(fds[1], &ready, 1) != 1)
                return 2;
            for (int i = 0; i < 200; ++i) {
                os::sleep_ms(50);
                if (os::take_raise_request())
                    return 0;
            }
            return 1;
        });
        close(fds[1]);
        char ready = 0;
        while (read(fds[0], &ready, 1) < 0 && errno == EINTR) {
        }
        close(fds[0]);
    }
    ~RunningCopy()
    {
        if (m_pid > 0 && !m_waited) {
            kill(m_pid, SIGKILL);
            test::wait_child(m_pid);
        }
    }
    pid_t pid() const { return m_pid; }
    // True when the copy saw the raise request and ended normally.
    bool was_raised()
    {
        m_waited = true;
        return test::exited_with(test::wait_child(m_pid), 0);
    }

private:
    pid_t m_pid = -1;
    bool m_waited = false;
};

TEST_F(InstanceLockTest, SignalsTheRunningCopy)
{
    RunningCopy copy;
    ASSERT_GT(copy.pid(), 0);
    write_file(m_path, le_bytes(static_cast<std::uint32_t>(copy.pid())));
    EXPECT_TRUE(os::signal_running_copy(m_path));
    EXPECT_TRUE(copy.was_raised());
}

TEST_F(InstanceLockTest, WaitsForAPidThatIsStillBeingWritten)
{
    RunningCopy copy;
    ASSERT_GT(copy.pid(), 0);
    const std::string pid = le_bytes(static_cast<std::uint32_t>(copy.pid()));
    write_file(m_path, pid.substr(0, 2));
    // The rest goes in once the reader has read the first half: after a fixed delay, a loaded
    // machine (or a sanitizer build) could let the reader's own wait run out first.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, m_path.c_str(), IN_ACCESS), 0);
    std::thread writer([&] {
        pollfd read_seen{watch, POLLIN, 0};
        poll(&read_seen, 1, 10000);
        std::ofstream(m_path, std::ios::binary | std::ios::app) << pid.substr(2);
    });
    const bool sent = os::signal_running_copy(m_path);
    writer.join();
    close(watch);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(copy.was_raised());
}

TEST_F(InstanceLockTest, RefusesPidsThatAreNotAnotherCopy)
{
    const std::uint32_t refused[] = {0, 1, static_cast<std::uint32_t>(getpid()), 0xFFFFFFFFu,
                                     0x80000000u};
    for (std::uint32_t pid : refused) {
        write_file(m_path, le_bytes(pid));
        EXPECT_FALSE(os::signal_running_copy(m_path)) << pid;
    }
    EXPECT_FALSE(os::signal_running_copy(m_tmp.dir() + "missing.tmp"));

    write_file(m_path, std::string("\x05\x00", 2));
    const auto t0 = os::monotonic_ms();
    EXPECT_FALSE(os::signal_running_copy(m_path)); // short file: gives up after the retry time
    const auto waited = os::monotonic_ms() - t0;
    EXPECT_GE(waited, 200);
    EXPECT_LT(waited, 5000);
}

TEST_F(InstanceLockTest, LeavesAProcessOfAnotherProgramAlone)
{
    // The pipe closes on exec, so EOF means the child runs the other program.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(fds[0]);

    write_file(m_path, le_bytes(static_cast<std::uint32_t>(other)));
    EXPECT_FALSE(os::signal_running_copy(m_path));
    // SIGUSR1 would end sleep(1); give it time to, then check it still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int status = 0;
    EXPECT_EQ(waitpid(other, &status, WNOHANG), 0);
    kill(other, SIGKILL);
    test::wait_child(other);
}

} // namespace
} // namespace tev
