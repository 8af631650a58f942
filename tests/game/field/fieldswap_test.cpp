/*
 * Checks how the field exchanges two tokens, and how swaps, the selection and the power-up mode
 * act on each other. Each test starts from a 3 by 2 board of six tokens with one possible swap
 * listed and a live hint, makes its calls and reads the field's members at once, without running a
 * frame. The last argument of swap decides most results: a player's swap is remembered, clears the
 * list and the hint, may be judged a bad move and begins the turn in a fight, while any other swap
 * just moves the tokens. Mode changes are collected from the field's signal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

class FieldSwapTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        field = board({". . .", ". . ."}, {"a b c", "d e a"});
        // Both samples start unloaded, and playing one loads it. The tests therefore use
        // is_loaded() as the sign that a sound was played.
        field->m_select_sample = ResHandle<Sample>("field_test.wav");
        field->m_swap_sample = ResHandle<Sample>("field_test.wav");
        // One entry and a live hint are put in place so that clearing them can be told from their
        // never having been there.
        field->m_possible = {{{0, 0}, {1, 0}, 100}};
        field->m_hint = SharedPtr<Sprite>(new Sprite);
        field->m_powerup_mode_changed.connect([this](PowerupMode p) { modes.push_back(p); }, this);
    }

    // Keeps the low six bits, which hold the swap codes compared below, and drops whatever else
    // the sprite's state carries.
    static u32 state(const Token* t) { return t->m_sprite->state() & 0x3Fu; }

    SharedPtr<Field> field;
    std::vector<int> modes;
};

TEST_F(FieldSwapTest, APlayersSwapLeadsFollowsAndIsRemembered)
{
    // Held by shared pointer so the same two tokens can be recognised after they change places.
    // The second is the one lettered d, directly below.
    const SharedPtr<Token> a(at(*field, 0, 0));
    const SharedPtr<Token> b(at(*field, 0, 1));
    field->swap({0, 0}, {0, 1}, true);
    // a leads downwards (code 8), b follows it upwards.
    EXPECT_EQ(state(a.get()), 0x21u | 8u);
    EXPECT_EQ(state(b.get()), 0x31u | 8u);
    EXPECT_TRUE(a->m_leading);
    EXPECT_FALSE(b->m_leading);
    // The cells change hands inside the call itself; only the visible movement takes time.
    EXPECT_EQ(a->m_cell, Vector2<int>(0, 1));
    EXPECT_EQ(b->m_cell, Vector2<int>(0, 0));
    EXPECT_EQ(at(*field, 0, 1), a.get());
    EXPECT_EQ(at(*field, 0, 0), b.get());
    ASSERT_EQ(field->m_swaps.size(), 1u);
    EXPECT_EQ(field->m_swaps.front().a.lock(), a);
    EXPECT_EQ(field->m_swaps.front().b.lock(), b);
    EXPECT_TRUE(field->m_swap_sample.is_loaded());
    EXPECT_TRUE(field->m_possible.empty());
    EXPECT_TRUE(field->m_hint->is_dead());
    // Not a fight: no turn begins.
    EXPECT_TRUE(modes.empty());
}

TEST_F(FieldSwapTest, AnotherCallersSwapLeavesNoTrace)
{
    // Fight rules make the last check meaningful, because a player's swap here would begin a turn.
    field->m_rules = gr_fight;
    field->swap({0, 0}, {1, 0}, false);
    EXPECT_TRUE(at(*field, 1, 0)->m_moving);
    EXPECT_TRUE(field->m_swaps.empty());
    EXPECT_FALSE(field->m_swap_sample.is_loaded());
    EXPECT_EQ(field->m_possible.size(), 1u);
    EXPECT_FALSE(field->m_hint->is_dead());
    EXPECT_EQ(field->m_powerup_mode, pm_none);
}

TEST_F(FieldSwapTest, ASwapNeedsTwoTokens)
{
    // Three ways to lack a second token: a cell with nothing on it, a place marked # and a
    // position outside the board. Each must be refused without setting the first token moving.
    SharedPtr<Field> holes = board({". . #"}, {"a . ."});
    holes->swap({0, 0}, {1, 0}, true);
    holes->swap({0, 0}, {2, 0}, true);
    holes->swap({0, 0}, {-1, 0}, true);
    EXPECT_TRUE(holes->m_swaps.empty());
    EXPECT_FALSE(at(*holes, 0, 0)->m_moving);
}

TEST_F(FieldSwapTest, APlayersSwapInAFightBeginsTheTurnAndDropsTheSelection)
{
    field->m_rules = gr_fight;
    // The selected token is not part of the swap, so losing its mark is due to the turn beginning
    // and not to its being moved.
    field->select_token(SharedPtr<Token>(at(*field, 2, 0)));
    field->swap({0, 0}, {1, 0}, true);
    EXPECT_EQ(field->m_powerup_mode, pm_turn);
    // 6 is pm_turn's value, signalled exactly once.
    EXPECT_EQ(modes, std::vector<int>{6});
    EXPECT_EQ(field->m_selected.lock(), nullptr);
    EXPECT_FALSE(at(*field, 2, 0)->m_selected);
}

TEST_F(FieldSwapTest, TheBadMoveCheckSetsTheDebtForAWeakMoveWhenABetterOneWasThere)
{
    // The defaults describe a move that is judged bad, so each row spells out only what differs
    // from it.
    struct Case {
        const char* name;
        int score;
        int best;
        bool reversed = false;
        GameState state = gs_play;
        int bad_moves = 0;
        const char* talk = "bad";
        int bad_move = 2000;
        bool by_player = true;
        // The debt is the same 2001 for scores of 1000 and 2000, one above the limit of 2000, so
        // it does not grow with how weak the move was.
        int debt = 2001;
    };
    // A move is weak up to and including the limit, and the best one must lie above the limit:
    // 1000 against 2000 brings no debt although 2000 is better, and 2500 against 3000 brings none
    // because 2500 is good enough.
    const Case cases[] = {
        {"weak", 1000, 3000},
        {"listed the other way", 1000, 3000, true},
        {"exactly the limit", 2000, 3000},
        {"above the limit", 2500, 3000, false, gs_play, 0, "bad", 2000, true, 0},
        {"nothing better", 1000, 2000, false, gs_play, 0, "bad", 2000, true, 0},
        {"the border coming in", 1000, 3000, false, gs_border_in, 0, "bad", 2000, true, 0},
        {"two talks given", 1000, 3000, false, gs_play, 2, "bad", 2000, true, 0},
        {"no talk", 1000, 3000, false, gs_play, 0, "", 2000, true, 0},
        {"check off", 1000, 3000, false, gs_play, 0, "bad", -1, true, 0},
        {"not the player", 1000, 3000, false, gs_play, 0, "bad", 2000, false, 0},
    };
    for (const Case& c : cases) {
        // A new board for each row, since a swap moves tokens and a player's swap empties the
        // list.
        SharedPtr<Field> f = board({". . .", ". . ."}, {"a b c", "d e a"});
        f->m_state = c.state;
        f->m_bad_moves = c.bad_moves;
        f->m_bad_talk = StrCache(c.talk);
        f->m_bad_move = c.bad_move;
        // The same pair with its ends exchanged; the lookup has to find it whichever way round it
        // is listed.
        const PossibleSwap move = c.reversed ? PossibleSwap{{1, 0}, {0, 0}, c.score} : PossibleSwap{{0, 0}, {1, 0}, c.score};
        // The better move stands first, so taking the front entry instead of searching for the
        // played one would give the wrong score.
        f->m_possible = {{{1, 1}, {2, 1}, c.best}, move};
        f->swap({0, 0}, {1, 0}, c.by_player);
        EXPECT_EQ(f->m_bad_move_debt, c.debt) << c.name;
    }
    // A move the list does not hold is not judged.
    SharedPtr<Field> f = board({". . .", ". . ."}, {"a b c", "d e a"});
    f->m_bad_talk = StrCache("bad");
    f->m_bad_move = 2000;
    f->m_possible = {{{1, 1}, {2, 1}, 3000}};
    f->swap({0, 0}, {1, 0}, true);
    EXPECT_EQ(f->m_bad_move_debt, 0);
}

TEST_F(FieldSwapTest, SelectingMovesTheMarkAndPlaysTheSound)
{
    const SharedPtr<Token> a(at(*field, 0, 0));
    const SharedPtr<Token> b(at(*field, 1, 0));
    field->select_token(a);
    EXPECT_TRUE(field->m_select_sample.is_loaded());
    EXPECT_TRUE(a->m_selected);
    // Selection sets both low bits of the sprite's state, and deselection clears them again.
    EXPECT_EQ(a->m_sprite->state() & 3u, 3u);
    field->select_token(b);
    EXPECT_FALSE(a->m_selected);
    EXPECT_EQ(a->m_sprite->state() & 3u, 0u);
    EXPECT_TRUE(b->m_selected);
    field->select_token(nullptr);
    EXPECT_FALSE(b->m_selected);
    EXPECT_EQ(field->m_selected.lock(), nullptr);
}

TEST_F(FieldSwapTest, ThePowerupModeChangesOnlyWhileTheLevelIsPlayed)
{
    const SharedPtr<Token> a(at(*field, 0, 0));
    field->select_token(a);
    // pm_none is already the mode, so this is no change: no signal, and the selection survives.
    field->set_powerup_mode(pm_none);
    EXPECT_TRUE(modes.empty());
    EXPECT_TRUE(a->m_selected);
    // Arming drops the selection.
    field->set_powerup_mode(pm_hammer);
    EXPECT_EQ(field->m_selected.lock(), nullptr);
    EXPECT_FALSE(a->m_selected);
    field->m_state = gs_fail;
    field->set_powerup_mode(pm_none);
    EXPECT_EQ(field->m_powerup_mode, pm_hammer);
    // Only arming the hammer (1) was signalled; the request after the fail was dropped without a
    // trace.
    EXPECT_EQ(modes, std::vector<int>{1});
}

} // namespace
} // namespace tev::test
