// The token: matching, the questions the rules ask, moves and falls with their bounce, the alpha
// fade, the hover shine and selection in the sprite's state word, and the record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "tests/game/field/tokenfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/records.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

// std::isfinite turns down infinities as well as NaN, so a division by zero is caught whichever of
// the two it gives.
bool finite(const Vector2<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Uses EXPECT, not ASSERT, so one call reports each bad field together. The tests call it after
// steps whose arithmetic could divide by zero.
void expect_no_nan(const Token& t)
{
    EXPECT_TRUE(finite(t.m_position));
    EXPECT_TRUE(finite(t.m_velocity));
    EXPECT_TRUE(finite(t.m_target));
    EXPECT_TRUE(finite(t.m_kick));
    EXPECT_TRUE(finite(t.m_kick_offset));
    EXPECT_TRUE(std::isfinite(t.m_alpha));
}

// Updates in 10 ms steps until the move is over; the number of steps.
int run_move(Field& field, Token& t, int limit = 1000)
{
    int steps = 0;
    while (t.m_moving && steps < limit) {
        // The clock goes forward together with the step. Hover and shine are timed from m_time,
        // while motion and fading use the argument of update, so advancing just one would pull the
        // two apart.
        field.m_time += 10;
        t.update(10);
        ++steps;
    }
    // The loop gives up after limit steps, 10 s of play by default, so a move that never ends
    // fails here instead of hanging the test.
    EXPECT_FALSE(t.m_moving);
    return steps;
}

TEST_F(TokenTest, SkinKeysAndAttachingPutTheTokenInItsCell)
{
    SharedPtr<Field> field = build_board({". . .", ". . ."});
    SharedPtr<Token> t = make("plain");
    EXPECT_EQ(t->m_gen, 1);
    EXPECT_EQ(t->m_fall_speed, 600.0f);
    EXPECT_EQ(t->m_fall_acceleration, 2000.0f);
    EXPECT_EQ(t->m_swap_speed, 300.0f);
    EXPECT_EQ(t->m_swap_acceleration, 3000.0f);
    EXPECT_EQ(t->m_bounce_speed, 100.0f);
    EXPECT_EQ(t->m_bounce_acceleration, 1000.0f);
    EXPECT_EQ(t->m_fade_time, 200);
    // A token not yet put on a board holds this far-off cell, which no board coordinate can equal.
    EXPECT_EQ(t->m_cell, Vector2<int>(-100, -100));

    // The cell is set before add_item, which places the token by it. Cells are 52 pixels wide and
    // high, so {2, 1} gives (104, 52).
    t->set_cell({2, 1});
    field->add_item(t.get());
    EXPECT_EQ(field->cell({2, 1})->m_token, t);
    EXPECT_EQ(t->m_position, Vector2<float>(104.0f, 52.0f));
    EXPECT_TRUE(field->m_busy[0]);

    // Once the token is on the board, set_cell also moves the board's pointer: the old cell is
    // emptied, the new one filled, and the position jumps without a move.
    t->set_cell({0, 0});
    EXPECT_EQ(field->cell({2, 1})->m_token, nullptr);
    EXPECT_EQ(field->cell({0, 0})->m_token, t);
    EXPECT_EQ(t->m_position, Vector2<float>(0.0f, 0.0f));

    // Removal takes two steps: the flag marks the token, and purge_items then clears the cell's
    // pointer to it.
    t->m_removed = true;
    field->purge_items();
    EXPECT_EQ(field->cell({0, 0})->m_token, nullptr);
}

// A kind's keys are read once and kept while the skin is unchanged: a change to the tree is seen by
// the next token made, and a key whose value draws a random number draws for every token.
TEST_F(TokenTest, KindValuesFollowTheSkinAndRandomValuesAreDrawnForEachToken)
{
    // These first tokens make the kinds' keys be read before the merge. Without them the later
    // checks would not show that stored values are dropped when the skin changes.
    EXPECT_EQ(make("plain")->m_gen, 1);
    EXPECT_EQ(make<Cargo>("gold")->m_count, 2);
    EXPECT_EQ(make("plain")->m_size, Vector2<float>(52.0f, 52.0f));
    Skin::instance()->root().merge(*parse_skin("field_test_tokens { plain { gen 7 size \"(10,20)\" }\n"
                                               "  gold { count 5 }\n"
                                               "  dice [class tev::Token] : field_test_quick { gen =rand(1 2 3 4 5 6) } }\n"));
    EXPECT_EQ(make("plain")->m_gen, 7);
    EXPECT_EQ(make("plain")->m_size, Vector2<float>(10.0f, 20.0f));
    EXPECT_EQ(make<Cargo>("gold")->m_count, 5);
    // The fixed seed makes the draws repeatable. Forty draws from six values must give at least
    // four different ones; a value drawn once and kept for the kind would give a single one.
    crt_srand(3);
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i)
        drawn.insert(make("dice")->m_gen);
    EXPECT_GT(drawn.size(), 3u);
    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](int g) { return g >= 1 && g <= 6; }));
}

