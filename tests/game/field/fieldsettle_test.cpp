// The board at rest: the stalemate strike, the fight turn with the computer's move, the bad-move
// talk and the idle hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "game/field/cargo.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

class FieldSettleTest : public MatchTest {
protected:
    static void run_for(int ms) { Mainframe::instance()->wait(ms); }

    static bool any_moving(Field& f)
    {
        bool moving = false;
        f.for_each_item([&moving](Item* item) {
            auto* t = dynamic_cast<Token*>(item);
            moving = moving || (t && t->m_moving);
        });
        return moving;
    }

    // A fight board whose best move (skill 100) lines an attack up with two a's at the top left;
    // a move at the right edge stays after it.
    SharedPtr<Field> fight_board()
    {
        SharedPtr<Field> f = board({". . . . . . . .", ". . . . . . . .", ". . . . . . . ."},
                                   {". a b c e d d e", "c d a e c e c d", "e c d b d c e c"});
        SharedPtr<Cargo> attack = place<Cargo>(*f, "attack", {0, 0});
        attack->m_gen = 1;
        attack->m_count = 5;
        f->m_rules = gr_fight;
        f->m_fighters[1].iq = 100;
        start = now();
        f->m_powerup_mode_changed.connect(
            [this](PowerupMode p) {
                modes.push_back(p);
                times.push_back(now() - start);
            },
            this);
        return f;
    }

    static int now() { return Mainframe::instance()->clock().now(); }

    // The powerup modes the field signalled, and when, in ms from the board's making.
    std::vector<int> modes;
    std::vector<int> times;
    int start = 0;
};

TEST_F(FieldSettleTest, AStalemateStrikesAValuableCellAfterASecondAndAHalf)
{
    SharedPtr<Field> f = board({". . .", "i1 . ."}, {"a b c", "d e a"});
    f->on_settled();
    EXPECT_TRUE(f->m_possible.empty());
    EXPECT_FLOAT_EQ(f->m_quake, 2.0f);
    ASSERT_EQ(f->m_layers[0].children().size(), 1u);
    EXPECT_EQ(f->m_layers[0].children().front()->position(), Field::cell_to_pixel({0, 1}));
    const SharedPtr<Cell> iced = f->cell({0, 1});
    int ice_before = -1;
    f->run_later(1499, [&] { ice_before = iced->m_ice; });
    run_for(1500);
    EXPECT_EQ(ice_before, 1);
    // Five hits: the ice, then the token.
    EXPECT_EQ(iced->m_ice, 0);
    EXPECT_TRUE(iced->m_token == nullptr || iced->m_token->m_dying);
    // The hint time is left alone.
    EXPECT_EQ(f->m_last_move, -1);
}

TEST_F(FieldSettleTest, AStalemateWithoutDestroyableTokensDoesNothing)
{
    SharedPtr<Field> f = board({". .", ". ."}, {"s s", ". ."});
    f->on_settled();
    EXPECT_FLOAT_EQ(f->m_quake, 0.0f);
    EXPECT_TRUE(f->m_layers[0].children().empty());
}

TEST_F(FieldSettleTest, StrikesAndBurstsCapTheQuakeAtThree)
{
    SharedPtr<Field> f = board({". . ."}, {"a b c"});
    f->on_settled();
    f->on_settled();
    EXPECT_FLOAT_EQ(f->m_quake, 3.0f);
    f->m_quake = 0.5f;
    f->add_quake(1.0f);
    EXPECT_FLOAT_EQ(f->m_quake, 1.5f);
}

TEST_F(FieldSettleTest, AFightTurnPassesToTheComputerWhoMovesASecondLaterAndHandsBack)
{
    SharedPtr<Field> f = fight_board();
    f->m_state = gs_play;
    f->m_powerup_mode = pm_turn;
    f->m_fighters[0].charges = 2;
    f->on_settled();
    EXPECT_EQ(f->m_state, gs_opponent);
    EXPECT_EQ(f->m_powerup_mode, pm_none);
    EXPECT_EQ(modes, std::vector<int>{0});
    EXPECT_EQ(f->m_fighters[0].charges, 1);
    EXPECT_EQ(f->m_last_move, f->m_time);
    EXPECT_FALSE(any_moving(*f));
    run_for(1000);
    // The best move: the attack at the top left, a second after the settling.
    EXPECT_TRUE(at(*f, 2, 0)->m_moving);
    EXPECT_EQ(f->m_powerup_mode, pm_turn);
    EXPECT_EQ(modes, (std::vector<int>{0, 6}));
    EXPECT_EQ(times, (std::vector<int>{0, 1000}));
    settle(*f);
    EXPECT_EQ(f->m_state, gs_play);
    EXPECT_EQ(f->m_powerup_mode, pm_none);
    EXPECT_FALSE(f->m_possible.empty());
}

