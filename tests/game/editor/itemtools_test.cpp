// The token, decoration and start tools on the editor fixture.
#include "game/editor/itemtools.h"

#include <gtest/gtest.h>

#include <numbers>

#include "engine/app/mainframe.h"
#include "game/field/bigtoken.h"
#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// Simulated mouse and key input drives the token, decoration and start tools, and the tests then
// read the outcome from the field's items, its cells and its start. Each test lays a board first,
// then makes a tool current on the shared frame, since the tools act on that frame's field and
// follow its mouse position. A press acts once; holding a button and dragging shows whether a tool
// also acts on moves. Work that a tool leaves to the scheduler shows only after a Mainframe step.
constexpr int key_left_arrow = 37, key_right_arrow = 39, key_up_arrow = 38, key_down_arrow = 40;
constexpr int key_open_bracket = 219, key_close_bracket = 221, key_equals = 187, key_minus = 189;

using TokenToolTest = EditorTest;

TEST_F(TokenToolTest, PlacesAndRemovesAtTheBrushTopLeftCell)
{
    board(5, 5);
    use<TokenTool>(StrCache("grass"), -1);
    frame->m_brush_size = {2, 2};
    mouse_at({100, 100});
    // The later checks name cell (1,1), so the test stops here if the brush origin is elsewhere.
    ASSERT_EQ(frame->m_brush_origin, Vector2<int>(1, 1));
    press(key_mouse_left);
    ASSERT_EQ(tokens().size(), 1u);
    EXPECT_EQ(tokens()[0]->m_cell, Vector2<int>(1, 1));
    EXPECT_EQ(field().cell({1, 1})->m_token.get(), tokens()[0]);
    // The 2x2 brush covers (1,1) to (2,2), but a one-cell token fills only its origin, so the far
    // corner stays empty.
    EXPECT_EQ(field().cell({2, 2})->m_token, nullptr);
    EXPECT_EQ(tokens()[0]->m_prize, -1);

    // The cell is taken now: a second press places nothing.
    press(key_mouse_left);
    EXPECT_EQ(tokens().size(), 1u);
    // Other keys do nothing.
    press(key_mouse_middle);
    press('A');
    EXPECT_EQ(tokens().size(), 1u);

    press(key_mouse_right);
    EXPECT_TRUE(tokens().empty());
    EXPECT_EQ(field().cell({1, 1})->m_token, nullptr);
    // Removing from an empty cell, and then using either button off the board, must be harmless.
    press(key_mouse_right); // nothing left there
    mouse_at({-500, -500});
    press(key_mouse_right); // outside the board
    press(key_mouse_left);
    EXPECT_TRUE(tokens().empty());
}

TEST_F(TokenToolTest, ABigTokenGoesOnlyWhereAllItsCellsExistAndAreFree)
{
    Field& f = board(4, 4);
    use<TokenTool>(StrCache("boulder"), -1);
    // Unless the prototype really is a BigToken, the four-cell cases below would prove nothing.
    ASSERT_NE(dynamic_cast<BigToken*>(frame->m_tool ? static_cast<TokenTool&>(*frame->m_tool).m_token.get() : nullptr),
              nullptr);
    // One of its four cells missing.
    f.remove_cell({2, 1});
    mouse_on_cell({1, 0});
    press(key_mouse_left);
    EXPECT_TRUE(tokens().empty());
    // One occupied.
    put_token("rock", {1, 3});
    mouse_on_cell({0, 2});
    press(key_mouse_left);
    EXPECT_EQ(tokens().size(), 1u);

    // Clean marks, gloom, ice and plates do not stand in the way.
    f.cell({2, 2})->clean = 1;
    f.cell({3, 2})->set_gloom(true);
    f.cell({2, 3})->set_ice(3);
    f.cell({3, 3})->set_plate(2);
    mouse_on_cell({2, 2});
    press(key_mouse_left);
    ASSERT_EQ(tokens().size(), 2u);
    // The rock came first, so the big token has index 1.
    Token* big = tokens()[1];
    for (const Vector2<int>& at : {Vector2<int>(2, 2), Vector2<int>(3, 2), Vector2<int>(2, 3), Vector2<int>(3, 3)})
        EXPECT_EQ(f.cell(at)->m_token.get(), big);

    // The right button takes the whole of it off from any of its cells.
    mouse_on_cell({3, 3});
    // The press is on the corner opposite the placing cell (2,2). All four cells point to the one
    // token, and all four must be cleared with it.
    press(key_mouse_right);
    EXPECT_EQ(tokens().size(), 1u);
    for (const Vector2<int>& at : {Vector2<int>(2, 2), Vector2<int>(3, 2), Vector2<int>(2, 3), Vector2<int>(3, 3)})
        EXPECT_EQ(f.cell(at)->m_token, nullptr);
}