TEST_F(TokenTest, MatchesAsATableOfCases)
{
    // Column 0 plain, 1 gloom, 2 ice.
    SharedPtr<Field> field = build_board({". g i1", ". . .", ". . ."});
    struct Case {
        const char* what;
        int gen_a;
        int gen_b;
        Vector2<int> cell_a;
        bool moving_a;
        bool dying_b;
        int falls_a;
        int falls_b;
        bool expected;
    };
    // The rows change one condition at a time from the first, matching row. A fall count above
    // zero means still falling, while -1 does not block a match. Kind -1 matches nothing, not even
    // itself.
    const Case cases[] = {
        {"equal kinds", 1, 1, {0, 1}, false, false, 0, 0, true},
        {"other kinds", 1, 2, {0, 1}, false, false, 0, 0, false},
        {"kind -1 with kind -1", -1, -1, {0, 1}, false, false, 0, 0, false},
        {"a moving", 1, 1, {0, 1}, true, false, 0, 0, false},
        {"b dying", 1, 1, {0, 1}, false, true, 0, 0, false},
        {"a still falling", 1, 1, {0, 1}, false, false, 1, 0, false},
        {"b falling", 1, 1, {0, 1}, false, false, 0, 1, false},
        {"b below zero falls", 1, 1, {0, 1}, false, false, 0, -1, true},
        {"a in ice", 1, 1, {2, 0}, false, false, 0, 0, true},
        {"a under gloom", 1, 1, {1, 0}, false, false, 0, 0, false},
    };
    // b stands at {1, 2}, diagonal to {0, 1} and two rows below the ice, yet matches are expected
    // from both. So matches compares the tokens' kind and state and does not ask whether they are
    // neighbours.
    SharedPtr<Token> b = place(*field, "plain", {1, 2});
    for (const Case& c : cases) {
        SharedPtr<Token> a = place(*field, "plain", c.cell_a);
        a->m_gen = c.gen_a;
        b->m_gen = c.gen_b;
        a->m_moving = c.moving_a;
        b->m_dying = c.dying_b;
        a->m_fall_count = c.falls_a;
        b->m_fall_count = c.falls_b;
        EXPECT_EQ(a->matches(*b), c.expected) << c.what;
        // The cell must be empty again before the next row places its own token there; several
        // rows use {0, 1}.
        a->m_removed = true;
        field->purge_items();
    }
    // Gloom on the other token's cell too.
    SharedPtr<Token> a = place(*field, "plain", {0, 1});
    // b is put into a state that matches, so the gloom on its new cell is the one thing left to
    // refuse.
    b->m_dying = false;
    b->m_fall_count = 0;
    b->m_gen = 1;
    b->set_cell({1, 0});
    EXPECT_FALSE(a->matches(*b));
}

// The two covers differ: ice stops falling, sliding and swapping and makes the token fixed, while
// gloom stops the swap but lets the token fall.
TEST_F(TokenTest, IceHoldsAndGloomBlocksTheSwap)
{
    SharedPtr<Field> field = build_board({". g i1", ". . ."});
    SharedPtr<Token> free_token = place(*field, "plain", {0, 0});
    SharedPtr<Token> gloomed = place(*field, "plain", {1, 0});
    SharedPtr<Token> frozen = place(*field, "plain", {2, 0});
    EXPECT_TRUE(free_token->can_fall());
    EXPECT_TRUE(free_token->can_swap());
    EXPECT_FALSE(free_token->is_fixed());
    EXPECT_TRUE(gloomed->can_fall());
    EXPECT_FALSE(gloomed->can_swap());
    EXPECT_FALSE(frozen->can_fall());
    EXPECT_FALSE(frozen->can_slide());
    EXPECT_FALSE(frozen->can_swap());
    EXPECT_TRUE(frozen->is_fixed());

    // Outside the active rectangle a token does not swap; moving or falling it neither falls nor swaps.
    free_token->m_fall_count = 1;
    EXPECT_FALSE(free_token->can_swap());
    free_token->m_fall_count = 0;
    free_token->m_moving = true;
    EXPECT_FALSE(free_token->can_fall());
    EXPECT_FALSE(free_token->can_swap());
    // This token was never added to a field, so it has no board to ask and must answer no to both
    // questions.
    SharedPtr<Token> loose = make("plain");
    EXPECT_FALSE(loose->can_fall());
    EXPECT_FALSE(loose->can_swap());
}

