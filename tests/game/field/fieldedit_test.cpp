// The editor's cell operations and the decorations it places.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/field/bigtoken.h"
#include "game/field/decor.h"
#include "tests/game/field/levelfixture.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

using FieldEditTest = LevelTest;

// Gathers the visited positions in visiting order, so a comparison checks the order as well as the
// set. Holes and positions off the table are not visited, which makes an empty result mean that
// the area has no cells.
std::vector<Vector2<int>> cells_of(Field& f, const Rect<int>& r)
{
    std::vector<Vector2<int>> out;
    f.for_each_cell_in(r, [&](const Vector2<int>& p) { out.push_back(p); });
    return out;
}

TEST_F(FieldEditTest, CellsAreCreatedOnlyOnHolesInsideTheTable)
{
    SharedPtr<Field> f = build_board({". #"});
    const SharedPtr<Cell> first = f->cell({0, 0});
    first->set_plate(2);
    // The first call meets an existing cell, which must stay the same object with its plate 2. The
    // next two lie just past the right and top edges and must not grow the table.
    f->create_cell({0, 0});
    f->create_cell({2, 0});
    f->create_cell({0, -1});
    EXPECT_EQ(f->cell({0, 0}), first);
    EXPECT_EQ(f->cell({0, 0})->m_plate, 2);
    EXPECT_EQ(f->m_cells.size(), 2u);
    f->create_cell({1, 0});
    ASSERT_TRUE(f->cell({1, 0}));
    EXPECT_EQ(f->cell({1, 0})->m_position, Vector2<float>(52.0f, 0.0f));
    EXPECT_EQ(cells_of(*f, {-1, -1, 5, 5}), (std::vector<Vector2<int>>{{0, 0}, {1, 0}}));
    // The area must hold a cell for this to throw: an empty std::function throws only when it is
    // called, here for (0, 0).
    EXPECT_THROW(f->for_each_cell_in({0, 0, 1, 1}, nullptr), std::bad_function_call);
}

TEST_F(FieldEditTest, RoadsReshapeAroundARemovedOrPaintedCell)
{
    SharedPtr<Field> f = build_board({"r r r", ". . r"});
    // Bit 16 marks the road itself and the low bits its links: 1 right, 2 down, 4 left, 8 up. The
    // bottom cell has a road only above it, hence 8 | 16.
    ASSERT_EQ(f->cell({2, 1})->m_road, 8 | 16);
    const i32 diagonal_before = f->cell({2, 1})->m_road;
    f->remove_cell({1, 0});
    EXPECT_FALSE(f->cell({1, 0}));
    EXPECT_EQ(f->cell({0, 0})->m_road, 16);
    EXPECT_EQ(f->cell({2, 0})->m_road, 2 | 16) << "the right end keeps its link down";
    EXPECT_EQ(f->cell({2, 1})->m_road, diagonal_before) << "the diagonal neighbour";

    // A lone road cell next to the start: the start takes the direction bit alone.
    SharedPtr<Field> g = build_board({"r . ."});
    g->m_start = {0, 0};
    g->cell({1, 0})->set_road(16);
    // The area starts a row above the table, and that row is simply passed over. Cell (0, 0) is
    // reshaped before (1, 0) and ends without bit 16, yet (1, 0) still gets its left link 4 from
    // it.
    g->for_each_cell_in({0, -1, 3, 3}, [&](const Vector2<int>& p) { g->update_road_shape(p); });
    EXPECT_EQ(g->cell({0, 0})->m_road, 1);
    EXPECT_EQ(g->cell({1, 0})->m_road, 4 | 16);
    EXPECT_EQ(g->cell({2, 0})->m_road, 0);
}

TEST_F(FieldEditTest, RemovingACellTakesItsTokenOffTheBoard)
{
    SharedPtr<Field> f = build_board({". ."});
    // Held weakly so that the test itself does not keep the token alive; lock() then tells whether
    // the board let go of it.
    WeakPtr<Token> token = place(*f, "plain", {1, 0});
    f->remove_cell({1, 0});
    EXPECT_TRUE(f->m_items.empty());
    EXPECT_FALSE(token.lock()) << "the field and the cell held the last references";
}

// Notes what the field still knows of it when it is detached.
class DetachProbe : public Item {
public:
    // Runs inside remove_item and records the state at that moment. Both flags start false, so the
    // test also fails if the hook is never called.
    void on_detached() override
    {
        on_field = m_field != nullptr;
        for (const SharedPtr<Item>& item : m_field->m_items)
            listed = listed || item.get() == this;
    }
    bool on_field = false;
    bool listed = false;
};

