/*
 * Steps a TardyCounter with a hand-moved clock and checks the value it shows on the way to a
 * target. The first update() with a new target sets the start of a run, and the shown value then
 * follows from the time since that start. Further calls with the same target continue the run,
 * while a different target begins a new one from the value shown.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/ui/tardycounter.h"
#include "tests/engine/render/rendertest.h"

namespace tev::test {
namespace {

// The counter reads the scheduler's clock, which only moves when the test says.
using TardyCounterTest = DrawTest;

struct CounterRun {
    const char* name;
    int target;
    // Milliseconds to wait before each further update, and the value each shows.
    std::vector<std::pair<int, int>> steps;
};

TEST_F(TardyCounterTest, TheShownValueRunsToItsTarget)
{
    // A run takes 100 ms a unit but at most 2 s, so 1000 units are at 500 after 1000 ms. Fractions
    // are cut towards zero: -20 is at -19 after 1999 ms. Two waits of 150 ms show 3, not 1 + 1,
    // because the whole time since the start counts.
    const CounterRun runs[] = {
        {"five units, one per 100 ms", 5, {{100, 1}, {100, 2}, {200, 4}, {100, 5}, {1000, 5}}},
        {"a long run takes 2 s", 1000, {{1000, 500}, {1000, 1000}}},
        {"remainders carry over", 5, {{150, 1}, {150, 3}, {200, 5}}},
        {"downward", -20, {{1000, -10}, {999, -19}, {1, -20}}},
        {"a 10-day gap with a delta of 1,000,000", 1000000, {{864000000, 1000000}}},
        {"the widest delta", INT_MIN, {{1, INT_MIN / 2000}, {864000000, INT_MIN}}},
    };
    for (const CounterRun& run : runs) {
        TardyCounter counter;
        counter.update(run.target);
        EXPECT_EQ(counter.m_value, 0) << run.name << ": the new target's call shows the old value";
        for (const auto& [wait, shown] : run.steps) {
            clock_->advance(wait);
            counter.update(run.target);
            EXPECT_EQ(counter.m_value, shown) << run.name << " after " << wait;
        }
    }
}

TEST_F(TardyCounterTest, ANewTargetRestartsFromTheShownValue)
{
    TardyCounter counter;
    counter.update(10);
    clock_->advance(300);
    counter.update(10);
    ASSERT_EQ(counter.m_value, 3);
    counter.update(0);
    EXPECT_EQ(counter.m_value, 3);
    // Going from 3 to 0 takes 300 ms, so 2 shows after the first 100.
    EXPECT_EQ(counter.m_delta, -3);
    clock_->advance(100);
    counter.update(0);
    EXPECT_EQ(counter.m_value, 2);
    clock_->advance(200);
    counter.update(0);
    EXPECT_EQ(counter.m_value, 0);
}

TEST_F(TardyCounterTest, AClockGoingBackwardsCountsAsNoTime)
{
    TardyCounter counter;
    counter.update(5);
    clock_->advance(-1000);
    counter.update(5);
    EXPECT_EQ(counter.m_value, 0);
    clock_->advance(1100);
    counter.update(5);
    EXPECT_EQ(counter.m_value, 1) << "100 ms past the start of the run";
}

} // namespace
} // namespace tev::test
