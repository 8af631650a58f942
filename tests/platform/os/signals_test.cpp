/*
 * Checks how the process reacts to signals and how message boxes behave with no dialog to show.
 * Signal tests run in a forked child that installs the handlers, clears the flags where it reads
 * them, raises signals and reports through its exit code, where each non-zero number names the
 * step that failed. The parent judges the wait status, which also tells an exit from a death by
 * signal.
 */
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "tests/platform/os/child.h"

// Handlers are installed in forked children only, so the test runner keeps its own.
namespace tev {
namespace {

TEST(OsSignals, RaiseRequestIsTakenOnce)
{
    const int status = test::run_in_child([] {
        os::install_signal_handlers();
        os::reset_signal_flags();
        if (os::take_raise_request())
            return 1;
        // raise returns only after the handler has run in this thread, so the flag can be read at
        // once.
        raise(SIGUSR1);
        if (!os::take_raise_request())
            return 2;
        if (os::take_raise_request())
            return 3;
        if (os::stop_requested())
            return 4;
        return 0;
    });
    EXPECT_TRUE(test::exited_with(status, 0)) << status;
}

TEST(OsSignals, FirstTerminationAsksToStopAndASecondEndsTheProcess)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const int status = test::run_in_child([sig] {
            os::install_signal_handlers();
            os::reset_signal_flags();
            raise(sig);
            if (!os::stop_requested())
                return 1;
            if (os::take_raise_request())
                return 2;
            // Any second termination signal, not only the same one.
            raise(sig == SIGTERM ? SIGINT : SIGTERM);
            return 3;
        });
        // Must match the choice made in the child: SIGINT after SIGTERM, SIGTERM after SIGINT or
        // SIGHUP.
        const int second = sig == SIGTERM ? SIGINT : SIGTERM;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second)
            << "signal " << sig << ", status " << status;
    }
}

// A lost display's socket: the write fails and the program goes on to report it.
TEST(OsSignals, AWriteToAClosedConnectionFailsInsteadOfEndingTheProcess)
{
    const int status = test::run_in_child([] {
        os::install_signal_handlers();
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        // With no reader left, a write raises SIGPIPE, which by default kills the process before
        // write can return EPIPE.
        close(fds[0]);
        const char byte = 'x';
        return write(fds[1], &byte, 1) == -1 && errno == EPIPE ? 0 : 2;
    });
    EXPECT_TRUE(test::exited_with(status, 0)) << status;
}

TEST(OsSignals, TerminationWakesASleep)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = test::start_child([&] {
        close(fds[0]);
        os::install_signal_handlers();
        os::reset_signal_flags();
        os::sleep_ms(1);
        const char ready = 'r';
        // Tells the parent that the handlers are in place; a SIGTERM sent earlier would simply
        // kill the child.
        if (write(fds[1], &ready, 1) != 1)
            return 2;
        const auto t0 = os::monotonic_ms();
        os::sleep_ms(20000);
        return os::stop_requested() && os::monotonic_ms() - t0 < 10000 ? 0 : 1;
    });
    // The parent's copy of the write end must go, or the read below would wait forever if the
    // child died before writing.
    close(fds[1]);
    char c = 0;
    while (read(fds[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    kill(pid, SIGTERM);
    EXPECT_TRUE(test::exited_with(test::wait_child(pid), 0));
}

TEST(OsMessageBox, PrintsToStderrWhenTheBoxIsSwitchedOff)
{
    // test_main sets BRINDLEWOOD_NO_MESSAGEBOX=1, so this must not block on a dialog.
    testing::internal::CaptureStderr();
    os::message_box("TEV debug message", "Application error: boom");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TEV debug message: Application error: boom\n");
}

TEST(OsMessageBox, GoesOnQuietlyWithoutADisplay)
{
    const int status = test::run_in_child([] {
        unsetenv("BRINDLEWOOD_NO_MESSAGEBOX");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Keeps the text out of the test output.
        dup2(null_fd, STDERR_FILENO);
        os::message_box("TEV debug message", "nobody sees this");
        return 0;
    });
    EXPECT_TRUE(test::exited_with(status, 0)) << status;
}

} // namespace
} // namespace tev