TEST_F(FieldEditTest, RemovingAnItemDetachesItFirst)
{
    Field f;
    // The test's own reference keeps the probe alive after the field drops it, so its flags can
    // still be read.
    SharedPtr<DetachProbe> probe(new DetachProbe);
    f.add_item(probe.get());
    f.remove_item(probe.get());
    EXPECT_TRUE(probe->on_field);
    EXPECT_TRUE(probe->listed);
    EXPECT_EQ(probe->m_field, nullptr);
    EXPECT_TRUE(f.m_items.empty());
    // The index by layer must lose the item along with m_items; its lists may remain, but empty.
    for (const auto& [layer, items] : f.m_by_layer)
        EXPECT_TRUE(items.empty()) << layer;
}

TEST_F(FieldEditTest, CroppingCutsTheBoardAndShiftsEverything)
{
    std::vector<std::string> rows(8, ". . . . . . . . . .");
    SharedPtr<Field> f = build_board(rows);
    f->m_rules = gr_trail;
    f->m_start = {4, 3};
    const SharedPtr<Cell> kept = f->cell({2, 1});
    WeakPtr<Token> cut = place(*f, "plain", {0, 0});
    SharedPtr<Token> inside = place(*f, "plain", {7, 6});
    SharedPtr<BigToken> straddling = place<BigToken>(*f, "big", {7, 0});
    SharedPtr<Decor> decor = add_decor(*f, "plain", {100.0f, 100.0f});

    // Keeps columns 2 to 7 and rows 1 to 6. Cell coordinates drop by (2, 1) and pixels by (104,
    // 52), so the token at (7, 6) lands on (5, 5), the last cell kept.
    f->crop({2, 1, 6, 6});
    EXPECT_EQ(f->m_grid, Vector2<int>(6, 6));
    EXPECT_EQ(f->m_size, Vector2<int>(6, 6));
    EXPECT_EQ(f->cell({0, 0}), kept);
    EXPECT_EQ(kept->m_position, Vector2<float>(0.0f, 0.0f));
    EXPECT_FALSE(cut.lock());
    EXPECT_EQ(straddling->m_field, nullptr) << "it lost its covered cells in row 0";
    EXPECT_EQ(inside->m_cell, Vector2<int>(5, 5));
    EXPECT_EQ(f->cell({5, 5})->m_token, inside);
    EXPECT_EQ(decor->m_position, Vector2<float>(100.0f - 104.0f, 100.0f - 52.0f));
    EXPECT_EQ(f->m_start, Vector2<int>(2, 2));
    // The inside token and the decoration remain; a decoration is only shifted, even to a negative
    // x.
    EXPECT_EQ(f->m_items.size(), 2u);
}

TEST_F(FieldEditTest, CroppingGrowsEmptiesAndKeepsTheBoard)
{
    SharedPtr<Field> f = build_board({". . . .", ". . . .", ". . . .", ". . . ."});
    SharedPtr<Token> token = place(*f, "plain", {3, 3});
    const SharedPtr<Cell> corner = f->cell({0, 0});
    // Displaced on purpose: a crop that did any work would send the cell back to its home and
    // reveal itself.
    corner->set_position({9.0f, 9.0f});
    f->crop({0, 0, 4, 4});
    EXPECT_EQ(corner->m_position, Vector2<float>(9.0f, 9.0f)) << "the current bounds change nothing";

    // Adds a column on the left. Its slots are holes, and everything old moves one cell right.
    f->crop({-1, 0, 5, 4});
    EXPECT_EQ(f->m_grid, Vector2<int>(5, 4));
    EXPECT_FALSE(f->cell({0, 2}));
    EXPECT_EQ(f->cell({1, 0}), corner);
    EXPECT_EQ(corner->m_position, Vector2<float>(52.0f, 0.0f));
    EXPECT_EQ(token->m_cell, Vector2<int>(4, 3));

    // A negative size counts as zero and clears the cells and items.
    f->crop({0, 0, -1, -1});
    EXPECT_EQ(f->m_grid, Vector2<int>(0, 0));
    EXPECT_EQ(f->m_size, Vector2<int>(0, 0));
    EXPECT_TRUE(f->m_cells.empty());
    EXPECT_TRUE(f->m_items.empty());
    f->crop({0, 0, 3, 2});
    // m_cells counts slots, holes included, so a grown table has six although no cell can be
    // visited yet.
    EXPECT_EQ(f->m_cells.size(), 6u);
    EXPECT_TRUE(cells_of(*f, {0, 0, 3, 2}).empty());
    f->create_cell({2, 1});
    EXPECT_EQ(cells_of(*f, {0, 0, 3, 2}), (std::vector<Vector2<int>>{{2, 1}}));
}

