// The level's time limit under the profile's time factor, and the short-time warning.
#include <gtest/gtest.h>

#include <limits>

#include "game/field/field.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

class FieldTimeTest : public FieldTest {
protected:
    // A bare field without a board is enough, because the time rules read only its members and the
    // profile.
    Field field;
};

// Times are in milliseconds and the rate is in percent. raw asks for the limit without the rate.
struct LimitCase {
    int level_time;
    int rate;
    int extra;
    bool raw;
    int limit;
};

TEST_F(FieldTimeTest, TheLimitScalesByTheFactorAndStopsAtTenMinutesPlusTheExtraTime)
{
    constexpr int int_max = std::numeric_limits<int>::max();
    // The rate comes first, then the cap, then the extra time: 200000 at 400% is 800000, cut to
    // 600000, plus 1000 gives 601000. The cap also holds for raw limits, as the row with 700000
    // shows.
    const LimitCase cases[] = {
        {240000, 100, 0, false, 240000},
        {240000, 50, 0, false, 120000},
        {240000, 50, 0, true, 240000},
        {240001, 33, 0, false, 79200}, // integer division
        {700000, 100, 5000, false, 605000},
        {700000, 50, 0, true, 600000},
        {200000, 400, 1000, false, 601000},
        // 64 bits: the product would wrap in 32.
        {int_max - 1, 400, 0, false, 600000},
        {int_max, 400, 7, false, 600007},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level_time << " x " << c.rate << "% + " << c.extra
                                        << (c.raw ? " raw" : ""));
        field.m_time_limit = c.level_time;
        field.m_extra_time = c.extra;
        profile.m_rate = c.rate;
        EXPECT_EQ(field.time_limit(c.raw), c.limit);
    }
}

TEST_F(FieldTimeTest, TimeLeftCountsTheElapsedPlayAndStopsAtZero)
{
    field.m_time_limit = 240000;
    profile.m_rate = 50;
    field.m_elapsed = 20000;
    // 240000 at 50% is 120000, less 20000 played. The raw figure starts from the full 240000
    // instead.
    EXPECT_EQ(field.time_left(false), 100000);
    EXPECT_EQ(field.time_left(true), 220000);
    field.m_elapsed = 300000;
    EXPECT_EQ(field.time_left(false), 0);
    EXPECT_EQ(field.time_left(true), 0);
}

TEST_F(FieldTimeTest, TimeIsShortAtThirtySecondsLeftInATimedLevelStillPlayed)
{
    field.m_time_limit = 100000;
    field.m_extra_time = 5000;
    profile.m_rate = 100;
    profile.m_game_kind = gk_normal;
    // The extra time counts towards the limit of 105000, so 30001 ms are left here and 30000 in
    // the next step, where the warning begins.
    field.m_elapsed = 105000 - 30001;
    EXPECT_FALSE(field.is_time_short());
    field.m_elapsed = 105000 - 30000;
    EXPECT_TRUE(field.is_time_short());
    field.m_elapsed = 200000; // overrun: still short
    EXPECT_TRUE(field.is_time_short());

    // The same remainder outside a timed level that is still played.
    field.m_state = gs_opponent;
    // The opponent's turn still counts as play.
    EXPECT_TRUE(field.is_time_short());
    field.m_state = gs_fail;
    EXPECT_FALSE(field.is_time_short());
    field.m_state = gs_play;
    field.m_rules = gr_fight;
    EXPECT_FALSE(field.is_time_short());
    field.m_rules = gr_trail;
    EXPECT_TRUE(field.is_time_short());
    // The rules stay at gr_trail, which was short a moment ago, so the relaxed kind alone turns
    // the warning off.
    profile.m_game_kind = gk_relaxed;
    EXPECT_FALSE(field.is_time_short());
}

TEST_F(FieldTimeTest, TheWarningUsesTheScaledLimit)
{
    field.m_time_limit = 100000;
    // Doubles the limit to 200000. Measured against the unscaled 100000, the first check would
    // already be past the end and report short time.
    profile.m_rate = 200;
    field.m_elapsed = 200000 - 30001;
    EXPECT_FALSE(field.is_time_short());
    field.m_elapsed = 200000 - 30000;
    EXPECT_TRUE(field.is_time_short());
}

} // namespace
} // namespace tev::test
