/*
 * Checks how a board gets its tokens: apply_gravity moves them a cell at a time and refills behind
 * them, fill covers an area at once, and create_token draws kinds by weight for both. Boards are
 * written as rows of text, and kinds gives them back as numbers: a to d are 1 to 4, and test_n is
 * -1. Draws come from one shared generator, so a test that expects certain kinds or a certain side
 * seeds it right before the call. The last test checks that tokens made in advance do not change
 * what is drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

class FieldGravityTest : public MatchTest {
protected:
    // A board whose top row is the view window's top row, refilled with kind -1 tokens (which never
    // match, so the board settles).
    static SharedPtr<Field> top_board(const std::vector<std::string>& cells, const std::vector<std::string>& tokens)
    {
        SharedPtr<Field> field = board(cells, tokens);
        // Refills start just above the view, so the positions the tests expect hold only with the
        // view's top at row 0; the check below guards that.
        field->set_view_point({-512.0f, 32.0f});
        EXPECT_EQ(field->view_rect().y, 0);
        field->m_generation = {{StrCache("test_n"), 1}};
        return field;
    }
};

TEST_F(FieldGravityTest, AColumnFallsOneCellPerPassAndRefillsFromAboveTheView)
{
    SharedPtr<Field> field = top_board({". . .", ". . .", ". . .", ". . .", ". . .", ". . ."},
                                       {"b c d", "d a b", "b d d", "d . b", "b . d", "d . b"});
    Token* c = at(*field, 1, 0);
    Token* d = at(*field, 1, 2);
    field->apply_gravity();
    // In column 1, c, a and d each move down one row and a new token takes row 0, while the two
    // lowest cells wait for later passes. The full columns beside it stay as they are.
    EXPECT_EQ(kinds(*field), (std::vector<std::string>{"2 -1 4", "4 3 2", "2 1 4", "4 4 2", "2 . 4", "4 . 2"}));
    EXPECT_EQ(at(*field, 1, 1), c);
    EXPECT_EQ(at(*field, 1, 3), d);
    EXPECT_TRUE(d->m_moving);
    // The new token starts one cell above the view and fades in as it falls.
    Token* fresh = at(*field, 1, 0);
    // Cells are 52 pixels apart, so column 1 in row -1 lies at (52, -52).
    EXPECT_EQ(fresh->m_position, Vector2<float>(52.0f, -52.0f));
    EXPECT_EQ(fresh->m_alpha, 0.0f);
    EXPECT_EQ(fresh->m_alpha_target, 1.0f);
    EXPECT_TRUE(fresh->m_moving);

    // Moving tokens are waited for: a second pass at once changes nothing.
    field->apply_gravity();
    EXPECT_EQ(at(*field, 1, 3), d);
    EXPECT_EQ(at(*field, 1, 4), nullptr);

    settle(*field);
    // Three gaps took three new tokens, and the old ones kept their order: c, a, d now fill rows 3
    // to 5.
    EXPECT_EQ(kinds(*field), (std::vector<std::string>{"2 -1 4", "4 -1 2", "2 -1 4", "4 3 2", "2 1 4", "4 4 2"}));
    EXPECT_EQ(at(*field, 1, 5), d);
}

TEST_F(FieldGravityTest, ACellBelowAFrozenTokenFillsDiagonally)
{
    // The ice holds the token at (1, 1) and blocks c above it, so the gap at (1, 2) can be filled
    // only from (0, 1) or (2, 1).
    SharedPtr<Field> field = top_board({". . .", ". i1 .", ". . ."}, {"b c d", "d a b", "b . d"});
    Token* c = at(*field, 1, 0);
    Token* frozen = at(*field, 1, 1);
    Token* right = at(*field, 2, 1);
    // Seeded right before the pass, because an earlier draw would change which side is picked.
    crt_srand(1);
    field->apply_gravity();
    // Both side tokens could slide; the generator (seed 1) picks the first, the right one.
    EXPECT_EQ(at(*field, 1, 2), right);
    EXPECT_TRUE(right->m_moving);
    EXPECT_EQ(at(*field, 1, 1), frozen);
    EXPECT_EQ(at(*field, 1, 0), c);
}

TEST_F(FieldGravityTest, AHoleWithoutPassableSidesProducesTokensBelowIt)
{
    // The whole middle row is holes, so nothing can slide into (1, 2) from the side and a token
    // has to be made there.
    SharedPtr<Field> field = top_board({". . .", "# # #", ". . ."}, {"b c d", "# # #", "d . b"});
    field->apply_gravity();
    Token* fresh = at(*field, 1, 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->m_gen, -1);
    // It appears in the hole above its cell.
    EXPECT_EQ(fresh->m_position, Vector2<float>(52.0f, 52.0f));
    EXPECT_EQ(fresh->m_alpha, 0.0f);
    // c stays above the hole: tokens do not fall through it.
    EXPECT_EQ(at(*field, 1, 0)->m_gen, 3);
}

TEST_F(FieldGravityTest, AHoleWithAPassableSideLetsASideTokenSlideIn)
{
    // Same gap under a hole, but here (0, 1) and (2, 1) hold tokens, and these come before making
    // a new one.
    SharedPtr<Field> field = top_board({". . .", ". # .", ". . ."}, {"b c d", "d # b", "b . d"});
    Token* right = at(*field, 2, 1);
    crt_srand(1);
    field->apply_gravity();
    EXPECT_EQ(at(*field, 1, 2), right);
    // Full alpha marks a token that was already on the board; a new one would start at 0.
    EXPECT_EQ(right->m_alpha, 1.0f);
}

TEST_F(FieldGravityTest, EachGravityIsHandledFromTheCellsNearestToWhereItPulls)
{
    // A token at the upstream end of a line of three: when the cells nearest to where gravity
    // pulls come first, one pass moves it one cell and refills its cell behind it.
    const std::vector<std::pair<Vector2<int>, std::vector<std::string>>> cases = {
        {{1, 0}, {"a . ."}},
        {{-1, 0}, {". . a"}},
        {{0, 1}, {"a", ".", "."}},
        {{0, -1}, {".", ".", "a"}},
    };
    for (const auto& [gravity, tokens] : cases) {
        SCOPED_TRACE(testing::Message() << gravity.x << "," << gravity.y);
        // A horizontal pull gets one row of three cells, a vertical one three rows of one.
        std::vector<std::string> cells(tokens.size(), gravity.x ? ". . ." : ".");
        SharedPtr<Field> field = board(cells, tokens);
        field->m_generation = {{StrCache("test_n"), 1}};
        field->set_gravity(gravity);
        const Vector2<int> middle{gravity.x ? 1 : 0, gravity.y ? 1 : 0};
        // For a pull of (-1, 0) the middle is (1, 0), so upstream is (2, 0) and downstream (0, 0).
        const Vector2<int> upstream = middle - gravity;
        const Vector2<int> downstream = middle + gravity;
        Token* a = at(*field, upstream.x, upstream.y);
        field->apply_gravity();
        EXPECT_EQ(at(*field, middle.x, middle.y), a);
        ASSERT_NE(at(*field, upstream.x, upstream.y), nullptr);
        // Visited in the opposite order, this cell would be passed while a still stood in it and
        // would be left empty until the next pass.
        EXPECT_EQ(at(*field, upstream.x, upstream.y)->m_gen, -1);
        EXPECT_EQ(at(*field, downstream.x, downstream.y), nullptr);
    }
}

// Gives the kind number of each of n new tokens, or 0 where create_token returned none. No test
// kind has the number 0, so the two cannot be confused.
std::vector<int> draws(Field& field, int n)
{
    std::vector<int> gens;
    for (int i = 0; i < n; ++i) {
        const SharedPtr<Token> t = field.create_token();
        gens.push_back(t ? t->m_gen : 0);
    }
    return gens;
}

TEST_F(FieldGravityTest, NewTokensAreDrawnByWeight)
{
    SharedPtr<Field> field = board({"."}, {});
    // The weights add up to 8: a roll of 1 gives test_a, 2 and 3 give test_b, and 4 to 8 give
    // test_c. The first draw, 41, scales to 41 * 8 / 32768 + 1 = 1.
    field->m_generation = {{StrCache("test_a"), 1}, {StrCache("test_b"), 2}, {StrCache("test_c"), 5}};
    crt_srand(1);
    // Seed 1 draws 41, 18467, 6334, 26500, 19169: 1, 5, 2, 7, 5 of 8.
    EXPECT_EQ(draws(*field, 5), (std::vector<int>{1, 3, 2, 3, 3}));
    // The excluded kind is drawn again.
    crt_srand(1);
    field->m_excluded_kind = StrCache("test_a");
    // The first roll, 1, lands on test_a and is thrown away but still uses up a number, so these
    // four tokens are the last four of the list above.
    EXPECT_EQ(draws(*field, 4), (std::vector<int>{3, 2, 3, 3}));
}

TEST_F(FieldGravityTest, ADrawWithNothingToDrawNeverHangs)
{
    struct Case {
        const char* name;
        std::vector<std::pair<StrCache, int>> generation;
        const char* excluded;
        int gen; // 0: no token
    };
    const StrCache a("test_a");
    const StrCache b("test_b");
    // With no positive weight there is no token at all. When redrawing cannot get away from the
    // excluded kind, that kind is given after all. In the 100000 to 1 row the highest roll is
    // 32767 * 100001 / 32768 + 1 = 99998, which never reaches test_b.
    const std::vector<Case> cases = {
        {"an empty list", {}, "", 0},
        {"weights summing to 0", {{a, 0}, {b, 0}}, "", 0},
        {"only the excluded kind", {{a, 3}}, "test_a", 1},
        {"only the excluded kind has a weight", {{a, 3}, {b, 0}}, "test_a", 1},
        {"the other kind is out of the generator's reach", {{a, 100000}, {b, 1}}, "test_a", 1},
        {"a negative weight is never drawn", {{a, -5}, {b, 1}}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPtr<Field> field = board({". ."}, {". ."});
        field->m_generation = c.generation;
        field->m_excluded_kind = StrCache(c.excluded);
        EXPECT_EQ(draws(*field, 3), std::vector<int>(3, c.gen));
        // The gravity pass and the fill leave the cells empty when nothing can be drawn.
        field->apply_gravity();
        // Covers both cells with a predicate that takes any, so an empty cell afterwards means
        // that nothing could be drawn.
        field->fill({0, 0, 2, 1}, [](int, int) { return true; });
        EXPECT_EQ(kinds(*field)[0], c.gen ? std::to_string(c.gen) + " " + std::to_string(c.gen) : ". .");
    }
}

TEST_F(FieldGravityTest, FillLeavesNoReadyRun)
{
    // The given tokens are one short of a run: test_a at (2, 0), or test_b at (0, 1) or (0, 4),
    // would complete three in a line. The four rows without tokens start empty.
    SharedPtr<Field> field = board(std::vector<std::string>(8, ". . . . . . . ."),
                                   {"a a . . . . . .", ". . . . . . . .", "b . . . . . . .", "b . . . . . . ."});
    field->m_generation = {{StrCache("test_a"), 1}, {StrCache("test_b"), 1}, {StrCache("test_c"), 1}};
    field->fill({0, 0, 8, 8}, [](int, int) { return true; });
    for (const std::string& row : kinds(*field))
        EXPECT_EQ(row.find('.'), std::string::npos) << row;
    // Asks the game's own matcher, which finds runs in rows and columns alike.
    MatchGrid grid = field->match_grid(field->active_rect());
    EXPECT_FALSE(find_matches({}, grid));
}

TEST_F(FieldGravityTest, FillTakesOnlyThePredicatesEmptyCells)
{
    SharedPtr<Field> field = board({". . . #", ". . . ."}, {});
    // A cell with clean set is passed over by fill although it is empty.
    field->cell({1, 1})->clean = 1;
    field->m_generation = {{StrCache("test_n"), 1}};
    field->fill({0, 0, 4, 2}, [](int x, int) { return x != 2; });
    // Four cells stay out: the hole at (3, 0), the clean cell at (1, 1), and both cells of column
    // 2, which the predicate refuses.
    EXPECT_EQ(kinds(*field), (std::vector<std::string>{"-1 -1 . #", "-1 . . -1"}));
}

TEST_F(FieldGravityTest, FillGivesUpOnARunAfterAHundredDraws)
{
    SharedPtr<Field> field = board({". . ."}, {});
    // With one kind to draw, the third cell makes a run whatever is drawn, so without a limit fill
    // would never return.
    field->m_generation = {{StrCache("test_a"), 1}};
    field->fill({0, 0, 3, 1}, [](int, int) { return true; });
    EXPECT_EQ(kinds(*field), (std::vector<std::string>{"1 1 1"}));
    // The rejected draws leave nothing behind: the board owns just the three tokens in its cells.
    EXPECT_EQ(field->m_items.size(), 3u);
}

TEST_F(FieldGravityTest, SpareTokensStandInOnlyForKindsMadeWithoutADraw)
{
    // test_r draws its kind while it is made; test_gone has no node.
    Skin::instance()->root().merge(*parse_skin("items { test_r : items.test_kind { gen =rand(6 7) } }\n"));
    const std::vector<std::pair<StrCache, int>> generation{
        {StrCache("test_a"), 2}, {StrCache("test_r"), 1}, {StrCache("test_gone"), 0}, {StrCache("test_b"), 1}};
    // Both boards share one generation list, and only the first gets spares, so any difference
    // between them comes from the spares.
    SharedPtr<Field> stocked = board({". ."}, {});
    SharedPtr<Field> plain = board({". ."}, {});
    stocked->m_generation = plain->m_generation = generation;
    crt_srand(5);
    const std::uint32_t before = crt_state();
    stocked->stock_spare_tokens(1000);
    // Stocking must not touch the generator, or the draws after it would differ from those of a
    // board without spares.
    EXPECT_EQ(crt_state(), before);
    std::map<std::string, std::size_t> spares;
    for (const Field::SpareTokens::Kind& k : stocked->m_spares.kinds)
        spares[k.kind.str()] = k.tokens.size();
    // test_r is listed but has no spares, since making one early would use up its draw; test_gone
    // is not listed at all.
    EXPECT_EQ(spares, (std::map<std::string, std::size_t>{{"test_a", 16}, {"test_b", 16}, {"test_r", 0}}));
    // A copied field does not take the spares along.
    EXPECT_TRUE(Field(*stocked).m_spares.kinds.empty());

    // The same draws give tokens of the same kinds either way, spares where there are some.
    std::vector<Token*> kept;
    for (const Field::SpareTokens::Kind& k : stocked->m_spares.kinds)
        for (const SharedPtr<Token>& t : k.tokens)
            kept.push_back(t.get());
    std::vector<int> with;
    std::vector<int> without;
    // Keeps the tokens alive through the loop. The address of a freed one could be used again and
    // a new token be mistaken for a spare.
    std::vector<SharedPtr<Token>> made;
    int taken = 0;
    crt_srand(9);
    for (int i = 0; i < 40; ++i) {
        made.push_back(stocked->create_token());
        with.push_back(made.back()->m_gen);
        taken += std::find(kept.begin(), kept.end(), made.back().get()) != kept.end() ? 1 : 0;
    }
    const std::uint32_t after = crt_state();
    crt_srand(9);
    for (int i = 0; i < 40; ++i)
        without.push_back(plain->create_token()->m_gen);
    EXPECT_EQ(with, without);
    // Equal kinds are not enough: the generator must also end in the same state, so that later
    // draws agree too.
    EXPECT_EQ(crt_state(), after);
    EXPECT_GT(taken, 0);
    // At most 16 + 16 = 32 of the 40 can be spares; the others have to be made on the spot.
    EXPECT_LT(taken, 40);
}

} // namespace
} // namespace tev::test
