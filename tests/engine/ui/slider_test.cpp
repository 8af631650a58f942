/*
 * Drives a Slider through the window double and the UI, and checks how values map to pixels, when
 * changes are announced and what the skin must supply. The fixture keeps one horizontal slider on
 * the root and records its m_value_changed signals in order, true for a final change and false for
 * a passing one. Pin drags and track clicks announce their changes, while set_value() and
 * set_max_value() stay silent, so the tests use those two to set a starting point without touching
 * the record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/slider.h"
#include "tests/engine/ui/widgettest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A 232 × 24 track at (100, 100), borders 16, so values 0..100 lie on x 16..216, two values a
// pixel; the 16 × 8 pin leaves the track's top rows free for clicks.
class SliderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        attach("t_slider : slider { x 100\n y 100\n sx 232\n sy 24\n border 16\n pin { sx 16\n sy 8 } }\n"
               "t_vslider : vertical_slider { sx 24\n sy 232\n border 16\n pin { sx 8\n sy 16 } }\n");
        owned = std::make_unique<Slider>(CIIndependent(SkinPath("t_slider")));
        root().attach(&slider());
        sign_instant(slider().m_value_changed, this, [this](bool final_change) { emitted.push_back(final_change); });
    }
    void TearDown() override
    {
        owned.reset();
        WidgetTest::TearDown();
    }

    // A point of the track's top rows, given along it.
    static Vector2<int> on_track(int x) { return {100 + x, 102}; }

    Slider& slider() { return *owned; }

    // A pointer, because the slider can be made only after SetUp has attached its skin node.
    std::unique_ptr<Slider> owned;
    std::vector<bool> emitted;
};

TEST_F(SliderTest, SkinGivesRangeDirectionAndBorderAndTheValueStartsAtTheMinimum)
{
    EXPECT_EQ(slider().min_value(), 0);
    EXPECT_EQ(slider().max_value(), 100);
    EXPECT_EQ(slider().value(), 0);
    EXPECT_EQ(slider().direction(), Slider::horizontal);
    EXPECT_EQ(slider().border(), 16);
    EXPECT_EQ(slider().pin().parent(), &slider());
    EXPECT_EQ(slider().pin().size(), (Vector2<int>{16, 8}));
    EXPECT_EQ(slider().pin().x_snap(), xs_center) << "the pin's other keys come from the content's slider";

    struct Case {
        const char* node;
        const char* error;
    };
    const Case cases[] = {
        {"no_border : control { min_value 0\n max_value 10\n direction horizontal\n pin : control {} }",
         "node not found [no_border.border]"},
        {"askew : control { min_value 0\n max_value 10\n direction diagonal\n border 4\n pin : control {} }",
         "diagonal"},
    };
    for (const Case& c : cases) {
        attach(c.node);
        // Cuts the node's own name off at the first space, so "askew : control ..." gives the path
        // "askew".
        const std::string node = std::string(c.node).substr(0, std::string(c.node).find(' '));
        EXPECT_THAT(making_error<Slider>(SkinPath(node.c_str())), testing::HasSubstr(c.error));
    }
}

TEST_F(SliderTest, ValuesMapToPointsAndThePinIsCentredOnThem)
{
    Slider vertical{CIIndependent(SkinPath("t_vslider"))};
    root().attach(&vertical);
    struct Case {
        Slider* s;
        int value;
        int along;
        int declared;
    };
    // The 200 pixels between the borders carry 100 values, so 33 lies at 16 + 33 * 2 = 82. The
    // pin's declared position is its offset from the track's centre at 116, here 82 - 116 = -34.
    const Case cases[] = {
        {&slider(), 50, 116, 0}, {&slider(), 0, 16, -100}, {&slider(), 100, 216, 100}, {&slider(), 33, 82, -34},
        {&vertical, 25, 66, -50}, {&vertical, 100, 216, 100},
    };
    for (const Case& c : cases) {
        c.s->set_value(c.value);
        const bool horizontal = c.s->direction() == Slider::horizontal;
        EXPECT_EQ(c.s->value_to_pos(c.value), horizontal ? Vector2<int>(c.along, 0) : Vector2<int>(0, c.along));
        const SliderPin& pin = c.s->pin();
        EXPECT_EQ(horizontal ? pin.x() : pin.y(), c.declared) << c.value;
        const int centre = horizontal ? pin.position().x + pin.size().x / 2 : pin.position().y + pin.size().y / 2;
        EXPECT_EQ(centre, c.along) << c.value;
        EXPECT_EQ(horizontal ? pin.position().y : pin.position().x, 8) << "centred across the track";
    }
    // The vertical slider is a local, so it must leave the root before it is destroyed.
    vertical.detach_from_parent();
}

TEST_F(SliderTest, PinDragEmitsEachChangeAsPassingAndTheReleaseAsFinal)
{
    slider().set_value(50);
    // Value 50 is 116 along the track; with the slider at (100, 100) and 24 high, the pin's centre
    // is at (216, 112).
    const Vector2<int> pin_centre{216, 112};
    press(pin_centre);
    EXPECT_TRUE(slider().pin().has_capture());
    EXPECT_TRUE(window->captured);
    release();
    EXPECT_THAT(emitted, ElementsAre(true)) << "a press and release without a move";
    EXPECT_FALSE(window->captured);

    emitted.clear();
    press(pin_centre);
    move({226, 112}); // 55
    move({227, 112}); // 55.5 truncates to 55: no change
    move({236, 300}); // 60; only the track's direction counts
    move({900, 112}); // beyond the end: 100
    move({950, 112}); // still beyond: the value sits at 100, yet the point means more
    EXPECT_EQ(slider().value(), 100);
    release();
    // The passing changes are 55, 60, 100 and the second move past the end, which counts because
    // the point's value before clamping differs from the 100 held. The release adds the final one.
    EXPECT_THAT(emitted, ElementsAre(false, false, false, false, true));
    EXPECT_FALSE(slider().pin().has_capture());
}

TEST_F(SliderTest, TrackClicksJumpWithAFinalChangeUnlessTheValueStays)
{
    slider().set_value(50);
    click(on_track(116));
    click(on_track(117)); // 50.5
    EXPECT_THAT(emitted, IsEmpty());
    click(on_track(166));
    EXPECT_THAT(emitted, ElementsAre(true));
    EXPECT_EQ(slider().value(), 75);

    emitted.clear();
    slider().set_value(100);
    click(on_track(230)); // 107 before clamping
    EXPECT_THAT(emitted, ElementsAre(true));
    EXPECT_EQ(slider().value(), 100);
    click(on_track(216)); // exactly the end
    click(on_track(2)); // before the start: 0 ...
    // The two entries come from the clicks at 230 and 2. The first is announced though the value
    // stays at 100, because (230 - 16) / 2 = 107 is compared before clamping; the click at 216
    // gives exactly 100 and adds nothing.
    EXPECT_THAT(emitted, ElementsAre(true, true));
    EXPECT_EQ(slider().value(), 0);
}

TEST_F(SliderTest, AClickStillPendingWhenTheSliderLeavesIsDropped)
{
    move(on_track(166));
    // Sent without a pump, so the click is still queued when the slider leaves.
    ui->on_key(key_mouse_left, ks_press);
    ui->on_key(key_mouse_left, ks_release);
    slider().detach_from_parent();
    pump();
    EXPECT_THAT(emitted, IsEmpty());
    EXPECT_EQ(slider().value(), 0);
}

TEST_F(SliderTest, OwnersSetValuesAndRangesSilently)
{
    slider().set_value(30);
    slider().set_max_value(20);
    EXPECT_EQ(slider().value(), 20);
    slider().set_value(-5);
    EXPECT_EQ(slider().value(), 0);
    EXPECT_THAT(emitted, IsEmpty());

    // An unchanged 0..m range does nothing, not even placing the pin again.
    slider().pin().set_position({5, 0});
    slider().set_max_value(20);
    // A pin placed by hand shows whether placement ran: 5 survives the unchanged maximum, while
    // the new maximum of 40 puts the pin for value 0 back at 16 - 116 = -100.
    EXPECT_EQ(slider().pin().x(), 5);
    slider().set_max_value(40);
    EXPECT_EQ(slider().pin().x(), -100);
    EXPECT_THAT(emitted, IsEmpty());
}

TEST_F(SliderTest, AnEmptyRangeAndATrackWithoutRoomGiveTheMinimum)
{
    slider().set_max_value(0);
    EXPECT_EQ(slider().value_to_pos(0), (Vector2<int>{16, 0})) << "the first border";
    EXPECT_EQ(slider().pin().x(), -100);
    click(on_track(200));
    EXPECT_THAT(emitted, IsEmpty());

    slider().set_max_value(100);
    slider().set_value(50);
    // 32 is just the two borders and 20 is less than them, so no pixels are left to spread the
    // values over.
    for (int length : {32, 20}) {
        slider().set_size({length, 24});
        EXPECT_EQ(slider().value_to_pos(0).x, 16);
        slider().set_value_from_pos({length - 1, 0});
        EXPECT_EQ(slider().value(), 0) << length;
        // Back to 50, so that the next length again starts from a value that can drop to 0. The
        // two final changes expected below are these drops; the click on the empty range added
        // none.
        slider().set_value(50);
    }
    EXPECT_THAT(emitted, ElementsAre(true, true));
}

} // namespace
} // namespace tev::test
