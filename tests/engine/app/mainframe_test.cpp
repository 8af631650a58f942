/*
 * Checks how the Mainframe orders, runs, removes and nests tasks, using a fake clock that starts
 * at 1000 and makes every sleep visible. add_task() takes a callback, an id, a period in
 * milliseconds and a flag for repeating or running once. A step chooses one task, sleeps until it
 * is due and runs it. Callbacks from note() write to log, so a test reads the choice of task
 * there, the requested sleeps in fake->sleeps and the list order from task_ids().
 */
#include "engine/app/mainframe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fakeclock.h"

namespace tev {
namespace {

using Ids = std::vector<std::uintptr_t>;

class MainframeTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto clock = std::make_unique<test::FakeClock>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        fake = clock.get();
        mf = Mainframe::create(std::move(clock));
    }
    void TearDown() override { Mainframe::destroy(); }

    // A task that appends its name to the log.
    Mainframe::Callback note(const std::string& name)
    {
        return [this, name] { log.push_back(name); };
    }

    // Owned by the Mainframe, so it is valid only until Mainframe::destroy().
    test::FakeClock* fake = nullptr;
    Mainframe* mf = nullptr;
    std::vector<std::string> log;
};

TEST_F(MainframeTest, IsASingleton)
{
    EXPECT_EQ(Mainframe::instance(), mf);
    // With an instance present, create() returns that one instead of replacing it.
    EXPECT_EQ(Mainframe::create(), mf);
    Mainframe::destroy();
    EXPECT_EQ(Mainframe::instance(), nullptr);
    // Destroying without an instance does nothing, which also lets TearDown run after a test that
    // has destroyed the Mainframe itself.
    Mainframe::destroy();
    mf = Mainframe::create(std::make_unique<test::FakeClock>());
    EXPECT_NE(mf, nullptr);
}

TEST_F(MainframeTest, AutomaticIdsStartAbove2To56AndGivenIdsAreKept)
{
    // Id 0 asks for an automatic id. The counter starts at 2 to the power of 56, well above small
    // ids such as the 42 given below.
    const auto a = mf->add_task(note("a"), 0, 10, Mainframe::periodic);
    const auto b = mf->add_task(note("b"), 0, 10, Mainframe::periodic);
    EXPECT_EQ(a, std::uintptr_t(1) << 56);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(mf->add_task(note("c"), 42, 10, Mainframe::periodic), 42u);
    // Before the first step tasks are appended in call order.
    EXPECT_EQ(mf->task_ids(), (Ids{a, b, 42}));
}

TEST_F(MainframeTest, EqualPeriodsAlternateInListOrderAfterSleepingUntilDue)
{
    mf->add_task(note("A"), 1, 10, Mainframe::periodic);
    mf->add_task(note("B"), 2, 10, Mainframe::periodic);
    // Both tasks are due at 1010. The first step sleeps 10 ms and runs A, the second runs B
    // without sleeping, and the next two steps repeat this at 1020. Four runs therefore need two
    // sleeps.
    for (int i = 0; i < 4; ++i)
        mf->step();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A", "B"}));
    // Each A sleeps until the pair is due; B is then due at once.
    EXPECT_EQ(fake->sleeps, (std::vector<int>{10, 10}));
    EXPECT_EQ(mf->slept_total(), 20);
    EXPECT_EQ(fake->holder_seen, mf->wake_event());
}

TEST_F(MainframeTest, EarliestDueRunsFirstAndPeriodZeroBeforeAll)
{
    mf->add_task(note("slow"), 1, 30, Mainframe::periodic);
    mf->add_task(note("fast"), 2, 5, Mainframe::periodic);
    // Period 0 is due immediately, at 1000. After it "fast" is due at 1005 and 1010, both before
    // "slow" at 1030.
    mf->add_task(note("now"), 3, 0, Mainframe::run_once);
    mf->step();
    EXPECT_EQ(log, (std::vector<std::string>{"now"}));
    EXPECT_TRUE(fake->sleeps.empty());
    mf->step();
    mf->step();
    EXPECT_EQ(log, (std::vector<std::string>{"now", "fast", "fast"}));
    EXPECT_EQ(fake->sleeps, (std::vector<int>{5, 5}));
}

