// Liana growth and the field's countdowns of each frame of play.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/sckspline.h"
#include "engine/base/crtrand.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

class FieldLianaTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        GameData::kind(profile.m_game_kind).m_liana_growth = 100;
        grow_sound = watch_sound("liana_grow");
    }

    SoundData* grow_sound = nullptr;

    // An attempt due now in the player's turn.
    static void make_due(Field& field)
    {
        field.m_state = gs_play;
        field.m_next_growth = field.m_time;
    }

    static std::vector<Vector2<int>> liana_cells(Field& field)
    {
        std::vector<Vector2<int>> out;
        field.for_each_cell_in(field.active_rect(), [&](const Vector2<int>& at) {
            if (field.cell(at)->m_ice == 3)
                out.push_back(at);
        });
        return out;
    }

    // A 10 x 10 board whose first n cells (row by row) are liana, every cell with a token.
    static SharedPtr<Field> square_with_liana(int n)
    {
        std::vector<std::string> cells;
        std::vector<std::string> tokens;
        for (int y = 0; y < 10; ++y) {
            std::string row;
            for (int x = 0; x < 10; ++x)
                row += (y * 10 + x < n ? "L " : ". ");
            cells.push_back(row);
            tokens.push_back("a b c d e a b c d e");
        }
        return board(cells, tokens);
    }
};

TEST_F(FieldLianaTest, GrowsOnlyBelowTheShareOfTheBoard)
{
    for (const auto& [liana, grows] : std::vector<std::pair<int, bool>>{{19, true}, {20, false}, {0, false}}) {
        SharedPtr<Field> field = square_with_liana(liana);
        make_due(*field);
        field->m_busy = {false, false};
        field->update_liana(20);
        EXPECT_EQ(field->count_ice_cells(), liana + (grows ? 1 : 0)) << liana;
        EXPECT_EQ(field->m_growths, grows ? 1 : 0) << liana;
        EXPECT_EQ(field->m_busy[0], grows) << liana;
        if (grows)
            EXPECT_TRUE(grow_sound->m_sample.is_loaded());
        // Scheduled again either way.
        EXPECT_GT(field->m_next_growth, field->m_time) << liana;
    }
}

TEST_F(FieldLianaTest, OnlyOrdinaryTokensOnPlainCellsAreOvergrown)
{
    // Around the liana: gold cargo above, a kind -1 token to the left, an iced token to the right,
    // an empty cell below; the gold cell lies on the board's edge between holes.
    SharedPtr<Field> field = board({"# . #", ". L i1", "# . #"}, {". . .", "n . a", ". . ."});
    SharedPtr<Token> gold = make<Token>("gold");
    gold->set_cell({1, 0});
    field->add_item(gold.get());
    field->m_growing_share = 100;
    for (int i = 0; i < 5; ++i) {
        make_due(*field);
        field->update_liana(20);
    }
    EXPECT_EQ(liana_cells(*field), (std::vector<Vector2<int>>{{1, 0}, {1, 1}}));
    EXPECT_EQ(field->m_growths, 1);
}

