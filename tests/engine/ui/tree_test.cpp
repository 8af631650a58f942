/*
 * Drives a small tree of controls through attaching, flag changes, hit testing, iteration, input
 * and variable lookup. The probes write each hook call into one shared journal, so a test compares
 * the journal's order with the order it expects and clears it before the step it wants to see
 * alone. Probes are locals of each test and are linked by pointer, so the tree refers to objects
 * the test owns. Errors in tree use go to the log, which the tests capture as text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/base/signal.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using TreeTest = UiTest;

TEST_F(TreeTest, AttachTellsParentsFirstAndAttachedLastDetachRunsDeepestFirst)
{
    // These two levels are built while C has no parent. The hooks wait until C itself reaches the
    // root.
    Probe c(journal, "C"), d1(journal, "D1"), d2(journal, "D2");
    c.attach(&d1);
    c.attach(&d2);
    EXPECT_TRUE(journal.empty()) << "children of a detached parent are only listed";
    EXPECT_FALSE(d1.is_attached());

    root().attach(&c);
    // A control gets its attach and UI notes before its children do, but its final "attached" only
    // after the whole subtree is done. D1 is finished before D2 starts, and C closes the list.
    EXPECT_THAT(journal, ElementsAre("C attach", "ui C", "D1 attach", "ui D1", "D1 attached", "D2 attach", "ui D2",
                                     "D2 attached", "C attached"));
    EXPECT_EQ(d2.ui(), ui.get());

    journal.clear();
    root().detach(&c);
    EXPECT_THAT(journal, ElementsAre("D1 detach", "D2 detach", "C detach"));
    EXPECT_EQ(d1.parent(), nullptr);
    EXPECT_EQ(d1.ui(), nullptr);
    EXPECT_TRUE(root().children().empty());
}

TEST_F(TreeTest, HiddenAndDisabledPassToDescendants)
{
    Probe parent(journal, "P"), child(journal, "C"), own(journal, "O"), grandchild(journal, "G");
    parent.attach(&child);
    parent.attach(&own);
    child.attach(&grandchild);
    // Hidden by its own flag before the parent is, so the later hide and show of the parent change
    // nothing visible here and must not be noted.
    own.hide();
    root().attach(&parent);
    journal.clear();

    parent.hide();
    EXPECT_THAT(journal, ElementsAre("P hidden", "C hidden", "G hidden")) << "the already hidden child is not told";
    // The mask drops the control's own bits, so equality also proves that no other inherited bit
    // is set.
    EXPECT_EQ(grandchild.flags() & Control::f_inherited, unsigned(Control::f_parent_hidden));
    journal.clear();
    parent.set_hidden(false);
    EXPECT_THAT(journal, ElementsAre("P shown", "C shown", "G shown"));
    EXPECT_FALSE(own.visible());
    // The whole value is compared: the inherited bit is gone and the control's own one is left.
    EXPECT_EQ(own.flags(), unsigned(Control::f_hidden));

    parent.set_disabled(true);
    EXPECT_FALSE(grandchild.enabled());
    EXPECT_EQ(grandchild.flags() & Control::f_parent_disabled, unsigned(Control::f_parent_disabled));
    unsigned mask = 0, state = 0;
    grandchild.sprite_state(nullptr, mask, state);
    EXPECT_EQ(mask, 15u);
    EXPECT_EQ(state & Control::vf_disabled, 0u) << "an inherited disable does not show";
    // From here the control is disabled both by itself and by its ancestor; its own flag is the
    // one that shows in the sprite state.
    grandchild.set_disabled(true);
    grandchild.sprite_state(nullptr, mask, state);
    EXPECT_EQ(state & Control::vf_disabled, unsigned(Control::vf_disabled));

    root().detach(&parent);
    EXPECT_EQ(child.flags() & Control::f_inherited, 0u) << "detaching clears the inherited bits";
}

// Parent P (0,0 100x100) with child C (10,10 20x20); the point (15,15) lies on both.
TEST_F(TreeTest, TransparencyDecidesWhatIsHit)
{
    // Each row gives the expected hits: at (15,15) the child comes before the parent, at (50,50)
    // only the parent can be hit.
    struct Case {
        Control::Transparency transparency;
        bool hits_child;
        bool hits_parent;
    };
    const Case cases[] = {
        {Control::tr_none, true, true},
        {Control::tr_self, true, false},
        {Control::tr_childs, false, true},
        {Control::tr_full, false, false},
    };
    for (const Case& k : cases) {
        Probe p(journal, "P"), c(journal, "C");
        p.place(0, 0, 100, 100);
        c.place(10, 10, 20, 20);
        p.attach(&c);
        root().attach(&p);
        p.set_transparency(k.transparency);
        // Falls from child to parent to null. For tr_childs the child is skipped and the parent is
        // hit at the same point.
        Control* expected_on_child = k.hits_child ? static_cast<Control*>(&c) : k.hits_parent ? &p : nullptr;
        EXPECT_EQ(p.hit_test({15, 15}), expected_on_child) << k.transparency;
        EXPECT_EQ(p.hit_test({50, 50}), k.hits_parent ? &p : nullptr) << k.transparency;
        // Where the parent's own test gives null, the root answers with itself instead.
        EXPECT_EQ(root().hit_test({15, 15}), expected_on_child ? expected_on_child : &root()) << k.transparency;
        // The probes die at the end of each round, so the parent has to leave the root first.
        root().detach(&p);
    }
    EXPECT_EQ(root().hit_test({-5, 5000}), &root()) << "the root catches every point";
}

TEST_F(TreeTest, EqualDepthKeepsAttachOrderAndTheLaterChildIsHitFirst)
{
    Probe a(journal, "A"), b(journal, "B"), top(journal, "T");
    for (Probe* p : {&top, &a, &b})
        p->place(0, 0, 50, 50);
    // Set before attaching, so the first control attached still ends up last in the list.
    top.m_z_snap = zs_top;
    root().attach(&top);
    root().attach(&a);
    root().attach(&b);
    EXPECT_THAT(root().children(), ElementsAre(&a, &b, &top));
    // The field is written directly while the control is attached; the list takes the new depth
    // through the resort call that follows.
    top.m_z_snap = zs_bottom;
    top.resort_in_parent();
    EXPECT_THAT(root().children(), ElementsAre(&top, &a, &b));
    // All three cover the point. The list runs from back to front, so its last entry, b, is hit.
    EXPECT_EQ(root().hit_test({5, 5}), &b);
}

TEST_F(TreeTest, DetachInsideIterationEmptiesTheSlotUntilTheEnd)
{
    Probe a(journal, "A"), b(journal, "B"), c(journal, "C");
    for (Probe* p : {&a, &b, &c})
        root().attach(p);
    std::vector<Control*> visited;
    // b is detached while a is visited, before its own turn. Its slot is skipped, stays until the
    // loop ends so that positions do not shift, and is then removed.
    root().for_each_child([&](Control* child) {
        visited.push_back(child);
        if (child == &a)
            root().detach(&b);
        if (child == &c)
            EXPECT_EQ(root().children().size(), 3u) << "the emptied slot stays listed";
    });
    EXPECT_THAT(visited, ElementsAre(&a, &c));
    EXPECT_THAT(root().children(), ElementsAre(&a, &c));
    EXPECT_FALSE(b.is_attached());
}

TEST_F(TreeTest, PressAndClickNeedAnEnabledControlAndTheMouseStayingOn)
{
    Probe button(journal, "B");
    button.place(0, 0, 50, 50);
    root().attach(&button);
    int clicks = 0;
    sign_instant(button.m_click, this, [&] { ++clicks; });

    button.on_button(key_mouse_left, ks_press);
    EXPECT_TRUE(button.is_pressed());
    EXPECT_EQ(ui->focus(), &button);
    button.on_button(key_mouse_left, ks_release);
    EXPECT_EQ(clicks, 1);

    // The press is dropped when the mouse leaves, so this release has nothing to complete.
    button.on_button(key_mouse_left, ks_press);
    button.on_mouse_leave();
    button.on_button(key_mouse_left, ks_release);
    EXPECT_EQ(clicks, 1) << "leaving before the release clicks nothing";

    // The first press gave the button the focus. Without clearing it, the check below could not
    // show that a disabled press takes none.
    ui->set_focus(nullptr);
    button.set_disabled(true);
    button.on_button(key_mouse_left, ks_press);
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(ui->focus(), nullptr);
    button.on_button(key_mouse_left, ks_release);
    button.on_button(key_mouse_left, ks_double_click);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TreeTest, TreeErrorsAreLoggedNotThrown)
{
    LogCapture errors("error");
    Probe a(journal, "A"), b(journal, "B");
    root().attach(&a);
    root().attach(&a);
    EXPECT_THAT(errors.text(), HasSubstr("Control already attached to this parent."));
    EXPECT_EQ(root().children().size(), 1u);
    root().detach(&b);
    EXPECT_THAT(errors.text(), HasSubstr("Control not attached to this parent."));

    // Detached by its own on_attach.
    struct Fleeting : Probe {
        using Probe::Probe;
        // Leaves the parent while the root's attach call is still running. That attach has to stop
        // there: the inner child stays unattached and "F attached" is never noted.
        void on_attach() override
        {
            Probe::on_attach();
            detach_from_parent();
        }
    } fleeting(journal, "F");
    Probe inner(journal, "I");
    fleeting.attach(&inner);
    journal.clear();
    root().attach(&fleeting);
    EXPECT_THAT(errors.text(), HasSubstr("Control detached during attach. Bad idea."));
    EXPECT_FALSE(inner.is_attached());
    EXPECT_THAT(journal, testing::Not(testing::Contains("F attached")));

    {
        // Destroyed at the closing brace while still listed under a, which must drop the dead
        // pointer from its children.
        Control doomed(nullptr);
        a.attach(&doomed);
    }
    EXPECT_THAT(errors.text(), HasSubstr("Control destroyed before detach. On_detach will not called correctly."));
    EXPECT_TRUE(a.children().empty());
}

// Deferred calls posted for a control run when its tasks are removed; by then it is unlinked.
TEST_F(TreeTest, PendingDeferredCallMeetsTheDetachedControlOnce)
{
    LogCapture errors("error");
    Probe control(journal, "C");
    root().attach(&control);
    Socket<void()> signal;
    int runs = 0;
    bool attached_when_run = true;
    // The call detaches a control that is already detached when it runs. That must log nothing, as
    // the empty error text at the end shows.
    sign_deffered(signal, &control, [&] {
        ++runs;
        attached_when_run = control.is_attached();
        control.detach_from_parent();
    });
    // Only posts the call. It runs during the detach below, which is why the count is read before
    // any step of the mainframe.
    signal.emit();
    root().detach(&control);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(attached_when_run);
    // Further steps would run the call again if it were still queued.
    for (int i = 0; i < 3; ++i)
        Mainframe::instance()->step();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(errors.text(), "");
}

TEST_F(TreeTest, VariablesResolveThroughTheNearestControl)
{
    Probe frame(journal, "F"), panel(journal, "P"), label(journal, "L");
    frame.attach(&panel);
    panel.attach(&label);
    root().attach(&frame);
    frame.set_var("gold", "10");
    panel.set_var("name", "Ann");
    std::string value;
    // The label has no variables of its own: "gold" is found two levels up, "name" one level up.
    ASSERT_TRUE(label.find_var("gold", value));
    EXPECT_EQ(value, "10");
    ASSERT_TRUE(label.find_var("name", value));
    EXPECT_EQ(value, "Ann");
    // The lookup goes towards the root only, so a parent does not see what its child defines.
    EXPECT_FALSE(frame.find_var("name", value));
}

} // namespace
} // namespace tev::test
