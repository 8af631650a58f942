// Whole fight levels and levels with creatures, played by the bot on the level harness: the bot
// against the computer to a win or a loss, bugs crawling while the computer has its turn, and a
// level where liana grows, bugs crawl and demons come, with the field's invariants every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "game/field/bug.h"
#include "game/field/demon.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

using Placed = std::vector<std::pair<std::string, Vector2<int>>>;

// A level text of the rules line, the rows and an item line for each placed item.
std::string level_text(const char* rules, const std::vector<std::string>& rows, const Placed& items)
{
    std::string text = std::string("rules ") + rules + "\n" + rows_text(rows);
    for (const auto& [path, cell] : items)
        text += "item " + path + " " + std::to_string(cell.x) + " " + std::to_string(cell.y) + "\n";
    return text;
}

LevelSpec fight_level(const Placed& items = {})
{
    return {.level = 9506, .kind = gk_normal, .text = level_text("fight", uniform_rows(8, 8, "."), items)};
}

// Counts the computer's moves in each of its turns against the moves the turn allows: one, and
// one more after each move that kept the turn (a group of four or more, or a swap that matched
// nothing). A move is a frame in which the computer's pending move ran in its turn.
class TurnCounter {
public:
    explicit TurnCounter(Field& field) : m_field(field)
    {
        field.m_powerup_mode_changed.connect(
            [this](PowerupMode mode) {
                if (mode == pm_none && m_field.m_state == gs_opponent)
                    ++m_allowed;
            },
            this);
    }
    ~TurnCounter() { m_field.m_powerup_mode_changed.disconnect_owner(this); }

    void before_frame()
    {
        m_pending = m_field.m_computer_pending.on;
        m_state = m_field.m_state;
    }
    void after_frame()
    {
        if (m_state != gs_opponent && m_field.m_state == gs_opponent) {
            m_moves = 0;
            m_allowed = 1;
        }
        if (m_pending && !m_field.m_computer_pending.on && m_field.m_state == gs_opponent) {
            ++m_moves;
            ++m_total;
            if (m_moves > m_allowed)
                ++m_extra;
        }
        if (m_state == gs_opponent && m_field.m_state == gs_play)
            ++m_turns;
    }

    int turns() const { return m_turns; }
    int total() const { return m_total; }
    // Moves beyond what their turn allowed.
    int extra() const { return m_extra; }

private:
    Field& m_field;
    bool m_pending = false;
    GameState m_state = gs_fly_in;
    int m_moves = 0;
    int m_allowed = 1;
    int m_turns = 0;
    int m_total = 0;
    int m_extra = 0;
};

using FightLevel = WholeLevelTest;

TEST_F(FightLevel, TheBotFightsTheComputerToAWinOrALoss)
{
    for (const unsigned seed : {3u, 8u}) {
        SCOPED_TRACE(seed);
        crt_srand(seed);
        LevelHarness harness(start_level(fight_level()));
        Field& field = harness.field();
        ASSERT_NE(field.fighter(0).sprite, nullptr);
        Bot bot(seed);
        harness.use_bot(&bot);
        TurnCounter turns(field);
        bool turn_seen = false;
        ASSERT_TRUE(harness.run_until(
            [&] {
                turns.after_frame();
                turn_seen = turn_seen || field.m_state == gs_opponent;
                turns.before_frame();
                return field.m_state == gs_gone;
            },
            40000));
        const std::vector<int>& states = harness.states();
        const bool won = std::count(states.begin(), states.end(), gs_win) == 1;
        const bool lost = std::count(states.begin(), states.end(), gs_fail) == 1;
        EXPECT_NE(won, lost) << testing::PrintToString(states);
        // The loser's health is gone, the winner's is not.
        EXPECT_EQ(field.fighter(won ? 1 : 0).current, 0);
        EXPECT_GT(field.fighter(won ? 0 : 1).current, 0);
        EXPECT_TRUE(turn_seen);
        EXPECT_GT(bot.moves(), 0);
        EXPECT_GT(turns.total(), 0);
        EXPECT_EQ(turns.extra(), 0);
        EXPECT_EQ(harness.fault_text(), "");
        EXPECT_EQ(error_text(), "");
    }
}

