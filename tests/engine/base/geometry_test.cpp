/*
 * Checks the vector, colour, rectangle, matrix and direction helpers: their arithmetic, their text
 * and binary forms, and the errors raised by bad input. The small templates at the top send a
 * value through a StringStream, or through a BStream over a MemBuffer, so that a round trip is one
 * call inside another. Many comparisons use the types' own operator==, which for colours allows a
 * small difference. Errors are compared as text through geometry_error_text.
 */
#include "engine/base/geometry.h"

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <gtest/gtest.h>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

template <class T>
std::string text_of(const T& value)
{
    StringStream s;
    s.stream() << value;
    return s.str();
}

// T is default-built and then filled from the stream. A parse error leaves as an exception, and
// text left over after the value is not looked at.
template <class T>
T read_text_value(const std::string& text)
{
    StringStream s(text);
    T value;
    s.stream() >> value;
    return value;
}

template <class T>
std::vector<u8> bytes_of(const T& value)
{
    MemBuffer buffer;
    BStream s(&buffer);
    s << value;
    return buffer.data();
}

// Takes the bytes by value because swap() hands the vector over to the buffer; the caller's copy
// stays intact. Data that is too short makes the stream throw.
template <class T>
T read_bytes(std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    T value;
    s >> value;
    return value;
}

// Returns the message of the Exception thrown by f, or an empty string when nothing was thrown.
// Other exception types, such as boost's bad_lexical_cast, pass through to the caller.
std::string geometry_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

TEST(Vector2, Arithmetic)
{
    const Vector2<float> a(1.0f, 2.0f), b(3.0f, -4.0f);
    EXPECT_EQ(a + b, Vector2<float>(4.0f, -2.0f));
    EXPECT_EQ(a - b, Vector2<float>(-2.0f, 6.0f));
    EXPECT_EQ(a * b, Vector2<float>(3.0f, -8.0f));
    EXPECT_EQ(b / 2.0f, Vector2<float>(1.5f, -2.0f));
    EXPECT_EQ(a * 2.0f, Vector2<float>(2.0f, 4.0f));
    EXPECT_FLOAT_EQ(b.length(), 5.0f);
    // set_length returns a scaled vector and leaves b alone: (3,-4) has length 5, so length 10
    // doubles both components.
    const Vector2<float> s = b.set_length(10.0f);
    EXPECT_FLOAT_EQ(s.x, 6.0f);
    EXPECT_FLOAT_EQ(s.y, -8.0f);

    EXPECT_TRUE(Vector2<int>(1, 2) == Vector2<int>(1, 2));
    EXPECT_FALSE(Vector2<int>(1, 2) == Vector2<int>(2, 1));
    // Integer components divide as in C++, towards zero, so -7 / 2 is -3 and not -4.
    EXPECT_EQ(Vector2<int>(7, -7) / 2, Vector2<int>(3, -3));
}

