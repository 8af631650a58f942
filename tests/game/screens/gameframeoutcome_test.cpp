// The end of a level on the game frame: the effect's wait and the fixed waits, the restart question
// answered through the talk dialog, and whole levels played by the bot through the frame's own input
// to the frame's leaving. The result's sums are the game data's (tests/game/data/levelresult_test.cpp).
#include <gtest/gtest.h>

#include "tests/game/screens/gameframetest.h"

namespace tev::test {
namespace {

class GameFrameOutcomeTest : public GameFrameTest {
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        keep_drawing();
        attach_talks();
        for (GameKind kind : {gk_normal, gk_relaxed}) {
            GameKindData& data = GameData::kind(kind);
            data.m_min_rate = 50;
            data.m_max_rate = 150;
            data.m_norm_timing = 100;
        }
    }

    // A plate level of room 95 with that time, the profile in that kind and at that rate.
    void level(int mission, GameKind kind, int rate, int time_limit = 240000, std::string text = {})
    {
        if (text.empty())
            text = mission == 9506 ? "rules fight\n" + board_of(8, 8, ".") : board_of(8, 8, "p3");
        start_level(LevelSpec{.level = mission, .kind = kind, .text = text, .time_limit = time_limit});
        profile.m_rate = rate;
    }
};

// A decided level's bonus and rate, from the field's state to the frame's leaving (the restart
// question declined by the absence of talks).
TEST_F(GameFrameOutcomeTest, ADecidedLevelPaysItsBonusMovesTheRateAndLeaves)
{
    struct Case {
        const char* what;
        int mission;
        GameKind kind;
        bool rewarded;
        int rate, time_limit, elapsed;
        bool win;
        int gold, new_rate;
        int rlx_bonus = 0;
    };
    const Case cases[] = {
        {"two minutes left", 9502, gk_normal, true, 100, 240000, 120000, true, 60, 90},
        {"the whole limit used", 9502, gk_normal, true, 100, 240000, 240000, true, 0, 100},
        {"the editor's test play", 9502, gk_normal, false, 100, 240000, 120000, true, 0, 90},
        {"relaxed", 9502, gk_relaxed, true, 100, 240000, 120000, true, 37, 90, 37},
        {"a fight", 9506, gk_normal, true, 100, 240000, 120000, true, 0, 100},
        {"a fail", 9502, gk_normal, true, 100, 240000, 60000, false, 0, 110},
        {"a fail near the most", 9502, gk_normal, true, 145, 240000, 60000, false, 0, 150},
        {"no time at all", 9502, gk_normal, true, 100, 0, 0, true, 0, 100},
    };
    game->m_talk_screens = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level(c.mission, c.kind, c.rate, c.time_limit);
        GameData::mission(c.mission).m_rlx_bonus = c.rlx_bonus;
        const int gold = profile.m_gold[0];
        show(c.mission, nullptr, c.rewarded);
        Field& field = *frame->field();
        field.m_elapsed = c.elapsed;
        if (c.win)
            field.force_win();
        else
            field.set_state(gs_fail);
        ASSERT_TRUE(run_until_gone());
        EXPECT_EQ(frame->m_result, c.win ? gs_win : gs_fail);
        EXPECT_EQ(frame->m_end_time, c.elapsed);
        EXPECT_EQ(profile.m_gold[0] - gold, c.gold);
        EXPECT_EQ(profile.m_rate, c.new_rate);
        // The rest of the time is used up, under the new rate outside a fight.
        if (c.mission != 9506) {
            EXPECT_EQ(field.time_left(false), 0);
        }
        EXPECT_TRUE(frame->is_enabled(frame->flags()));
        EXPECT_EQ(ui->capture_top(), nullptr);
        EXPECT_TRUE(profile.m_saved_level.empty());
    }
    EXPECT_EQ(error_text(), "");
}