TEST_F(TokenTest, AChainedFallAcceleratesOnlyOnItsFirstStepAndBouncesByItsLength)
{
    SharedPtr<Field> field = build_board({".", ".", ".", ".", "."});
    SharedPtr<Token> t = place(*field, "plain", {0, 0});
    // The first fall starts from rest with the skin's fall acceleration and top speed. The board's
    // pointers change at once, before the token arrives, so the cell above is already free for
    // another one.
    t->fall_to({0, 1});
    EXPECT_EQ(t->m_velocity, Vector2<float>(0.0f, 0.0f));
    EXPECT_EQ(t->m_acceleration, 2000.0f);
    EXPECT_EQ(t->m_max_speed, 600.0f);
    EXPECT_EQ(field->cell({0, 1})->m_token, t);
    EXPECT_EQ(field->cell({0, 0})->m_token, nullptr);
    run_move(*field, *t);
    EXPECT_EQ(t->m_position, Vector2<float>(0.0f, 52.0f));
    const Vector2<float> arrived = t->m_velocity;
    EXPECT_GT(arrived.y, 0.0f);

    // The gravity pass gives the next steps before the bounce.
    t->fall_to({0, 2});
    // The arrival speed is carried into the next step, so a chain runs on without a stop at each
    // cell. An acceleration of 100000 is worth 1000 in a 10 ms step, more than the top speed of
    // 600.
    EXPECT_EQ(t->m_velocity, arrived);
    EXPECT_EQ(t->m_acceleration, 100000.0f);
    run_move(*field, *t);
    t->fall_to({0, 3});
    EXPECT_EQ(t->m_acceleration, 100000.0f);
    run_move(*field, *t);
    EXPECT_EQ(t->m_fall_count, 3);

    // An update that finds the token at rest with falls counted takes this as the end of the
    // chain: it clears the count and starts the bounce. That is why fall_to had to be called
    // before this update in the steps above.
    field->m_time += 10;
    t->update(10);
    EXPECT_EQ(t->m_fall_count, 0);
    EXPECT_TRUE(t->m_moving);
    // The bounce speed is the skin's 100 times a factor that grows with the fall: 0.2 + 0.2 for
    // each step fits the tested values. Three steps give 0.8, so 80 upwards. The target stays the
    // landing point, 3 * 52 = 156.
    EXPECT_FLOAT_EQ(t->m_velocity.y, -80.0f);
    EXPECT_FLOAT_EQ(t->m_max_speed, 80.0f);
    EXPECT_EQ(t->m_acceleration, 1000.0f);
    EXPECT_EQ(t->m_target, Vector2<float>(0.0f, 156.0f));
    // One pixel back against the fall, then home again.
    EXPECT_LT(t->m_position.y, 156.0f);
    run_move(*field, *t);
    EXPECT_EQ(t->m_position, Vector2<float>(0.0f, 156.0f));
    expect_no_nan(*t);
}

TEST_F(TokenTest, LongFallsBounceAtMostAtOnePointFourTimesTheBounceSpeed)
{
    SharedPtr<Field> field = build_board({".", ".", ".", ".", ".", ".", ".", ".", ".", ".", "."});
    struct Case {
        int steps;
        float factor;
    };
    // One step gives 0.4 and five give 1.2. Ten would give 2.2 at the same rate but are held at
    // 1.4, so the speeds expected are 40, 120 and 140.
    for (const Case c : {Case{1, 0.4f}, Case{5, 1.2f}, Case{10, 1.4f}}) {
        SharedPtr<Token> t = place(*field, "plain", {0, 0});
        // The falls are ordered one after another without waiting for arrivals. Each call still
        // adds one to the fall count, and the token then runs straight to the last target.
        for (int i = 1; i <= c.steps; ++i)
            t->fall_to({0, i});
        run_move(*field, *t);
        // run_move stops on arrival, before the bounce; this further update starts it.
        t->update(10);
        EXPECT_NEAR(t->m_velocity.y, -c.factor * 100.0f, 1e-3f) << c.steps;
        t->m_removed = true;
        field->purge_items();
    }
}