TEST(Vector2, NextPow2AndRounding)
{
    // The components are rounded up separately. A power of two stays as it is, and zero or a
    // negative value gives 0.
    const struct {
        Vector2<int> in, out;
    } cases[] = {
        {{1, 0}, {1, 0}},
        {{3, 64}, {4, 64}},
        {{-5, 65}, {0, 128}},
        {{2, 1023}, {2, 1024}},
        {{1025, 8192}, {2048, 8192}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_pow2(c.in), c.out) << c.in.x << "," << c.in.y;
    EXPECT_EQ(next_pow2(0x7fffffff), 1 << 30); // no larger power of two fits

    // Halves go away from zero, so -0.5 becomes -1; otherwise the nearest integer is taken.
    EXPECT_EQ(round_vector({0.5f, -0.5f}), Vector2<int>(1, -1));
    EXPECT_EQ(round_vector({1.49f, -2.51f}), Vector2<int>(1, -3));
}

TEST(Color, EqualityWithinEpsilon)
{
    const Color base(0.0f, 0.0f, 1.0f, 1.0f);
    // FLT_EPSILON is about 1.19e-7, so a difference of 1e-7 still counts as equal and 2e-7 no
    // longer does.
    EXPECT_TRUE(base == Color(1e-7f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(base == Color(0.0f, 2e-7f, 1.0f, 1.0f));
    EXPECT_FALSE(base == Color(0.0f, 0.0f, 1.0f, 1.0f + FLT_EPSILON)); // the limit itself is out
    EXPECT_TRUE(Color(0.5f, 0, 0, 0) == Color(0.5f + 5e-8f, 0, 0, 0));
    Color alpha = base;
    alpha.a = 0.0f;
    EXPECT_TRUE(base != alpha);
    EXPECT_TRUE(Color3(0.1f, 0.2f, 0.3f) == Color3(0.1f + 1e-8f, 0.2f, 0.3f));
}

TEST(Color, ArithmeticClampAndLerp)
{
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f, 0.8f) * 0.5f, Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f, 0.8f) / 2.0f, Color(0.1f, 0.2f, 0.3f, 0.4f));
    Color c(-0.5f, 0.5f, 1.5f, 2.0f);
    c.clamp();
    EXPECT_EQ(c, Color(0.0f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(lerp(Color(0, 0, 0, 0), Color(1, 0.5f, 0, 1), 0.5f), Color(0.5f, 0.25f, 0, 0.5f));
    // The first argument is the value at 0, so a quarter of the way from 1 to 0 is 0.75.
    EXPECT_EQ(lerp(Color3(1, 1, 1), Color3(0, 0, 0), 0.25f), Color3(0.75f, 0.75f, 0.75f));
    EXPECT_EQ(lerp(Vector2<float>(0, 10), Vector2<float>(10, 0), 0.1f), Vector2<float>(1, 9));
}

TEST(Geometry, TextForms)
{
    EXPECT_EQ(text_of(Vector2<int>(3, -4)), "(3,-4)");
    EXPECT_EQ(text_of(Vector2<float>(0.5f, 1.0f)), "(0.5,1)");
    EXPECT_EQ(text_of(Color(1.0f, 0.5f, 0.0f, 1.0f)), "(1, 0.5, 0)");
    EXPECT_EQ(text_of(Color(1.0f, 0.5f, 0.0f, 0.25f)), "(1, 0.5, 0, 0.25)");
    // Alpha is left out only when it is exactly 1. This one is the nearest float below 1 and is
    // still written, although operator== would call the two equal. Nine significant digits are
    // enough to read any float back unchanged.
    EXPECT_EQ(text_of(Color(0.1f, 0, 0, 0.999999940f)), "(0.100000001, 0, 0, 0.99999994)");
    EXPECT_EQ(text_of(Color3(0.25f, 1.0f, 0.0f)), "(0.25, 1, 0)");
    EXPECT_EQ(text_of(Rect<int>(1, 2, 30, 40)), "(1,2,30,40)");

    EXPECT_EQ(read_text_value<Vector2<int>>("(3,-4)"), Vector2<int>(3, -4));
    // Integers may carry a suffix for their base: 10h is 16 and 101b is 5. Spaces around the
    // symbols do not matter.
    EXPECT_EQ(read_text_value<Vector2<int>>(" ( 10h , 101b ) "), Vector2<int>(16, 5));
    EXPECT_EQ(read_text_value<Vector2<float>>("(1.5e-3, -2)"), Vector2<float>(1.5e-3f, -2.0f));
    // A colour without a fourth number gets alpha 1, which matches the writer leaving it out.
    EXPECT_EQ(read_text_value<Color>("(1, 0.5, 0)"), Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(read_text_value<Color>("(1, 0.5, 0, 0.25)"), Color(1.0f, 0.5f, 0.0f, 0.25f));
    EXPECT_EQ(read_text_value<Color3>("(1, 0.5, 0)"), Color3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(read_text_value<Rect<float>>("(1,2,3.5,4)"), Rect<float>(1, 2, 3.5f, 4));

    // Round trips through the writer.
    for (const Color& c : {Color(0.1f, 0.2f, 0.3f, 1.0f), Color(1.0f / 3, 0, 1, 0.7f)})
        EXPECT_EQ(read_text_value<Color>(text_of(c)), c);
    const Vector2<float> v(1.0f / 3, -1e-7f);
    EXPECT_EQ(read_text_value<Vector2<float>>(text_of(v)), v);
}

TEST(Geometry, TextReadErrors)
{
    test::LogCapture error("error");
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"3,4)", "Text stream [3,4)] at line 1: unexpected symbol '3', must be '('."},
        {"(3 4)", "Text stream [(3 4)] at line 1: unexpected symbol '4', must be ','."},
        {"(3,4", "Text stream [(3,4] at line 1: unexcepted end of file reached."},
        {"(3,\n4]", "Text stream [(3,\n4]] at line 2: mismatched closing bracked ']'."},
        {"(3,)", "Text stream [(3,)] at line 1: unexcepted end of file reached."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry_error_text([&] { read_text_value<Vector2<int>>(c.text); }), c.message) << c.text;

    // After the third number a Color may close or go on with a comma; another symbol is reported
    // as a missing ')'. Color3 has no fourth number, so there even the comma is refused.
    EXPECT_EQ(geometry_error_text([] { read_text_value<Color>("(1, 0.5, 0; 1)"); }),
              "Text stream [(1, 0.5, 0; 1)] at line 1: unexpected symbol ';', must be ')'.");
    EXPECT_EQ(geometry_error_text([] { read_text_value<Color3>("(1, 0.5, 0, 1)"); }),
              "Text stream [(1, 0.5, 0, 1)] at line 1: unexpected symbol ',', must be ')'.");
    // The brackets and commas are fine here; the number conversion itself fails, so the exception
    // is boost's and not an Exception.
    EXPECT_THROW(read_text_value<Vector2<float>>("(x,1)"), boost::bad_lexical_cast);
}

TEST(Geometry, BinaryForms)
{
    // The components are stored in order as little-endian 32-bit floats without a header: 1.0f is
    // 0x3F800000 and gives 0, 0, 0x80, 0x3F. Unlike the text form, the binary form always includes
    // alpha.
    EXPECT_EQ(bytes_of(Color(1.0f, 0.5f, 0.0f, 2.0f)),
              (std::vector<u8>{0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40}));
    EXPECT_EQ(bytes_of(Color3(1.0f, 0.5f, 0.0f)),
              (std::vector<u8>{0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0}));
    EXPECT_EQ(bytes_of(Vector2<int>(-2, 258)), (std::vector<u8>{0xFE, 0xFF, 0xFF, 0xFF, 2, 1, 0, 0}));
    EXPECT_EQ(bytes_of(Vector2<float>(1.0f, -2.0f)),
              (std::vector<u8>{0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}));
    EXPECT_EQ(bytes_of(Rect<int>(1, 2, 3, 4)),
              (std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    // Nine floats of four bytes.
    EXPECT_EQ(bytes_of(Matrix3()).size(), 36u);

    const Color c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(read_bytes<Color>(bytes_of(c)), c);
    EXPECT_EQ(read_bytes<Color3>(bytes_of(Color3(0.1f, 0.2f, 0.3f))), Color3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(read_bytes<Vector2<int>>(bytes_of(Vector2<int>(-7, 9))), Vector2<int>(-7, 9));
    EXPECT_EQ(read_bytes<Vector2<float>>(bytes_of(Vector2<float>(0.5f, 9))), Vector2<float>(0.5f, 9));
    EXPECT_EQ(read_bytes<Rect<float>>(bytes_of(Rect<float>(1, 2, 3, 4.5f))), Rect<float>(1, 2, 3, 4.5f));
    EXPECT_EQ(read_bytes<Rect<int>>(bytes_of(Rect<int>(1, 2, 3, 4))), Rect<int>(1, 2, 3, 4));
    const Matrix3 m = Matrix3::from_transform({2, 3}, 0.5f, {7, 8});
    EXPECT_EQ(read_bytes<Matrix3>(bytes_of(m)), m);
}

// A colour cut short anywhere fails with the stream's error and leaves the target unchanged.
TEST(Geometry, TruncatedBinaryFails)
{
    const std::vector<u8> full = bytes_of(Color(0.1f, 0.2f, 0.3f, 0.4f));
    // Goes through lengths 0 to 15, including 4, 8 and 12, where some components are complete and
    // only a later one is missing.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<u8> cut(full.begin(), full.begin() + n);
        MemBuffer buffer(BM_READ);
        buffer.swap(cut);
        BStream s(&buffer);
        // Starts with values that the data does not contain, so even one component stored before
        // the error would show in the last check.
        Color target(9, 9, 9, 9);
        EXPECT_EQ(geometry_error_text([&] { s >> target; }),
                  "Stream [memory buffer]: unexpected end of buffer.")
            << n;
        EXPECT_EQ(target, Color(9, 9, 9, 9));
    }
    const std::vector<u8> rect = bytes_of(Rect<int>(1, 2, 3, 4));
    for (std::size_t n = 0; n < rect.size(); ++n) {
        std::vector<u8> cut(rect.begin(), rect.begin() + n);
        EXPECT_EQ(geometry_error_text([&] { read_bytes<Rect<int>>(cut); }),
                  "Stream [memory buffer]: unexpected end of buffer.")
            << n;
    }
}

TEST(Rect, IntersectAndContains)
{
    Rect<float> r(0, 0, 10, 10);
    // The rectangles do not meet. The result takes the larger origin, 20, and its size is held at
    // 0 instead of the -10 that 10 - 20 would give.
    r.intersect(Rect<float>(20, 20, 5, 5));
    EXPECT_EQ(r, Rect<float>(20, 20, 0, 0));

    Rect<float> overlap(0, 0, 10, 10);
    // Horizontally 0..10 and 5..15 share 5..10; vertically 0..10 and -5..5 share 0..5. That gives
    // origin (5,0) and size (5,5).
    overlap.intersect(Rect<float>(5, -5, 10, 10));
    EXPECT_EQ(overlap, Rect<float>(5, 0, 5, 5));

    Rect<float> inside(0, 0, 10, 10);
    inside.intersect(Rect<float>(2, 3, 4, 5));
    EXPECT_EQ(inside, Rect<float>(2, 3, 4, 5));

    // The far edges are outside: x runs from 1 to 3 and y from 2 to 5, so 1 + 3 = 4 and 2 + 4 = 6
    // no longer count.
    const Rect<int> area(1, 2, 3, 4);
    EXPECT_TRUE(area.contains({1, 2}));
    EXPECT_TRUE(area.contains({3, 5}));
    EXPECT_FALSE(area.contains({4, 2}));
    EXPECT_FALSE(area.contains({1, 6}));
    EXPECT_FALSE(area.contains({0, 3}));
}

TEST(Matrix3, TransformsAndInverse)
{
    const Matrix3 m = Matrix3::from_transform({2, 2}, 0.0f, {3, 4});
    // A point is scaled and then moved, 2 * 1 + 3 = 5 and 2 * 1 + 4 = 6. A vector is a difference
    // between points, so the translation is left out.
    EXPECT_EQ(m.transform_point({1, 1}), Vector2<float>(5, 6));
    EXPECT_EQ(m.transform_vector({1, 1}), Vector2<float>(2, 2));
    Matrix3 inv;
    m.inverse(inv);
    EXPECT_EQ(inv.transform_point({5, 6}), Vector2<float>(1, 1));

    const float angle = 0.7f;
    const Matrix3 r = Matrix3::from_transform({2, 3}, angle, {-1, 5});
    // The matrix is stored column by column: m[0] and m[3] weigh x and y in the new x, and m[6]
    // and m[7] hold the translation. Code that indexes m directly depends on this order.
    EXPECT_FLOAT_EQ(r.m[0], 2 * std::cos(angle));
    EXPECT_FLOAT_EQ(r.m[3], -3 * std::sin(angle));
    EXPECT_EQ(r.m[2], 0.0f);
    EXPECT_EQ(r.m[8], 1.0f);
    EXPECT_FLOAT_EQ(r.angle(), angle);
    EXPECT_FLOAT_EQ(r.scale().x, 2.0f);
    EXPECT_FLOAT_EQ(r.scale().y, 3.0f);

    Matrix3 round = r;
    // invert() works in place, while inverse() above writes to its argument. The product with the
    // original must be the identity up to rounding, hence EXPECT_NEAR.
    round.invert();
    const Matrix3 id = Matrix3::multiply(r, round);
    const Matrix3 unit;
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(id.m[k], unit.m[k], 1e-6f) << k;

    // a * b applies b first.
    const Matrix3 move = Matrix3::from_transform({1, 1}, 0, {10, 0});
    const Matrix3 turn = Matrix3::from_transform({1, 1}, std::numbers::pi_v<float> / 2, {0, 0});
    // The turn takes (1,0) to (0,1) and the move then gives (10,1). In the other order the result
    // would be (0,11).
    const Vector2<float> p = (move * turn).transform_point({1, 0});
    EXPECT_NEAR(p.x, 10.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);

    // Translation in the matrix's own axes.
    Matrix3 t = Matrix3::from_transform({2, 2}, std::numbers::pi_v<float> / 2, {1, 1});
    // The step (1,0) is scaled to (2,0) and turned to (0,2) before it is added to (1,1), which
    // gives (1,3).
    t.translate({1, 0});
    EXPECT_NEAR(t.m[6], 1.0f, 1e-6f);
    EXPECT_NEAR(t.m[7], 3.0f, 1e-6f);

    Matrix3 singular(0, 0, 0, 0, 0, 0, 0, 0, 1);
    // A matrix without an inverse raises no error; the elements come out infinite or NaN. A caller
    // that may hold such a matrix has to check for that.
    singular.invert();
    EXPECT_FALSE(std::isfinite(singular.m[0]));
}

TEST(Directions, IndexAndVector)
{
    EXPECT_EQ(direction(0), Vector2<int>(1, 0));
    EXPECT_EQ(direction(1), Vector2<int>(0, 1));
    EXPECT_EQ(direction(2), Vector2<int>(-1, 0));
    EXPECT_EQ(direction(3), Vector2<int>(0, -1));
    // Indices wrap in steps of four, negative ones too: 5 becomes 1, -1 becomes 3 and -2 becomes
    // 2.
    EXPECT_EQ(direction(5), Vector2<int>(0, 1));
    EXPECT_EQ(direction(-1), Vector2<int>(0, -1));
    EXPECT_EQ(direction(-2), Vector2<int>(-1, 0));
    EXPECT_EQ(direction_angle(1), 1.5707964f);
    // The angle is not wrapped as the index is: -2 gives minus a half turn, although direction 2
    // points the same way.
    EXPECT_EQ(direction_angle(-2), -3.1415927f);

    test::LogCapture error("error");
    // Only the axis and the sign matter, not the length.
    EXPECT_EQ(direction_index({5, 0}), 0);
    EXPECT_EQ(direction_index({0, -3}), 3);
    EXPECT_EQ(direction_index({-1, 0}), 2);
    EXPECT_EQ(direction_index({0, 9}), 1);
    EXPECT_EQ(error.text(), "");
    // A diagonal is logged and answered with 0, which is also the index of (1,0). The return value
    // alone therefore does not tell a bad vector from a good one.
    EXPECT_EQ(direction_index({1, 1}), 0);
    EXPECT_EQ(error.text(), "Invalid vector.\r\n  File types, line 64.\r\n");
    EXPECT_EQ(direction_index({0, 0}), 0);
}

TEST(Geometry, NormalizeAngle)
{
    constexpr float pi = std::numbers::pi_v<float>;
    // Whole turns are added or removed until the angle is within half a turn of zero: -1.5 pi
    // becomes 0.5 pi. The tolerance is wider where a turn is taken off, because that step rounds;
    // 0.25 needs no such step.
    EXPECT_NEAR(normalize_angle(3 * pi), pi, 1e-5f);
    EXPECT_NEAR(normalize_angle(-1.5f * pi), 0.5f * pi, 1e-5f);
    EXPECT_NEAR(normalize_angle(0.25f), 0.25f, 1e-7f);
    EXPECT_NEAR(normalize_angle(2 * pi + 0.1f), 0.1f, 1e-5f);
}

} // namespace
} // namespace tev
