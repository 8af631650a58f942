// A decided level's result without any screen: the gold a win pays for its time, the time rate after
// it, and the whole result for a profile in the game data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/data/gamedata.h"
#include "game/data/levelresult.h"
#include "game/data/profile.h"
#include "tests/game/data/gamedatafixture.h"
#include "tests/support/gamedatatest.h"

namespace tev {
namespace {

GameKindData kind_of(int min_rate, int max_rate, int norm_timing)
{
    GameKindData kind;
    kind.m_min_rate = min_rate;
    kind.m_max_rate = max_rate;
    kind.m_norm_timing = norm_timing;
    return kind;
}

TEST(LevelResult, TheTimeBonusPaysThirtyGoldForEachNominalMinuteLeft)
{
    struct Case {
        std::int64_t remaining, nominal, limit;
        int gold;
    };
    const Case cases[] = {
        {120000, 240000, 240000, 60}, // two minutes left at rate 100
        {0, 240000, 240000, 0},        {119999, 240000, 240000, 59}, // truncated
        {120000, 240000, 480000, 30}, // a doubled limit scales the minutes back
        {600000, 600000, 600000, 300}, {120000, 240000, 0, 0}, // no limit: nothing to divide by
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remaining) + " " + std::to_string(c.limit));
        EXPECT_EQ(level_time_bonus(c.remaining, c.nominal, c.limit), c.gold);
    }
}

TEST(LevelResult, TheRateFollowsTheShareOfTheLimitUsed)
{
    struct Case {
        bool won;
        int rate, limit, used;
        GameKindData kind;
        int expected;
    };
    const GameKindData norm = kind_of(50, 150, 100);
    const Case cases[] = {
        {true, 100, 240000, 240000, norm, 100}, // the expected share: kept
        {true, 100, 240000, 120000, norm, 90}, // half: down by a tenth at most
        {true, 100, 240000, 0, norm, 90}, // nothing used: a tenth still
        {true, 100, 240000, 999999, norm, 100}, // more than the limit counts as the limit
        {true, 100, 240000, 240000, kind_of(50, 150, 50), 110}, // twice the norm: up a tenth
        {true, 100, 240000, 180000, kind_of(50, 150, 60), 108}, // a step below a tenth
        {true, 52, 240000, 0, norm, 50}, // clamped to the least
        {false, 100, 240000, 240000, norm, 110},
        {false, 145, 240000, 240000, norm, 150}, // up to the most
        {true, 100, 0, 0, norm, 100}, // no limit: kept
        {true, 100, 240000, 120000, kind_of(50, 150, 0), 100}, // no norm: kept
        {true, 100, 240000, 120000, kind_of(50, 150, -5), 100},
        {false, 100, 0, 0, kind_of(50, 150, 0), 110}, // a fail divides by nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.won) + " " + std::to_string(c.rate) + " " + std::to_string(c.used) + " " +
                     std::to_string(c.kind.m_norm_timing));
        EXPECT_EQ(adapt_time_rate(c.won, c.rate, c.limit, c.used, c.kind), c.expected);
    }
}

// Room 1's own mission pays 7 in a relaxed game; both kinds keep the rate within 50 to 150 and
// expect the whole limit used.
std::string result_skin()
{
    const std::string kind = "{ player_health 1 enemy_health 1 enemy_iq 1 liana_growth 1 initial_rate 100"
                             " min_rate 50 max_rate 150 norm_timing 100 }\n";
    return "map {\n" + test::gd_room(1, " mission " + test::gd_mission("own1")) + "}\n" + "kinds { relaxed " + kind +
           " normal " + kind + "}\n";
}

class LevelResultTest : public test::GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        attach(result_skin());
        GameData::load();
    }
};

TEST_F(LevelResultTest, TheGoldAndTheRateOfADecidedLevel)
{
    struct Case {
        const char* what;
        bool won, rewarded, fight, relaxed;
        int rate, time_limit;
        std::int64_t extra;
        int elapsed;
        std::int64_t limit, remaining;
        int gold, new_rate;
    };
    const Case cases[] = {
        {"half the time left", true, true, false, false, 100, 240000, 0, 120000, 240000, 120000, 60, 90},
        {"a fight pays nothing, keeps the rate", true, true, true, false, 100, 240000, 0, 120000, 240000, 120000, 0,
         100},
        {"the test play pays nothing, moves the rate", true, false, false, false, 100, 240000, 0, 120000, 240000,
         120000, 0, 90},
        {"relaxed: the mission's bonus", true, true, false, true, 100, 240000, 0, 120000, 240000, 120000, 7, 90},
        {"a fail near the most", false, true, false, false, 145, 240000, 0, 240000, 348000, 108000, 0, 150},
        {"extra time at a doubled rate", true, true, false, false, 200, 240000, 60000, 0, 480000, 540000, 150, 150},
        {"the limit stops at ten minutes", true, true, false, false, 150, 500000, 0, 600000, 600000, 0, 0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile profile;
        profile.m_rate = c.rate;
        profile.m_game_kind = c.relaxed ? gk_relaxed : gk_normal;
        LevelEnd end;
        end.won = c.won;
        end.rewarded = c.rewarded;
        end.fight = c.fight;
        end.mission = 1;
        end.time_limit = c.time_limit;
        end.extra = c.extra;
        end.elapsed = c.elapsed;
        const LevelResult result = level_result(end, &profile);
        EXPECT_EQ(result.rate, c.rate);
        EXPECT_EQ(result.limit, c.limit);
        EXPECT_EQ(result.all, c.extra + c.limit);
        EXPECT_EQ(result.remaining, c.remaining);
        EXPECT_EQ(result.gold, c.gold);
        EXPECT_EQ(result.new_rate, c.new_rate);
        // Working it out changes nothing of the profile: the frame applies it.
        EXPECT_EQ(profile.m_rate, c.rate);
    }
}

TEST_F(LevelResultTest, WithoutAProfileTheRateStaysAtAHundred)
{
    LevelEnd end;
    end.won = true;
    end.time_limit = 240000;
    end.elapsed = 120000;
    const LevelResult result = level_result(end, nullptr);
    EXPECT_EQ(result.gold, 60);
    EXPECT_EQ(result.new_rate, 100);
}

TEST_F(LevelResultTest, TheRestIsSpentUnderTheNewRate)
{
    LevelResult result;
    result.new_rate = 90;
    EXPECT_EQ(result.rest(240000, 0, 120000), 96000);
    EXPECT_EQ(result.rest(240000, 10000, 120000), 106000);
    EXPECT_EQ(result.rest(240000, 0, 240000), 0) << "more used than the new limit leaves nothing";
}

} // namespace
} // namespace tev
