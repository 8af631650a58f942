/*
 * Works out by example where a control ends up from its snaps, its parent's size and the brother
 * attached before it. Each layout test places probes, attaches them under the root and then
 * compares position() or size(), which give the resulting values and not the offsets that were put
 * in. Another test counts the moved and resized notifications to show when a layout pass stays
 * quiet. The last one reads snaps, flags and cursors from skin nodes and stops at a missing key.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

using LayoutTest = UiTest;

// A control of width w with the x snap and x in a parent of the given width, optionally after a
// brother at x 10, 40 wide.
struct PlaceCase {
    // Printed when a case fails, since all the cases run in one loop.
    const char* what;
    int parent_width;
    bool brother;
    XSnap snap;
    // An offset whose meaning depends on the snap. With xs_prev_brother its sign even picks the
    // side: positive is after, negative before and zero centred.
    int x;
    int w;
    int expected;
};

// The right edge gives 300 - 50 - 10 = 240, and centring gives (100 - 51) / 2, cut to 24. The
// brother spans 10 to 50: x 1 touches it at 50 and x 5 starts at 54, while x -1 gives 10 - 30 - 1
// = -21 and x 0 gives 10 + (40 - 20) / 2 = 20. Without a brother the parent takes its place: 7
// stays 7, -5 gives 300 - 30 - 5 = 265, and 0 gives (300 - 30) / 2 = 135.
const PlaceCase place_cases[] = {
    {"right edge", 300, false, xs_right, 10, 50, 240},
    {"centred, truncated", 100, false, xs_center, 0, 51, 24},
    {"after the brother, touching", 300, true, xs_prev_brother, 1, 30, 50},
    {"after the brother, gap", 300, true, xs_prev_brother, 5, 30, 54},
    {"before the brother", 300, true, xs_prev_brother, -1, 30, -21},
    {"centred on the brother", 300, true, xs_prev_brother, 0, 20, 20},
    {"first child, positive", 300, false, xs_prev_brother, 7, 30, 7},
    {"first child, against the right edge", 300, false, xs_prev_brother, -5, 30, 265},
    {"first child, centred", 300, false, xs_prev_brother, 0, 30, 135},
};

TEST_F(LayoutTest, HorizontalSnapsPlaceTheControl)
{
    for (const PlaceCase& k : place_cases) {
        Probe parent(journal, "P"), brother(journal, "B"), control(journal, "C");
        parent.place(0, 0, k.parent_width, 100);
        brother.place(10, 0, 40, 10);
        control.place(k.x, 0, k.w, 10);
        control.set_x_snap(k.snap);
        // The brother must be attached ahead of the control to count as its previous one. In the
        // other cases it stays out of the tree and the control is the first child.
        if (k.brother)
            parent.attach(&brother);
        parent.attach(&control);
        root().attach(&parent);
        EXPECT_EQ(control.position().x, k.expected) << k.what;
        // The probes die at the end of each round while the root lives on, so the parent is taken
        // out first.
        root().detach(&parent);
    }
}

// The vertical axis follows the same rules with heights.
TEST_F(LayoutTest, VerticalSnapsFollowTheSameRules)
{
    Probe parent(journal, "P"), brother(journal, "B"), control(journal, "C");
    parent.place(0, 0, 100, 300);
    brother.place(0, 10, 10, 40);
    control.place(0, 1, 10, 30);
    control.m_y_snap = ys_prev_brother;
    parent.attach(&brother);
    parent.attach(&control);
    root().attach(&parent);
    // The brother spans 10 to 50 in height, and y 1 touches its lower edge.
    EXPECT_EQ(control.position().y, 50);
    control.m_y_snap = ys_bottom;
    // Setting the position places the control by the new snap: 300 - 30 - 10 = 260.
    control.set_position({0, 10});
    EXPECT_EQ(control.position().y, 260);
}

TEST_F(LayoutTest, RelativeSizeFollowsTheParent)
{
    Probe parent(journal, "P"), child(journal, "C");
    parent.place(0, 0, 300, 200);
    // A relative width is added to the parent's, so -20 means 20 less than the parent: 280 of 300,
    // later 380 of 400. The height has no such snap and stays 10.
    child.set_size({-20, 10});
    child.m_sx_snap = ss_relative;
    parent.attach(&child);
    root().attach(&parent);
    EXPECT_EQ(child.size().x, 280);
    parent.set_size({400, 200});
    EXPECT_EQ(child.size().x, 380);
    EXPECT_EQ(child.size().y, 10);
}

TEST_F(LayoutTest, UnchangedLayoutNotifiesNobodyUnlessForced)
{
    Probe parent(journal, "P"), first(journal, "A"), second(journal, "B");
    parent.place(0, 0, 300, 100);
    first.place(10, 0, 40, 10);
    second.place(1, 0, 40, 10);
    second.set_x_snap(xs_prev_brother);
    parent.attach(&first);
    parent.attach(&second);
    root().attach(&parent);
    ASSERT_EQ(second.position().x, 50);
    // Clears what the setup itself has counted, so the numbers below belong to the calls that
    // follow.
    first.moved = first.resized = second.moved = second.resized = 0;

    first.update_layout(false);
    EXPECT_EQ(first.moved + first.resized + second.moved + second.resized, 0);
    // Forcing reports both a move and a resize of this control although neither value differs.
    first.update_layout(true);
    EXPECT_EQ(first.moved, 1);
    EXPECT_EQ(first.resized, 1);
    EXPECT_EQ(second.moved + second.resized, 0) << "the brother did not change";

    // The first one now ends at 20 + 40 = 60, which is where the second has to start. Its size is
    // the same, so it is told of a move only.
    first.set_x(20);
    EXPECT_EQ(second.position().x, 60) << "a brother that moves drags the next one";
    EXPECT_EQ(second.moved, 1);
    EXPECT_EQ(second.resized, 0);
}

TEST_F(LayoutTest, SkinKeysAreReadInOrderAndAMissingKeyStopsTheRead)
{
    // The button node gets the keys it leaves out from its base, control. The broken node has no
    // base and lists the other keys, so the read stops exactly at dblclicks.
    attach("button : control { x 5\n y 6\n z 2\n sx 70\n sy 20\n x_snap right\n y_snap center\n"
                " sx_snap relative\n z_snap top\n hidden true\n transparency childs\n dblclicks true }\n"
                "broken { x 1\n y 2\n z 3\n sx 4\n sy 5\n x_snap left\n y_snap top\n sx_snap absolute\n"
                " sy_snap absolute\n z_snap bottom\n hidden false\n disabled true\n transparency self\n"
                " hw_cursor \"arrow.cur\"\n sw_cursor \"\"\n sprite \"\" }\n"
                "bad_snap : control { y_snap middle }\n");
    Probe control(journal, "C", CIIndependent(SkinPath("button")));
    EXPECT_EQ(control.position(), (Vector2<int>{5, 6}));
    EXPECT_EQ(control.size(), (Vector2<int>{70, 20}));
    EXPECT_EQ(control.z(), 2);
    EXPECT_EQ(control.x_snap(), xs_right);
    EXPECT_EQ(control.y_snap(), ys_center);
    EXPECT_EQ(control.sx_snap(), ss_relative);
    EXPECT_EQ(control.z_snap(), zs_top);
    // Compares the whole flag word, so a flag set by mistake would fail here too.
    EXPECT_EQ(control.flags(), unsigned(Control::f_hidden | Control::f_transparent_childs | Control::f_dblclicks));

    const std::string error = thrown_text([&] { control.set_path(SkinPath("broken")); });
    EXPECT_THAT(error, HasSubstr("node not found [broken.dblclicks]"));
    EXPECT_EQ(control.z_snap(), zs_bottom) << "keys before the missing one are read";
    EXPECT_EQ(control.flags() & Control::f_disabled, unsigned(Control::f_disabled));
    EXPECT_EQ(control.transparency(), Control::tr_self);
    // This flag still has the value read from the button node, because the failed read never came
    // to replace it.
    EXPECT_EQ(control.flags() & Control::f_dblclicks, unsigned(Control::f_dblclicks)) << "kept";
    EXPECT_TRUE(control.cursor().hardware.name().empty()) << "keys after it keep their values";

    // The value middle is not a name that y_snap knows. The test asks only for some error and
    // leaves its wording open.
    EXPECT_NE(thrown_text([&] { control.set_path(SkinPath("bad_snap")); }), "");
}

} // namespace
} // namespace tev::test