TEST_F(FieldEditTest, DecorationsShowOnlyWhileTheBorderIsUp)
{
    Field f;
    SharedPtr<Decor> top = add_decor(f, "plain", {0.0f, 0.0f});
    SharedPtr<Decor> bottom = add_decor(f, "bottom", {0.0f, 0.0f});
    EXPECT_EQ(top->layer(), 7);
    EXPECT_EQ(bottom->layer(), 0);
    EXPECT_EQ(top->m_size, Vector2<float>(40.0f, 20.0f));
    SharedPtr<Decor> sized = make_decor("sized");
    EXPECT_EQ(sized->m_size, Vector2<float>(30.0f, 10.0f));
    EXPECT_EQ(sized->m_sprite->pivot(), Vector2<float>(15.0f, 5.0f));

    for (GameState state : {gs_fly_in, gs_fall_out, gs_gone}) {
        f.m_state = state;
        EXPECT_FALSE(top->is_drawn()) << state;
    }
    // A full scale other than 1 shows that the animation multiplies m_scale instead of replacing
    // it.
    top->m_scale = {2.0f, 2.0f};
    f.m_state = gs_border_in;
    f.m_time = 1000;
    EXPECT_EQ(top->scale(), Vector2<float>(0.0f, 0.0f)) << "before the first frame";
    // The first update in this state marks the field clock, 1000. The scale then grows over 400
    // ms: at 1200 it is 200 / 400 of 2, which is 1, and past 1400 it stays at 2.
    top->update(10);
    EXPECT_TRUE(top->is_drawn());
    EXPECT_EQ(top->scale(), Vector2<float>(0.0f, 0.0f));
    f.m_time = 1200;
    EXPECT_EQ(top->scale(), Vector2<float>(1.0f, 1.0f));
    f.m_time = 1400;
    EXPECT_EQ(top->scale(), Vector2<float>(2.0f, 2.0f));
    f.m_time = 5000;
    EXPECT_EQ(top->scale(), Vector2<float>(2.0f, 2.0f));

    // Play: the full scale; the mark is dropped once 400 ms have passed.
    f.m_state = gs_play;
    // The clock is 4000 ms past the mark, so the mark goes back to -1 and the closing animation
    // can take a new start.
    top->update(10);
    EXPECT_EQ(top->m_mark, -1);
    EXPECT_EQ(top->scale(), Vector2<float>(2.0f, 2.0f));

    f.m_state = gs_border_out;
    EXPECT_EQ(top->scale(), Vector2<float>(1.0f, 1.0f)) << "before the first frame";
    f.m_time = 6000;
    // Marks 6000 as the start of the shrinking: 6200 gives half of 2, and 6400 gives 0.
    top->update(10);
    f.m_time = 6200;
    EXPECT_EQ(top->scale(), Vector2<float>(1.0f, 1.0f));
    f.m_time = 6400;
    EXPECT_EQ(top->scale(), Vector2<float>(0.0f, 0.0f));
}

TEST_F(FieldEditTest, ADecorationKeepsItsAngleAndTakesBottomFromTheSkin)
{
    SharedPtr<Field> f = build_board({". ."});
    SharedPtr<Decor> decor = add_decor(*f, "bottom", {26.0f, 13.0f});
    // 1.25 has an exact binary form, so the angle can be compared for equality after the round
    // trip through the map bytes.
    decor->m_angle = 1.25f;
    Field back;
    read_map(back, map_bytes(*f));
    ASSERT_EQ(back.m_items.size(), 1u);
    const auto* read = dynamic_cast<const Decor*>(back.m_items.front().get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_angle, 1.25f);
    EXPECT_TRUE(read->m_bottom);
    EXPECT_EQ(read->m_position, Vector2<float>(26.0f, 13.0f));
    EXPECT_EQ(read->m_mark, -1);
}

} // namespace
} // namespace tev::test
