/*
 * Checks the clock, sleep and environment helpers against the real system. The sleep tests turn on
 * a SleepEvent owned by the caller: sleep_ms marks it while a sleep is under way, sleep_event_set
 * reports the mark, and wake_sleep on the same holder ends the sleep. Once sleep_ms has returned,
 * the holder must read as unset again. The last test changes PATH for the whole process and puts
 * it back.
 */
#include "engine/base/system.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

TEST(TimerMs, SmallAtStartAndNeverDecreasing)
{
    int last = timer_ms();
    EXPECT_GE(last, 0);
    // A first reading under a minute rules out a clock counted from boot or from an epoch.
    EXPECT_LT(last, 60000);
    for (int i = 0; i < 100000; ++i) {
        const int now = timer_ms();
        ASSERT_GE(now - last, 0);
        last = now;
    }
}

TEST(SleepMs, NothingToSleepLeavesTheHolderAlone)
{
    for (int ms : {0, -1, -1000}) {
        SleepEvent holder;
        const int t0 = timer_ms();
        sleep_ms(ms, &holder);
        EXPECT_LT(timer_ms() - t0, 50) << ms;
        EXPECT_FALSE(sleep_event_set(&holder)) << ms;
        // Nothing was marked, so there is nothing to wake either.
        wake_sleep(&holder);
    }
    sleep_ms(0);
}

TEST(SleepMs, SleepsItsTimeWithOrWithoutAHolder)
{
    sleep_ms(1); // consumes a wake left over by anything earlier in this process
    int t0 = timer_ms();
    sleep_ms(40);
    EXPECT_GE(timer_ms() - t0, 40);

    SleepEvent holder;
    t0 = timer_ms();
    sleep_ms(40, &holder);
    EXPECT_GE(timer_ms() - t0, 40);
    EXPECT_FALSE(sleep_event_set(&holder));
    EXPECT_FALSE(sleep_event_set(nullptr));
}

TEST(SleepMs, WakeSleepFromAnotherThreadEndsItEarly)
{
    // A leftover wake would end the long sleep below before the waker has seen the holder marked.
    sleep_ms(1);
    SleepEvent holder;
    // Written by the waker and read after join(), which orders the two accesses, so a plain bool
    // is enough.
    bool seen = false;
    std::thread waker([&] {
        // Wake only once the sleep is under way, as the scheduler's wake does.
        for (int i = 0; i < 2000 && !sleep_event_set(&holder); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = sleep_event_set(&holder);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake_sleep(&holder);
    });
    const int t0 = timer_ms();
    sleep_ms(20000, &holder);
    const int elapsed = timer_ms() - t0;
    waker.join();
    EXPECT_TRUE(seen);
    // A delivered wake ends the sleep within about two seconds even if the polling runs out; a
    // lost one takes the full 20000 ms.
    EXPECT_LT(elapsed, 10000);
    EXPECT_FALSE(sleep_event_set(&holder));
}

TEST(TimeString, IsTwoDigitHoursMinutesSeconds)
{
    const std::string t = time_string();
    ASSERT_EQ(t.size(), 8u) << t;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(t[i]))) << t;
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
    EXPECT_LE(std::stoi(t.substr(0, 2)), 23);
    EXPECT_LE(std::stoi(t.substr(3, 2)), 59);
    // Seconds may reach 60 on a leap second.
    EXPECT_LE(std::stoi(t.substr(6, 2)), 60);
}

TEST(SystemValues, AddressTopTimeAndComspec)
{
    EXPECT_EQ(max_application_address(), 0x00007FFFFFFFFFFFull);
    const std::int64_t now = current_time();
    EXPECT_GT(now, 1600000000); // after September 2020
    // The reference clock is read second, so it cannot be behind the value under test.
    EXPECT_LE(now - static_cast<std::int64_t>(std::time(nullptr)), 0);
    EXPECT_EQ(get_comspec(), "");
}

TEST(OpenDocument, WithoutAnOpenerTheReasonGoesToTheErrorChannel)
{
    test::TempDir empty{"no_opener"};
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // With an empty directory as the whole search path, xdg-open cannot be found.
    setenv("PATH", empty.path().c_str(), 1);
    test::LogCapture errors("error");
    const bool opened = open_document("my notes.txt");
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_EQ(errors.text(), "Failed to open_document \"my notes.txt\": xdg-open: No such file or directory\r\n");
}

} // namespace
} // namespace tev