// A win's order: the victory effect, then the board's closing (6 to 8) with "scatter_field", then
// the clock drained in steps of at most 5000 ms while the gold counts, and the frame leaves.
TEST_F(GameFrameOutcomeTest, AWinShowsItsEffectClosesTheBoardAndDrainsTheClock)
{
    level(9502, gk_normal, 100, 600000);
    show(9502);
    run_until_play();
    Field& field = *frame->field();
    std::vector<std::pair<int, int>> states;
    sign_instant(field.m_state_changed, this, [&](GameState s) { states.push_back({s, now()}); });
    std::vector<int> drained;
    every(10, [&] {
        if (field.m_state == gs_gone && (drained.empty() || drained.back() != field.m_elapsed))
            drained.push_back(field.m_elapsed);
    });
    field.m_elapsed = 100000;
    const int won = now();
    field.force_win();
    run(20);
    // The victory effect shows and holds the board until it has played.
    EXPECT_FALSE(frame->is_enabled(frame->flags()));
    EXPECT_EQ(ui->capture_top(), frame.get());
    ASSERT_TRUE(run_until_gone());
    stop_every();
    field.m_state_changed.disconnect_owner(this);
    std::vector<int> order;
    for (const auto& [s, t] : states)
        order.push_back(s);
    EXPECT_EQ(order, (std::vector<int>{5, 6, 7, 8}));
    ASSERT_EQ(states.size(), 4u);
    EXPECT_GE(states[1].second - won, 1900) << "the effect played before the board closed";
    // 500000 ms left: a hundred steps of 5000 ms, none bigger.
    ASSERT_GE(drained.size(), 2u);
    for (std::size_t i = 1; i < drained.size(); ++i)
        EXPECT_LE(drained[i] - drained[i - 1], GameFrame::drain_step);
    EXPECT_EQ(drained.back(), 600000);
    EXPECT_EQ(profile.m_gold[0], 250);
    EXPECT_EQ(error_text(), "");
}

// A press ends the wait for the victory effect at once, but not the fixed wait before the frame
// leaves; the fail's 1000 ms are not shortened either.
TEST_F(GameFrameOutcomeTest, APressCutsTheEffectShortButNotTheFixedWaits)
{
    game->m_talk_screens = 0;
    for (const bool win : {true, false}) {
        SCOPED_TRACE(win);
        level(9502, gk_normal, 100);
        show(9502, nullptr, false);
        run_until_play();
        Field& field = *frame->field();
        field.m_elapsed = 120000;
        int closed = -1, decided = -1;
        sign_instant(field.m_state_changed, this, [&](GameState s) {
            if (s == 6)
                closed = now();
            if (s == 8 || s == 4)
                decided = now();
        });
        // Presses on the board, every step from the end on.
        ui->on_mouse_move({512, 384});
        every(10, [&] {
            ui->on_key(key_mouse_left, ks_press);
            ui->on_key(key_mouse_left, ks_release);
        });
        const int start = now();
        if (win)
            field.force_win();
        else
            field.set_state(gs_fail);
        ASSERT_TRUE(run_until_gone());
        const int gone = now();
        stop_every();
        field.m_state_changed.disconnect_owner(this);
        EXPECT_EQ(profile.m_rate, win ? 90 : 110);
        ASSERT_GE(decided, 0);
        if (win) {
            ASSERT_GE(closed, 0);
            EXPECT_LT(closed - start, 200) << "the press ended the victory's wait";
            EXPECT_GE(gone - decided, 1500);
            EXPECT_LT(gone - decided, 1700);
        } else {
            EXPECT_GE(gone - decided, 1000);
            EXPECT_LT(gone - decided, 1200);
        }
        profile.m_rate = 100;
    }
}