TEST_F(FieldLianaTest, TheDrawFollowsTheScanOrderAndTheIceSlidesInFromTheLiana)
{
    // The scan meets the neighbours of the one liana cell as right, below, left, above.
    const std::vector<Vector2<int>> met = {{2, 1}, {1, 2}, {0, 1}, {1, 0}};
    for (unsigned seed : {1u, 2u, 3u, 7u, 11u}) {
        SharedPtr<Field> field = board({". . .", ". L .", ". . ."}, {"a b a", "b a b", "a b a"});
        field->m_growing_share = 100;
        make_due(*field);
        crt_srand(seed);
        const int k = rand_below(4);
        crt_srand(seed);
        field->update_liana(20);
        const Vector2<int> grown = met[static_cast<std::size_t>(k)];
        ASSERT_EQ(liana_cells(*field), ([&] {
                      std::vector<Vector2<int>> v = {{1, 1}, grown};
                      std::sort(v.begin(), v.end(), [](auto a, auto b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
                      return v;
                  })())
            << seed;
        // The new ice starts one cell back toward the liana and reaches its own place in 250 ms.
        Sprite& ice = *field->cell(grown)->m_ice_sprite;
        const Vector2<float> home = ice.position();
        const Vector2<float> from = Field::cell_to_pixel({1, 1}) - Field::cell_to_pixel(grown) + home;
        ASSERT_EQ(ice.controllers().size(), 1u) << seed;
        SpriteBase::tick(ice, 1000);
        EXPECT_EQ(ice.position(), from) << seed;
        SpriteBase::tick(ice, 1125);
        EXPECT_EQ(ice.position(), (from + home) * 0.5f) << seed;
        SpriteBase::tick(ice, 1250);
        EXPECT_EQ(ice.position(), home) << seed;
        SpriteBase::tick(ice, 1300);
        EXPECT_TRUE(ice.controllers().empty()) << seed;
    }
}

TEST_F(FieldLianaTest, TheGrowingLimitStopsAttemptsForTheLevel)
{
    SharedPtr<Field> field = square_with_liana(1);
    field->m_growing_limit = 3;
    for (int i = 0; i < 6; ++i) {
        make_due(*field);
        field->update_liana(20);
    }
    EXPECT_EQ(field->m_growths, 3);
    EXPECT_EQ(field->count_ice_cells(), 4);
    // The last due attempt stays due and is not rescheduled.
    EXPECT_EQ(field->m_next_growth, field->m_time);
}

TEST_F(FieldLianaTest, AttemptsAreSpacedByTheGameKindsShare)
{
    GameData::kind(profile.m_game_kind).m_liana_growth = 50;
    SharedPtr<Field> field = square_with_liana(0);
    field->m_growing_time = 10000;
    int low = 1 << 30;
    int high = 0;
    // Seeds spread over the generator's range: near seeds give near first draws.
    for (unsigned i = 1; i < 400; ++i) {
        const unsigned seed = i * 2654435761u;
        field->m_next_growth = -1;
        field->m_time = 1000;
        crt_srand(seed);
        const int expected = 2500 + rand_below(5000);
        crt_srand(seed);
        field->update_liana(20);
        const int gap = field->m_next_growth - field->m_time;
        EXPECT_EQ(gap, expected) << seed;
        low = std::min(low, gap);
        high = std::max(high, gap);
    }
    EXPECT_GE(low, 2500);
    EXPECT_LE(high, 7499);
    EXPECT_LT(low, 2600);
    EXPECT_GT(high, 7400);

    // The field's frame runs the step: the first frame of play schedules an attempt.
    SharedPtr<Field> played = square_with_liana(0);
    played->update(20, false);
    EXPECT_NE(played->m_next_growth, -1);
}

TEST_F(FieldLianaTest, ADueAttemptWaitsThroughTheOpponentsTurn)
{
    SharedPtr<Field> field = square_with_liana(1);
    field->m_rules = gr_fight;
    field->m_next_growth = 100;
    field->m_state = gs_opponent;
    for (int t = 100; t <= 400; t += 20) {
        field->m_time = t;
        field->update_liana(20);
    }
    EXPECT_EQ(field->m_growths, 0);
    EXPECT_EQ(field->m_next_growth, 100);
    field->m_state = gs_play;
    field->update_liana(20);
    EXPECT_EQ(field->m_growths, 1);
    EXPECT_GT(field->m_next_growth, field->m_time);
}

TEST_F(FieldLianaTest, TheExcludedKindAndTheBonusTimeCountDownInSteps)
{
    SharedPtr<Field> field = board({"."}, {});
    field->m_excluded_kind = StrCache("test_a");
    field->m_excluded_time = 100;
    field->m_bonus_time = 50;
    const int steps[] = {40, 40, 20};
    const int excluded_left[] = {60, 20, 0};
    const int bonus_left[] = {10, 0, 0};
    for (int i = 0; i < 3; ++i) {
        field->update_liana(steps[i]);
        EXPECT_EQ(field->m_excluded_time, excluded_left[i]) << i;
        EXPECT_EQ(field->m_excluded_kind.empty(), i == 2) << i;
        EXPECT_EQ(field->m_bonus_time, bonus_left[i]) << i;
    }
    // Overshooting the time also ends at 0.
    field->m_excluded_kind = StrCache("test_b");
    field->m_excluded_time = 30;
    field->update_liana(40);
    EXPECT_EQ(field->m_excluded_time, 0);
    EXPECT_TRUE(field->m_excluded_kind.empty());
}

} // namespace
} // namespace tev::test
