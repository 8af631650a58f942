// Move scoring, the list of possible swaps and the choice among them.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/field/block.h"
#include "game/field/cargo.h"
#include "tests/game/field/matchfixture.h"

namespace tev::test {
namespace {

class FieldScoreTest : public MatchTest {
protected:
    static const PossibleSwap* find(const Field& f, Vector2<int> a, Vector2<int> b)
    {
        for (const PossibleSwap& p : f.m_possible)
            if (p.a == a && p.b == b)
                return &p;
        return nullptr;
    }

    // n records with falling scores, the index as the score's last digits.
    static std::vector<PossibleSwap> ranked(int n, int top)
    {
        std::vector<PossibleSwap> list;
        for (int i = 0; i < n; ++i)
            list.push_back({{i, 0}, {i, 1}, top - i});
        return list;
    }

    // Every swap of the active rectangle tried on the whole board, in board order: what the listing
    // must agree with.
    static std::vector<PossibleSwap> whole_board_moves(Field& f)
    {
        const Rect<int> r = f.active_rect();
        const Vector2<int> origin(r.x, r.y);
        MatchGrid grid = f.match_grid(r);
        std::vector<PossibleSwap> full;
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x)
                for (const Vector2<int> b : {Vector2<int>(x + 1, y), Vector2<int>(x, y + 1)}) {
                    int sum = 0;
                    if (f.test_swap(grid, origin, {x, y}, b, &sum))
                        full.push_back({origin + Vector2<int>(x, y), origin + b, sum});
                }
        return full;
    }
};

TEST_F(FieldScoreTest, ANormalBoardsListIsSortedAndTheHintTakesTheOnlyValuableMove)
{
    // Swapping (2,0) with (3,0) lines up the a's over ice (1000) and a plate (2000).
    SharedPtr<Field> f = board({"i1 p1 . .", ". . . .", ". . . ."}, {"a a b a", "c d c d", "e c e b"});
    f->build_possible_swaps();
    ASSERT_FALSE(f->m_possible.empty());
    for (std::size_t i = 1; i < f->m_possible.size(); ++i)
        EXPECT_GE(f->m_possible[i - 1].score, f->m_possible[i].score);
    const PossibleSwap* best = find(*f, {2, 0}, {3, 0});
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->score, 3000);
    EXPECT_EQ(&f->m_possible.front(), best);
    for (std::size_t i = 1; i < f->m_possible.size(); ++i)
        EXPECT_LT(f->m_possible[i].score, 1000);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(f->random_possible_swap(0), std::make_pair(Vector2<int>(2, 0), Vector2<int>(3, 0)));
}

TEST_F(FieldScoreTest, CellScoresByRules)
{
    SharedPtr<Field> f = board({"i1 p2 .", "g . ."}, {"a b c", "d e a"});
    // Ice 1000 and the gloom below; a plate 2 with no gloom beside it; gloom beside only.
    EXPECT_EQ(f->score_cell({0, 0}, 3, nullptr), 1000 + 500);
    EXPECT_EQ(f->score_cell({1, 0}, 3, nullptr), 2000);
    EXPECT_EQ(f->score_cell({1, 1}, 3, nullptr), 500);
    EXPECT_EQ(f->score_cell({5, 5}, 3, nullptr), 0);
    f->m_rules = gr_trail;
    EXPECT_EQ(f->score_cell({0, 0}, 3, nullptr), 1000);
    EXPECT_EQ(f->score_cell({1, 0}, 3, nullptr), 0);
    f->m_rules = gr_fight;
    EXPECT_EQ(f->score_cell({0, 0}, 3, nullptr), 0);
    EXPECT_EQ(f->score_cell({0, 0}, 4, nullptr), 3);
    // A token that cannot be destroyed is worth nothing.
    SharedPtr<Field> s = board({"i1"}, {"s"});
    EXPECT_EQ(s->score_cell({0, 0}, 3, nullptr), 0);
}

TEST_F(FieldScoreTest, AFightGroupOfFourCountsThreePerTokenAndAnAttackItsCount)
{
    SharedPtr<Field> f = board({". . . .", ". . . ."}, {"a a b a", "c d a e"});
    f->m_rules = gr_fight;
    f->build_possible_swaps();
    const PossibleSwap* four = find(*f, {2, 0}, {2, 1});
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->score, 4 * 3);

    // The same with the first token an attack of count 5 of the same kind.
    SharedPtr<Field> g = board({". . . .", ". . . ."}, {". a b a", "c d a e"});
    SharedPtr<Cargo> attack = place<Cargo>(*g, "attack", {0, 0});
    attack->m_gen = 1;
    attack->m_count = 5;
    g->m_rules = gr_fight;
    g->build_possible_swaps();
    const PossibleSwap* armed = find(*g, {2, 0}, {2, 1});
    ASSERT_NE(armed, nullptr);
    EXPECT_EQ(armed->score, 4 * 3 + 5);
}