TEST_F(FieldSettleTest, SettlingsDuringTheComputersTurnLeaveOneMoveDueAtItsFirstTime)
{
    SharedPtr<Field> f = fight_board();
    f->m_state = gs_opponent;
    f->on_settled();
    // A second settling half a second later, before the move is due.
    f->run_later(500, [&f] { f->on_settled(); });
    run_for(4000);
    EXPECT_EQ(modes, std::vector<int>{6});
    EXPECT_EQ(times, std::vector<int>{1000});
}

TEST_F(FieldSettleTest, AMoveThatCannotBePlayedWaitsForTheNextListOnlyInItsTurn)
{
    SharedPtr<Field> f = fight_board();
    f->m_state = gs_opponent;
    f->on_settled();
    // The board changed and no settling listed it yet.
    f->m_possible.clear();
    f->run_later(1500, [&f] { f->build_possible_swaps(); });
    run_for(4000);
    EXPECT_EQ(modes, std::vector<int>{6});
    EXPECT_EQ(times, std::vector<int>{2000});

    SharedPtr<Field> g = fight_board();
    g->m_state = gs_opponent;
    g->on_settled();
    g->m_state = gs_play;
    run_for(3000);
    EXPECT_FALSE(any_moving(*g));
    EXPECT_FALSE(g->m_computer_pending.on);
}

TEST_F(FieldSettleTest, AFieldDestroyedWithItsWorkPendingRunsNone)
{
    SharedPtr<Field> f = fight_board();
    f->m_state = gs_opponent;
    f->on_settled();
    std::vector<SharedPtr<Token>> tokens;
    f->for_each_item([&tokens](Item* item) {
        if (auto* t = dynamic_cast<Token*>(item))
            tokens.emplace_back(t);
    });
    SharedPtr<Field> s = board({". . .", "i1 . ."}, {"a b c", "d e a"});
    s->on_settled();
    const SharedPtr<Cell> iced = s->cell({0, 1});
    f.reset();
    s.reset();
    run_for(3000);
    for (const SharedPtr<Token>& t : tokens)
        EXPECT_FALSE(t->m_moving);
    EXPECT_EQ(iced->m_ice, 1);
}

TEST_F(FieldSettleTest, ABadMoveIsTalkedOfWhenTheBoardSettles)
{
    // The best move (2,0)-(3,0) is worth 3000; (1,1)-(1,2) only the ice at (0,1), 1000.
    SharedPtr<Field> f = board({"i1 p1 . .", "i1 . . .", ". . . ."}, {"a a b a", "c d c d", "e c e b"});
    f->m_bad_move = 2000;
    f->m_bad_talk = StrCache("field_test_bad");
    f->build_possible_swaps();
    ASSERT_EQ(f->m_possible.front().score, 3000);
    f->swap({1, 1}, {1, 2}, true);
    EXPECT_EQ(f->m_bad_move_debt, 2001);
    settle(*f);
    EXPECT_EQ(f->m_bad_move_debt, 0);
    EXPECT_EQ(f->m_bad_moves, 1);

    // In a fight only a losing player is told.
    f->m_rules = gr_fight;
    f->m_fighters[0].current = 10;
    f->m_fighters[1].current = 10;
    f->m_bad_move_debt = 5;
    f->on_settled();
    EXPECT_EQ(f->m_bad_moves, 1);
    f->m_fighters[0].current = 9;
    f->m_bad_move_debt = 5;
    f->on_settled();
    EXPECT_EQ(f->m_bad_moves, 2);
}

TEST_F(FieldSettleTest, SixSecondsOfStillnessInThePlayersTurnShowAHint)
{
    SharedPtr<Field> f = board({". . .", ". . ."}, {"a b c", "d e a"});
    struct Case {
        PossibleSwap move;
        Vector2<float> at;
    };
    const Case cases[] = {
        {{{1, 0}, {2, 0}, 5}, {78.0f, 0.0f}},
        {{{0, 0}, {0, 1}, 5}, {0.0f, 26.0f}},
    };
    for (const Case& c : cases) {
        f->m_possible = {c.move};
        f->m_hint = nullptr;
        f->m_last_move = 1000;
        f->m_time = 6999;
        f->update_hint();
        EXPECT_EQ(f->m_hint, nullptr);
        f->m_time = 7000;
        f->update_hint();
        ASSERT_NE(f->m_hint, nullptr);
        EXPECT_EQ(f->m_hint->position(), c.at);
        EXPECT_EQ(f->m_last_move, 7000);
    }
    // Only in the player's turn.
    f->m_hint = nullptr;
    f->m_state = gs_opponent;
    f->m_time = 20000;
    f->update_hint();
    EXPECT_EQ(f->m_hint, nullptr);
}

} // namespace
} // namespace tev::test
