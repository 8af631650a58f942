// The nippers walking along iced and liana cells: cutting, keeping and choosing directions, the
// turn limit, the drawn position over a step, and their record in a level map.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/crtrand.h"
#include "engine/skin/createfromskin.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/field/nippers.h"
#include "tests/game/field/matchfixture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

class NippersTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        // The game's nippers, drawn without textures.
        Skin::instance()->root().merge(
            *parse_skin("field_test_nippers : items.nippers { sprite [class tev::test::MarkSprite] : sprite {} }"));
        // The nippers are owned at level 1 because set_level rewrites the level 1 entry of the
        // game data; with another level owned, the numbers the tests set would not be the ones in
        // force.
        profile.m_powerups[pu_nippers].level = 1;
        set_level(3, 100);
    }

    // Writes into the shared game data, not into a nippers object, so the tests call it before
    // start_on. SetUp puts back 3 turns and 100 ms for each test.
    static void set_level(int turns, int step_time)
    {
        PowerupLevel& level = GameData::powerup(pu_nippers).m_levels.at(1);
        level.m_param2 = turns;
        level.m_param3 = step_time;
    }

    // The item joins the field before start, which already looks at the cells around it and may
    // cut and remove it at once. The returned pointer keeps the object readable after the field
    // has let it go.
    static SharedPtr<Nippers> start_on(Field& f, const Vector2<int>& at)
    {
        SharedPtr<Nippers> n(dynamic_cast<Nippers*>(rtti::create_from_skin<Item>(SkinPath("field_test_nippers"))));
        EXPECT_NE(n, nullptr);
        f.add_item(n.get());
        n->start(at);
        return n;
    }

    // Frames of 20 ms until the nippers are gone; the cells they stood on, in order.
    static std::vector<Vector2<int>> walk(Field& f, Nippers& n)
    {
        // The start cell opens the path, and a cell is added only when it differs from the last
        // one, so the frames spent within one step add nothing.
        std::vector<Vector2<int>> path{n.m_cell};
        // The limit of 500 frames is 10 seconds of field time; nippers that never finish then fail
        // the check below instead of hanging the test.
        for (int i = 0; i < 500 && !n.m_removed; ++i) {
            // The clock moves before the update because a step is measured from m_step_start on
            // the field's clock. At 100 ms a step, each cell takes five of these frames.
            f.m_time += 20;
            n.update(20);
            if (n.m_cell != path.back())
                path.push_back(n.m_cell);
        }
        EXPECT_TRUE(n.m_removed);
        return path;
    }

    // A missing cell gives -1, which keeps a hole apart from a cell whose ice is gone, 0.
    static std::vector<int> ice(Field& f, int y)
    {
        std::vector<int> row;
        for (int x = 0; x < f.m_grid.x; ++x)
            row.push_back(f.cell({x, y}) ? f.cell({x, y})->m_ice : -1);
        return row;
    }
};

TEST_F(NippersTest, WithNoIcedNeighbourItCutsItsCellAndGoes)
{
    for (const char* word : {"i1", "i2", "L", "."}) {
        SharedPtr<Field> f = build_board({". . .", std::string(". ") + word + " .", ". i1 ."});
        f->cell({1, 2})->set_ice(0);
        const int before = f->cell({1, 1})->m_ice;
        // No update follows: start alone must cut the cell and remove the nippers when no
        // neighbour is iced, and the step start of -1 shows that no step began.
        SharedPtr<Nippers> n = start_on(*f, {1, 1});
        EXPECT_TRUE(n->m_removed) << word;
        EXPECT_EQ(n->m_step_start, -1) << word;
        // One cut takes one layer, so i2 ends at 1 and the other three kinds of cell end at 0.
        EXPECT_EQ(f->cell({1, 1})->m_ice, before == 2 ? 1 : 0) << word;
    }
}

