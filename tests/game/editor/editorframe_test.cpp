// The editor frame on the editor fixture: levels loaded and dropped, the cursor and brush cells,
// the view, the decoration list, the drawing aids read back from the recording device, and the
// statistics line.
#include "game/editor/editorframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/artist.h"
#include "game/editor/cratetools.h"
#include "game/editor/itemtools.h"
#include "game/field/decor.h"
#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// The drawing aids are told apart by colour alone: red for the bounds and the start cross, white
// for the picked item, and the translucent one for clean marks. Two aids sharing a colour end up
// in the same list.
const Color k_red{1, 0, 0, 1};
const Color k_white{1, 1, 1, 1};
const Color k_clean{0, 1, 1, 0.3f};

// The box of every end of the lines, as a rectangle of pixels (right and bottom inside).
Rect<float> outline(const std::vector<Shape>& shapes)
{
    // The limits start inside out so that the first shape replaces them all. An empty list keeps
    // them and returns a hugely negative size, which matches no expected rectangle.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Shape& s : shapes) {
        x0 = std::min(x0, s.box.x);
        y0 = std::min(y0, s.box.y);
        x1 = std::max(x1, s.box.x + s.box.width);
        y1 = std::max(y1, s.box.y + s.box.height);
    }
    // The last pixel belongs to the box, hence the + 1: ends at -28 and 27 give a width of 27 + 28
    // + 1 = 56.
    return {std::round(x0), std::round(y0), std::round(x1 - x0) + 1.0f, std::round(y1 - y0) + 1.0f};
}

// Whole pixels keep small floating-point differences out of the comparisons.
Rect<float> rounded(const Rect<float>& r)
{
    return {std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height)};
}

using EditorFrameTest = EditorTest;

TEST_F(EditorFrameTest, StartsWithoutAMapAndLevelZeroDropsTheFieldAndThePrizeBrushes)
{
    EXPECT_EQ(frame->m_level, 0);
    EXPECT_EQ(frame->m_field, nullptr);
    EXPECT_EQ(frame->m_brush_size, Vector2<int>(1, 1));
    EXPECT_EQ(frame->m_tool, nullptr);
    EXPECT_EQ(frame->statistics(), "");
    EXPECT_NE(frame->m_interface, nullptr);
    EXPECT_EQ(game->m_talk_screens, 1) << "the attached editor lets talks show";

    // Without a map only the frame's own sprite and its menu draw: no outline, no statistics.
    draw_frame();
    EXPECT_TRUE(lines(k_red).empty());
    EXPECT_EQ(frame->m_info.text(), "");

    auto* items = dynamic_cast<Menu*>(frame->m_menu.submenu(StrCache("items")));
    ASSERT_NE(items, nullptr);
    auto* prizes = dynamic_cast<Menu*>(items->submenu(StrCache("prizes")));
    ASSERT_NE(prizes, nullptr);
    prizes->add_option(StrCache(), MarkSprite::make("left over"), [] {});
    frame->select_level(level);
    ASSERT_NE(frame->m_field, nullptr);
    EXPECT_EQ(frame->m_field->m_level, level);
    // Added again after the level has loaded, so the list is certainly not empty before level zero
    // is chosen and its emptiness afterwards is due to that call.
    prizes->add_option(StrCache(), MarkSprite::make("left over"), [] {});
    frame->select_level(0);
    EXPECT_EQ(frame->m_field, nullptr);
    EXPECT_TRUE(prizes->options().empty());

    ui->root()->detach(frame.get());
    // Detaching takes back the 1 that was checked at the start, so the count of talk screens stays
    // balanced.
    EXPECT_EQ(game->m_talk_screens, 0);
}

TEST_F(EditorFrameTest, TheContentFrameHasTheSubmenusTheEditorFills)
{
    EXPECT_EQ(frame->path().str(), "frames.editor_frame");
    EXPECT_EQ(frame->m_menu.parent(), frame.get());
    EXPECT_NE(frame->m_info.font(), nullptr);
    EXPECT_NE(frame->m_prize_label.font(), nullptr);
    // Accepts a null menu, so a missing outer submenu fails the expectation on the inner one
    // instead of crashing the nested calls.
    auto submenu = [](const Menu* menu, const char* id) {
        return menu ? dynamic_cast<Menu*>(menu->submenu(StrCache(id))) : nullptr;
    };
    for (const char* id : {"rooms", "brushes", "items", "decors"})
        EXPECT_NE(submenu(&frame->m_menu, id), nullptr) << id;
    EXPECT_NE(submenu(submenu(&frame->m_menu, "brushes"), "plates"), nullptr);
    EXPECT_NE(submenu(submenu(&frame->m_menu, "brushes"), "chains"), nullptr);
    EXPECT_NE(submenu(submenu(&frame->m_menu, "items"), "prizes"), nullptr);
    const TalkData* talk = GameData::talk(StrCache("editor_invalid_mode"));
    ASSERT_NE(talk, nullptr);
    EXPECT_FALSE(talk->m_once) << "said every time a tool is refused";
}