TEST_F(FieldScoreTest, ASwapWithATokenThatCannotSwapIsNeverListed)
{
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        bool moving;
    };
    const Case cases[] = {
        {"ice", {". . . .", ". . i1 ."}, false},
        {"gloom", {". . . .", ". . g ."}, false},
        {"moving", {". . . .", ". . . ."}, true},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> f = board(c.cells, {"a a b a", "c d a e"});
        at(*f, 2, 1)->m_moving = c.moving;
        f->build_possible_swaps();
        EXPECT_EQ(find(*f, {2, 0}, {2, 1}), nullptr) << c.name;
    }
}

TEST_F(FieldScoreTest, TheListMovesToFieldCellsAndMatchesTheWholeBoardSearch)
{
    // The listing reads the tokens once and scores from what it read; a search of the whole grid
    // that asks the tokens at every swap lists the same moves with the same scores, under every
    // rule, with scoring cells, tokens that neither swap nor break, and a run already standing.
    struct Case {
        const char* name;
        GameRules rules;
        std::vector<std::string> cells;
        std::vector<std::string> tokens;
        bool attack;
    };
    const std::vector<std::string> plain(4, ". . . . . .");
    const std::vector<std::string> scoring{"i1 . p2 . g .", ". p1 . i1 . .", "g . . p2 . i1", ". i1 . . p1 ."};
    const std::vector<std::string> tokens{"a b a c d e", "b a c a e d", "c c a b a a", "d e b c b e"};
    const std::vector<std::string> stuck{"a b a c d e", "b s c a n d", "c c a b a a", "d e b s b e"};
    const std::vector<std::string> run{"a b a c d e", "b a c a e d", "c c c b a a", "d e b c b e"};
    const Case cases[] = {
        {"plain", gr_normal, plain, tokens, false},
        {"scoring cells", gr_normal, scoring, tokens, false},
        {"stuck tokens", gr_normal, scoring, stuck, false},
        {"a run standing", gr_normal, scoring, run, false},
        {"trail", gr_trail, scoring, stuck, false},
        {"fight", gr_fight, scoring, tokens, true},
        {"fight, a run standing", gr_fight, plain, run, true},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> f = board(c.cells, c.tokens);
        f->m_rules = c.rules;
        if (c.attack) {
            // Groups of four, and an attack among the a's.
            SharedPtr<Cargo> attack = place<Cargo>(*f, "attack", {0, 0});
            attack->m_gen = 1;
            attack->m_count = 5;
        }
        f->build_possible_swaps();
        // A trail level's grid is the view round the road, which starts off the board here.
        std::vector<PossibleSwap> full = whole_board_moves(*f);
        ASSERT_FALSE(full.empty()) << c.name;
        ASSERT_EQ(f->m_possible.size(), full.size()) << c.name;
        bool scored = false;
        for (const PossibleSwap& p : full) {
            const PossibleSwap* listed = find(*f, p.a, p.b);
            ASSERT_NE(listed, nullptr) << c.name << ": " << p.a.x << "," << p.a.y;
            EXPECT_EQ(listed->score, p.score) << c.name << ": " << p.a.x << "," << p.a.y;
            scored = scored || p.score > 0;
        }
        EXPECT_EQ(scored, c.cells != plain || c.attack) << c.name;
    }
}