TEST_F(MainframeTest, PeriodCountsFromTheStartOfTheLastRunWithoutCatchingUp)
{
    // The callback moves the clock itself, so every run takes 7 ms of fake time.
    mf->add_task([&] { log.push_back("t"); fake->advance(7); }, 1, 10, Mainframe::periodic);
    fake->advance(35); // long overdue: runs once, not three times
    mf->step();
    EXPECT_TRUE(fake->sleeps.empty());
    mf->step();
    // Started at 1035, took 7 ms: next due at 1045, 3 ms away.
    EXPECT_EQ(fake->sleeps, (std::vector<int>{3}));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(MainframeTest, SleepingAddsWhatWasActuallySleptToTheTotal)
{
    mf->add_task(note("t"), 1, 7, Mainframe::run_once);
    // The clock sleeps 2 ms longer than asked: 7 ms are requested, but 9 ms go into the total.
    fake->overslept = 2;
    mf->step();
    EXPECT_EQ(fake->sleeps, (std::vector<int>{7}));
    EXPECT_EQ(mf->slept_total(), 9);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(MainframeTest, NoSleepRunsTheChosenTaskAtOnce)
{
    // Without sleeping, the task due at 1050 runs while the clock still stands at 1000.
    mf->set_no_sleep(true);
    mf->add_task(note("t"), 1, 50, Mainframe::run_once);
    mf->step();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(fake->sleeps.empty());
    EXPECT_EQ(mf->slept_total(), 0);
}

TEST_F(MainframeTest, StopDuringASleepEndsTheStepWithoutRunning)
{
    mf->add_task(note("t"), 1, 20, Mainframe::run_once);
    // Stops the Mainframe from inside the sleep. The step has to look at the stop state again
    // after waking, or it would run the task it slept for. The 20 ms still count as slept.
    fake->during_sleep = [&](int) { mf->stop(); };
    mf->step();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(mf->slept_total(), 20);
}

// After the sleep the step chooses again rather than running the task it slept for. "posted" has
// period 0 and wins, and "late" stays in the list for a later step.
TEST_F(MainframeTest, TaskPostedDuringASleepIsFoundByTheFreshWalk)
{
    mf->add_task(note("late"), 1, 20, Mainframe::run_once);
    fake->during_sleep = [&](int) {
        fake->during_sleep = nullptr;
        mf->add_task(note("posted"), 2, 0, Mainframe::run_once);
    };
    mf->step();
    EXPECT_EQ(log, (std::vector<std::string>{"posted"}));
}

// New tasks go in before the record that was in front when the callback started. That is task 1,
// so the list becomes 10, 1, 2 and then 10, 11, 1, 2.
TEST_F(MainframeTest, TasksAddedWhileAPeriodicTaskRunsGoToTheFrontInOrder)
{
    mf->add_task(
        [&] {
            mf->add_task(note("X"), 10, 100, Mainframe::periodic);
            mf->add_task(note("Y"), 11, 100, Mainframe::periodic);
        },
        1, 0, Mainframe::periodic);
    mf->add_task(note("B"), 2, 100, Mainframe::periodic);
    mf->step();
    EXPECT_EQ(mf->task_ids(), (Ids{10, 11, 1, 2}));
}

// A run-once task has left the list by the time its callback adds others, so the front record is
// task 2 and the new ones go before it.
TEST_F(MainframeTest, TasksAddedWhileARunOnceTaskRunsGoToTheFrontInOrder)
{
    mf->add_task(note("B"), 2, 100, Mainframe::periodic);
    mf->add_task(
        [&] {
            mf->add_task(note("X"), 10, 100, Mainframe::periodic);
            mf->add_task(note("Y"), 11, 100, Mainframe::periodic);
        },
        1, 0, Mainframe::run_once);
    mf->step();
    EXPECT_EQ(mf->task_ids(), (Ids{10, 11, 2}));
    // The insertion point stays at the record that was in front when the task ran.
    mf->add_task(note("Z"), 12, 100, Mainframe::periodic);
    EXPECT_EQ(mf->task_ids(), (Ids{10, 11, 12, 2}));
}

// Both tasks are due at 1010. "new" was inserted ahead of "old", and among equal due times the
// first in the list is taken.
TEST_F(MainframeTest, JustPostedDueTasksRunBeforeOlderOnes)
{
    mf->add_task(note("old"), 1, 10, Mainframe::run_once);
    mf->add_task([&] { mf->add_task(note("new"), 3, 5, Mainframe::run_once); }, 2, 5, Mainframe::run_once);
    mf->step(); // runs 2 at 1005, posts "new" due at 1010 like "old"
    mf->step();
    mf->step();
    EXPECT_EQ(log, (std::vector<std::string>{"new", "old"}));
}

// Removal calls a run_once_always task at once, although its 50 ms have not passed, and drops a
// run_once task silently. The second removal of id 8 finds nothing left to call.
TEST_F(MainframeTest, RemovalCallsFlags3TasksOnceAndNeverFlags1)
{
    int once = 0, always = 0;
    mf->add_task([&] { ++once; }, 7, 50, Mainframe::run_once);
    mf->add_task([&] { ++always; }, 8, 50, Mainframe::run_once_always);
    mf->remove_task(7);
    mf->remove_task(8);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(always, 1);
    EXPECT_EQ(mf->task_count(), 0u);
    mf->remove_task(8);
    EXPECT_EQ(always, 1);
}

TEST_F(MainframeTest, RemovingASharedIdRemovesEveryTaskWithIt)
{
    mf->add_task(note("a"), 5, 10, Mainframe::periodic);
    mf->add_task(note("b"), 6, 10, Mainframe::periodic);
    mf->add_task(note("c"), 5, 0, Mainframe::run_once);
    mf->add_task(note("d"), 5, 20, Mainframe::run_once_always);
    // Id 0 matches no task, since in add_task() it only asks for an automatic id. All four tasks
    // stay.
    mf->remove_task(0);
    EXPECT_EQ(mf->task_count(), 4u);
    // All three tasks with id 5 go, whatever their flags, but only the run_once_always one, "d",
    // is called.
    mf->remove_task(5);
    EXPECT_EQ(mf->task_ids(), (Ids{6}));
    EXPECT_EQ(log, (std::vector<std::string>{"d"}));
}

TEST_F(MainframeTest, RemovalCallKeepsTheInsertionPointValid)
{
    mf->add_task(note("B"), 2, 100, Mainframe::periodic);
    // While this callback runs, new tasks are to go in before B. Removing B must move that point
    // on, here to the end of the list, or the next insertion would use a record that is gone.
    mf->add_task([&] { mf->remove_task(2); mf->add_task(note("X"), 3, 100, Mainframe::periodic); }, 1, 0,
                 Mainframe::run_once);
    mf->step(); // the insertion point was at B when B went
    EXPECT_EQ(mf->task_ids(), (Ids{3}));
    mf->add_task(note("Y"), 4, 100, Mainframe::periodic);
    EXPECT_EQ(mf->task_ids(), (Ids{3, 4}));
}

TEST_F(MainframeTest, PeriodicTaskRemovingItselfKeepsItsCallbackUntilItReturns)
{
    // Counts the live copies of the state the callback carries.
    struct Alive {
        int* live;
        explicit Alive(int* l) : live(l) { ++*live; }
        Alive(const Alive& o) : live(o.live) { ++*live; }
        ~Alive() { --*live; }
    };
    int live = 0;
    // Starts at -1 so that a callback that never ran cannot pass the check for a value above 0.
    int live_after_removal = -1;
    // The guard is captured by value, so each copy of the callback carries one and live counts the
    // copies. The lambda goes on using its captures after removing its own task, so at least one
    // copy must last until it returns.
    mf->add_task(
        [&, guard = Alive(&live)] {
            mf->remove_task(1);
            live_after_removal = *guard.live;
            log.push_back(std::to_string(mf->task_count()));
        },
        1, 0, Mainframe::periodic);
    ASSERT_GT(live, 0);
    mf->step();
    EXPECT_GT(live_after_removal, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"0"}));
    // Once the step is over the last copy must be gone too, or the removed task would leak its
    // callback.
    EXPECT_EQ(live, 0);
}

