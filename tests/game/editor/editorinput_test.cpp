// The editor frame's keys, buttons and mouse moves on the editor fixture: tools chosen by key,
// the brush size, picking, the selection's keys, duplication, panning, painting and turning.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/editor/cratetools.h"
#include "game/editor/editorframe.h"
#include "game/editor/itemtools.h"
#include "game/field/decor.h"
#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// A tool that notes each key it is given and the mouse cell at that moment.
class NoteTool final : public Tool {
public:
    explicit NoteTool(bool continuous) : m_continuous(continuous) {}
    // The key is stored as a plain number, so expected notes can be written as {1, cell} for the
    // left button and {2, cell} for the right. The cell is read through m_frame, so the tool must
    // belong to a frame before it is applied.
    void apply(Key key) override { notes.push_back({int(key), m_frame->m_mouse_cell}); }
    void draw(Artist&) override {}
    // This decides what a mouse move with a button held does: a continuous tool is applied again
    // on the move, any other acts on presses alone.
    bool is_continuous() const override { return m_continuous; }

    struct Note {
        int key;
        Vector2<int> cell;
        bool operator==(const Note&) const = default;
    };
    std::vector<Note> notes;
    bool m_continuous;
};

class EditorInputTest : public EditorTest {
protected:
    // The result tells whether the frame used the key, not whether anything changed. The int
    // parameter lets tests pass letters and bare key codes such as 221 beside the named keys.
    bool press(int key) { return frame->on_button(static_cast<Key>(key), ks_press); }
    bool release(int key) { return frame->on_button(static_cast<Key>(key), ks_release); }

    // A decoration of the test skin at the field pixel.
    Decor* decor_at(const Vector2<float>& at, const char* kind = "test_stone")
    {
        auto* d = dynamic_cast<Decor*>(rtti::create_from_skin<Item>(SkinPath("items") + kind));
        EXPECT_NE(d, nullptr);
        d->m_position = at;
        // The field's list holds the item from here on, so the returned raw pointer is good only
        // while the item stays in the field.
        field().add_item(d);
        return d;
    }

    // The UI's mouse at the frame's local point, then the move reported to the frame.
    void move_to(const Vector2<int>& local)
    {
        ui->point(local);
        frame->on_mouse_move(local);
    }

    // Keeps the order of the field's item list. The copying test relies on this: it expects the
    // original at index 0 and the copies after it in the order they were made.
    std::vector<Decor*> decors()
    {
        std::vector<Decor*> out;
        for (const SharedPtr<Item>& item : field().m_items)
            if (auto* d = dynamic_cast<Decor*>(item.get()))
                out.push_back(d);
        return out;
    }
};