TEST_F(TokenTest, LeavingTheActiveRectangleFadesToAThirdAndBack)
{
    SharedPtr<Field> field = build_board({". .", ". ."});
    SharedPtr<Token> t = place(*field, "plain", {0, 0});
    t->update(20);
    EXPECT_EQ(t->m_visibility, 2);
    EXPECT_EQ(t->m_alpha, 1.0f);

    // Off the board's rectangle: 0.7 of the fade time to reach 0.3.
    t->m_cell = {5, 5};
    // The fade time of 200 ms is for the full range from 1 to 0, so each 20 ms step takes 0.1. Six
    // steps reach 0.4 and the seventh reaches 0.3.
    for (int i = 0; i < 6; ++i)
        t->update(20);
    EXPECT_EQ(t->m_alpha_target, 0.3f);
    EXPECT_NEAR(t->m_alpha, 0.4f, 1e-5f);
    t->update(20);
    EXPECT_NEAR(t->m_alpha, 0.3f, 1e-5f);
    // One step more must not pass the target; the value is now compared exactly, since the fade
    // settles on 0.3 itself.
    t->update(20);
    EXPECT_EQ(t->m_alpha, 0.3f);

    t->m_cell = {1, 1};
    // Back inside, 70 of 200 ms add 0.35 to 0.3, which gives 0.65. The long step after it would
    // overshoot by far and is held at 1.
    t->update(70);
    EXPECT_EQ(t->m_alpha_target, 1.0f);
    EXPECT_NEAR(t->m_alpha, 0.65f, 1e-5f);
    t->update(1000);
    EXPECT_EQ(t->m_alpha, 1.0f);
}

TEST_F(TokenTest, HoveringOverAHundredAndFiftyMillisecondsStartsOneShineThatAMoveEnds)
{
    SharedPtr<Field> field = build_board({". .", ". ."});
    SharedPtr<Token> t = place(*field, "plain", {0, 0});
    field->m_time = 1000;
    t->set_hovered(true);
    EXPECT_EQ(t->m_hover_time, 1000);
    // Exactly 150 ms of hovering is not enough; the shine starts at 151. The low two bits of the
    // state word hold it, with 2 for the shine and 3 for a selected token.
    field->m_time = 1150;
    t->update(10);
    EXPECT_EQ(t->m_sprite->state() & 3u, 0u);
    field->m_time = 1151;
    t->update(10);
    EXPECT_EQ(t->m_sprite->state() & 3u, 2u);
    // The start time is reset to -1 when the shine begins, so hovering on does not start a second
    // one.
    EXPECT_EQ(t->m_hover_time, -1);

    t->start_move(false, {52.0f, 0.0f}, {0.0f, 0.0f}, 100.0f, 100.0f);
    EXPECT_EQ(t->m_sprite->state() & 3u, 0u);
    // Still hovered, but the shine came once.
    for (int i = 0; i < 5; ++i) {
        field->m_time += 100;
        t->update(100);
    }
    EXPECT_EQ(t->m_sprite->state() & 3u, 0u);
}

TEST_F(TokenTest, TheShineEndsWithItsChildsTimerOrAtOnceWithoutAShineChild)
{
    SharedPtr<Field> field = build_board({". ."});
    SharedPtr<Token> t = place(*field, "plain", {0, 0});
    field->m_time = 0;
    t->set_hovered(true);
    field->m_time = 200;
    t->update(10);
    ASSERT_EQ(t->m_sprite->state() & 3u, 2u);
    // The shine began at 200. It must still be running 60 ms later and be over by 410, which
    // leaves some room around the child's timer.
    field->m_time = 260;
    t->update(10);
    EXPECT_EQ(t->m_sprite->state() & 3u, 2u);
    field->m_time = 400;
    t->update(10);
    field->m_time = 410;
    t->update(10);
    EXPECT_EQ(t->m_sprite->state() & 3u, 0u);

    SharedPtr<Token> bare = place(*field, "plain", {1, 0});
    // With no shine child there is no timer to wait for, so a single update has to clear the bits;
    // otherwise they would stay set.
    bare->m_sprite = MarkSprite::make("bare");
    bare->m_sprite->set_state_word(2);
    bare->update(10);
    EXPECT_EQ(bare->m_sprite->state(), 0u);
}