TEST_F(FightLevel, BugsCrawlingInTheOpponentsTurnLeaveItOneMove)
{
    crt_srand(5);
    LevelHarness harness(start_level(
        fight_level({{"items.beetle", {1, 1}}, {"items.beetle", {6, 2}}, {"items.beetle", {3, 5}}})));
    Field& field = harness.field();
    std::vector<Bug*> bugs;
    field.for_each_item([&bugs](Item* item) {
        if (auto* bug = dynamic_cast<Bug*>(item))
            bugs.push_back(bug);
    });
    ASSERT_EQ(bugs.size(), 3u);
    std::vector<Vector2<int>> start;
    for (Bug* bug : bugs)
        start.push_back(bug->m_cell);
    Bot bot(5);
    harness.use_bot(&bot);
    TurnCounter turns(field);
    int crawled_in_turn = 0;
    harness.run_until(
        [&] {
            turns.after_frame();
            if (field.m_state == gs_opponent)
                for (Bug* bug : bugs)
                    crawled_in_turn += bug->m_next_move == -1 ? 1 : 0;
            turns.before_frame();
            return field.m_state >= gs_fail || turns.turns() >= 6;
        },
        40000);
    EXPECT_GE(turns.turns(), 3);
    EXPECT_GT(crawled_in_turn, 0);
    EXPECT_EQ(turns.extra(), 0);
    EXPECT_EQ(harness.fault_text(), "");
    EXPECT_EQ(error_text(), "");
}

TEST_F(FightLevel, LianaBugsAndDemonsPlayToTheEnd)
{
    crt_srand(12);
    const LevelSpec spec{.level = 9507,
                         .kind = gk_normal,
                         .text = level_text("normal",
                                            {"L L . . . . . .", "L . . . . . . .", ". . . . . . . .",
                                             ". . . . # . . .", ". . . . . . . .", ". . . . . . . .",
                                             ". . . . . . . L", ". . . . . . L L"},
                                            {{"items.beetle", {2, 3}}, {"items.beetle", {5, 4}}}),
                         .time_limit = 60000};
    LevelHarness harness(start_level(spec));
    Field& field = harness.field();
    const int liana_at_start = field.count_ice_cells();
    Bot bot(12);
    harness.use_bot(&bot);
    int most_demons = 0;
    int bug_moves = 0;
    ASSERT_TRUE(harness.run_until(
        [&] {
            int demons = 0;
            field.for_each_item([&](Item* item) {
                demons += dynamic_cast<Demon*>(item) ? 1 : 0;
                if (auto* bug = dynamic_cast<Bug*>(item))
                    bug_moves += bug->m_next_move == -1 ? 1 : 0;
            });
            most_demons = std::max(most_demons, demons);
            return field.m_state == gs_gone;
        },
        40000));
    EXPECT_TRUE(std::count(harness.states().begin(), harness.states().end(), gs_win) +
                    std::count(harness.states().begin(), harness.states().end(), gs_fail) ==
                1)
        << testing::PrintToString(harness.states());
    EXPECT_GT(field.m_growths, 0);
    EXPECT_GT(liana_at_start, 0);
    EXPECT_GT(field.m_demons_spawned, 0);
    EXPECT_LE(most_demons, 2);
    EXPECT_LE(field.m_demons_spawned, 4);
    EXPECT_GT(bug_moves, 0);
    EXPECT_GT(bot.moves(), 0);
    EXPECT_EQ(harness.fault_text(), "");
    EXPECT_EQ(error_text(), "");
}

} // namespace
} // namespace tev::test
