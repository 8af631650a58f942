/*
 * Checks the search for matching groups on small boards written as words. A test builds a board,
 * takes a MatchGrid from a rectangle of it and passes that to find_matches, which calls back with
 * a token and its group's size and returns whether it found a group. The tests change cells or
 * tokens between searches, or inside the callback, to see what interrupts a run. The last test
 * looks at the grid alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

// One board with its expected result; an empty groups list means that find_matches must return
// false.
struct ShapeCase {
    const char* name;
    std::vector<std::string> cells;
    std::vector<std::string> tokens;
    // The size of each group found, in the order found.
    std::vector<int> groups;
};

// Each group reports its size with every listed token: a group of n gives n calls in a row.
std::vector<int> group_sizes(const std::vector<std::pair<Token*, int>>& calls)
{
    // Reads the size at the start of a group and jumps that many calls ahead: six calls that each
    // report 3 are read at 0 and 3 and give {3, 3}. The sizes must be at least 1 for the loop to
    // advance.
    std::vector<int> sizes;
    for (std::size_t i = 0; i < calls.size(); i += static_cast<std::size_t>(calls[i].second))
        sizes.push_back(calls[i].second);
    return sizes;
}

class MatchGridTest : public MatchTest {};

TEST_F(MatchGridTest, FindsEachShapeAsItsGroups)
{
    // A run needs three tokens in a row. In the L the shared corner counts once, 3 + 3 - 1 = 5,
    // while in the T the crossing token counts for both arms, 3 + 4 = 7.
    const std::vector<ShapeCase> cases = {
        {"run of 3", {". . . ."}, {"a a a b"}, {3}},
        {"run of 5", {". . . . ."}, {"a a a a a"}, {5}},
        {"two runs", {". . .", ". . .", ". . ."}, {"a a a", "c d e", "b b b"}, {3, 3}},
        {"a column", {". .", ". .", ". ."}, {"a b", "a c", "a d"}, {3}},
        {"an L of 3 and 3", {". . .", ". . .", ". . ."}, {"a b c", "a d e", "a a a"}, {5}},
        {"a T of 3 across and 4 down", {". . .", ". . .", ". . .", ". . ."},
         {"a a a", "b a c", "d a e", "c a b"}, {7}},
        {"kind -1 interrupts", {". . . . ."}, {"n n n a a"}, {}},
        {"a token of another kind interrupts", {". . . . ."}, {"a a b a a"}, {}},
        {"gloom interrupts", {". . g . ."}, {"a a a a b"}, {}},
        {"ice does not interrupt", {". i1 ."}, {"a a a"}, {3}},
        {"a plain token joins a run", {". . ."}, {"a s a"}, {3}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPtr<Field> field = board(c.cells, c.tokens);
        MatchGrid grid = field->match_grid(field->active_rect());
        std::vector<std::pair<Token*, int>> calls;
        const bool found = find_matches([&](Token* t, int n) { calls.emplace_back(t, n); }, grid);
        EXPECT_EQ(found, !c.groups.empty());
        EXPECT_EQ(group_sizes(calls), c.groups);
        // The second search gets a fresh grid and an empty callback, and has to give the same
        // answer as the first.
        grid = field->match_grid(field->active_rect());
        EXPECT_EQ(find_matches({}, grid), !c.groups.empty());
    }
}

TEST_F(MatchGridTest, TheCrossingTokenOfATIsListedTwice)
{
    SharedPtr<Field> field = board({". . .", ". . .", ". . .", ". . ."}, {"a a a", "b a c", "d a e", "c a b"});
    MatchGrid grid = field->match_grid(field->active_rect());
    std::map<Token*, int> listed;
    find_matches([&](Token* t, int) { ++listed[t]; }, grid);
    // Six different tokens for a group of seven: 3 across and 4 down share the one at (1, 0),
    // which is why its count is 2.
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[at(*field, 1, 0)], 2);
    EXPECT_EQ(listed[at(*field, 0, 0)], 1);
    EXPECT_EQ(listed[at(*field, 1, 3)], 1);
}

TEST_F(MatchGridTest, AMovingTokenInterruptsARun)
{
    SharedPtr<Field> field = board({". . . ."}, {"a a a a"});
    // Taking out the third of four leaves runs of two and one, both too short.
    at(*field, 2, 0)->m_moving = true;
    MatchGrid grid = field->match_grid(field->active_rect());
    EXPECT_FALSE(find_matches({}, grid));
    at(*field, 2, 0)->m_moving = false;
    // The dying token is at the end of the row, so three others still stand side by side and a
    // match remains whether or not it joins them.
    at(*field, 0, 0)->m_dying = true;
    grid = field->match_grid(field->active_rect());
    EXPECT_TRUE(find_matches({}, grid));
}

// A group's callback may change the board; the rest of the search sees the change: gloom the first
// group clears lets the row below it match.
TEST_F(MatchGridTest, TheSearchSeesWhatAGroupsCallbackChanged)
{
    SharedPtr<Field> field = board({". . .", ". g ."}, {"a a a", "b b b"});
    MatchGrid grid = field->match_grid(field->active_rect());
    std::vector<std::pair<Token*, int>> calls;
    find_matches(
        [&](Token* t, int n) {
            calls.emplace_back(t, n);
            // Runs for each token of the upper row, but the first call already clears the gloom.
            // The lower row is searched later in the same grid and so gives the second group of 3.
            field->cell({1, 1})->m_gloom = false;
        },
        grid);
    EXPECT_EQ(group_sizes(calls), std::vector<int>({3, 3}));
}

TEST_F(MatchGridTest, TheGridHoldsNoTokenForHolesAndCellsOutsideTheBoard)
{
    SharedPtr<Field> field = board({". # ."}, {"a # b"});
    // The rectangle starts one column left of the board and is 5 wide, so a grid column is the
    // board column plus 1: grid 1 and 3 are board 0 and 2, grid 2 is the hole, and grid 0 and 4
    // lie outside.
    MatchGrid grid = field->match_grid({-1, 0, 5, 1});
    ASSERT_EQ(grid.cells.size(), 5u);
    EXPECT_EQ(grid.at({0, 0}).token, nullptr);
    EXPECT_EQ(grid.at({1, 0}).token, at(*field, 0, 0));
    EXPECT_EQ(grid.at({2, 0}).token, nullptr);
    EXPECT_EQ(grid.at({3, 0}).token, at(*field, 2, 0));
    EXPECT_EQ(grid.at({4, 0}).token, nullptr);
}

} // namespace
} // namespace tev::test