TEST_F(TokenTest, SelectionAndSwapsInTheStateWordWithTheSpritesEndEvents)
{
    SharedPtr<Field> field = build_board({". . .", ". . .", ". . ."});
    SharedPtr<Token> t = place(*field, "plain", {1, 1});
    SpriteLogic* logic = t->m_sprite->own_logic();
    ASSERT_NE(logic, nullptr);
    // Sends a named event straight to the sprite's logic, as if an animation had ended, so the
    // test need not play one.
    auto fire = [&](const char* name) { logic->fire(SpriteLogic::Event{t->m_sprite.get(), StrCache(name), 0}); };

    t->set_selected(true);
    EXPECT_EQ(t->m_sprite->state(), 3u);
    // The end of the select animation must not clear the bits while the token is still selected.
    fire("end_select");
    EXPECT_EQ(t->m_sprite->state(), 3u);
    t->set_selected(false);
    EXPECT_EQ(t->m_sprite->state(), 0u);
    // The token is no longer selected here, so end_select clears the low four bits and leaves
    // 0x10, which belongs to the swap.
    t->m_sprite->set_state_word(0x1Fu);
    fire("end_select");
    EXPECT_EQ(t->m_sprite->state(), 0x10u);

    struct Case {
        Vector2<int> to;
        bool leading;
        u32 word;
    };
    // Bits 4 and 8 hold the direction: 12 right, 8 down, 4 left, 0 up for the leading token. The
    // other one, marked by 0x10, gets the code of the opposite direction, so both partners of a
    // swap share it: the leader going right and its partner going left each carry 12.
    const Case cases[] = {
        {{2, 1}, true, 0x21u | 12u}, {{1, 2}, true, 0x21u | 8u}, {{0, 1}, true, 0x21u | 4u}, {{1, 0}, true, 0x21u},
        {{2, 1}, false, 0x31u | 4u}, {{1, 2}, false, 0x31u},     {{0, 1}, false, 0x31u | 12u}, {{1, 0}, false, 0x31u | 8u},
    };
    for (const Case& c : cases) {
        // The bits above 0x3F are set first to show that a swap changes its own part of the word
        // and keeps the rest.
        t->m_sprite->set_state_word(0xC0u);
        t->set_cell({1, 1});
        t->m_moving = false;
        t->swap_to(c.to, c.leading);
        EXPECT_EQ(t->m_sprite->state(), 0xC0u | c.word) << c.to.x << "," << c.to.y << " " << c.leading;
        EXPECT_EQ(t->m_cell, c.to);
        EXPECT_EQ(t->m_max_speed, 300.0f);
        EXPECT_EQ(t->m_leading, c.leading);
        EXPECT_EQ(t->layer(), c.leading ? 8 : 7);
        run_move(*field, *t);
        // Arrival ends the lead. The token is in layer 8 instead of 7 for the length of the move
        // alone.
        EXPECT_FALSE(t->m_leading);
    }
    // The end event clears the low six bits, all that a swap writes, and keeps 0xC0. For a dying
    // token it is ignored, so the word stays as it was.
    fire("end");
    EXPECT_EQ(t->m_sprite->state(), 0xC0u);
    t->m_sprite->set_state_word(0x3Fu);
    t->m_dying = true;
    fire("end");
    EXPECT_EQ(t->m_sprite->state(), 0x3Fu);
}

TEST_F(TokenTest, ACleanDestinationRefusesTheMove)
{
    SharedPtr<Field> field = build_board({". ."});
    SharedPtr<Token> t = place(*field, "plain", {0, 0});
    field->cell({1, 0})->clean = 1;
    LogCapture log("error");
    t->move_to({1, 0}, {0.0f, 0.0f}, 100.0f, 100.0f, false);
    EXPECT_THAT(log.text(), HasSubstr("Clean destination point!"));
    // The refusal comes before anything is changed: the error is logged, the token keeps its cell
    // and no motion starts.
    EXPECT_THAT(log.text(), HasSubstr("File token"));
    EXPECT_EQ(t->m_cell, Vector2<int>(0, 0));
    EXPECT_FALSE(t->m_moving);
    EXPECT_TRUE(t->m_landing);
}

