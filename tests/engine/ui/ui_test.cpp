/*
 * Checks what the UI remembers about its controls: the hovered one, the focus, the stack of mouse
 * captures, the key listeners and the cursor. Each test moves the pointer or changes the two-level
 * tree the fixture builds, then compares the UI's record with what the fixture's window was told.
 * Many checks need the record to change without a new mouse move, for example when a control is
 * attached, hidden or releases a capture. Detaching a subtree, or stopping the UI, must leave no
 * pointer to the controls behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/res/res.h"
#include "engine/sprites/sprite.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A panel at (100, 100), 200 × 200, with a child at (10, 10), 50 × 50 inside it.
class BookkeepingTest : public UiTest {
protected:
    // The base setup comes first because it makes the UI and the root. On screen the child then
    // covers 110 to 160 on both axes, the panel 100 to 300.
    void SetUp() override
    {
        UiTest::SetUp();
        panel.place(100, 100, 200, 200);
        child.place(10, 10, 50, 50);
        panel.attach(&child);
        root().attach(&panel);
    }

    // A cursor resource filed under the name, as the window files its built-in ones.
    Cursor* file_cursor(const char* name)
    {
        // The filed record shares ownership, so the returned raw pointer stays usable after the
        // local pointers are gone.
        SharedPtr<Cursor> cursor(new Cursor);
        SharedPtr<ResRecord> record(new ResRecord);
        record->resource = cursor;
        Res::instance()->insert_record(ResKey(rtti::TypeName<Cursor>::get(), ResID(FilePath(name), 0)), record);
        return cursor.get();
    }

    Probe panel{journal, "panel"};
    Probe child{journal, "child"};
};

TEST_F(BookkeepingTest, HoverFollowsTheMouseAndTheSubtreeCapture)
{
    ui->point({120, 120});
    EXPECT_EQ(ui->hovered(), &child);
    ui->point({5, 5});
    EXPECT_EQ(ui->hovered(), &root());

    // With argument 0 the capture limits the hover to the panel's subtree and leaves the window
    // alone; the tests that pass 1 see the window captured too.
    panel.capture_mouse(0);
    EXPECT_EQ(ui->hovered(), &panel) << "outside the captured subtree the capturer is hovered";
    EXPECT_FALSE(window->captured);
    ui->point({115, 115});
    EXPECT_EQ(ui->hovered(), &child);
    EXPECT_TRUE(panel.has_capture());
    panel.release_capture();
    ui->point({5, 5});
    EXPECT_EQ(ui->hovered(), &root());
}

TEST_F(BookkeepingTest, MouseCaptureHoldsTheHoverAndTheWindow)
{
    std::vector<Control*> changes;
    sign_instant(ui->m_hover_changed, this, [&](Control* c) { changes.push_back(c); });
    // Captures stack even for the same control, so two of them need two releases before the window
    // is let go.
    child.capture_mouse(1);
    child.capture_mouse(1);
    EXPECT_EQ(window->captures, 1) << "one window capture for the whole stack";
    ui->point({5, 5});
    EXPECT_EQ(ui->hovered(), &child);
    EXPECT_TRUE(ui->has_mouse_capture());
    child.release_capture();
    EXPECT_EQ(window->releases, 0);
    child.release_capture();
    EXPECT_EQ(window->releases, 1);
    EXPECT_EQ(ui->hovered(), &root());
    // The second capture and the first release change no hover and so report nothing.
    EXPECT_THAT(changes, ElementsAre(&child, &root()));
    // The connected lambda refers to a local vector, so it has to go before the test returns.
    ui->m_hover_changed.disconnect_owner(this);
}

TEST_F(BookkeepingTest, ReleasingAnAbsentCaptureIsOnlyLogged)
{
    LogCapture errors("error");
    panel.capture_mouse(1);
    // The child holds no capture although its parent does. The release must not take the parent's
    // entry off the stack.
    child.release_capture();
    EXPECT_THAT(errors.text(), HasSubstr("Control have not mouse capture."));
    ASSERT_EQ(ui->captures().size(), 1u);
    EXPECT_EQ(ui->capture_top(), &panel);
    EXPECT_TRUE(window->captured);
    EXPECT_EQ(window->releases, 0);
}

// Detaching the last holder of a mouse capture lets the window's pointer grab go as well.
TEST_F(BookkeepingTest, DetachingTheLastMouseCapturerReleasesTheWindow)
{
    // Both entries belong to the subtree detached below, one of each kind, and the window must be
    // released exactly once.
    panel.capture_mouse(0);
    child.capture_mouse(1);
    ASSERT_TRUE(window->captured);
    root().detach(&panel);
    EXPECT_TRUE(ui->captures().empty());
    EXPECT_FALSE(window->captured);
    EXPECT_EQ(window->releases, 1);
}

TEST_F(BookkeepingTest, DetachDropsEveryReferenceToTheSubtree)
{
    ui->point({120, 120});
    child.focus();
    // Registered twice on purpose: one detach has to remove both entries. The root's own entry
    // stays.
    child.add_key_listener();
    child.add_key_listener();
    panel.add_key_listener();
    root().detach(&panel);
    EXPECT_EQ(ui->hovered(), &root());
    EXPECT_EQ(ui->focus(), nullptr);
    EXPECT_THAT(ui->key_listeners(), ElementsAre(&root()));
}

TEST_F(BookkeepingTest, NewChildUnderTheRestingMouseTakesTheHover)
{
    ui->point({250, 250});
    ASSERT_EQ(ui->hovered(), &panel);
    Probe late(journal, "late");
    // Covers 240 to 260 on screen, so it lies under the pointer resting at (250, 250) and clear of
    // the other child.
    late.place(140, 140, 20, 20);
    panel.attach(&late);
    EXPECT_EQ(ui->hovered(), &late);
    EXPECT_TRUE(late.is_hovered());
    late.hide();
    EXPECT_EQ(ui->hovered(), &panel) << "a hidden control gives the hover back";
    late.set_hidden(false);
    EXPECT_EQ(ui->hovered(), &late);
}

TEST_F(BookkeepingTest, HardwareCursorComesFromTheNearestNamingAncestor)
{
    Cursor* arrow = file_cursor("arrow.cur");
    Cursor* hand = file_cursor("hand.cur");
    ui->set_hw_cursor(true);
    panel.set_hw_cursor(ResHandle<Cursor>("arrow.cur"));
    ui->point({120, 120});
    EXPECT_EQ(window->cursor(), arrow) << "the child names none; its parent does";
    // The child is hovered at this moment, so the window gets the new cursor without a mouse move.
    child.set_hw_cursor(ResHandle<Cursor>("hand.cur"));
    EXPECT_EQ(window->cursor(), hand);
    ui->point({5, 5});
    EXPECT_EQ(window->cursor(), nullptr) << "the root names none";
}

// A cursor file that cannot be loaded is no cursor: nothing is thrown into the input handling.
TEST_F(BookkeepingTest, UnloadableHardwareCursorIsNone)
{
    Cursor* arrow = file_cursor("arrow.cur");
    // The node's cursor was never filed. The control is 40 by 40 at the panel's corner, so (105,
    // 105) hits it and misses the child, which starts at 110.
    attach("lost : control { sx 40\n sy 40\n hw_cursor \"missing.cur\" }\n");
    Probe lost(journal, "lost", CIIndependent(SkinPath("lost")));
    panel.set_hw_cursor(ResHandle<Cursor>("arrow.cur"));
    panel.attach(&lost);
    ui->set_hw_cursor(true);
    ui->point({105, 105});
    ASSERT_EQ(ui->hovered(), &lost);
    // The search ends at the control that names a cursor, even an unloadable one, and does not go
    // on to the panel's arrow.
    EXPECT_EQ(window->cursor(), nullptr) << "the nearest named cursor is the missing one";
    EXPECT_NO_THROW(child.set_hw_cursor(ResHandle<Cursor>("missing.cur")));
    EXPECT_TRUE(child.cursor().hardware.name().empty()) << "no cursor differs from none";
    ui->point({250, 250});
    EXPECT_EQ(window->cursor(), arrow);
}

TEST_F(BookkeepingTest, HiddenCursorShowsNeitherKind)
{
    Cursor* arrow = file_cursor("arrow.cur");
    UICursor pair;
    pair.hardware = ResHandle<Cursor>("arrow.cur");
    pair.software = SharedPtr<Sprite>(new Sprite);
    panel.set_cursor(pair);
    ui->point({250, 250});
    EXPECT_EQ(ui->sw_cursor(), pair.software);
    EXPECT_EQ(window->cursor(), nullptr);
    // The software cursor is drawn as a child of the UI's layer, so the layer's child count tells
    // whether it is shown.
    ASSERT_EQ(ui->layer().children().size(), 1u);

    ui->show_cursor(false);
    EXPECT_EQ(ui->sw_cursor(), nullptr);
    EXPECT_TRUE(ui->layer().children().empty());
    EXPECT_EQ(window->cursor(), nullptr);
    // Switching the kind while hidden must not bring either cursor back; the choice takes effect
    // at the next show.
    ui->set_hw_cursor(true);
    EXPECT_EQ(window->cursor(), nullptr);
    EXPECT_EQ(ui->sw_cursor(), nullptr);

    ui->show_cursor(true);
    EXPECT_EQ(window->cursor(), arrow);
}

// A cursor set hands its selected record to the control that owns it.
TEST_F(BookkeepingTest, CursorSetSelectsTheOwnersCursor)
{
    UICursorSet set;
    // The owner has to be set before the selection, which writes the chosen record into it.
    panel.own_cursor_set(set);
    set.cursors()[StrCache("busy")].software = SharedPtr<Sprite>(new Sprite);
    set.select(StrCache("busy"));
    EXPECT_EQ(panel.cursor().software, set.cursors()[StrCache("busy")].software);
    ui->point({250, 250});
    EXPECT_EQ(ui->sw_cursor(), panel.cursor().software);
}

TEST_F(BookkeepingTest, KeysHeldAreAskedThroughTheQuery)
{
    // The query is static and so shared by all controls. It is reset at the end so that later
    // tests do not see it.
    Control::set_key_down_query([](int vk) { return vk == key_shift; });
    EXPECT_FALSE(panel.is_key_up(key_shift));
    EXPECT_TRUE(panel.is_key_up(key_control));
    Probe loose(journal, "loose");
    EXPECT_TRUE(loose.is_key_up(key_shift)) << "without a UI every key is up";
    Control::set_key_down_query({});
}

TEST_F(BookkeepingTest, FocusMovesWithOneUnfocusAndOneFocus)
{
    struct Focusable : Probe {
        using Probe::Probe;
        void on_focus() override { note("focus"); }
        void on_unfocus() override { note("unfocus"); }
    } a(journal, "a"), b(journal, "b");
    root().attach(&a);
    root().attach(&b);
    journal.clear();
    a.focus();
    b.focus();
    b.focus();
    // By now b has the focus, so disabling a notes nothing, while disabling b takes the focus
    // away.
    a.set_disabled(true);
    b.set_disabled(true);
    EXPECT_THAT(journal, ElementsAre("a focus", "a unfocus", "b focus", "b unfocus"));
    EXPECT_EQ(ui->focus(), nullptr);
}

// Controls left on the root when the UI stops lose their links to it, so outliving it is safe.
TEST_F(BookkeepingTest, StopDetachesWhatIsLeftOnTheRoot)
{
    LogCapture errors("error");
    ui->point({120, 120});
    // Stops the UI while the panel and child still hang on the root. The fixture's pointer keeps
    // the UI object readable for the checks below.
    Mainframe::instance()->unregister_service(ui);
    EXPECT_FALSE(panel.is_attached());
    EXPECT_FALSE(child.is_attached());
    EXPECT_EQ(child.ui(), nullptr);
    EXPECT_EQ(ui->root(), nullptr);
    EXPECT_EQ(ui->hovered(), nullptr);
    EXPECT_EQ(errors.text(), "");
}

} // namespace
} // namespace tev::test