TEST_F(MainframeTest, Flags3TaskRemovingItsOwnIdInItsRemovalCallDoesNotRecurse)
{
    int calls = 0;
    mf->add_task(
        [&] {
            ++calls;
            // Puts a limit on the recursion, so that a failure shows up as an exception and not as
            // a stack overflow.
            if (calls > 3)
                throw std::runtime_error("recursion");
            mf->remove_task(9);
        },
        9, 0, Mainframe::run_once_always);
    mf->add_task(note("other"), 9, 50, Mainframe::run_once);
    mf->remove_task(9);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mf->task_count(), 0u);
}

// The task has period 0 and would be due in the nested step. It must be out of reach before its
// removal call starts, so that step finds "inner" instead and the callback runs once.
TEST_F(MainframeTest, NestedStepInsideARemovalCallDoesNotRunTheTaskBeingRemoved)
{
    int calls = 0;
    mf->add_task(
        [&] {
            ++calls;
            mf->step();
        },
        9, 0, Mainframe::run_once_always);
    mf->add_task(note("inner"), 4, 0, Mainframe::run_once);
    mf->remove_task(9);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(mf->task_count(), 0u);
}

// Having no tasks counts as not running even without a stop(). That is how run() ends by itself
// after the task due at 1005.
TEST_F(MainframeTest, EmptyMainframeIsNotRunningAndRunReturnsAfterTheLastTask)
{
    EXPECT_FALSE(mf->is_running());
    mf->step(); // nothing to do
    mf->add_task(note("1"), 0, 0, Mainframe::run_once);
    mf->add_task(note("2"), 0, 5, Mainframe::run_once);
    EXPECT_TRUE(mf->is_running());
    mf->run();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(mf->is_running());
}