TEST_F(TokenTest, MotionNeverProducesNaN)
{
    SharedPtr<Field> field = build_board({". ."});
    SharedPtr<Token> t = place(*field, "plain", {0, 0});
    // A move onto the point it stands on ends at the next update with its velocity kept.
    t->start_move(true, t->m_position, {5.0f, -5.0f}, 100.0f, 1000.0f);
    t->update(10);
    EXPECT_FALSE(t->m_moving);
    EXPECT_EQ(t->m_velocity, Vector2<float>(5.0f, -5.0f));
    EXPECT_EQ(t->m_position, Vector2<float>(0.0f, 0.0f));
    expect_no_nan(*t);

    // A landing with no velocity stays where it is and bounces.
    t->m_velocity = {0.0f, 0.0f};
    // The bounce goes against the arrival velocity, and here that has no direction. The token must
    // still start its bounce and finish it.
    t->m_fall_count = 2;
    t->update(10);
    EXPECT_EQ(t->m_position, Vector2<float>(0.0f, 0.0f));
    EXPECT_TRUE(t->m_moving);
    expect_no_nan(*t);
    run_move(*field, *t);
    expect_no_nan(*t);

    // No fade time, no step.
    t->m_fade_time = 0;
    t->m_cell = {9, 9};
    t->update(0);
    expect_no_nan(*t);
}

TEST_F(TokenTest, TheKickMovesOnlyTheDrawnSpriteAndSpringsBack)
{
    SharedPtr<Field> field = build_board({". ."});
    SharedPtr<Token> t = place(*field, "plain", {1, 0});
    // set_kick is ignored by a plain token, while add_kick takes effect, so the rest of the test
    // uses the second.
    t->set_kick({10.0f, 0.0f});
    EXPECT_EQ(t->m_kick, Vector2<float>(0.0f, 0.0f)); // a plain token is never destroyed by a hit
    t->add_kick({10.0f, 0.0f});
    t->update(10);
    // In 10 ms the kick falls from 10 to 9 and the offset grows to 0.9. The sprite is then drawn
    // at 52 + 0.9, while position(), the token's place on the board, stays at 52.
    EXPECT_FLOAT_EQ(t->m_kick.x, 9.0f);
    EXPECT_FLOAT_EQ(t->m_kick_offset.x, 0.9f);
    EXPECT_EQ(t->sprite_position(), Vector2<float>(52.9f, 0.0f));
    EXPECT_EQ(t->position(), Vector2<float>(52.0f, 0.0f));
    // Two more seconds of updates, enough for the offset to die away to within a thousandth of a
    // pixel.
    for (int i = 0; i < 200; ++i)
        t->update(10);
    EXPECT_NEAR(t->m_kick_offset.x, 0.0f, 1e-3f);
}

TEST_F(TokenTest, LightScalesAndDimsTheToken)
{
    SharedPtr<Field> field = build_board({". ."});
    SharedPtr<Token> t = place(*field, "plain", {0, 0});
    *field->light_at({0, 0}) = 0.5f;
    t->m_alpha = 0.8f;
    // Light works on the two values differently: at 0.5 the scale drops just to 0.75, while the
    // alpha is multiplied by it, 0.8 * 0.5 = 0.4. A cell off the board has no light value and
    // counts as fully lit.
    EXPECT_FLOAT_EQ(t->scale().x, 0.75f);
    EXPECT_FLOAT_EQ(t->alpha(), 0.4f);
    t->m_cell = {40, 40};
    EXPECT_FLOAT_EQ(t->scale().x, 1.0f);
    EXPECT_FLOAT_EQ(t->alpha(), 0.8f);
}

// ---- the record -------------------------------------------------------------------------------

class TokenRecordTest : public TokenTest {
protected:
    // The prize and the alpha target are given values other than the defaults of -1 and 1, so the
    // tests of older records can tell a field that was read from one left at its default. The
    // negative row checks that the sign survives.
    SharedPtr<Token> sample()
    {
        SharedPtr<Token> t = make("plain");
        t->m_cell = {3, -2};
        t->m_prize = 1;
        t->m_moving = true;
        t->m_landing = false;
        t->m_target = {1.5f, 2.5f};
        t->m_velocity = {-3.0f, 4.0f};
        t->m_max_speed = 250.0f;
        t->m_acceleration = 900.0f;
        t->m_alpha = 0.5f;
        t->m_alpha_target = 0.3f;
        t->m_fall_count = 4;
        t->m_dying = true;
        return t;
    }