TEST_F(EditorFrameTest, EachPrizeWithASpriteGetsATokenBrushOfItsIndex)
{
    auto* prizes =
        dynamic_cast<Menu*>(dynamic_cast<Menu*>(frame->m_menu.submenu(StrCache("items")))->submenu(StrCache("prizes")));
    ASSERT_NE(prizes, nullptr);
    frame->select_level(96);
    ASSERT_EQ(prizes->options().size(), 2u) << "the prize without a sprite has none";
    EXPECT_NE(prizes->options()[0].sprite, GameData::mission(96).m_prizes[0].m_sprite) << "a copy of the picture";
    // The handler is called directly, as if the option were chosen. Option 1 carries prize 2,
    // because the skipped prize makes the option positions differ from the prize indices.
    prizes->options()[1].handler();
    auto* tool = dynamic_cast<TokenTool*>(frame->m_tool.get());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->m_prize, 2) << "the third prize keeps its own index";
    EXPECT_EQ(tool->m_token->m_prize, 2);
    EXPECT_EQ(tool->m_frame, frame.get());
    prizes->options()[1].handler();
    EXPECT_EQ(frame->m_tool.get(), tool) << "the option holds one tool";

    frame->select_level(level);
    EXPECT_TRUE(prizes->options().empty());
    // The option that held the tool is gone by now; the frame's own shared reference keeps the
    // tool alive.
    EXPECT_EQ(frame->m_tool.get(), tool) << "the current tool stays";
}

TEST_F(EditorFrameTest, TheStatisticsLineCountsTheBoard)
{
    board(5, 5);
    EXPECT_EQ(frame->statistics(), "Map: \"m9601\" Size: (5,5) Plates: 0 Blocks: 0 Lians: 0 Glooms: 0 Chains: 0");
    // The label gets its text while drawing, so it is read after a frame has been drawn.
    draw_frame();
    EXPECT_EQ(frame->m_info.text(), frame->statistics());

    // Plates adds up the values, 2 + 1 = 3, and does not count the two cells, while Blocks repeats
    // m_blocks as it stands.
    field().cell({0, 0})->set_plate(2);
    field().cell({1, 0})->set_plate(1);
    field().cell({2, 0})->set_ice(3);
    field().cell({3, 0})->set_ice(2);
    field().cell({4, 0})->set_ice(1);
    field().cell({0, 1})->set_gloom(true);
    field().m_blocks = 4;
    EXPECT_EQ(frame->statistics(), "Map: \"m9601\" Size: (5,5) Plates: 3 Blocks: 4 Lians: 1 Glooms: 1 Chains: 3");
}

TEST_F(EditorFrameTest, ATrailLevelAddsTheRoadLengthWhichStaysFinite)
{
    Field& f = board(5, 5, gr_trail);
    const std::string head = "Map: \"m9601\" Size: (5,5) Plates: 0 Blocks: 0 Lians: 0 Glooms: 0 Chains: 0 Road: ";
    f.m_start = {0, 0};
    EXPECT_EQ(frame->statistics(), head + "0") << "a start cell without road bits";

    // A straight road of four cells from the start.
    for (int x = 0; x < 4; ++x)
        f.cell({x, 2})->set_road(16);
    // The shapes are computed in a second pass, once all four cells have a road; a cell shaped
    // earlier could not see neighbours still to come.
    for (int x = 0; x < 4; ++x)
        f.update_road_shape({x, 2});
    f.m_start = {0, 2};
    // The start has just moved here, so its shape is computed again for the new role.
    f.update_road_shape({0, 2});
    // The length counts steps between cells, not cells: four cells in a row give 3.
    EXPECT_EQ(frame->road_length(), 3);
    EXPECT_EQ(frame->statistics(), head + "3");

    f.m_start = {-3, 7};
    EXPECT_EQ(frame->road_length(), 0) << "a start outside the board";

    // A closed loop round the 3 x 3 square in the corner never ends: the walk stops.
    Field& loop = board(3, 3, gr_trail);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1)
                loop.cell({x, y})->set_road(16);
    loop.m_start = {0, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            loop.update_road_shape({x, y});
    const int length = frame->road_length();
    // Eight steps round the ring lead back to the start. The upper limit is the number of places
    // on the 3 x 3 board, so a walk that went round again would fail.
    EXPECT_GE(length, 8);
    EXPECT_LE(length, 9);
}