TEST_F(NippersTest, AStraightLineIsWalkedWholeOnTheFirstChoice)
{
    SharedPtr<Field> f = build_board({"i1 i2 L i1 i1 .", ". . . . . ."});
    SharedPtr<Nippers> n = start_on(*f, {0, 0});
    EXPECT_EQ(n->m_direction, 0);
    // The first choice of a direction already counts as a turn. Going straight on adds none, and
    // the count has reached 2 by the time the walk ends at the bare cell (5, 0).
    EXPECT_EQ(n->m_turns, 1);
    EXPECT_EQ(walk(*f, *n), (std::vector<Vector2<int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(n->m_turns, 2);
    // Each cell cut once: the double ice is single now.
    EXPECT_EQ(ice(*f, 0), (std::vector<int>{0, 1, 0, 0, 0, 0}));
}

TEST_F(NippersTest, TheTurnLimitStopsItAtABend)
{
    struct Case {
        int turns;
        std::vector<int> last_row;
    };
    // With a limit of 1 the first choice, to the right, uses it up, so the walk ends at (2, 0) and
    // the ice below stays. A limit of 2 leaves one turn for the bend down to (2, 1).
    for (const Case& c : {Case{1, {0, 0, 1}}, Case{2, {0, 0, 0}}}) {
        SCOPED_TRACE(c.turns);
        set_level(c.turns, 100);
        SharedPtr<Field> f = build_board({"i1 i1 i1", ". . i1"});
        SharedPtr<Nippers> n = start_on(*f, {0, 0});
        const std::vector<Vector2<int>> path = walk(*f, *n);
        EXPECT_EQ(path.back(), c.turns == 1 ? Vector2<int>(2, 0) : Vector2<int>(2, 1));
        EXPECT_EQ(ice(*f, 1), c.last_row);
    }
}

TEST_F(NippersTest, AtATJunctionItTurnsIntoASideBranchAndNeverBack)
{
    int left = 0;
    int right = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // Up the stem from the bottom to the bar across the middle.
        SharedPtr<Field> f = build_board({". . .", "i1 i1 i1", ". L ."});
        crt_srand(seed);
        // The generator is seeded after the board is built, so that random numbers drawn in
        // building cannot shift the choice at the junction. Only the cell above the stem is iced,
        // which leaves the first step no choice.
        SharedPtr<Nippers> n = start_on(*f, {1, 2});
        const std::vector<Vector2<int>> path = walk(*f, *n);
        ASSERT_EQ(path.size(), 3u);
        EXPECT_EQ(path[1], Vector2<int>(1, 1));
        EXPECT_TRUE(path[2] == Vector2<int>(0, 1) || path[2] == Vector2<int>(2, 1));
        left += path[2].x == 0 ? 1 : 0;
        right += path[2].x == 2 ? 1 : 0;
        // The other branch stays iced.
        EXPECT_EQ(f->cell({2 - path[2].x, 1})->m_ice, 1);
    }
    // A single seed would show only one branch; over the twelve seeds both sides must come up, or
    // the choice is not random.
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(NippersTest, TheDrawnPositionMovesLinearlyOverTheStepTime)
{
    set_level(3, 200);
    SharedPtr<Field> f = build_board({"i1 i1 i1"});
    f->m_time = 1000;
    SharedPtr<Nippers> n = start_on(*f, {0, 0});
    EXPECT_EQ(n->position(), Vector2<float>(0.0f, 0.0f));
    EXPECT_EQ(n->angle(), 0.0f);
    // A cell is 52 pixels wide and the step takes 200 ms, so 50 ms after the start at 1000 the
    // position is 52 * 50 / 200 = 13.
    for (const auto& [time, x] : std::vector<std::pair<int, float>>{{1050, 13.0f}, {1100, 26.0f}, {1150, 39.0f}}) {
        f->m_time = time;
        n->update(50);
        EXPECT_FLOAT_EQ(n->position().x, x) << time;
        EXPECT_EQ(n->m_cell, Vector2<int>(0, 0));
    }
    // At exactly 200 ms the step is complete: only now does m_cell change, and the next step
    // starts from this same time.
    f->m_time = 1200;
    n->update(50);
    EXPECT_EQ(n->m_cell, Vector2<int>(1, 0));
    EXPECT_EQ(n->position(), Vector2<float>(52.0f, 0.0f));
    EXPECT_EQ(n->m_step_start, 1200);
}

TEST_F(NippersTest, AStepTimeOfZeroOrLessStepsAtOnce)
{
    for (const int step_time : {0, -50}) {
        set_level(3, step_time);
        SharedPtr<Field> f = build_board({"i1 i1 i1 ."});
        SharedPtr<Nippers> n = start_on(*f, {0, 0});
        // The field's clock stands still here, so no time has passed since the step began. Each
        // update still makes just one step, not the whole row.
        n->update(20);
        EXPECT_EQ(n->m_cell, Vector2<int>(1, 0)) << step_time;
        n->update(20);
        EXPECT_EQ(n->m_cell, Vector2<int>(2, 0)) << step_time;
        EXPECT_TRUE(n->m_removed);
        EXPECT_EQ(ice(*f, 0), (std::vector<int>{0, 0, 0, 0}));
    }
}

TEST_F(NippersTest, TheRecordKeepsTheWalkAndEveryCutFailsAsAShortRead)
{
    SharedPtr<Field> f = build_board({"i1 i1 i1 i1"});
    f->m_time = 500;
    SharedPtr<Nippers> n = start_on(*f, {1, 0});
    // The record is taken 50 ms into a 100 ms step, so that the walk position lies between two
    // cells and could not be restored from m_cell alone.
    f->m_time = 550;
    n->update(50);
    const std::vector<u8> bytes = map_bytes(*f);
    Field back;
    read_map(back, bytes);
    const Nippers* read = nullptr;
    for (const SharedPtr<Item>& item : back.m_items)
        read = read ? read : dynamic_cast<const Nippers*>(item.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_walk_position, n->m_walk_position);
    EXPECT_EQ(read->m_angle, n->m_angle);
    EXPECT_EQ(read->m_step_start, 500);
    EXPECT_EQ(read->m_cell, Vector2<int>(1, 0));
    // Both neighbours of the start are iced, so the direction is a random choice and is compared
    // with the original, not with a fixed number.
    EXPECT_EQ(read->m_direction, n->m_direction);
    EXPECT_EQ(read->m_turns, 1);
    // Each proper prefix is tried, from no bytes to all but the last; the whole record is left out
    // because it reads well.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        Field partial;
        const std::string error = thrown_text(
            [&] { read_map(partial, std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))); });
        EXPECT_NE(error.find("unexpected end of buffer."), std::string::npos) << cut << ": " << error;
    }
}

} // namespace
} // namespace tev::test
