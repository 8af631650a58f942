// The cell-area tools on the editor fixture: the board grown and cropped by the create tool, roads
// joined and cut, the rules each tool needs, one invalid-mode talk per press, and the previews.
#include "game/editor/cratetools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/editortest.h"

namespace tev::test {
namespace {

using CrateToolTest = EditorTest;

// The positions of the board's cells, rows outer.
std::vector<Vector2<int>> cells_of(const Field& f)
{
    // A place inside m_size may hold no cell, so the list can be shorter than m_size.x * m_size.y.
    // A position taken from it can be dereferenced without a null check as long as the board has
    // not changed since.
    std::vector<Vector2<int>> out;
    for (int y = 0; y < f.m_size.y; ++y)
        for (int x = 0; x < f.m_size.x; ++x)
            if (f.cell({x, y}))
                out.push_back({x, y});
    return out;
}

TEST_F(CrateToolTest, CreatingLeftOfTheBoardGrowsItAndKeepsTheOldCellsInPlace)
{
    Field& f = board(5, 5);
    // Kept as a pointer so that the later checks prove the same cell object was moved, not a new
    // one made at the shifted position.
    const SharedPtr<Cell> corner = f.cell({0, 0});
    const SharedPtr<Token> token = put_token("grass", {4, 4});
    SharedPtr<CreateCellTool> tool = use<CreateCellTool>();
    mouse_on_cell({-2, 3});
    const Vector2<float> view = f.m_view_point;
    const Vector2<int> screen = ui->mouse_position();
    press(key_mouse_left);
    // The box round the old cells and the brush runs from x = -2 to 4 and y = 0 to 4, hence 7 by
    // 5. Everything is renumbered two columns right, and the view moves by 2 * 52 = 104 pixels, so
    // the picture stays still under the unmoved mouse.
    EXPECT_EQ(f.m_size, Vector2<int>(7, 5)) << "cropped to {-2, 0, 7, 5}";
    EXPECT_EQ(f.cell({2, 0}), corner) << "the old cells two columns right";
    EXPECT_EQ(token->m_cell, Vector2<int>(6, 4));
    EXPECT_EQ(f.m_view_point, view + Vector2<float>(104, 0));
    EXPECT_NE(f.cell({0, 3}), nullptr) << "the new cell under the brush";
    // 25 old cells and one new one; the other nine places of the two added columns stay null.
    EXPECT_EQ(cells_of(f).size(), 26u);
    EXPECT_EQ(ui->mouse_position(), screen);
    EXPECT_EQ(frame->m_brush_origin, Vector2<int>(0, 3)) << "the cursor follows the new coordinates";
    EXPECT_TRUE(tool->m_border_dirty);

    // Below and right of the board: it grows to take the brush in, with no scroll.
    frame->m_brush_size = {2, 2};
    // The brush is centred on the mouse: (416 - 26) / 52 = 7.5, less half a cell for the second
    // column, gives column 7, and row 5 in the same way. Nothing lies left of or above the board,
    // so no cell is renumbered and the size becomes 7 + 2 by 5 + 2.
    mouse_at(Field::cell_to_pixel({8, 6}) - Vector2<float>(26, 26));
    ASSERT_EQ(frame->m_brush_origin, Vector2<int>(7, 5));
    press(key_mouse_left);
    EXPECT_EQ(f.m_size, Vector2<int>(9, 7));
    EXPECT_EQ(f.m_view_point, view + Vector2<float>(104, 0));
    EXPECT_EQ(f.cell({2, 0}), corner);
    for (const Vector2<int>& at : {Vector2<int>(7, 5), Vector2<int>(8, 5), Vector2<int>(7, 6), Vector2<int>(8, 6)})
        EXPECT_NE(f.cell(at), nullptr);

    // On cells that exist nothing is created, and the border stays.
    mouse_on_cell({3, 3});
    frame->m_brush_size = {1, 1};
    // The origin depends on the brush size, and the mouse does not move after the size is set, so
    // the cursor has to be recomputed before the press.
    frame->update_cursor();
    press(key_mouse_left);
    EXPECT_FALSE(tool->m_border_dirty);
}

TEST_F(CrateToolTest, RemovingShrinksToTheCellsLeftAndHolesStay)
{
    Field& f = board(5, 5);
    // This cell becomes the corner once column 0 is gone; comparing pointers shows that it was
    // moved, not rebuilt.
    const SharedPtr<Cell> second = f.cell({1, 0});
    use<CreateCellTool>();
    const Vector2<float> view = f.m_view_point;

    // A hole inside does not shrink the board.
    mouse_on_cell({2, 2});
    press(key_mouse_right);
    EXPECT_EQ(f.m_size, Vector2<int>(5, 5));
    EXPECT_EQ(f.cell({2, 2}), nullptr);
    EXPECT_EQ(f.m_view_point, view);

    // The leftmost column, with a tall brush.
    frame->m_brush_size = {1, 5};
    // Five rows reach two cells above and below the mouse, so pointing at row 2 covers the whole
    // column.
    mouse_on_cell({0, 2});
    ASSERT_EQ(frame->m_brush_origin, Vector2<int>(0, 0));
    press(key_mouse_right);
    EXPECT_EQ(f.m_size, Vector2<int>(4, 5));
    EXPECT_EQ(f.cell({0, 0}), second) << "renumbered from (0, 0)";
    EXPECT_EQ(f.cell({1, 2}), nullptr) << "the hole moved with the rest";
    EXPECT_EQ(f.m_view_point, view + Vector2<float>(-52, 0)) << "the cells keep their place on the screen";

    // The top row removed: the rows below move up, and so does the view.
    frame->m_brush_size = {4, 1};
    // The middle of four columns lies between columns 1 and 2, so the mouse goes to x = 52 + 26 =
    // 78, and 78 / 52 - 1.5 = 0.
    mouse_at(Field::cell_to_pixel({1, 0}) + Vector2<float>(26, 0));
    ASSERT_EQ(frame->m_brush_origin, Vector2<int>(0, 0));
    press(key_mouse_right);
    EXPECT_EQ(f.m_size, Vector2<int>(4, 4));
    // The offset is measured from the view saved at the start: the -52 in x is still the removed
    // column, and the -52 in y is new.
    EXPECT_EQ(f.m_view_point, view + Vector2<float>(-52, -52));
}

TEST_F(CrateToolTest, TheLastCellGoneLeavesTheEmptyBoardWhichGrowsAgain)
{
    Field& f = board(2, 1);
    use<CreateCellTool>();
    frame->m_brush_size = {2, 1};
    // x = 26 is the edge shared by the two cells, the middle of a brush two wide, so one press
    // removes both.
    mouse_at({26, 0});
    press(key_mouse_right);
    EXPECT_EQ(f.m_size, Vector2<int>(0, 0));
    EXPECT_TRUE(f.m_cells.empty());
    EXPECT_EQ(f.cell({0, 0}), nullptr);
    draw_frame(); // an empty board draws

    frame->m_brush_size = {1, 1};
    mouse_on_cell({0, 0});
    press(key_mouse_left);
    // With no old cells to enclose, the size comes from the brush alone.
    EXPECT_EQ(f.m_size, Vector2<int>(1, 1));
    EXPECT_NE(f.cell({0, 0}), nullptr);
}

TEST_F(CrateToolTest, RoadsJoinTheirNeighboursAndLeaveEndMarks)
{
    Field& f = board(5, 5, gr_trail);
    // A start cell is shaped differently, so the start is put in a far corner while ordinary roads
    // are tested.
    f.m_start = {4, 4};
    use<RoadTool>();
    mouse_on_cell({1, 1});
    press(key_mouse_left);
    EXPECT_EQ(f.cell({1, 1})->m_road, 16) << "alone";
    mouse_on_cell({2, 1});
    press(key_mouse_left);
    // The second press reshapes both cells. The bits are 1 for a link to the right, 4 for a link
    // to the left and 16 for the end mark, so the pair reads 16 + 1 and 16 + 4.
    EXPECT_EQ(f.cell({1, 1})->m_road, 17);
    EXPECT_EQ(f.cell({2, 1})->m_road, 20);

    f.m_start = {1, 1};
    // Assigning m_start does not touch the stored bits, so the shape is computed again here and 17
    // loses its 16. A start without any link still gets 16, as the cut below shows.
    f.update_road_shape({1, 1});
    EXPECT_EQ(f.cell({1, 1})->m_road, 1) << "the start gets no end mark";
    EXPECT_EQ(f.cell({2, 1})->m_road, 20);

    // A straight road (1, 1) to (3, 1), cut in the middle.
    mouse_on_cell({3, 1});
    press(key_mouse_left);
    EXPECT_EQ(f.cell({2, 1})->m_road, 5);
    mouse_on_cell({2, 1});
    press(key_mouse_right);
    EXPECT_EQ(f.cell({2, 1})->m_road, 0);
    EXPECT_EQ(f.cell({1, 1})->m_road, 16) << "the start: no link, alone";
    EXPECT_EQ(f.cell({3, 1})->m_road, 16);

    // Cut between two plain ends: each keeps one link and the end mark.
    for (int x : {1, 2, 3}) {
        // The empty row 2 keeps these roads apart from those in row 1, so the two groups do not
        // link.
        mouse_on_cell({x, 3});
        press(key_mouse_left);
    }
    mouse_on_cell({4, 3});
    press(key_mouse_left);
    mouse_on_cell({3, 3});
    press(key_mouse_right);
    // The cut takes away the link towards the removed cell on both sides: (2, 3) goes from 5 to 4
    // | 16, while (4, 3) had no other link and is left alone.
    EXPECT_EQ(f.cell({2, 3})->m_road, 4 | 16);
    EXPECT_EQ(f.cell({1, 3})->m_road, 1 | 16);
    EXPECT_EQ(f.cell({4, 3})->m_road, 16);

    // A road clears the plate under it.
    f.cell({0, 4})->set_plate(2);
    mouse_on_cell({0, 4});
    press(key_mouse_left);
    EXPECT_EQ(f.cell({0, 4})->m_plate, 0);
}

TEST_F(CrateToolTest, EachToolSetsWithTheLeftButtonAndClearsWithTheRight)
{
    Field& f = board(3, 3);
    frame->m_brush_size = {2, 2};
    mouse_at({26, 26});
    ASSERT_EQ(frame->m_brush_origin, Vector2<int>(0, 0));
    // An unusual earlier value shows that the tool writes 1 outright instead of keeping or adding
    // to what is there.
    f.cell({1, 1})->clean = 7;

    use<GloomTool>();
    press(key_mouse_left);
    EXPECT_EQ(f.count_gloom_cells(), 4);
    press(key_mouse_right);
    EXPECT_EQ(f.count_gloom_cells(), 0);

    use<CleanTool>();
    press(key_mouse_left);
    EXPECT_EQ(f.cell({1, 1})->clean, 1);
    EXPECT_EQ(f.cell({0, 1})->clean, 1);
    press(key_mouse_right);
    EXPECT_EQ(f.cell({1, 1})->clean, 0);

    use<IceTool>(2);
    press(key_mouse_left);
    EXPECT_EQ(f.cell({1, 0})->m_ice, 2);
    press(key_mouse_middle);
    press('X');
    EXPECT_EQ(f.cell({1, 0})->m_ice, 2) << "other keys do nothing";
    press(key_mouse_right);
    EXPECT_EQ(f.cell({1, 0})->m_ice, 0);

    use<PlateTool>(3);
    press(key_mouse_left);
    EXPECT_EQ(f.cell({0, 0})->m_plate, 3);
    EXPECT_EQ(f.cell({2, 2})->m_plate, 0) << "outside the brush";
    // Plate 0 clears with either button.
    use<PlateTool>(0);
    press(key_mouse_left);
    EXPECT_EQ(f.count_plates(), 0);
    // Plate 1 fills the brush again, so that the right button of plate 0 has something to clear.
    use<PlateTool>(1);
    press(key_mouse_left);
    use<PlateTool>(0);
    press(key_mouse_right);
    EXPECT_EQ(f.count_plates(), 0);

    // Missing cells and cells off the board are skipped.
    f.remove_cell({0, 0});
    mouse_at({-52, -52});
    use<GloomTool>();
    press(key_mouse_left);
    EXPECT_EQ(f.count_gloom_cells(), 0);
}

TEST_F(CrateToolTest, ToolsOutsideTheirRulesSayItOncePerPressAndRightButtonsAlwaysWork)
{
    Field& f = board(5, 5);
    frame->m_brush_size = {5, 5};
    // The brush covers all 25 cells, so a talk raised per cell would be counted 25 times.
    mouse_at({104, 104});
    ASSERT_EQ(frame->m_brush_origin, Vector2<int>(0, 0));

    // Roads outside trail levels: one talk per press (and per painting move), never 25.
    use<RoadTool>();
    hold(key_mouse_left);
    EXPECT_EQ(invalid_mode_talks(), 1);
    // Moving with the button held applies the tool again, which is a second refused attempt. The
    // counter is not reset between tools, so the numbers further down are running totals.
    drag_to_cell({2, 3});
    EXPECT_EQ(invalid_mode_talks(), 2);
    release(key_mouse_left);
    EXPECT_EQ(cells_of(f).size(), 25u);
    for (const Vector2<int>& at : cells_of(f))
        EXPECT_EQ(f.cell(at)->m_road, 0);

    // Their right buttons work in every rules.
    f.cell({1, 1})->set_road(16);
    mouse_at({104, 104});
    press(key_mouse_right);
    EXPECT_EQ(f.cell({1, 1})->m_road, 0);

    f.m_rules = gr_fight;
    // The value differs from the tool's 1, so finding 2 afterwards proves that the refused press
    // wrote nothing.
    f.cell({2, 2})->set_plate(2);
    use<PlateTool>(1);
    press(key_mouse_left);
    EXPECT_EQ(invalid_mode_talks(), 3);
    EXPECT_EQ(f.cell({2, 2})->m_plate, 2);
    EXPECT_EQ(f.cell({0, 0})->m_plate, 0);
    press(key_mouse_right);
    EXPECT_EQ(f.count_plates(), 0);
    EXPECT_EQ(invalid_mode_talks(), 3);

    f.m_rules = gr_trail;
    use<PlateTool>(2);
    press(key_mouse_left);
    EXPECT_EQ(f.cell({4, 4})->m_plate, 2);
    EXPECT_EQ(invalid_mode_talks(), 3);
}

TEST_F(CrateToolTest, PreviewsAreTranslucentSquaresInTheToolsColourOverMissingCellsToo)
{
    Field& f = board(2, 2);
    f.remove_cell({1, 1});
    frame->m_brush_size = {2, 2};
    mouse_at({26, 26});
    struct Case {
        SharedPtr<Tool> tool;
        Color colour;
    };
    const std::vector<Case> cases = {
        {SharedPtr<Tool>(new CreateCellTool), Color(1, 0, 0, 1)},
        {SharedPtr<Tool>(new RoadTool), Color(0, 1, 1, 1)},
        {SharedPtr<Tool>(new GloomTool), Color(1, 0, 1, 1)},
        {SharedPtr<Tool>(new CleanTool), Color(1, 0, 0, 1)},
        {SharedPtr<Tool>(new IceTool(3)), Color(0, 0, 1, 1)},
        {SharedPtr<Tool>(new PlateTool(1)), Color(0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        frame->set_tool(c.tool);
        EXPECT_TRUE(c.tool->is_continuous());
        draw_frame();
        Color translucent = c.colour;
        // The shapes are picked by colour, so a preview with another alpha would give an empty
        // list and fail the comparison.
        translucent.a = 64.0f / 255.0f;
        std::vector<Rect<float>> squares;
        for (const Shape& s : fills(translucent))
            squares.push_back(
                {std::round(s.box.x), std::round(s.box.y), std::round(s.box.width), std::round(s.box.height)});
        // The squares are 50 wide on cells 52 apart: the first spans -25 to 25 and the next starts
        // at 52 - 25 = 27. They are expected row by row, and the fourth lies over the removed cell
        // (1, 1).
        EXPECT_EQ(
            squares,
            (std::vector<Rect<float>>{{-25, -25, 50, 50}, {27, -25, 50, 50}, {-25, 27, 50, 50}, {27, 27, 50, 50}}));
    }
}

} // namespace
} // namespace tev::test