TEST_F(EditorFrameTest, TheCursorFindsTheBrushAroundTheMouse)
{
    board(5, 5);
    mouse_at({100, 100});
    EXPECT_EQ(frame->m_mouse_point, Vector2<float>(100, 100));
    // 100 / 52 is about 1.92, which rounds to 2.
    EXPECT_EQ(frame->m_mouse_cell, Vector2<int>(2, 2));
    EXPECT_EQ(frame->m_brush_origin, frame->m_mouse_cell) << "a 1 x 1 brush";
    frame->m_brush_size = {2, 2};
    frame->update_cursor();
    // A brush two wide starts half a cell earlier: 1.92 - 0.5 = 1.42 rounds to 1. The cell under
    // the mouse does not depend on the brush size.
    EXPECT_EQ(frame->m_brush_origin, Vector2<int>(1, 1));
    EXPECT_EQ(frame->m_mouse_cell, Vector2<int>(2, 2));

    // Half-way between cells rounds away from zero.
    frame->m_brush_size = {1, 1};
    // -26 / 52 = -0.5 becomes -1, and 26 / 52 = 0.5 becomes 1.
    mouse_at({-26, 26});
    EXPECT_EQ(frame->m_mouse_cell, Vector2<int>(-1, 1));

    // The view moves under the mouse: the same screen point is another field pixel.
    mouse_at({10, 20});
    // The scroll is added to the field point: (10 + 52, 20 - 104) = (62, -84), which lies in cell
    // (1, -2). The mouse itself is not moved, so scrolling has to refresh the cursor.
    frame->scroll_view({52, -104});
    EXPECT_EQ(frame->m_mouse_point, Vector2<float>(62, -84));
    EXPECT_EQ(frame->m_mouse_cell, Vector2<int>(1, -2));
    EXPECT_EQ(frame->to_field({0, 0}), field().m_view_point);

    // Without a field, local pixels are field pixels and the view stays.
    frame->select_level(0);
    frame->scroll_view({10, 10});
    EXPECT_EQ(frame->to_field({7, 9}), Vector2<float>(7, 9));
}

TEST_F(EditorFrameTest, NextDecorWrapsRoundAndTheFirstListingDecides)
{
    const StrCache a("a"), b("b"), c("c"), z("z");
    // The kind a stands at indices 0 and 3, which makes it visible which of its listings the
    // search takes.
    frame->m_decors = {a, b, c, a};
    struct Case {
        StrCache kind;
        int step;
        StrCache expected;
    };
    // From b at index 1, a step of 5 gives 6, which wraps to 2 and so to c; from a at index 0, -5
    // wraps to 3, the second a. Negative steps therefore need a true wrap, not a bare remainder. A
    // kind that is not listed comes back unchanged.
    for (const Case& k : {Case{a, 1, b}, Case{c, 1, a}, Case{a, -1, a}, Case{b, -1, a}, Case{z, 1, z}, Case{z, -1, z},
                          Case{b, 5, c}, Case{a, -5, a}})
        EXPECT_EQ(frame->next_decor(k.kind, k.step), k.expected) << k.kind.str() << " " << k.step;
    frame->m_decors = {a, b, c};
    EXPECT_EQ(frame->next_decor(c, 1), a) << "the last gives the first";
    EXPECT_EQ(frame->next_decor(a, -1), c) << "the first gives the last";
    // An empty list has no length to wrap by, so the kind is handed back as it came.
    frame->m_decors.clear();
    EXPECT_EQ(frame->next_decor(a, 1), a);
}

TEST_F(EditorFrameTest, TheBoundsFrameLiesTwoPixelsOutsideTheCells)
{
    board(1, 1);
    draw_frame();
    // Cell (0, 0) is centred on the origin and reaches 26 pixels each way; two more make 28, and
    // twice that is 56. Further columns and rows add 52 apiece.
    EXPECT_EQ(outline(lines(k_red)), Rect<float>(-28, -28, 56, 56));
    board(4, 2);
    draw_frame();
    EXPECT_EQ(outline(lines(k_red)), Rect<float>(-28, -28, 3 * 52 + 56, 52 + 56));
}