TEST_F(TokenToolTest, APrizeToolGivesEveryCopyItsPrizeAndHeldButtonsPaint)
{
    board(5, 5);
    SharedPtr<TokenTool> tool = use<TokenTool>(StrCache("rock"), 2);
    EXPECT_EQ(tool->m_prize, 2);
    EXPECT_TRUE(tool->is_continuous());
    mouse_on_cell({0, 0});
    // The press places at (0,0) and the moves at (1,0) and (1,1), which makes three. The repeated
    // (1,1) and the move after the release add nothing.
    hold(key_mouse_left);
    drag_to_cell({1, 0});
    drag_to_cell({1, 1});
    drag_to_cell({1, 1}); // taken: nothing more
    release(key_mouse_left);
    drag_to_cell({3, 3}); // no button held
    ASSERT_EQ(tokens().size(), 3u);
    for (Token* t : tokens())
        EXPECT_EQ(t->m_prize, 2);
    EXPECT_NE(tokens()[0], tokens()[1]) << "copies, never the prototype";
    // The prototype itself never joins a field; only its copies do.
    EXPECT_EQ(tool->m_token->m_field, nullptr);

    // The right button held takes them off as the mouse moves.
    hold(key_mouse_right);
    drag_to_cell({1, 0});
    drag_to_cell({0, 0});
    release(key_mouse_right);
    EXPECT_EQ(tokens().size(), 1u);
}

using DecorToolTest = EditorTest;

TEST_F(DecorToolTest, EachClickPlacesOneDecorationAtTheMousePoint)
{
    board(5, 5);
    SharedPtr<DecorTool> tool = use<DecorTool>(StrCache("test_stone"));
    EXPECT_FALSE(tool->is_continuous());
    EXPECT_EQ(tool->kind(), StrCache("test_stone"));
    mouse_at({37, 61});
    tool->m_angle = 0.5f;
    tool->m_scale = {-1, 1};
    // The tool is not continuous, so the press places one decoration and the two drags add none.
    hold(key_mouse_left);
    drag_to_cell({3, 3});
    drag_to_cell({4, 4});
    release(key_mouse_left);
    ASSERT_EQ(count_items<Decor>(), 1);
    // The new decoration is expected at the end of the item list.
    auto* placed = dynamic_cast<Decor*>(field().m_items.back().get());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->m_position, Vector2<float>(37, 61)) << "not snapped to a cell";
    EXPECT_FLOAT_EQ(placed->m_angle, 0.5f);
    EXPECT_EQ(placed->m_scale, Vector2<float>(-1, 1));
    EXPECT_NE(placed, tool->m_decor.get());
    press(key_mouse_right); // nothing
    EXPECT_EQ(count_items<Decor>(), 1);
}

TEST_F(DecorToolTest, ArrowsMirrorAndBracketsTurn)
{
    board(3, 3);
    SharedPtr<DecorTool> tool = use<DecorTool>(StrCache("test_moss"));
    // Left and right both flip the sign of x, up and down both flip y, so two presses on the same
    // axis cancel out, whichever arrows they are.
    press(key_left_arrow);
    EXPECT_EQ(tool->m_scale, Vector2<float>(-1, 1));
    press(key_left_arrow);
    EXPECT_EQ(tool->m_scale, Vector2<float>(1, 1));
    press(key_right_arrow);
    press(key_up_arrow);
    EXPECT_EQ(tool->m_scale, Vector2<float>(-1, -1));
    press(key_down_arrow);
    press(key_right_arrow);
    EXPECT_EQ(tool->m_scale, Vector2<float>(1, 1));

    // Each press turns by a quarter of pi, so eight give -2 pi, and one press the other way gives
    // -1.75 pi. The tolerance allows for rounding that adds up over the presses.
    for (int i = 0; i < 8; ++i)
        press(key_open_bracket);
    EXPECT_NEAR(tool->m_angle, -2.0f * std::numbers::pi_v<float>, 1e-5f) << "not wrapped";
    press(key_close_bracket);
    EXPECT_NEAR(tool->m_angle, -1.75f * std::numbers::pi_v<float>, 1e-5f);
}

TEST_F(DecorToolTest, TheKindSwitchesOnTheNextSchedulerStepAndStartsAfresh)
{
    board(3, 3);
    // The order matters: equals steps forward through this list and minus steps back, both
    // wrapping at the ends.
    frame->m_decors = {StrCache("test_stone"), StrCache("test_moss"), StrCache("test_twig")};
    SharedPtr<DecorTool> tool = use<DecorTool>(StrCache("test_twig"));
    tool->m_angle = 1.0f;
    tool->m_scale = {-1, -1};
    press(key_equals);
    // The local handle keeps the old tool alive, so its address can still be compared.
    EXPECT_EQ(frame->m_tool.get(), tool.get()) << "still current until the scheduler runs";
    Mainframe::instance()->step();
    auto* next = dynamic_cast<DecorTool*>(frame->m_tool.get());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->kind(), StrCache("test_stone")) << "the last kind gives the first";
    // The old tool had angle 1 and scale (-1,-1); the new one takes over neither.
    EXPECT_EQ(next->m_angle, 0.0f);
    EXPECT_EQ(next->m_scale, Vector2<float>(1, 1));
    EXPECT_EQ(next->m_frame, frame.get());

    press(key_minus);
    Mainframe::instance()->step();
    next = dynamic_cast<DecorTool*>(frame->m_tool.get());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->kind(), StrCache("test_twig")) << "the first kind gives the last";

    // A switch still pending goes with the frame.
    press(key_equals);
    // The switch is still waiting when the frame goes. The step must then pass without reaching
    // for the dead frame, which is why no expectation follows.
    frame.reset();
    Mainframe::instance()->step();
}

