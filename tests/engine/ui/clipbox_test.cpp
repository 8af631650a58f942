/*
 * Runs a clip box through the test UI and checks its scroll arithmetic, its bars, its mouse
 * handling and where it draws. The fixture attaches the node before it builds the box from it,
 * then puts the box under the root so that routed mouse input reaches it. The expected numbers
 * follow from one rule: the largest scroll on an axis is the content's size less the view's 175 or
 * 130, and never below 0. Calls on the box itself take effect at once, while a user's move of a
 * bar needs a pump before the scroll follows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/clipbox.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

// A 200 × 150 box at (100, 100) whose view is inset 10 left, 5 top, 15 right and bottom: the view
// is {10, 5, 175, 130}.
class ClipBoxTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        attach("t_clip : clip_box { x 100\n y 100\n sx 200\n sy 150\n ub 5\n bb 15\n lb 10\n rb 15 }\n");
        box = std::make_unique<ClipBox>(CIIndependent(SkinPath("t_clip")));
        root().attach(box.get());
    }
    void TearDown() override
    {
        // The box is attached to the root, so it goes before the base fixture takes the UI down.
        box.reset();
        WidgetTest::TearDown();
    }

    std::unique_ptr<ClipBox> box;
};

TEST_F(ClipBoxTest, ContentWithinTheViewHidesTheBarsAndContentBeyondItShowsThem)
{
    EXPECT_EQ(box->view_rect(), Recti(10, 5, 175, 130));
    ASSERT_NE(box->fragment(), nullptr) << "the content's clip box has a fragment";
    struct Case {
        Vector2<int> content;
        Vector2<int> largest;
    };
    // The axes are judged separately: content 176 wide is one pixel too wide and shows the
    // horizontal bar alone, with a maximum of 1. The small last case follows a large one, so the
    // bars must also hide again and their maxima return to 0.
    const Case cases[] = {{{0, 0}, {0, 0}},      {{175, 130}, {0, 0}},   {{176, 130}, {1, 0}},
                          {{100, 131}, {0, 1}}, {{300, 400}, {125, 270}}, {{10, 10}, {0, 0}}};
    for (const Case& c : cases) {
        box->set_content_size(c.content);
        EXPECT_EQ(box->content_size(), c.content);
        EXPECT_EQ(box->max_scroll(), c.largest);
        EXPECT_EQ(box->hor_scroll().is_shown(), c.largest.x > 0) << c.content.x;
        EXPECT_EQ(box->vert_scroll().is_shown(), c.largest.y > 0) << c.content.y;
        EXPECT_EQ(box->hor_scroll().max_value(), c.largest.x);
        EXPECT_EQ(box->vert_scroll().max_value(), c.largest.y);
    }
}

TEST_F(ClipBoxTest, ScrollStaysWithinTheContentAndTheBarsFollowSilently)
{
    box->set_content_size({300, 400});
    int changes = 0;
    sign_instant(box->hor_scroll().m_value_changed, this, [&](bool) { ++changes; });
    // 500 is cut to 300 - 175 = 125 and -3 is raised to 0.
    box->set_scroll({500, -3});
    EXPECT_EQ(box->scroll(), (Vector2<int>{125, 0}));
    EXPECT_EQ(box->hor_scroll().value(), 125);
    // The new width leaves only 200 - 175 = 25 to scroll, so the old 125 is pulled back without
    // another set_scroll.
    box->set_content_size({200, 400});
    EXPECT_EQ(box->scroll(), (Vector2<int>{25, 0})) << "the content shrank under the scroll";
    EXPECT_EQ(box->hor_scroll().value(), 25);
    EXPECT_EQ(changes, 0);
    // The view's corner in the box, (10, 5), shows the content point the box is scrolled to, here
    // (25, 0).
    EXPECT_EQ(box->to_content({10, 5}), box->scroll());

    // A user's move of a bar reaches the clip box one step later.
    box->vert_scroll().set_value_from_pos({0, 6 + 59});
    EXPECT_EQ(box->scroll().y, 0);
    pump();
    EXPECT_EQ(box->scroll().y, box->vert_scroll().value());
    EXPECT_GT(box->scroll().y, 0);
}

TEST_F(ClipBoxTest, TheWheelScrollsAPixelPerTwelve)
{
    box->set_content_size({100, 400});
    // The wheel goes to the control under the mouse, so the mouse is first put inside the box.
    move({150, 150});
    // The step is the delta over 12, truncated toward zero, and a positive delta lowers the
    // scroll: 6 moves nothing, 120 gives 50 - 10 = 40, and -13 gives 51.
    const std::pair<int, int> cases[] = {{6, 50}, {-6, 50}, {12, 49}, {-12, 51}, {120, 40}, {-120, 60}, {-13, 51}};
    for (auto [delta, y] : cases) {
        box->set_scroll({0, 50});
        ui->on_wheel(delta);
        EXPECT_EQ(box->scroll().y, y) << delta;
    }
}

TEST_F(ClipBoxTest, AMiddleDragMovesTheContentWithTheMouse)
{
    box->set_content_size({300, 400});
    box->set_scroll({50, 50});
    press({150, 150}, key_mouse_middle);
    EXPECT_TRUE(box->dragging());
    EXPECT_TRUE(window->captured);
    // The mouse goes 10 left and 20 up, so the scroll grows by as much, from (50, 50) to (60, 70).
    move({140, 130});
    EXPECT_EQ(box->scroll(), (Vector2<int>{60, 70}));
    move({700, 150}); // captured: the box still gets the mouse; the scroll stops at 0
    EXPECT_EQ(box->scroll(), (Vector2<int>{0, 50}));
    release(key_mouse_middle);
    EXPECT_FALSE(box->dragging());
    EXPECT_FALSE(window->captured);
    EXPECT_EQ(ui->captures().size(), 0u);
    move({600, 100});
    EXPECT_EQ(box->scroll(), (Vector2<int>{0, 50}));

    // Every middle event is the box's; the others are not.
    for (KeyState s : {ks_release, ks_double_click})
        EXPECT_TRUE(box->on_button(key_mouse_middle, s));
    // A double click is taken by the box but starts no drag.
    EXPECT_FALSE(box->dragging());
    EXPECT_FALSE(box->on_button(key_mouse_right, ks_press));
}

TEST_F(ClipBoxTest, ADragEndsWhenTheBoxLeavesTheTree)
{
    box->set_content_size({300, 400});
    press({150, 150}, key_mouse_middle);
    box->detach_from_parent();
    EXPECT_FALSE(box->dragging());
    EXPECT_FALSE(window->captured);
    root().attach(box.get());
    // The button was never released. A drag that had survived the detach would move the scroll to
    // (50, 50) here.
    move({100, 100});
    EXPECT_EQ(box->scroll(), (Vector2<int>{0, 0}));
}

TEST_F(ClipBoxTest, TheFragmentIsDrawnShiftedByTheScrollInsideTheView)
{
    ScissorArtist artist;
    artist.screen = {0, 0, 640, 480};
    // The old box belongs to the UI that start_ui replaces, so it is dropped first and a new one
    // is built afterwards.
    box.reset();
    start_ui(&artist);
    stand_in_content_textures();
    box = std::make_unique<ClipBox>(CIIndependent(SkinPath("t_clip")));
    root().attach(box.get());
    SharedPtr<ClipMarkSprite> mark(new ClipMarkSprite);
    mark->set_position(Vector2<float>(7, 7));
    box->set_fragment(mark);
    // Setting the fragment discards the sprite's own (7, 7), which would otherwise add to the
    // scroll offset.
    EXPECT_EQ(mark->position(), (Vector2<float>{0, 0}));
    box->set_content_size({400, 300});
    box->set_scroll({40, 20});
    ui->draw();
    ASSERT_EQ(mark->at.size(), 1u);
    // The box's corner plus the view's inset less the scroll: (70, 85). The clip below stays at
    // the view, (110, 105), whatever the scroll.
    EXPECT_EQ(mark->at[0], (Vector2<float>{100 + 10 - 40, 100 + 5 - 20}));
    EXPECT_EQ(mark->clip[0], (Rect<float>{110, 105, 175, 130}));
}

// A clip box left out of the tree drops nothing it still has to do with its bars.
TEST_F(ClipBoxTest, ABarChangeOfABoxOutsideTheTreeEndsWithIt)
{
    auto lone = std::make_unique<ClipBox>(CIIndependent(SkinPath("t_clip")));
    lone->set_content_size({300, 300});
    lone->hor_scroll().set_size({186, 12});
    const std::size_t before = Mainframe::instance()->task_count();
    lone->hor_scroll().set_value_from_pos({100, 0});
    ASSERT_EQ(Mainframe::instance()->task_count(), before + 1);
    // The queued task refers to the box, so it must leave the scheduler with it; otherwise the
    // next step would run it on a destroyed object.
    lone.reset();
    EXPECT_EQ(Mainframe::instance()->task_count(), before);
}

} // namespace
} // namespace tev::test