TEST_F(EditorFrameTest, CleanMarksAndPrizeNumbersAreDrawnOverTheirCells)
{
    board(5, 5);
    field().cell({1, 2})->clean = 1;
    field().cell({3, 0})->clean = 2;
    draw_frame();
    std::vector<Rect<float>> marks;
    for (const Shape& s : fills(k_clean))
        marks.push_back(rounded(s.box));
    // The marks come row by row, so (3, 0) precedes (1, 2) although it was set later. Values 1 and
    // 2 are both marked, with squares of 48 that leave 2 pixels free on each side of the cell.
    EXPECT_EQ(marks, (std::vector<Rect<float>>{{52 * 3 - 24, -24, 48, 48}, {52 - 24, 52 * 2 - 24, 48, 48}}));

    // A token with prize 2 shows "2" at its cell's centre; one without a prize shows nothing.
    put_token("grass", {4, 4});
    draw_frame();
    EXPECT_EQ(frame->m_prize_label.text(), "");
    SharedPtr<Token> carrier = put_token("rock", {2, 3});
    carrier->set_prize(2);
    draw_frame();
    EXPECT_EQ(frame->m_prize_label.text(), "2");
    EXPECT_EQ(frame->m_prize_label.position(), Field::cell_to_pixel({2, 3}));
}

TEST_F(EditorFrameTest, ATrailLevelCrossesOutItsStartCell)
{
    Field& f = board(5, 5, gr_trail);
    f.m_start = {2, 1};
    draw_frame();
    const std::vector<Shape> red = lines(k_red);
    // The four sides of the bounds, then the two strokes of the cross.
    ASSERT_EQ(red.size(), 6u);
    // The strokes reach 52 pixels each way from the cell's centre at (104, 52). Both diagonals
    // have the same box, so this checks their extent and not their direction.
    EXPECT_EQ(rounded(red[4].box), Rect<float>(52 * 2 - 52, 52 - 52, 104, 104));
    EXPECT_EQ(rounded(red[5].box), Rect<float>(52 * 2 - 52, 52 - 52, 104, 104));

    board(5, 5);
    draw_frame();
    EXPECT_EQ(lines(k_red).size(), 4u) << "no cross outside trail levels";
}

TEST_F(EditorFrameTest, TheInterfaceSpriteSitsOnTheScreenWhateverTheView)
{
    // Notes the artist's transform when it draws.
    struct Spot : Sprite {
        std::vector<Vector2<float>> at;
        void draw_self(Artist& a) override { at.push_back(a.transform().transform_point({0, 0})); }
    };
    // The frame's shared pointer owns the sprite; the raw pointer is valid while m_interface still
    // holds it.
    auto* spot = new Spot;
    frame->m_interface = SharedPtr<Sprite>(spot);
    board(3, 3);
    frame->set_position({5, 7});
    draw_frame();
    frame->scroll_view({300, -200});
    draw_frame();
    // One entry per drawn frame: the first with the frame moved to (5, 7), the second with the
    // view scrolled as well.
    ASSERT_EQ(spot->at.size(), 2u);
    EXPECT_EQ(spot->at[0], Vector2<float>(0, 0)) << "not moved by the frame or the view";
    EXPECT_EQ(spot->at[1], Vector2<float>(0, 0));
}

TEST_F(EditorFrameTest, ThePickedItemIsFramedInWhiteOnlyWithoutATool)
{
    board(5, 5);
    auto* decor = dynamic_cast<Decor*>(rtti::create_from_skin<Item>(SkinPath("items.test_stone")));
    ASSERT_NE(decor, nullptr);
    decor->m_position = {60, 70};
    // Turned on purpose: a frame that followed the angle would have a box other than 40 by 20.
    decor->m_angle = 1.0f;
    field().add_item(decor);
    // A weak reference does not keep the item alive, so removing it from the field below is enough
    // to end the pick.
    frame->m_selected = WeakPtr<Item>(decor);

    draw_frame();
    EXPECT_EQ(outline(lines(k_white)), Rect<float>(60 - 20, 70 - 10, 40, 20)) << "not turned with the item";

    use<CleanTool>();
    draw_frame();
    EXPECT_TRUE(lines(k_white).empty());

    // Without a tool the white frame could show again, so its absence in the last check comes from
    // the removed item.
    frame->set_tool(nullptr);
    field().remove_item(decor);
    draw_frame();
    EXPECT_TRUE(lines(k_white).empty()) << "an expired pick";
}

} // namespace
} // namespace tev::test
