/*
 * Plays the field's matching on small boards written as text, one string of cells and one of
 * tokens for each row. Some tests run match_step once to see which runs are found, others call
 * hit_cell or frog_strike directly to see what a hit does, and the swap and talk tests go through
 * whole frames until the board has calmed down. Results are read from the cells and tokens and
 * from traces the field leaves: waves, noted sound keys, sprites on its layers and the busy flags.
 * Sounds are checked through their samples, which stay unloaded until played.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/service/game.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

class FieldMatchTest : public MatchTest {};

TEST_F(FieldMatchTest, ARunDiesAndCountsACombo)
{
    // The three a in the top row are the sole run; the lower row is there to stay unmatched.
    SharedPtr<Field> field = board({". . . .", ". . . ."}, {"a a a b", "c d e c"});
    field->match_step(20);
    EXPECT_TRUE(at(*field, 0, 0)->m_dying);
    EXPECT_TRUE(at(*field, 2, 0)->m_dying);
    EXPECT_FALSE(at(*field, 3, 0)->m_dying);
    EXPECT_EQ(field->m_sounds.m_combo, 1);
    EXPECT_EQ(field->m_elapsed, 20);
    // A wave from each hit cell.
    ASSERT_EQ(field->m_waves.size(), 3u);
    // Column 2 at 52 pixels a cell gives 104.
    EXPECT_EQ(field->m_waves[2].centre, Vector2<float>(104.0f, 0.0f));
    EXPECT_EQ(field->m_waves[2].amplitude, 10.0f);
    EXPECT_EQ(field->m_waves[2].radius, 160.0f);
    EXPECT_EQ(field->m_waves[2].duration, 1);
    // The keys form a set, so three tokens dying together leave a single entry.
    EXPECT_EQ(field->m_sounds.keys[0], std::set<int>{ct_none});

    // Nothing matched: the combo stays while the dying tokens keep the board busy.
    field->m_busy[0] = true;
    // The second step must not find the dying tokens as a new run, or the combo would reach 2.
    field->match_step(20);
    EXPECT_EQ(field->m_sounds.m_combo, 1);
}

TEST_F(FieldMatchTest, TheCrossingCellOfATIsHitTwiceAndItsTokenDiesOnce)
{
    // The row of three and the column of four share cell (1, 0), which makes seven hits on six
    // tokens.
    SharedPtr<Field> field =
        board({"p2 p2 p2", ". p2 .", ". . .", ". . ."}, {"a a a", "b a c", "d a e", "c a b"});
    field->match_step(20);
    // Seven hits, the crossing cell's plate broken twice, the others once.
    EXPECT_EQ(field->m_waves.size(), 7u);
    // Two hits take this plate from 2 to 0, while the plates hit once go from 2 to 1.
    EXPECT_EQ(field->cell({1, 0})->m_plate, 0);
    EXPECT_EQ(field->cell({0, 0})->m_plate, 1);
    EXPECT_EQ(field->cell({1, 1})->m_plate, 1);
    for (const Vector2<int> p : {Vector2<int>{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}, {1, 3}})
        EXPECT_TRUE(at(*field, p.x, p.y)->m_dying) << p.x << "," << p.y;
    // This b stands beside the column and under the row, but belongs to neither run.
    EXPECT_FALSE(at(*field, 0, 1)->m_dying);
}

TEST_F(FieldMatchTest, AnIcedTokenCompletesARunAndStays)
{
    // The ice does not keep the middle token out of the run, but it uses up the hit: ice goes from
    // 1 to 0 and the token lives.
    SharedPtr<Field> field = board({". i1 ."}, {"a a a"});
    field->match_step(20);
    EXPECT_TRUE(at(*field, 0, 0)->m_dying);
    EXPECT_FALSE(at(*field, 1, 0)->m_dying);
    EXPECT_EQ(field->cell({1, 0})->m_ice, 0);
    // The key is the ice state before the hit, 1, not the 0 it leaves.
    EXPECT_EQ(field->m_sounds.keys[2], std::set<int>{1});
    // The broken chain's effect on layer 0.
    EXPECT_EQ(field->m_layers[0].children().size(), 1u);
}

// One hit on the middle cell of a 3 x 3 board: the cells and number of hits going in, then the
// ice, the plate and the token's fate expected afterwards.
struct HitCase {
    const char* name;
    std::vector<std::string> cells;
    int hits;
    int ice;
    int plate;
    bool dies;
};

TEST_F(FieldMatchTest, AHitBreaksIceThenTheTokenThenThePlate)
{
    // With five hits on p2i2, two take the ice from 2 to 0, the third kills the token and brings
    // the plate to 1, the fourth brings it to 0 and the fifth finds nothing left. Plate 3 does not
    // step down: two single steps would leave 1, yet 0 is expected.
    const std::vector<HitCase> cases = {
        {"5 hits", {". . .", ". p2i2 .", ". . ."}, 5, 0, 0, true},
        {"3 hits", {". . .", ". p2i2 .", ". . ."}, 3, 0, 1, true},
        {"1 hit", {". . .", ". p2i2 .", ". . ."}, 1, 1, 2, false},
        {"0 hits", {". . .", ". p2i2 .", ". . ."}, 0, 2, 2, false},
        {"a plate 3 on a diagonal holds the plate", {"p3 . .", ". p2i2 .", ". . ."}, 5, 0, 2, true},
        {"plate 3 breaks at once", {". . .", ". p3 .", ". . ."}, 2, 0, 0, true},
    };
    for (const HitCase& c : cases) {
        // Names the case in any failure message, since the checks below are the same for all of
        // them.
        SCOPED_TRACE(c.name);
        SharedPtr<Field> field = board(c.cells, {". . .", ". a .", ". . ."});
        field->hit_cell({1, 1}, c.hits, 1);
        EXPECT_EQ(field->cell({1, 1})->m_ice, c.ice);
        EXPECT_EQ(field->cell({1, 1})->m_plate, c.plate);
        EXPECT_EQ(at(*field, 1, 1)->m_dying, c.dies);
    }
}

TEST_F(FieldMatchTest, AHitNotesItsSoundsAndLeavesPlateHitsOnLayerZero)
{
    SharedPtr<Field> field = board({"p2i2"}, {"a"});
    // The marked plates have no hit sprites; give state 2 two of them.
    GameData::instance()->m_plates[2].m_destroy = {MarkSprite::make("hit_a"), MarkSprite::make("hit_b")};
    field->hit_cell({0, 0}, 3, 1);
    // Each key is the state a hit met: ice 2 and then 1, and plate 2 on the third hit, which also
    // killed the token.
    EXPECT_EQ(field->m_sounds.keys[2], (std::set<int>{1, 2}));
    EXPECT_EQ(field->m_sounds.keys[1], std::set<int>{2});
    EXPECT_EQ(field->m_sounds.keys[0], std::set<int>{ct_none});
    // Two chain effects and one plate hit.
    ASSERT_EQ(field->m_layers[0].children().size(), 3u);
    // The plate hit is added last, after the chain effects. Either of the two sprites may have
    // been chosen, so both names are accepted.
    const Sprite& hit = *field->m_layers[0].children().back();
    EXPECT_TRUE(hit.name().str() == "hit_a" || hit.name().str() == "hit_b");
    EXPECT_EQ(hit.position(), Vector2<float>(0.0f, 0.0f));
}

TEST_F(FieldMatchTest, AHitClearsTheGloomOfTheCellAndItsFourNeighbours)
{
    SharedPtr<Field> field = board({"g g g", "g g g", "g g g"}, {});
    field->hit_cell({1, 1}, 1, 1);
    EXPECT_EQ(kinds(*field).size(), 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(field->cell({x, y})->m_gloom, x != 1 && y != 1) << x << "," << y;
    EXPECT_TRUE(field->m_sounds.gloom_cleared);
}

TEST_F(FieldMatchTest, AHitOnANonCargoTokenLeavesIt)
{
    SharedPtr<Field> field = board({". .", "# ."}, {"s ."});
    field->hit_cell({0, 0}, 1, 3);
    EXPECT_FALSE(at(*field, 0, 0)->m_dying);
    // Nothing for a hole or a cell outside the board.
    field->hit_cell({0, 1}, 1, 3);
    field->hit_cell({5, 5}, 1, 3);
    // The single wave comes from the first hit: a token that survives still gets one, while the
    // hole and the outside cell add none.
    EXPECT_EQ(field->m_waves.size(), 1u);
}

// A swap by the player as the field would record it.
void player_swap(Field& field, const Vector2<int>& a, const Vector2<int>& b)
{
    // Strong references keep both tokens alive while they change cells.
    const SharedPtr<Token> ta = field.cell(a)->m_token;
    const SharedPtr<Token> tb = field.cell(b)->m_token;
    // Frees the target cell before ta moves into it.
    field.cell(b)->release_token(tb.get());
    ta->swap_to(b, true);
    tb->swap_to(a, false);
    // The field needs this record to judge the swap later and to send the pair back if nothing
    // matched.
    field.m_swaps.push_back({ta, tb});
}

TEST_F(FieldMatchTest, ASwapThatMatchesNothingGoesBackOnceBothTokensArrived)
{
    // Swapping the first two tokens gives b a c over d e a, which holds no run.
    SharedPtr<Field> field = board({". . .", ". . ."}, {"a b c", "d e a"});
    field->m_mismatch_sample = ResHandle<Sample>("field_test.wav");
    const std::vector<std::string> before = kinds(*field);
    const SharedPtr<Token> a(at(*field, 0, 0));
    player_swap(*field, {0, 0}, {1, 0});
    frame(*field);
    // Still moving: the record waits.
    EXPECT_EQ(field->m_swaps.size(), 1u);
    // The cells change hands at once, although the tokens are still travelling.
    EXPECT_EQ(at(*field, 1, 0), a.get());
    settle(*field);
    // The mismatch sound was played, which loaded its sample.
    EXPECT_TRUE(field->m_mismatch_sample.is_loaded());
    EXPECT_TRUE(field->m_swaps.empty());
    // Compares the whole board, so a swap back that disturbed another cell would show as well.
    EXPECT_EQ(kinds(*field), before);
    EXPECT_EQ(a->m_cell, Vector2<int>(0, 0));
}

TEST_F(FieldMatchTest, ASwapThatMatchesStays)
{
    // Swapping the left column gives a a a over b c d, so the top row matches.
    SharedPtr<Field> field = board({". . .", ". . ."}, {"b a a", "a c d"});
    field->m_mismatch_sample = ResHandle<Sample>("field_test.wav");
    // Held so that the token can still be inspected after the board has been refilled.
    const SharedPtr<Token> b(at(*field, 0, 0));
    player_swap(*field, {0, 1}, {0, 0});
    settle(*field);
    EXPECT_TRUE(field->m_swaps.empty());
    // b went down and stayed there; the run above it was destroyed and refilled.
    EXPECT_EQ(b->m_cell, Vector2<int>(0, 1));
    EXPECT_FALSE(b->m_removed);
    // A sample still unloaded shows that the mismatch sound was not played.
    EXPECT_FALSE(field->m_mismatch_sample.is_loaded());
}

TEST_F(FieldMatchTest, AFailedSwapInAFightKeepsTheTurn)
{
    SharedPtr<Field> field = board({". . .", ". . ."}, {"a b c", "d e a"});
    field->m_rules = gr_fight;
    field->m_powerup_mode = pm_turn;
    std::vector<int> modes;
    field->m_powerup_mode_changed.connect([&modes](PowerupMode p) { modes.push_back(p); }, this);
    player_swap(*field, {0, 0}, {1, 0});
    settle(*field);
    // The failed swap takes the mode from pm_turn back to pm_none, and listeners hear of it
    // exactly once.
    EXPECT_EQ(field->m_powerup_mode, pm_none);
    EXPECT_EQ(modes, std::vector<int>{0});
}

TEST_F(FieldMatchTest, AGroupOfFourDuringAFightTurnGivesAnExtraMove)
{
    SoundData* sound = GameData::sound(StrCache("extra_move"));
    ASSERT_NE(sound, nullptr);
    // A fresh handle starts unloaded, so finding it loaded after the step proves the sound was
    // played.
    sound->m_sample = ResHandle<Sample>("field_test.wav");
    SharedPtr<Field> field = board({". . . . ."}, {"a a a a b"});
    field->m_rules = gr_fight;
    field->m_powerup_mode = pm_turn;
    std::vector<int> modes;
    field->m_powerup_mode_changed.connect([&modes](PowerupMode p) { modes.push_back(p); }, this);
    field->match_step(20);
    EXPECT_EQ(field->m_powerup_mode, pm_none);
    EXPECT_EQ(modes, std::vector<int>{0});
    EXPECT_TRUE(sound->m_sample.is_loaded());
    // The text floats once, from the first hit; the others find the turn already kept.
    ASSERT_EQ(field->m_layers[1].children().size(), 1u);
    EXPECT_EQ(field->m_layers[1].children().front()->position(), Vector2<float>(0.0f, 0.0f));
}

// A talk left with the board waits for it at rest: shown sooner it would hold the run's tokens
// between the cells; asked again meanwhile, it comes once. One still waiting when the level is
// decided is dropped.
TEST_F(FieldMatchTest, ATalkLeftWithTheBoardWaitsForItAtRest)
{
    // This tip is asked for by hand below, so the test does not depend on the field choosing to
    // give it.
    const StrCache tip("m3_fight_4x");
    TalkData* talk = GameData::talk(tip);
    ASSERT_NE(talk, nullptr);
    // A once-talk leaves its mark in the profile when it is given.
    talk->m_once = true;
    Game game;
    game.m_talk_screens = 1;
    profile.m_talks_shown.clear();
    // The lower rows alternate c and d, leaving the row of four a as the only run at the start.
    SharedPtr<Field> field = board({". . . . .", ". . . . .", ". . . . ."}, {"a a a a b", "c d c d c", "d c d c d"});
    field->m_rules = gr_fight;
    frame(*field);
    // The second request must not queue the tip again, which the one-entry list below confirms.
    field->talk_at_rest(tip);
    field->talk_at_rest(tip);
    EXPECT_EQ(field->m_due_talks, std::vector<StrCache>{tip});
    field->start_due_talks();
    EXPECT_FALSE(field->at_rest());
    EXPECT_FALSE(field->talk_may_open());
    EXPECT_EQ(profile.m_talks_shown.count(tip), 0u) << "the run has not gone yet";
    // Bounded at 500 frames, so a board that never comes to rest fails the checks below instead of
    // hanging the test.
    for (int i = 0; i < 500 && !field->m_due_talks.empty(); ++i) {
        frame(*field);
        field->start_due_talks();
        // The profile mark tells when the talk was given; in that same frame the board must be at
        // rest.
        if (profile.m_talks_shown.count(tip))
            EXPECT_TRUE(field->at_rest());
    }
    EXPECT_EQ(profile.m_talks_shown.count(tip), 1u);
    EXPECT_TRUE(field->m_due_talks.empty());

    // Without clearing the mark, the tip could be refused for having been given already, and the
    // check would say nothing about the win.
    profile.m_talks_shown.clear();
    field->talk_at_rest(tip);
    field->set_state(gs_win);
    field->start_due_talks();
    EXPECT_TRUE(field->m_due_talks.empty());
    EXPECT_EQ(profile.m_talks_shown.count(tip), 0u);
}

TEST_F(FieldMatchTest, AGroupOfThreeOrNoTurnGivesNoExtraMove)
{
    // Each case lacks one of the two conditions: three tokens during a turn, then four tokens
    // outside one.
    const std::vector<std::pair<std::string, PowerupMode>> cases{{"a a a b", pm_turn}, {"a a a a", pm_none}};
    for (const auto& [tokens, mode] : cases) {
        SharedPtr<Field> field = board({". . . ."}, {tokens});
        field->m_rules = gr_fight;
        field->m_powerup_mode = mode;
        field->match_step(20);
        EXPECT_EQ(field->m_powerup_mode, mode) << tokens;
        EXPECT_TRUE(field->m_layers[1].children().empty()) << tokens;
    }
}

TEST_F(FieldMatchTest, TheFirstMoveAfterStillnessDropsTheHintTime)
{
    SharedPtr<Field> field = board({"."}, {});
    field->m_last_move = 500;
    field->m_busy = {true, false};
    field->match_step(20);
    EXPECT_EQ(field->m_last_move, -1);
    // Every step moves the first flag into the second and clears the first, so {true, false}
    // becomes {false, true} and then {false, false}. The move time is dropped on the first of
    // these steps and left alone on the next.
    EXPECT_EQ(field->m_busy, (std::array<bool, 2>{false, true}));
    field->m_last_move = 700;
    field->match_step(20);
    EXPECT_EQ(field->m_last_move, 700);
    EXPECT_EQ(field->m_busy, (std::array<bool, 2>{false, false}));
}

TEST_F(FieldMatchTest, AFrogStrikeHitsItsCellWithTheFrogsPower)
{
    SharedPtr<Field> field = board({"p2i2"}, {"a"});
    // The level in the profile picks the entry of m_levels, so the index set on the next line has
    // to match it.
    profile.m_powerups[pu_frog].level = 1;
    GameData::powerup(pu_frog).m_levels.at(1).m_param3 = 3;
    field->frog_strike({0, 0});
    // Two hits break the ice; the third kills the token and breaks the plate by one level.
    EXPECT_EQ(field->cell({0, 0})->m_ice, 0);
    EXPECT_TRUE(at(*field, 0, 0)->m_dying);
    EXPECT_EQ(field->cell({0, 0})->m_plate, 1);
    EXPECT_EQ(field->m_layers[1].children().size(), 1u);
}

} // namespace
} // namespace tev::test