TEST_F(FieldScoreTest, SeededBoardsListTheWholeBoardSearchsMovesInItsOrder)
{
    // Boards of few kinds, so that swaps make L, T and crossing shapes, mostly dealt without a
    // standing run; ice, plates, gloom, holes, blocks, attacks, tokens that only join (falling
    // in), that neither swap nor break, or that are moving; under every rule and gravity. The
    // listing must give exactly the list of a search of the whole grid per swap, sorted alike.
    const GameRules rules[] = {gr_normal, gr_trail, gr_fight};
    const Vector2<int> gravities[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    int boards_with_moves = 0;
    int scored_moves = 0;
    for (int seed = 0; seed < 1000; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int width = 3 + below(8);
        const int height = 3 + below(8);
        const int kinds = 3 + below(2);
        const bool runs_allowed = below(5) == 0;
        std::vector<std::string> cells;
        std::vector<std::string> tokens;
        std::vector<std::vector<int>> dealt(static_cast<std::size_t>(height), std::vector<int>(width, -1));
        for (int y = 0; y < height; ++y) {
            std::string row;
            std::string words;
            for (int x = 0; x < width; ++x) {
                const int r = below(100);
                const char* cell = r < 4 ? "#" : r < 12 ? "i1" : r < 18 ? "p2" : r < 22 ? "p1" : r < 27 ? "g" : ".";
                row += std::string(x ? " " : "") + cell;
                int k = below(kinds);
                for (int tries = 0; !runs_allowed && tries < 8; ++tries) {
                    const bool left = x >= 2 && dealt[y][x - 1] == k && dealt[y][x - 2] == k;
                    const bool up = y >= 2 && dealt[y - 1][x] == k && dealt[y - 2][x] == k;
                    if (!left && !up)
                        break;
                    k = (k + 1) % kinds;
                }
                const int t = below(100);
                std::string word = t < 3 ? "." : t < 6 ? "s" : t < 8 ? "n" : std::string(1, char('a' + k));
                if (*cell == '#')
                    word = "#";
                else if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'e')
                    dealt[y][x] = k;
                words += std::string(x ? " " : "") + word;
            }
            cells.push_back(row);
            tokens.push_back(words);
        }
        SharedPtr<Field> f = board(cells, tokens);
        f->m_rules = rules[seed % 3];
        f->m_gravity = gravities[below(4)];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Token* t = at(*f, x, y);
                const int r = below(100);
                if (!t || r >= 14)
                    continue;
                if (r < 5) {
                    t->m_fall_count = -1;
                } else if (r < 7) {
                    t->m_fall_count = 1;
                } else if (r < 9) {
                    t->m_moving = true;
                } else if (r < 11) {
                    const int gen = t->m_gen;
                    t->m_removed = true;
                    f->purge_items();
                    SharedPtr<Cargo> attack = place<Cargo>(*f, "attack", {x, y});
                    attack->m_gen = gen;
                    attack->m_count = 1 + below(6);
                } else {
                    t->m_removed = true;
                    f->purge_items();
                    place<tev::Block>(*f, "block", {x, y});
                }
            }
        f->build_possible_swaps();

        std::vector<PossibleSwap> full = whole_board_moves(*f);
        std::sort(full.begin(), full.end(),
                  [](const PossibleSwap& l, const PossibleSwap& r) { return l.score > r.score; });
        ASSERT_EQ(f->m_possible.size(), full.size()) << "seed " << seed;
        for (std::size_t i = 0; i < full.size(); ++i) {
            const PossibleSwap& p = f->m_possible[i];
            EXPECT_TRUE(p.a == full[i].a && p.b == full[i].b && p.score == full[i].score)
                << "seed " << seed << ", move " << i << ": " << p.a.x << "," << p.a.y << "-" << p.b.x << ","
                << p.b.y << " " << p.score << " against " << full[i].a.x << "," << full[i].a.y << "-"
                << full[i].b.x << "," << full[i].b.y << " " << full[i].score;
        }
        boards_with_moves += full.empty() ? 0 : 1;
        scored_moves += static_cast<int>(
            std::count_if(full.begin(), full.end(), [](const PossibleSwap& p) { return p.score > 0; }));
    }
    EXPECT_GT(boards_with_moves, 150);
    EXPECT_GT(scored_moves, 500);
}

TEST_F(FieldScoreTest, TheComputersSkillChoosesAmongTheBestMoves)
{
    SharedPtr<Field> f = board({"."}, {"."});
    f->m_rules = gr_fight;
    struct Case {
        int skill;
        int moves;
        std::set<int> reached;
    };
    const Case cases[] = {
        {100, 11, {0}},
        {0, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Above 100 the share would turn negative: the best move, inside the list.
        {150, 11, {0}},
        {250, 3, {0}},
        {50, 1, {0}},
    };
    for (const Case& c : cases) {
        f->m_possible = ranked(c.moves, 50);
        std::set<int> reached;
        for (int i = 0; i < 400; ++i)
            reached.insert(f->random_possible_swap(c.skill).first.x);
        EXPECT_EQ(reached, c.reached) << "skill " << c.skill;
    }
}

TEST_F(FieldScoreTest, HintsChooseAmongTheMovesWorthAThousandOrAny)
{
    SharedPtr<Field> f = board({"."}, {"."});
    f->m_possible = ranked(5, 1001);
    std::set<int> reached;
    for (int i = 0; i < 300; ++i)
        reached.insert(f->random_possible_swap(0).first.x);
    EXPECT_EQ(reached, (std::set<int>{0, 1}));
    f->m_possible = ranked(4, 900);
    reached.clear();
    for (int i = 0; i < 300; ++i)
        reached.insert(f->random_possible_swap(0).first.x);
    EXPECT_EQ(reached, (std::set<int>{0, 1, 2, 3}));
}

} // namespace
} // namespace tev::test
