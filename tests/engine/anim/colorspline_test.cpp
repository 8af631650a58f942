/*
 * Exercises a spline whose keys carry colours: sampling by time, stepping with a tracker, editing
 * keys, and saving to binary and text. Most tests start from the two-key fade and compare whole
 * key maps after a round trip, so times and all four channels have to survive exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/colorspline.h"
#include "tests/engine/anim/animtest.h"

namespace tev::test {
namespace {

const Color white(1, 1, 1, 1);
const Color clear_black(0, 0, 0, 0);

// White to transparent black over 2 units changes each channel by 1, so time 1 must give 0.5 in
// all of them, alpha included.
ColorSpline fade()
{
    ColorSpline s;
    s.set_key(0, white);
    s.set_key(2, clear_black);
    return s;
}

TEST(ColorSpline, InterpolatesEveryChannelAndHoldsOutside)
{
    const ColorSpline s = fade();
    EXPECT_EQ(s.value(1), Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(s.value(-1), white);
    EXPECT_EQ(s.value(2), clear_black);
    EXPECT_EQ(s.value(5), clear_black);

    ColorSpline alpha;
    alpha.set_key(0, Color(1, 0, 0, 1));
    alpha.set_key(1, Color(1, 0, 0, 0.25f));
    EXPECT_FLOAT_EQ(alpha.value(0.5f).a, 0.625f);

    ColorSpline one;
    one.set_key(4, Color(0.1f, 0.2f, 0.3f, 0.4f));
    for (float t : {-3.0f, 4.0f, 9.0f})
        EXPECT_EQ(one.value(t), Color(0.1f, 0.2f, 0.3f, 0.4f));

    auto tracker = s.tracker();
    tracker->advance(1);
    EXPECT_EQ(tracker->value(), Color(0.5f, 0.5f, 0.5f, 0.5f));
    tracker->advance(5);
    EXPECT_EQ(tracker->value(), clear_black);
    EXPECT_TRUE(tracker->at_end());
}

TEST(ColorSpline, KeyEditing)
{
    ColorSpline s = fade();
    // Time 1 is equally far from the keys at 0 and 2; the earlier one wins.
    EXPECT_EQ(s.nearest_key(1), 0);

    // There is no key at 3, yet the move creates one at 4 and leaves the others, so the count goes
    // from 2 to 3.
    s.move_key(3, 4);
    ColorSpline::KeyMap keys;
    s.get_keys(keys);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.at(4), Color(0, 0, 0, 0));
    EXPECT_EQ(keys.at(0), white);
    EXPECT_EQ(s.remove_key(4), 1u);
    EXPECT_EQ(s.remove_key(4), 0u);

    ColorSpline red;
    red.set_key(0, Color(0.8f, 0, 0, 1));
    red.shift_values(Color(0.5f, 0, 0, 0));
    EXPECT_FLOAT_EQ(red.value(0).r, 1.3f); // not clamped
}

TEST(ColorSpline, BinaryRecordRoundTripsAndRefusesShortColours)
{
    const ColorSpline s = fade();
    const auto bytes = write_bytes([&](BStream& out) { s.write(out); });
    // A count of 4 bytes, then 20 for each key, a time and four channels: 4 + 2 * 20 = 44.
    EXPECT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes, Bytes()
                         .u32v(2)
                         .f32v(0).f32v(1).f32v(1).f32v(1).f32v(1)
                         .f32v(2).f32v(0).f32v(0).f32v(0).f32v(0)
                         .data);

    ColorSpline back;
    // The key at 7 must vanish, since reading replaces what the spline held.
    back.set_key(7, white);
    read_bytes(bytes, [&](BStream& in) { back.read(in); });
    ColorSpline::KeyMap a, b;
    s.get_keys(a);
    back.get_keys(b);
    EXPECT_EQ(a, b);

    // Every cut fails, the colour's own bytes included.
    expect_every_cut_fails(bytes, [] { return [](BStream& in) { ColorSpline().read(in); }; });
    // A huge count with no keys behind it has to end in the ordinary short-read error.
    EXPECT_EQ(read_error(Bytes().u32v(0x10000000).data, [](BStream& in) { ColorSpline().read(in); }),
              "Stream [memory buffer]: unexpected end of buffer.");
}

TEST(ColorSpline, TextFormRoundTrips)
{
    ColorSpline s = fade();
    s.set_key(0.5f, Color(0.25f, 0.5f, 0.75f, 0.5f));
    const std::string text = write_text([&](TStream& t) { s.write_text(t); });
    // Keys come out in time order, not in the order they were set, and an alpha of 1 is left out.
    EXPECT_EQ(text, "{0, (1, 1, 1) 0.5, (0.25, 0.5, 0.75, 0.5) 2, (0, 0, 0, 0)}");

    ColorSpline back;
    StringStream in(text);
    back.read_text(in.stream());
    ColorSpline::KeyMap a, b;
    s.get_keys(a);
    back.get_keys(b);
    EXPECT_EQ(a, b);

    // A repeated time keeps the colour read last; a missing alpha is 1.
    ColorSpline twice;
    StringStream again("{1, (0, 0, 0) 1, (0.5, 0.5, 0.5)}");
    twice.read_text(again.stream());
    EXPECT_EQ(twice.key_count(), 1u);
    EXPECT_EQ(twice.value(1), Color(0.5f, 0.5f, 0.5f, 1));

    EXPECT_NE(text_error("{1, (0, 0, 0)", [](TStream& t) { ColorSpline().read_text(t); })
                  .find("unexcepted end of file reached."),
              std::string::npos);
}

} // namespace
} // namespace tev::test