TEST_F(EditorInputTest, KeysChooseTools)
{
    board(4, 4);
    struct Case {
        int key;
        bool (*is)(Tool*);
    };
    // Plate keys carry their own digit, while ice keys are shifted by four: '5' gives ice 1 and
    // '7' gives ice 3. The lambdas capture nothing, so they convert to the plain function pointer
    // in Case.
    const Case cases[] = {
        {'1',
         [](Tool* t) {
             auto* p = dynamic_cast<PlateTool*>(t);
             return p && p->m_plate == 1;
         }},
        {'3',
         [](Tool* t) {
             auto* p = dynamic_cast<PlateTool*>(t);
             return p && p->m_plate == 3;
         }},
        {'5',
         [](Tool* t) {
             auto* p = dynamic_cast<IceTool*>(t);
             return p && p->m_ice == 1;
         }},
        {'7',
         [](Tool* t) {
             auto* p = dynamic_cast<IceTool*>(t);
             return p && p->m_ice == 3;
         }},
        {'C', [](Tool* t) { return dynamic_cast<CreateCellTool*>(t) != nullptr; }},
        {'R', [](Tool* t) { return dynamic_cast<RoadTool*>(t) != nullptr; }},
        {'S', [](Tool* t) { return dynamic_cast<StartTool*>(t) != nullptr; }},
        {'W', [](Tool* t) { return dynamic_cast<CleanTool*>(t) != nullptr; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(press(c.key));
        EXPECT_TRUE(c.is(frame->m_tool.get())) << char(c.key);
        EXPECT_EQ(frame->m_tool->m_frame, frame.get());
    }
    EXPECT_TRUE(press(key_escape));
    EXPECT_EQ(frame->m_tool, nullptr);

    // Without a field the keys choose nothing.
    frame->select_level(0);
    // Escape has already cleared the tool, so a tool found after this press could only have come
    // from 'C'.
    press('C');
    EXPECT_EQ(frame->m_tool, nullptr);
}

TEST_F(EditorInputTest, TheKeypadSizesTheBrushNeverBelowOne)
{
    board(6, 6);
    mouse_at({104, 104});
    press(109);
    EXPECT_EQ(frame->m_brush_size, Vector2<int>(1, 1));
    press(107);
    press(107);
    EXPECT_EQ(frame->m_brush_size, Vector2<int>(3, 3));
    // Pixel 104 lies on cell 2 with cells of 52 pixels, and a brush of three cells centred there
    // begins at cell 1.
    EXPECT_EQ(frame->m_brush_origin, Vector2<int>(1, 1)) << "the cursor follows the size";
    // Each side is limited on its own: from 3 x 1 the width drops to 2 while the height stays at
    // 1.
    frame->m_brush_size = {3, 1};
    press(109);
    EXPECT_EQ(frame->m_brush_size, Vector2<int>(2, 1));
}

TEST_F(EditorInputTest, PressesPickWithoutAToolAndApplyTheToolWithOne)
{
    board(5, 5);
    Decor* stone = decor_at({60, 70});
    mouse_at({60, 70});
    EXPECT_TRUE(press(key_mouse_right));
    EXPECT_EQ(frame->m_selected.lock().get(), stone) << "the right button picks like the left";
    mouse_at({200, 200});
    // The press counts as used although it hits no item.
    EXPECT_TRUE(press(key_mouse_left));
    EXPECT_EQ(frame->m_selected.lock(), nullptr) << "empty ground drops the pick";

    auto tool = use<NoteTool>(false);
    mouse_on_cell({2, 3});
    press(key_mouse_left);
    press(key_mouse_right);
    EXPECT_EQ(tool->notes, (std::vector<NoteTool::Note>{{1, {2, 3}}, {2, {2, 3}}}));
}

TEST_F(EditorInputTest, TheSelectionsKeysMirrorTurnAndDelete)
{
    board(5, 5);
    Decor* stone = decor_at({60, 70});
    stone->m_scale = {1.0f, 1.0f};
    frame->m_selected = WeakPtr<Item>(stone);
    EXPECT_TRUE(press(key_left));
    EXPECT_EQ(stone->m_scale, Vector2<float>(-1, 1));
    EXPECT_TRUE(press(key_down));
    EXPECT_EQ(stone->m_scale, Vector2<float>(-1, -1));
    // Two steps one way and one step back leave a single step, a quarter of pi.
    EXPECT_TRUE(press(221));
    EXPECT_TRUE(press(221));
    EXPECT_TRUE(press(219));
    EXPECT_NEAR(stone->m_angle, 0.7853982f, 1e-6f);

    // A token takes the arrows and does nothing with them.
    SharedPtr<Token> token = put_token("grass", {1, 1});
    frame->m_selected = WeakPtr<Item>(token.get());
    const Vector2<float> scale = token->m_scale;
    for (int key : {int(key_left), int(key_right), int(key_up), int(key_down), 219, 221})
        EXPECT_TRUE(press(key)) << key;
    EXPECT_EQ(token->m_scale, scale);

    frame->m_selected = WeakPtr<Item>(stone);
    // The field gives the stone up here, so the raw pointer must not be read after this press. The
    // checks use the weak selection and the field's list instead.
    EXPECT_TRUE(press(key_delete));
    EXPECT_EQ(frame->m_selected.lock(), nullptr);
    EXPECT_EQ(decors().size(), 0u);
    EXPECT_TRUE(press(key_delete)) << "nothing left to delete, the key is still used";
}

TEST_F(EditorInputTest, EscapeKeepsTheSelectionWhichIsDrawnAgain)
{
    board(5, 5);
    Decor* stone = decor_at({60, 70});
    frame->m_selected = WeakPtr<Item>(stone);
    press('W');
    draw_frame();
    // The white lines mark the selection. They are absent while a tool is chosen, even though
    // m_selected still points to the stone.
    EXPECT_TRUE(lines({1, 1, 1, 1}).empty());
    press(key_escape);
    EXPECT_EQ(frame->m_selected.lock().get(), stone);
    draw_frame();
    EXPECT_FALSE(lines({1, 1, 1, 1}).empty());
}

TEST_F(EditorInputTest, WithAToolKeysGoToItAndReleasesStopAtTheFrame)
{
    board(4, 4);
    auto tool = use<NoteTool>(false);
    mouse_on_cell({1, 1});
    EXPECT_TRUE(press('Q'));
    EXPECT_TRUE(release('Q'));
    // Releases and double clicks are reported as used but are not passed to the tool, so the notes
    // hold just the one press of 'Q'.
    EXPECT_TRUE(release(key_mouse_left));
    EXPECT_TRUE(frame->on_button(key_mouse_left, ks_double_click));
    EXPECT_EQ(tool->notes, (std::vector<NoteTool::Note>{{'Q', {1, 1}}}));

    // With a pick, keys of no use to it go on to the control and never to the tool.
    frame->m_selected = WeakPtr<Item>(decor_at({52, 52}));
    EXPECT_FALSE(press('Q'));
    EXPECT_FALSE(release('Q'));
    EXPECT_EQ(tool->notes.size(), 1u);

    // Without a field the tool is not called, yet the key counts as used.
    frame->m_selected = WeakPtr<Item>();
    frame->select_level(0);
    EXPECT_TRUE(press('Q'));
    EXPECT_EQ(tool->notes.size(), 1u);
}

TEST_F(EditorInputTest, CtrlDMakesADiagonalChainOfCopies)
{
    board(5, 5);
    Decor* stone = decor_at({60, 70});
    stone->m_angle = 0.3f;
    stone->m_scale = {-1.0f, 1.0f};
    frame->m_selected = WeakPtr<Item>(stone);
    press('D');
    EXPECT_EQ(decors().size(), 1u) << "D alone copies nothing";
    held.insert(key_control);
    // Each copy becomes the selection, so the next press copies the copy, 16 pixels further on
    // both axes: 60,70 leads to 76,86, then 92,102, then 108,118.
    for (int i = 0; i < 3; ++i)
        press('D');
    const std::vector<Decor*> all = decors();
    ASSERT_EQ(all.size(), 4u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(all[std::size_t(i)]->position(), Vector2<float>(60.0f + 16.0f * float(i), 70.0f + 16.0f * float(i)));
        EXPECT_EQ(all[std::size_t(i)]->m_angle, 0.3f);
        EXPECT_EQ(all[std::size_t(i)]->m_scale, Vector2<float>(-1.0f, 1.0f));
        EXPECT_EQ(all[std::size_t(i)]->skin_path(), stone->skin_path());
    }
    EXPECT_EQ(frame->m_selected.lock().get(), all[3]);

    // A token is not copied.
    frame->m_selected = WeakPtr<Item>(put_token("grass", {0, 0}).get());
    const std::size_t items = field().m_items.size();
    // Control is still held from above, so the unchanged item count is due to the token and not to
    // a missing modifier.
    press('D');
    EXPECT_EQ(field().m_items.size(), items);
}

TEST_F(EditorInputTest, APanAndAStrokeInOneMoveScrollFirstThenPaint)
{
    board(8, 8);
    auto tool = use<NoteTool>(true);
    // This move, with nothing held, sets the point from which the next one is measured.
    move_to({104, 104});
    const Vector2<float> view = field().m_view_point;
    const Vector2<int> under = frame->m_mouse_cell;
    held = {key_mouse_middle, key_mouse_left};
    move_to({156, 208});
    // The mouse went 52 right and 104 down, and the view point moves by the same amount the other
    // way.
    EXPECT_EQ(field().m_view_point, view - Vector2<float>(52, 104));
    // The field follows the mouse: the same cell stays under it, and is painted.
    ASSERT_EQ(tool->notes.size(), 1u);
    // Had the stroke come before the scroll, the note would name the cell one to the right and two
    // below.
    EXPECT_EQ(tool->notes[0], (NoteTool::Note{1, under}));

    // The right button paints with 2; no button, or a tool that is not continuous, paints nothing.
    held = {key_mouse_right};
    move_to({208, 208});
    // Nothing pans now, so the mouse has reached another cell, and the note must name the cell
    // that is current after the move.
    EXPECT_EQ(tool->notes.back(), (NoteTool::Note{2, frame->m_mouse_cell}));
    held.clear();
    move_to({260, 208});
    EXPECT_EQ(tool->notes.size(), 2u);
    auto still = use<NoteTool>(false);
    held = {key_mouse_left};
    move_to({300, 300});
    EXPECT_TRUE(still->notes.empty());
}

TEST_F(EditorInputTest, WithoutAToolThePickedDecorationIsDraggedOrTurned)
{
    board(5, 5);
    Decor* stone = decor_at({60, 70});
    frame->m_selected = WeakPtr<Item>(stone);
    move_to({100, 100});
    held = {key_mouse_left};
    // The move of 10 right and 5 up is added to the stone's position, so 60,70 becomes 70,65.
    move_to({110, 95});
    EXPECT_EQ(stone->position(), Vector2<float>(70, 65));
    held = {key_mouse_right};
    move_to({110, 125});
    // The turn follows the vertical distance at 0.01 radians per pixel, so 30 pixels down give
    // 0.3.
    EXPECT_NEAR(stone->m_angle, 0.3f, 1e-6f);
    move_to({200, 105});
    // Going 20 pixels up takes 0.2 off again, and the 90 pixels sideways count for nothing.
    EXPECT_NEAR(stone->m_angle, 0.1f, 1e-6f);
    EXPECT_EQ(stone->position(), Vector2<float>(70, 65));
}

} // namespace
} // namespace tev::test