// Taking the frame off the stack during the end ends every wait: the fail's effect and its 1000
// ms, and no restart question is asked of a frame that has gone.
TEST_F(GameFrameOutcomeTest, ADetachDuringTheEndEndsEveryWait)
{
    level(9502, gk_normal, 100);
    show(9502);
    run_until_play();
    Field& field = *frame->field();
    field.set_state(gs_fail);
    int back = -1;
    at(300, [&] { frames().pop(frame.get(), FrameFade()); });
    const int start = now();
    run(10);
    back = now();
    EXPECT_LT(back - start, 600) << "the waits ended with the detach";
    EXPECT_FALSE(frames().contains(frame.get()));
    EXPECT_EQ(frame->m_result, gs_fail);
    EXPECT_EQ(profile.m_rate, 110);
    EXPECT_EQ(talks_answered, 0);
    EXPECT_FALSE(game->talk_shown());
    EXPECT_TRUE(profile.m_saved_level.empty()) << "a decided level is not saved";
}

// The restart question of a lost level, answered with the talk dialog's reply buttons: "restart"
// keeps the frame and starts the level again undecided; the other answer leaves with result 4.
TEST_F(GameFrameOutcomeTest, ALostLevelAsksWhetherToPlayItAgain)
{
    level(9502, gk_normal, 100);
    show(9502);
    run_until_play();
    const SharedPtr<Field> first = frame->field();
    answer_talks({"restart", "leave"});
    first->set_state(gs_fail);
    for (int t = 0; t < 10000 && frame->field() == first; t += 10)
        run(10);
    ASSERT_NE(frame->field(), first);
    EXPECT_EQ(talks_answered, 1);
    EXPECT_TRUE(frames().contains(frame.get()));
    EXPECT_EQ(frame->m_result, gs_play);
    EXPECT_EQ(frame->field()->m_level, 9502);
    EXPECT_EQ(frame->field()->m_elapsed, 0);
    EXPECT_TRUE(frame->is_enabled(frame->flags()));
    run_until_play();

    frame->field()->set_state(gs_fail);
    ASSERT_TRUE(run_until_gone());
    EXPECT_EQ(talks_answered, 2);
    EXPECT_EQ(frame->m_result, gs_fail);
    EXPECT_EQ(profile.m_rate, 121);
    EXPECT_EQ(error_text(), "");
}

// The field's other states: "go" as play begins, the mission's talk once per level, and an end
// entered without a decided result, which is logged and goes on.
TEST_F(GameFrameOutcomeTest, TheMissionsTalkComesOnceAndAnUndecidedEndIsLogged)
{
    level(9502, gk_normal, 100);
    GameData::mission(9502).m_talk = StrCache("m3_first_prize");
    profile.m_talks_shown.clear();
    show(9502);
    run_until_play();
    // The talk waits for the board at rest: no run stands under it.
    for (int t = 0; t < 5000 && !game->talk_shown(); t += 10)
        run(10);
    EXPECT_TRUE(game->talk_shown());
    EXPECT_TRUE(frame->field()->at_rest());
    EXPECT_EQ(profile.m_talks_shown.count(StrCache("m3_first_prize")), 1u);
    game->talk_dialog()->clear();
    profile.m_talks_shown.clear();
    frame->on_game_state(GameState(2));
    run(200);
    EXPECT_EQ(profile.m_talks_shown.count(StrCache("m3_first_prize")), 0u) << "once per level";

    game->m_talk_screens = 0;
    frame->on_game_state(GameState(8));
    EXPECT_NE(error_text().find("Unreachable point in function void tev::GameFrame::"), std::string::npos)
        << error_text();
    EXPECT_FALSE(frames().contains(frame.get()));
}

// Whole levels, the bot playing through the frame's own input until the frame leaves: each
// mission of a rule kind (a lost one declined), a fixture level won with its bonus and a fixture level
// that runs out of time and is played again once.
struct WholeCase {
    const char* name;
    int mission;
    int time_limit; // a fixture level's; 0 for a mission of a rule kind
    std::vector<std::string> answers;
    std::string text = {};
    int result = 0; // the result the level must end with; 0 for either
};