TEST_F(DecorToolTest, AMenuToolKeepsItsAngleAndMirroringBetweenUses)
{
    board(3, 3);
    // The menu option's own handle.
    const SharedPtr<Tool> offered(new DecorTool(StrCache("test_stone")));
    frame->set_tool(offered);
    press(key_close_bracket);
    press(key_left_arrow);
    use<StartTool>();
    frame->set_tool(offered);
    auto& again = static_cast<DecorTool&>(*frame->m_tool);
    EXPECT_EQ(&again, offered.get());
    // One bracket press and one arrow press were made before the change of tool, and both must
    // still show.
    EXPECT_NEAR(again.m_angle, std::numbers::pi_v<float> / 4.0f, 1e-6f);
    EXPECT_EQ(again.m_scale, Vector2<float>(-1, 1));
}

using StartToolTest = EditorTest;

TEST_F(StartToolTest, AnyKeySetsTheStartInATrailLevelOnly)
{
    Field& f = board(5, 5, gr_trail);
    SharedPtr<StartTool> tool = use<StartTool>();
    EXPECT_TRUE(tool->is_continuous());
    // The large brush shows that the start follows the cell under the mouse, not the brush's
    // origin.
    frame->m_brush_size = {3, 3};
    mouse_on_cell({3, 1});
    for (int key : {int(key_mouse_left), int(key_mouse_right), int('Q'), 13}) {
        // Put back before each key, so that no key passes on the work of the one before.
        f.m_start = {0, 0};
        press(key);
        EXPECT_EQ(f.m_start, Vector2<int>(3, 1)) << "the cell under the mouse, key " << key;
    }
    // Two ways to have no cell: one removed inside the board, and one beyond its five columns.
    // Both leave the start at (3,1).
    f.remove_cell({4, 4});
    mouse_on_cell({4, 4});
    press(key_mouse_left);
    mouse_on_cell({9, 1});
    press(key_mouse_left);
    EXPECT_EQ(f.m_start, Vector2<int>(3, 1)) << "no cell there";
    // In a trail level even a press without a cell brings no talk about the mode.
    EXPECT_EQ(invalid_mode_talks(), 0);

    for (GameRules rules : {gr_normal, gr_fight}) {
        f.m_rules = rules;
        // The counter runs on over both rules, so each round compares with its own starting value.
        const int before = invalid_mode_talks();
        mouse_on_cell({1, 1});
        hold(key_mouse_left);
        drag_to_cell({2, 2});
        release(key_mouse_left);
        EXPECT_EQ(invalid_mode_talks(), before + 2) << "on the press and on the move";
        EXPECT_EQ(f.m_start, Vector2<int>(3, 1));
    }
}

using PrototypeTest = EditorTest;

TEST_F(PrototypeTest, AnEntryWithoutTheRightItemLogsOnceAndChangesNothing)
{
    board(3, 3);
    frame->m_decors = {StrCache("test_stone"), StrCache("test_moss")};
    struct Case {
        const char* kind;
        bool token;
    };
    // Each tool gets a name that has no item and a name whose item is of the other tool's sort.
    for (const Case& c :
         {Case{"test_nothing", true}, Case{"test_stone", true}, Case{"test_nothing", false}, Case{"grass", false}}) {
        // A new capture for each case keeps the messages of the earlier ones out of the
        // comparison.
        LogCapture log("error");
        if (c.token)
            use<TokenTool>(StrCache(c.kind), 1);
        else
            use<DecorTool>(StrCache(c.kind));
        const std::string said = log.text();
        // The message must name the full entry in quotes, such as "items.grass".
        EXPECT_NE(said.find(std::string("\"items.") + c.kind + "\""), std::string::npos) << said;
        mouse_on_cell({1, 1});
        for (int key : {int(key_mouse_left), int(key_mouse_right), key_equals, key_left_arrow})
            press(key);
        // The step runs whatever the keys scheduled and the drawing uses the tool once more;
        // neither may add to the log.
        Mainframe::instance()->step();
        draw_frame();
        EXPECT_EQ(log.text(), said) << c.kind << ": logged once";
        EXPECT_TRUE(field().m_items.empty()) << c.kind;
    }
}

} // namespace
} // namespace tev::test