    static std::vector<u8> record_of(const Token& t)
    {
        return write_bytes([&](BStream& s) { t.write(s); });
    }

    // Reads into a bare Token that belongs to no field and was not made from a kind, so whatever
    // it holds afterwards comes from the record, the skin or the defaults.
    static Token read_back(const std::vector<u8>& record)
    {
        Token back;
        read_bytes(record, [&](BStream& s) { back.read(s); });
        return back;
    }
};

TEST_F(TokenRecordTest, RoundTripAndTheSkinsValues)
{
    const std::vector<u8> record = record_of(*sample());
    // The first byte is the record's version.
    ASSERT_EQ(record[0], 2u);
    Token back = read_back(record);
    EXPECT_EQ(back.m_cell, Vector2<int>(3, -2));
    EXPECT_EQ(back.m_prize, 1);
    EXPECT_TRUE(back.m_moving);
    EXPECT_FALSE(back.m_landing);
    EXPECT_EQ(back.m_target, Vector2<float>(1.5f, 2.5f));
    EXPECT_EQ(back.m_velocity, Vector2<float>(-3.0f, 4.0f));
    EXPECT_EQ(back.m_max_speed, 250.0f);
    EXPECT_EQ(back.m_acceleration, 900.0f);
    EXPECT_EQ(back.m_alpha, 0.5f);
    EXPECT_EQ(back.m_alpha_target, 0.3f);
    EXPECT_EQ(back.m_fall_count, 4);
    EXPECT_TRUE(back.m_dying);
    // The sample did not set the kind number, fade time or sprite; reading finds them again
    // through the token's kind in the skin.
    EXPECT_EQ(back.m_gen, 1);
    EXPECT_EQ(back.m_fade_time, 200);
    EXPECT_NE(back.m_sprite, nullptr);
    // Writing the token again must give the same bytes, which also covers parts of the record not
    // compared one by one above.
    EXPECT_EQ(record_of(back), record);
}

TEST_F(TokenRecordTest, OlderVersionsReadWithoutTheirLaterFields)
{
    std::vector<u8> record = record_of(*sample());
    // From the end: dying 1, fall count 4, alpha target 4; without the target, the prize lies 39 back.
    std::vector<u8> v1 = record;
    v1[0] = 1;
    // Version 1 has no alpha target. Its 4 bytes lie before the last 5, the fall count and the
    // dying flag, so the cut runs from 9 to 5 bytes before the end.
    v1.erase(v1.end() - 9, v1.end() - 5);
    Token back = read_back(v1);
    EXPECT_EQ(back.m_alpha_target, 1.0f);
    EXPECT_EQ(back.m_prize, 1);
    EXPECT_EQ(back.m_fall_count, 4);

    std::vector<u8> v0 = v1;
    v0[0] = 0;
    // Built from v1, so the alpha target is already gone. After the prize come two flags, 8 bytes
    // each of target and velocity, three floats, the fall count and the dying flag: 2 + 16 + 12 +
    // 4 + 1 = 35. The prize's own 4 bytes start at 39.
    v0.erase(v0.end() - 39, v0.end() - 35);
    Token oldest = read_back(v0);
    EXPECT_EQ(oldest.m_prize, -1);
    EXPECT_EQ(oldest.m_cell, Vector2<int>(3, -2));
    EXPECT_EQ(oldest.m_alpha_target, 1.0f);
    EXPECT_TRUE(oldest.m_dying);
}

TEST_F(TokenRecordTest, ALaterVersionAndEveryCutAreRefused)
{
    std::vector<u8> record = record_of(*sample());
    std::vector<u8> later = record;
    // One above the current version 2: an unknown layout must be refused by its number, not read
    // as if it were known.
    later[0] = 3;
    EXPECT_EQ(read_error(later, [](BStream& s) { Token().read(s); }), "Stream [memory buffer]: unsupported version.");
    // A record that ends early must fail at whatever length it is cut, never give a half-read
    // token.
    expect_every_cut_fails(record, [] { return [](BStream& s) { Token().read(s); }; });
}

} // namespace
} // namespace tev::test
