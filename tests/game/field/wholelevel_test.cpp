// Whole levels played by the bot on the level harness: a level runs from its start through its
// result to the board's fall-out with the field's invariants holding every frame, and a broken
// invariant is reported at the frame that broke it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/skin/createfromskin.h"
#include "game/field/head.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

// The wanted states appear in this order among those seen.
bool passes_through(const std::vector<int>& seen, const std::vector<int>& wanted)
{
    auto it = seen.begin();
    for (const int s : wanted) {
        it = std::find(it, seen.end(), s);
        if (it == seen.end())
            return false;
    }
    return true;
}

using WholeLevel = WholeLevelTest;

TEST_F(WholeLevel, TheBotPlaysEachLevelToItsResultAndTheBoardFallsOut)
{
    struct Case {
        const char* name;
        LevelSpec spec;
        int result;
        // The talk the level asks for, seen in the profile's shown talks; none when empty.
        std::string talk;
    };
    const std::string few_plates = board_of(8, 2, "p1") + board_of(8, 6, ".");
    const Case cases[] = {
        // Every plate broken: the relaxed kind has no time limit.
        {"relaxed plates", {.level = 9501, .kind = gk_relaxed, .text = board_of(8, 8, "p1")}, gs_win, ""},
        // Three hits a cell, 64 cells, 10 seconds: the time runs out first.
        {"normal out of time",
         {.level = 9502, .kind = gk_normal, .text = board_of(8, 8, "p3"), .time_limit = 10000},
         gs_fail,
         ""},
        // The plates and ice of the fixture mission, its board from its level text.
        {"plates and ice", {.level = KindLevel::plates, .kind = gk_relaxed, .text = ""}, gs_win, ""},
        // Random moves in the plain rows are bad ones while a plate can be hit.
        {"bad moves", {.level = 9505, .kind = gk_relaxed, .text = few_plates}, gs_win, "m3_fight_wait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crt_srand(7);
        profile.m_gold[0] = 0;
        profile.m_talks_shown.clear();
        LevelHarness harness(start_level(c.spec));
        Bot bot;
        harness.use_bot(&bot);
        ASSERT_TRUE(harness.run_until([&] { return harness.field().m_state == gs_gone; }, 20000));
        EXPECT_TRUE(passes_through(harness.states(), {0, 1, 2, c.result, 6, 7, 8}))
            << testing::PrintToString(harness.states());
        EXPECT_EQ(std::count(harness.states().begin(), harness.states().end(), 9 - c.result), 0);
        EXPECT_GT(bot.moves(), 0);
        // A win by the goals, a fail by the clock.
        EXPECT_EQ(harness.field().count_plates() == 0, c.result == gs_win);
        EXPECT_EQ(harness.field().time_left(false) == 0, c.result == gs_fail);
        // The coins matched on the long relaxed level reached the profile through the answer.
        if (c.result == gs_win) {
            EXPECT_GT(profile.m_gold[0], 0);
        }
        EXPECT_EQ(harness.fault_text(), "");
        EXPECT_EQ(profile.m_talks_shown, c.talk.empty() ? std::set<StrCache>() : std::set<StrCache>{StrCache(c.talk)});
        EXPECT_EQ(error_text(), "");
        // The presses the bot made are in the harness's script, two a move.
        EXPECT_EQ(harness.recorded().presses.size(), std::size_t(2 * bot.moves()));
    }
}

// The bot clears the road until the train stands at its end: the level is won there, and a trail
// level's board stays after the result (state 6 is its last).
TEST_F(WholeLevel, TheBotClearsTheRoadUntilTheHeadStandsAtItsEnd)
{
    struct Case {
        const char* name;
        LevelSpec spec;
    };
    const Case cases[] = {
        {"bent road",
         {.level = 9508,
          .kind = gk_relaxed,
          .text = rows_text({". . . . . . . . .", "r r r r r . . . .", ". . . . r . . . .", ". . . . r . . . .",
                             ". . . . r r r r .", ". . . . . . . . ."}) +
                  "start 0 1\n"}},
        // The fixture trail mission, its board from its level text.
        {"trail mission", {.level = KindLevel::trail, .kind = gk_relaxed, .text = ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crt_srand(7);
        LevelHarness harness(start_level(c.spec));
        Field& f = harness.field();
        ASSERT_EQ(f.m_rules, gr_trail);
        Bot bot;
        harness.use_bot(&bot);
        ASSERT_TRUE(harness.run_until([&] { return f.m_state == gs_border_out; }, 40000)) << f.completion_percent();
        for (int i = 0; i < 100; ++i)
            harness.step();
        // A trail level is in state 1 as soon as it starts.
        EXPECT_TRUE(passes_through(harness.states(), {1, 2, gs_win, 6})) << testing::PrintToString(harness.states());
        EXPECT_EQ(std::count(harness.states().begin(), harness.states().end(), 7), 0);
        EXPECT_EQ(f.m_state, gs_border_out);
        const SharedPtr<Head> head = f.m_head.lock();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->m_cell, f.m_road_end);
        EXPECT_EQ(f.completion_percent(), 100);
        EXPECT_GT(bot.moves(), 0);
        EXPECT_EQ(harness.fault_text(), "");
        EXPECT_EQ(error_text(), "");
    }
}

// Charge comes as cargo from the charge tokens the bot matches; it uses every powerup on the way.
TEST_F(WholeLevel, TheBotUsesEveryPowerupOnItsWayToTheEnd)
{
    const std::string rows = rows_text({"p1 p1 i1 i1 L L p1 p1 p1", "p1 i2 . . . . . i2 p1", "i1 . p2 p2 p2 p2 p2 . i1",
                                        "L . p1 . . . p1 . L", "L . p1 . g . p1 . L", "L . p1 . . . p1 . L",
                                        "i1 . p2 p2 p2 p2 p2 . i1", "p1 i2 . . . . . i2 p1",
                                        "p1 p1 i1 i1 L L p1 p1 p1"});
    struct Case {
        const char* name;
        LevelSpec spec;
    };
    for (const Case& c : {Case{"normal", {.level = 9503, .kind = gk_normal, .text = rows, .time_limit = 90000}},
                          Case{"relaxed", {.level = 9501, .kind = gk_relaxed, .text = rows}}}) {
        SCOPED_TRACE(c.name);
        crt_srand(13);
        profile.m_talks_shown.clear();
        own_powerups();
        LevelHarness harness(start_level(c.spec));
        Bot bot(5);
        bot.use_powerups(true);
        harness.use_bot(&bot);
        ASSERT_TRUE(harness.run_until([&] { return harness.field().m_state == gs_gone; }, 40000));
        EXPECT_EQ(harness.fault_text(), "");
        EXPECT_TRUE(passes_through(harness.states(), {0, 1, 2, gs_win, 6, 7, 8}))
            << testing::PrintToString(harness.states());
        for (int p = 0; p < Profile::owned_powerups; ++p)
            EXPECT_GT(bot.powerups_used()[static_cast<std::size_t>(p)], 0) << "powerup " << p;
        EXPECT_GT(bot.moves(), 0);
        EXPECT_EQ(error_text(), "");
    }
}

// Every fixture mission of a rule kind played with every powerup at hand, where the features meet: bombs and
// frogs on stones, the chest and the road train, nippers among liana and beetles, the shocker's
// kept-out kind with demons riding new tokens; the fight refuses the powerups. Each level comes to
// its last state with the invariants holding and nothing on the error channel. TEV_SOAK_SEED
// plays it on another seed, for soaking by hand.
TEST_F(WholeLevel, EveryKindOfMissionPlaysToItsEndWithEveryPowerupAtHand)
{
    const unsigned seed = std::getenv("TEV_SOAK_SEED") ? unsigned(std::atoi(std::getenv("TEV_SOAK_SEED"))) : 5u;
    for (const int mission : k_kind_levels) {
        SCOPED_TRACE(mission);
        profile.new_game();
        own_powerups();
        crt_srand(seed);
        LevelHarness harness(start_level({.level = mission, .kind = gk_normal}));
        Bot bot(seed);
        bot.use_powerups(true);
        harness.use_bot(&bot);
        const int last = harness.field().m_rules == gr_trail ? 6 : 8;
        ASSERT_TRUE(harness.run_until([&] { return harness.field().m_state == last; }, 40000))
            << "state " << harness.field().m_state;
        EXPECT_EQ(harness.fault_text(), "");
        EXPECT_EQ(error_text(), "");
        int used = 0;
        for (const int n : bot.powerups_used())
            used += n;
        if (harness.field().m_rules == gr_fight)
            EXPECT_EQ(used, 0);
        else
            EXPECT_GT(used, 0);
    }
}

TEST_F(WholeLevel, TheBotWaitsForTheBoardToSettleInThePlayersTurn)
{
    crt_srand(3);
    LevelHarness harness(start_level({.level = 9501, .kind = gk_relaxed, .text = board_of(6, 6, "p1")}));
    Bot bot;
    // The fly-in and the border: not the player's turn yet.
    EXPECT_FALSE(bot.pick(harness.field()));
    ASSERT_TRUE(harness.run_until([&] { return Bot::can_move(harness.field()); }, 500));
    // A board filled without runs but with moves: the bot finds one of two neighbouring cells.
    const std::optional<Bot::Move> move = bot.pick(harness.field());
    ASSERT_TRUE(move);
    const Vector2<int> d = move->second - move->first;
    EXPECT_EQ(d.x * d.x + d.y * d.y, 1);
    ASSERT_TRUE(bot.play(harness.field()));
    // Its swap is under way: no second move until the board rests again.
    EXPECT_FALSE(Bot::can_move(harness.field()));
    EXPECT_FALSE(bot.pick(harness.field()));
}

TEST_F(WholeLevel, EachFrameRunsTheDelayedWorkDueBeforeItAndTheResultIsAnsweredAfterIt)
{
    LevelHarness harness(start_level({.level = 9501, .kind = gk_relaxed, .text = board_of(4, 4, "p1")}));
    Field& field = harness.field();
    const int start = Mainframe::instance()->clock().now();
    std::vector<int> ran;
    field.run_later(100, [&] { ran.push_back(harness.frame()); });
    field.run_later(120, [&] { ran.push_back(harness.frame()); });
    for (int i = 0; i < 4; ++i)
        harness.step();
    // The third frame runs from 80 to 120 ms: what is due within it runs before its update, what
    // is due at its very end with the next frame.
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
    EXPECT_EQ(Mainframe::instance()->clock().now() - start, 160);
    EXPECT_EQ(field.m_time, 160);

    // A win reached by the frame's update is answered by the next frame's scheduler run.
    field.force_win();
    EXPECT_EQ(field.m_state, gs_win);
    harness.step(20);
    EXPECT_EQ(field.m_state, gs_border_out);
    EXPECT_EQ(harness.states().back(), 6);
}

TEST_F(WholeLevel, ATokenTakenOutOfItsCellIsReportedAtThatFrame)
{
    crt_srand(5);
    LevelHarness harness(start_level({.level = 9501, .kind = gk_relaxed, .text = board_of(6, 6, "p1")}));
    ASSERT_TRUE(harness.run_until([&] { return Bot::can_move(harness.field()); }, 500));
    harness.step();
    ASSERT_EQ(harness.fault_text(), "");
    const int broken_at = harness.frame() + 1;
    harness.field().cell({2, 3})->m_token = nullptr;
    harness.step();
    ASSERT_FALSE(harness.faults().empty());
    EXPECT_EQ(harness.faults().front().frame, broken_at);
    EXPECT_NE(harness.faults().front().what.find("of cell (2, 3) is not held by cell (2, 3)"), std::string::npos)
        << harness.fault_text();
}

TEST_F(WholeLevel, EachInvariantNamesWhatIsBroken)
{
    struct Case {
        const char* name;
        void (*breaks)(Field&, SharedPtr<Token>& stray);
        const char* report;
    };
    const Case cases[] = {
        {"unlisted token in a cell",
         [](Field& f, SharedPtr<Token>& stray) {
             f.cell({1, 1})->m_token = stray;
         },
         "cell (1, 1) holds an unlisted class tev::Token"},
        {"unlisted item in the layer index",
         [](Field& f, SharedPtr<Token>& stray) { f.m_by_layer[7].push_back(stray.get()); },
         "layer 7 indexes an unlisted item"},
        {"block count", [](Field& f, SharedPtr<Token>&) { f.m_blocks = 2; }, "m_blocks is 2 with 0 blocks listed"},
        {"token in a hole",
         [](Field& f, SharedPtr<Token>&) {
             f.cell({0, 0})->m_token->m_cell = {3, 0};
         },
         "class tev::Token of cell (3, 0) is not held by cell (3, 0)"},
    };
    Skin::instance()->root().merge(*parse_skin("harness_token [class tev::Token] : token { gen 1 }\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPtr<Field> f = build_board({". . . #", ". . . #"});
        place_tokens(*f, {"t t", "t t"}, [](const std::string&) {
            return SharedPtr<Token>(dynamic_cast<Token*>(rtti::create_from_skin<Item>(SkinPath("harness_token"))));
        });
        ASSERT_TRUE(LevelHarness::check_invariants(*f).empty());
        SharedPtr<Token> stray(dynamic_cast<Token*>(rtti::create_from_skin<Item>(SkinPath("harness_token"))));
        c.breaks(*f, stray);
        const std::vector<std::string> broken = LevelHarness::check_invariants(*f);
        EXPECT_NE(std::find(broken.begin(), broken.end(), c.report), broken.end()) << testing::PrintToString(broken);
        // Nothing of the stray token stays behind for the field's destructor.
        f->m_by_layer.clear();
        f->cell({1, 1})->m_token = nullptr;
    }
}

} // namespace
} // namespace tev::test