// A stop stays in force for every kind of loop. Otherwise run_while() would never return here,
// because its predicate is always true and the periodic task never leaves the list.
TEST_F(MainframeTest, AfterStopNothingRuns)
{
    mf->add_task(note("t"), 1, 0, Mainframe::periodic);
    mf->stop();
    EXPECT_FALSE(mf->is_running());
    EXPECT_TRUE(mf->stopped());
    mf->step();
    mf->run();
    mf->wait(100);
    mf->run_while([] { return true; });
    EXPECT_TRUE(log.empty());
}

TEST_F(MainframeTest, WaitStepsUntilTheTimeHasPassed)
{
    mf->add_task(note("tick"), 1, 10, Mainframe::periodic);
    // A wait of 0 ends before any step, so it neither sleeps nor runs a task.
    mf->wait(0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(fake->sleeps.empty());
    mf->wait(35);
    // Ticks at 1010, 1020 and 1030; then it sleeps only to its end, not on to the tick at 1040.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(fake->now(), 1035);
    EXPECT_EQ(fake->sleeps, (std::vector<int>{10, 10, 10, 5}));
}

// A short wait between tasks due every 10 ms (the load frame reports with 5 ms waits): it ends after
// its own time, running what falls due within it, and the task keeps its rhythm.
TEST_F(MainframeTest, WaitShorterThanThePeriodReturnsAtItsTime)
{
    mf->add_task(note("tick"), 1, 10, Mainframe::periodic);
    mf->wait(5);
    EXPECT_EQ(fake->now(), 1005);
    EXPECT_TRUE(log.empty());
    mf->wait(5); // the tick due at its very end still runs
    EXPECT_EQ(fake->now(), 1010);
    EXPECT_EQ(log.size(), 1u);
    mf->wait(12); // the tick at 1020 runs inside it
    EXPECT_EQ(fake->now(), 1022);
    EXPECT_EQ(log.size(), 2u);
    // The wait of 12 ms starts at 1010, sleeps 10 ms to the tick at 1020 and then 2 ms to its own
    // end at 1022.
    EXPECT_EQ(fake->sleeps, (std::vector<int>{5, 5, 10, 2}));
    EXPECT_EQ(mf->slept_total(), 22);

    // A task posted for the next step runs inside a wait that has time left.
    mf->add_task(note("posted"), 2, 0, Mainframe::run_once);
    mf->wait(3);
    EXPECT_EQ(log.back(), "posted");
    EXPECT_EQ(fake->now(), 1025);

    // A sleep that overshoots the wait's end runs what became due, and starts no other sleep.
    fake->overslept = 6;
    // Starts at 1025 and asks for 1 ms, but the 6 ms of oversleeping take the clock to 1032. The
    // tick due at 1030 is overdue by then and runs.
    mf->wait(1);
    EXPECT_EQ(fake->now(), 1032);
    EXPECT_EQ(log.back(), "tick");
    EXPECT_EQ(fake->sleeps.back(), 1);
}

TEST_F(MainframeTest, RunWhileStopsWhenThePredicateFails)
{
    int n = 0;
    mf->add_task([&] { ++n; }, 1, 0, Mainframe::periodic);
    // The predicate is asked before each step, so the fifth run is the last. An empty predicate
    // throws as soon as it is asked.
    mf->run_while([&] { return n < 5; });
    EXPECT_EQ(n, 5);
    EXPECT_THROW(mf->run_while(Mainframe::Predicate()), std::bad_function_call);
}

// The inner wait runs steps from within a callback, from 1000 to 1020. The ticks at 1010 and 1020
// run inside it, and the modal task is not started again although its period is 0.
TEST_F(MainframeTest, ModalLoopsNest)
{
    mf->add_task(note("tick"), 1, 10, Mainframe::periodic);
    mf->add_task(
        [&] {
            log.push_back("modal");
            mf->wait(20);
            log.push_back("back");
        },
        2, 0, Mainframe::run_once);
    mf->step();
    EXPECT_EQ(log, (std::vector<std::string>{"modal", "tick", "tick", "back"}));
}

// A run-once task whose callback throws is still gone afterwards. If it stayed, the second step
// could throw "boom" again and the final count would not be 0.
TEST_F(MainframeTest, CallbackFailuresPassThroughStep)
{
    mf->add_task([] { throw std::runtime_error("boom"); }, 1, 0, Mainframe::run_once);
    EXPECT_THROW(mf->step(), std::runtime_error);
    mf->add_task(Mainframe::Callback(), 2, 0, Mainframe::run_once);
    EXPECT_THROW(mf->step(), std::bad_function_call);
    // An empty flags-3 callback is skipped at removal.
    mf->add_task(Mainframe::Callback(), 3, 0, Mainframe::run_once_always);
    EXPECT_NO_THROW(mf->remove_task(3));
    EXPECT_EQ(mf->task_count(), 0u);
}

TEST_F(MainframeTest, DestroyDiscardsTasksUncalled)
{
    int called = 0;
    // Even run_once_always tasks are not called when the Mainframe is destroyed, unlike in
    // remove_task().
    mf->add_task([&] { ++called; }, 1, 0, Mainframe::run_once_always);
    Mainframe::destroy();
    EXPECT_EQ(called, 0);
}

TEST_F(MainframeTest, ClockWrapDoesNotStallTasks)
{
    // The due time is 0x7FFFFFF0 + 32 = 0x80000010, beyond the largest signed 32-bit value. The
    // time left must still come out as 32 ms.
    fake->set(0x7FFFFFF0);
    mf->add_task(note("t"), 1, 32, Mainframe::run_once);
    mf->step();
    EXPECT_EQ(fake->sleeps, (std::vector<int>{32}));
    EXPECT_EQ(log.size(), 1u);
}

} // namespace
} // namespace tev