// One row of single plates across a board of plain cells: a level the bot wins well in time.
std::string plate_row_level()
{
    std::vector<std::string> rows = uniform_rows(8, 8, ".");
    rows[4] = uniform_rows(8, 1, "p1").front();
    return rows_text(rows);
}

class GameFrameWholeLevel : public GameFrameOutcomeTest, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(GameFrameWholeLevel, TheBotPlaysTheLevelThroughTheFrameToItsEnd)
{
    const WholeCase& c = GetParam();
    if (c.time_limit > 0)
        level(c.mission, gk_normal, 100, c.time_limit, c.text);
    profile.m_powerups[pu_hammer] = {1, 0.0f};
    crt_srand(5);
    // The field's own talks would wait for a click the bot does not give; the restart question is
    // answered by its buttons.
    Bot bot(5);
    show(c.mission);
    answer_talks(c.answers);
    std::vector<int> states;
    std::vector<SharedPtr<Field>> fields;
    const int gold = profile.m_gold[0];
    int pickups = 0;
    for (int t = 0; t < 1200000 && frames().contains(frame.get()); t += 10) {
        const SharedPtr<Field> field = frame->field();
        if (fields.empty() || fields.back() != field) {
            fields.push_back(field);
            sign_instant(field->m_state_changed, this, [&states](GameState s) { states.push_back(s); });
        }
        if (!game->talk_shown()) {
            if (const std::optional<Bot::Move> move = bot.pick(*field)) {
                drag(move->first, move->second);
            }
        } else if (game->talk_dialog()->replies().empty()) {
            game->talk_dialog()->next();
        }
        pickups = std::max(pickups, int(frame->pickups().size()));
        run(10);
        if (frame->field() == field && field->m_state < gs_fail) {
            const std::vector<std::string> broken = LevelHarness::check_invariants(*field);
            ASSERT_TRUE(broken.empty()) << t << " ms: " << broken.front();
        }
    }
    for (const SharedPtr<Field>& field : fields)
        field->m_state_changed.disconnect_owner(this);
    ASSERT_FALSE(frames().contains(frame.get())) << "state " << frame->field()->m_state;
    const bool won = frame->m_result == 5;
    std::cout << c.name << ": " << (won ? "won" : "lost") << ", " << fields.size() << " level(s)\n";
    EXPECT_TRUE(won || frame->m_result == 4);
    if (c.result != 0) {
        EXPECT_EQ(frame->m_result, c.result);
    }
    const bool restarts = std::find(c.answers.begin(), c.answers.end(), "restart") != c.answers.end();
    EXPECT_EQ(fields.size(), restarts ? 2u : 1u) << "a restart plays the level on a new field";
    if (won && frame->field()->m_rules != gr_trail) {
        const std::vector<int> closing{5, 6, 7, 8};
        EXPECT_TRUE(std::search(states.begin(), states.end(), closing.begin(), closing.end()) != states.end());
    }
    if (won && frame->field()->m_rules != gr_fight) {
        EXPECT_GT(profile.m_gold[0], gold);
        EXPECT_EQ(frame->field()->time_left(false), 0);
    }
    EXPECT_EQ(error_text(), "");
}

INSTANTIATE_TEST_SUITE_P(, GameFrameWholeLevel,
                         ::testing::Values(WholeCase{"m8901", KindLevel::plates, 0, {"leave"}},
                                           WholeCase{"m8902", KindLevel::duel, 0, {"leave"}},
                                           WholeCase{"m8903", KindLevel::overgrown, 0, {"leave"}},
                                           WholeCase{"m8904", KindLevel::trail, 0, {"leave"}},
                                           WholeCase{"m8905", KindLevel::prize, 0, {"leave"}},
                                           WholeCase{"won", 9501, 600000, {"leave"}, plate_row_level(), 5},
                                           WholeCase{"out_of_time_again", 9502, 8000, {"restart", "leave"}, {}, 4}),
                         [](const ::testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tev::test
