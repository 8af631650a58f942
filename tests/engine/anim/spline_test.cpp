/*
 * Checks vectors with a variable component count and the linear, cubic and curve splines that
 * interpolate them. Keys go in through set_key or set_keys and come back out through value, a
 * tracker, get_keys or a written record, so most tests build a small spline and compare one of
 * those outputs with numbers worked out by hand. Tests that cover several kinds drive them through
 * VectorSpline pointers. The record tests run on a fixture that registers the types first, because
 * creating by name, cloning and descriptor lookup depend on it. Exact comparison is used where the
 * sample values allow it, and a tolerance elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/spline.h"
#include "engine/anim/vectord.h"
#include "engine/base/class.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "tests/engine/anim/animtest.h"
#include "tests/support/blocks.h"

namespace tev::test {
namespace {

using V = VectorD<float>;
using Linear = LinearSpline<float, V>;
using Cubic = CubicSpline<float, V>;
using Curve = CurveSpline<float, V>;

V v1(float x) { return V(x); }

// ---------------------------------------------------------------------------------------------
// VectorD

TEST(VectorD, KeepsFourInlineAndTakesExactBlocksBeyond)
{
    V v{1, 2, 3, 4};
    EXPECT_FALSE(v.on_heap());
    // The fifth component no longer fits the four inline places, so the values move to a heap
    // block and the new component reads as zero.
    v.resize(5);
    ASSERT_TRUE(v.on_heap());
    // Kept for comparing addresses. The resize to six gives this block up, so the pointer must not
    // be read through afterwards.
    const float* five = v.data();
    EXPECT_EQ(v, (V{1, 2, 3, 4, 0}));
    v.resize(6);
    EXPECT_NE(v.data(), five); // no spare capacity: a new block of six
    EXPECT_EQ(v, (V{1, 2, 3, 4, 0, 0}));
    v.resize(3); // shrinking keeps the block
    EXPECT_TRUE(v.on_heap());
    // Zero is the size that gives the block back. Three components would also have fitted inline,
    // yet the resize to three stayed on the heap.
    v.resize(0);
    EXPECT_FALSE(v.on_heap());
    EXPECT_TRUE(v.empty());
    v.resize(2);
    EXPECT_FALSE(v.on_heap());
    // Growing from empty yields zeros, not the 1 and 2 that were stored earlier.
    EXPECT_EQ(v, (V{0, 0}));
}

TEST(VectorD, CopiesAndMovesOwnTheirStorage)
{
    V big{1, 2, 3, 4, 5, 6};
    V copy(big);
    EXPECT_TRUE(copy.on_heap());
    EXPECT_NE(copy.data(), big.data());
    copy[0] = 9;
    EXPECT_EQ(big[0], 1);

    V small{7, 8};
    // The target starts inline with two components, so the assignment has to change both its count
    // and its kind of storage.
    small = big;
    EXPECT_EQ(small, big);
    // The source drops its heap block here. The size check on small below shows that the
    // assignment copied the six values and did not share them.
    big = V{1};
    EXPECT_FALSE(big.on_heap());
    EXPECT_EQ(small.size(), 6u);

    // A moved-from vector ends up empty and inline, and the next lines rely on that state.
    V moved(std::move(small));
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_TRUE(small.empty());
    EXPECT_FALSE(small.on_heap());
    moved = moved; // self-assignment keeps the values
    EXPECT_EQ(moved, (V{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(V(Vector2<float>(3, 4)), (V{3, 4}));
}

TEST(VectorD, ArithmeticKeepsTheLeftCountAndPadsTheRightWithZero)
{
    const V a{1, 2, 3};
    const V b{10};
    EXPECT_EQ(a + b, (V{11, 2, 3}));
    EXPECT_EQ(a - b, (V{-9, 2, 3}));
    // The left side has one component, so the result has one: 10 - 1 = 9, and the 2 and 3 of the
    // right side are dropped.
    EXPECT_EQ(b - a, (V{9}));
    EXPECT_EQ(a * 2.0f, (V{2, 4, 6}));
    EXPECT_EQ(2.0f * a, (V{2, 4, 6}));
    EXPECT_EQ((V{4, 8}) / 4.0f, (V{1, 2}));
}

TEST(VectorD, BinaryAndTextForms)
{
    const V big{1, 2, 3, 4, 5.5f};
    const auto bytes = write_bytes([&](BStream& s) { s << big; });
    // A four-byte count comes first, then five floats of four bytes, 24 bytes in total.
    EXPECT_EQ(bytes.size(), 4u + 5 * 4);
    V back;
    read_bytes(bytes, [&](BStream& s) { s >> back; });
    EXPECT_EQ(back, big);
    // The outer lambda hands out a reader that loads into a vector of its own, so no values carry
    // over between cuts.
    expect_every_cut_fails(bytes, [] { return [](BStream& s) { V v; s >> v; }; });
    // A count the bytes cannot hold fails before anything is allocated.
    EXPECT_EQ(read_error(Bytes().u32v(0x40000000).f32v(1).data, [](BStream& s) { V v; s >> v; }),
              "Stream [memory buffer]: unexpected end of buffer.");

    EXPECT_EQ(write_text([&](TStream& s) { s << big; }), "{1 2 3 4 5.5}");
    EXPECT_EQ(write_text([&](TStream& s) { s << V(); }), "{}");
    StringStream in("{1 2 3 4 5.5}");
    in >> back;
    EXPECT_EQ(back, big);
}

// ---------------------------------------------------------------------------------------------
// Evaluation

TEST(LinearSpline, InterpolatesBetweenKeysAndHoldsOutside)
{
    Linear s;
    s.set_key(0, v1(0));
    s.set_key(1, v1(10));
    // Inside the segment the value follows the time, so 0.25 gives 0 + 10 * 0.25 = 2.5. The times
    // -1 and 5 lie outside the keys and take the value of the nearer end.
    const struct {
        float t;
        float expected;
    } cases[] = {{0.25f, 2.5f}, {-1, 0}, {0, 0}, {1, 10}, {5, 10}, {0.5f, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(s.value(c.t), v1(c.expected)) << c.t;
    EXPECT_EQ(s.start_time(), 0);
    EXPECT_EQ(s.end_time(), 1);
    EXPECT_EQ(s.key_count(), 2u);
}

TEST(LinearSpline, OneKeyAnswersEverywhereAndEmptyIsSafe)
{
    Linear one;
    one.set_key(3, V{1, 2});
    for (float t : {-10.0f, 3.0f, 100.0f})
        EXPECT_EQ(one.value(t), (V{1, 2}));

    Linear none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.value(1), V());
    EXPECT_EQ(none.start_time(), 0);
    EXPECT_EQ(none.end_time(), 0);
    // An empty spline answers 0, which is also a possible key time, so a caller has to ask empty()
    // to tell the two apart.
    EXPECT_EQ(none.nearest_key(4), 0);
    // Even without keys a tracker object is returned. It is at its end from the start, and
    // advancing it still yields an empty value.
    auto tracker = none.tracker();
    ASSERT_TRUE(tracker);
    EXPECT_TRUE(tracker->at_end());
    tracker->advance(1);
    EXPECT_EQ(tracker->value(), V());
}

TEST(LinearSpline, NearestKeyTiesToTheEarlierKey)
{
    Linear s;
    s.set_key(0, v1(0));
    s.set_key(1, v1(1));
    // 0.5 is equally far from both keys and goes to the earlier one, while 0.6 is 0.4 away from
    // key 1 and 0.6 away from key 0.
    EXPECT_EQ(s.nearest_key(0.5f), 0);
    EXPECT_EQ(s.nearest_key(0.6f), 1);
    EXPECT_EQ(s.nearest_key(-3), 0);
    EXPECT_EQ(s.nearest_key(7), 1);
}

TEST(LinearSpline, KeyEditing)
{
    Linear s;
    s.set_key(0, v1(1));
    s.set_key(2, v1(5));
    s.set_key(2, v1(6)); // replaces
    EXPECT_EQ(s.key_count(), 2u);

    s.move_key(2, 3);
    Linear::KeyMap keys;
    s.get_keys(keys);
    EXPECT_EQ(keys, (Linear::KeyMap{{0, v1(1)}, {3, v1(6)}}));

    // From a time without a key the target gets the default record.
    s.move_key(2, 4);
    s.get_keys(keys);
    EXPECT_EQ(keys, (Linear::KeyMap{{0, v1(1)}, {3, v1(6)}, {4, V()}}));

    EXPECT_EQ(s.remove_key(4), 1u);
    EXPECT_EQ(s.remove_key(4), 0u);
    // Each key has one component, so just the 1 is added: 1 becomes 2 and 6 becomes 7. The 100 has
    // no component to land on.
    s.shift_values(V{1, 100}); // components beyond a value's count are not added
    s.get_keys(keys);
    EXPECT_EQ(keys, (Linear::KeyMap{{0, v1(2)}, {3, v1(7)}}));

    // The new map replaces the old keys instead of merging with them, so two keys become one.
    s.set_keys({{5, v1(1)}});
    EXPECT_EQ(s.key_count(), 1u);
    s.set_key(NAN, v1(1)); // a NaN time would break the order: ignored
    EXPECT_EQ(s.key_count(), 1u);
    s.clear();
    EXPECT_TRUE(s.empty());
}

TEST(CubicSpline, MiddleTangentsAndTheHermiteValue)
{
    Cubic s;
    s.set_key(0, v1(0));
    s.set_key(1, v1(1));
    s.set_key(2, v1(3));
    // The segment runs from 0 to 1 with tangents 1 and 0.5. At the middle the Hermite weights are
    // 0.5 for the end value and 0.125 and -0.125 for the tangents: 0.5 + 0.125 - 0.0625 = 0.5625.
    EXPECT_EQ(s.value(0.5f), v1(0.5625f));
    // The tangents are read after an evaluation because set_key does not compute them; value does
    // that when it first needs them.
    const auto& middle = s.records().at(1);
    EXPECT_EQ(middle.out_tangent, v1(0.5f));
    EXPECT_EQ(middle.in_tangent, v1(0.5f));
    // An end key takes the difference across its single neighbouring segment: 1 - 0 at the start
    // and 3 - 1 at the end.
    EXPECT_EQ(s.records().at(0).out_tangent, v1(1));
    EXPECT_EQ(s.records().at(2).in_tangent, v1(2));
    // Through every key.
    EXPECT_EQ(s.value(1), v1(1));
    EXPECT_EQ(s.value(2), v1(3));
}

TEST(CubicSpline, TwoKeysMatchTheLinearSpline)
{
    Cubic c;
    Linear l;
    // A braced list in a range-for needs one element type, hence the casts to the common base.
    for (auto* s : {static_cast<VectorSpline*>(&c), static_cast<VectorSpline*>(&l)}) {
        s->set_key(1, V{2, -4});
        s->set_key(3, V{10, 6});
    }
    // The sweep starts before the key at 1 and stops after the key at 3, so holding at both ends
    // is compared too. The step 0.125 is exact in binary, so the loop does reach 4.
    for (float t = 0.0f; t <= 4.0f; t += 0.125f) {
        const V a = c.value(t);
        const V b = l.value(t);
        ASSERT_EQ(a.size(), 2u);
        EXPECT_NEAR(a[0], b[0], 1e-5) << t;
        EXPECT_NEAR(a[1], b[1], 1e-5) << t;
    }
}

TEST(CubicSpline, ChangesMakeTheNextEvaluationRecomputeTheTangents)
{
    Cubic s;
    s.set_key(0, v1(0));
    s.set_key(1, v1(1));
    EXPECT_FALSE(s.tangents_valid());
    EXPECT_EQ(s.value(-1), v1(0)); // before the first key: no tangents needed
    EXPECT_FALSE(s.tangents_valid());
    EXPECT_EQ(s.value(0.5f), v1(0.5f));
    EXPECT_TRUE(s.tangents_valid());

    // A third key changes the tangent at key 1 and with it the value at 0.5, from 0.5 to 0.5625.
    // Stale tangents would show up in the result, not just in the flag.
    s.set_key(2, v1(3));
    EXPECT_FALSE(s.tangents_valid());
    EXPECT_EQ(s.value(0.5f), v1(0.5625f));
    s.remove_key(2);
    EXPECT_EQ(s.value(0.5f), v1(0.5f));

    // The unary plus turns each lambda into a plain function pointer, giving the list one type.
    // The changes build on each other on the same spline, and clear comes last because the
    // evaluation at the top of each pass needs keys on both sides of 0.5.
    for (auto change : {+[](Cubic& c) { c.shift_values(v1(1)); }, +[](Cubic& c) { c.move_key(1, 4); },
                        +[](Cubic& c) { c.set_keys({{0, v1(0)}, {1, v1(1)}}); }, +[](Cubic& c) { c.clear(); }}) {
        s.value(0.5f);
        ASSERT_TRUE(s.tangents_valid());
        change(s);
        EXPECT_FALSE(s.tangents_valid());
    }
}

TEST(CurveSpline, CurvatureShapesTheSegment)
{
    // The expected fractions fit s / (s + k * (1 - s)) with k = tan(curvature * pi / 2). For
    // curvature 0.25 and s = 0.5 that is 0.5 / (0.5 + 0.4142 * 0.5) = 0.7071. Curvature 0.5 gives
    // k = 1, a straight line. For 1.5, k is -1 and the divisor is 0 at s = 0.5, which is why
    // values past 1 are held.
    const struct {
        float curvature;
        float s;
        float fraction;
    } cases[] = {
        {0.5f, 0.25f, 0.25f},      // straight
        {0.25f, 0.5f, 0.70710677f}, // tan(pi/8) = 0.4142: fast, then slow
        {0.75f, 0.5f, 0.29289323f}, // the mirror: slow, then fast
        {0.0f, 0.0f, 0.0f},        // 0 / 0 at the start: the start value
        {0.0f, 0.01f, 1.0f},       // jumps as soon as it is under way
        {1.0f, 0.5f, 0.0f},        // holds the start ...
        {1.0f, 1.0f, 1.0f},        // ... to the end
        {-1.0f, 0.25f, 0.25f},     // none given: straight
        {1.5f, 0.5f, 0.0f},        // past 1 (a pole inside the segment): held as 1
        {NAN, 0.25f, 0.25f},
    };
    for (const auto& c : cases) {
        const float u = curve_fraction(c.curvature, c.s);
        EXPECT_TRUE(std::isfinite(u)) << c.curvature << " " << c.s;
        EXPECT_NEAR(u, c.fraction, 1e-5) << c.curvature << " " << c.s;
    }

    Curve s;
    s.set_key(0, v1(10), 0.25f);
    s.set_key(2, v1(20), 0.25f);
    EXPECT_NEAR(s.value(1)[0], 10 + 10 * 0.70710677f, 1e-4);
    // Key 0 still has curvature 0.25, yet the segment turns straight: a segment takes its
    // curvature from the key at its end, not from the one at its start.
    s.set_key(2, v1(20)); // two arguments: curvature 0.5
    EXPECT_EQ(s.value(1), v1(15));
}

TEST(CurveSpline, ThreeArgumentSetKeyKeepsOrDefaultsTheCurvature)
{
    Curve s;
    // A negative curvature means "not given": an existing key keeps what it has, and a new key
    // gets 0.5.
    s.set_key(1, v1(1), -1.0f);
    EXPECT_EQ(s.curvature(1), 0.5f); // a new key without curvature
    s.set_key(1, v1(2), 0.25f);
    EXPECT_EQ(s.curvature(1), 0.25f);
    s.set_key(1, v1(3), -1.0f); // keeps the existing one
    EXPECT_EQ(s.curvature(1), 0.25f);
    EXPECT_EQ(s.value(1), v1(3));

    // move_key from nothing leaves the default record: (0) without curvature.
    s.move_key(7, 8);
    ASSERT_EQ(s.records().count(8), 1u);
    EXPECT_EQ(s.records().at(8).value, v1(0));
    EXPECT_EQ(s.curvature(8), -1.0f);
    // Time 5 is 4/7 of the way from key 1 to key 8, and the value falls from 3 to 0. The curvature
    // of -1 on key 8 counts as straight, although key 1 has 0.25.
    EXPECT_NEAR(s.value(5)[0], 3.0f - 3.0f * 4 / 7, 1e-6); // no curvature: straight
    // A time without a key also answers -1, the same as a key without curvature, so the result
    // alone does not tell whether the key exists.
    EXPECT_EQ(s.curvature(99), -1.0f);
}

TEST(SplineTracker, FollowsRisingTimesAndStaysAtTheEnd)
{
    Linear s;
    s.set_key(0, v1(0));
    s.set_key(1, v1(10));
    auto t = s.tracker();
    EXPECT_EQ(t->time(), 0);
    EXPECT_FALSE(t->at_end());
    EXPECT_EQ(t->value(), v1(0));
    t->advance(0.5f);
    EXPECT_EQ(t->value(), v1(5));
    // advance adds to the current time, so this reaches 1.5, past the last key, and the value
    // holds at 10. set_time below takes an absolute time.
    t->advance(1.0f);
    EXPECT_EQ(t->value(), v1(10));
    EXPECT_TRUE(t->at_end());
    // Reaching the end is final for a tracker: an earlier time does not bring it back into the
    // segment.
    t->set_time(0.25f);
    EXPECT_EQ(t->value(), v1(10));
    EXPECT_TRUE(t->at_end());

    Linear one;
    one.set_key(2, v1(4));
    auto single = one.tracker();
    EXPECT_TRUE(single->at_end());
    EXPECT_EQ(single->time(), 2);
    single->advance(5);
    EXPECT_EQ(single->value(), v1(4));
}

TEST(SplineTracker, OnlyMovesForwardAndExtrapolatesBack)
{
    Linear s;
    s.set_key(0, v1(0));
    s.set_key(1, v1(10));
    s.set_key(2, v1(30));
    auto t = s.tracker();
    t->set_time(1.5f);
    EXPECT_EQ(t->value(), v1(20));
    // The current segment climbs from 10 to 30 between times 1 and 2, so half a unit before it
    // gives 10 - 0.5 * 20 = 0. The spline's own value at 0.5 would be 5.
    t->set_time(0.5f); // before the current segment: extrapolated along it
    EXPECT_EQ(t->value(), v1(0));
    t->set_time(1.5f);
    EXPECT_EQ(t->value(), v1(20));

    // The cubic and curve kinds evaluate as their value does.
    Cubic c;
    Curve k;
    for (auto* sp : {static_cast<VectorSpline*>(&c), static_cast<VectorSpline*>(&k)}) {
        sp->set_key(0, v1(0));
        sp->set_key(1, v1(1));
        sp->set_key(2, v1(3));
        auto tr = sp->tracker();
        ASSERT_TRUE(tr);
        // The times must rise, since a tracker does not return to an earlier segment. 1.0 falls
        // exactly on a key, and 1.75 lies in the second segment.
        for (float time : {0.25f, 0.5f, 1.0f, 1.75f}) {
            tr->set_time(time);
            EXPECT_EQ(tr->value(), sp->value(time)) << time;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Records

class SplineRecordTest : public testing::Test {
protected:
    // This runs before every test of the fixture, so registering has to tolerate being repeated in
    // one process.
    void SetUp() override { test::register_blocks(); }
};

TEST_F(SplineRecordTest, CurveRecordLayout)
{
    Curve s;
    s.set_key(0.5f, V{1, 2}, 0.25f);
    const auto bytes = write_bytes([&](BStream& out) { s.write(out); });
    // The layout is the key count, then for each key its time, component count, components and
    // curvature. Here that is 4 + 4 + 4 + 8 + 4 = 24 bytes.
    EXPECT_EQ(bytes, Bytes().u32v(1).f32v(0.5f).u32v(2).f32v(1).f32v(2).f32v(0.25f).data);
    EXPECT_EQ(bytes.size(), 24u);

    Curve back;
    read_bytes(bytes, [&](BStream& in) { back.read(in); });
    EXPECT_EQ(back.records().at(0.5f).value, (V{1, 2}));
    EXPECT_EQ(back.curvature(0.5f), 0.25f);
}

TEST_F(SplineRecordTest, LinearAndCubicShareOneLayout)
{
    Linear l;
    Cubic c;
    for (auto* s : {static_cast<VectorSpline*>(&l), static_cast<VectorSpline*>(&c)}) {
        s->set_key(0, V{1});
        s->set_key(2, V{1, 2, 3, 4, 5});
    }
    const auto lb = write_bytes([&](BStream& out) { l.write(out); });
    const auto cb = write_bytes([&](BStream& out) { c.write(out); });
    EXPECT_EQ(lb, cb);
    // Neither curvature nor tangents are stored, which is what lets the two kinds share a layout.
    // Keys differ in length with their component count: 12 bytes for the first and 28 for the
    // second.
    EXPECT_EQ(lb, Bytes().u32v(2).f32v(0).u32v(1).f32v(1).f32v(2).u32v(5).f32v(1).f32v(2).f32v(3).f32v(4).f32v(5).data);
    EXPECT_EQ(write_bytes([](BStream& out) { Linear().write(out); }), Bytes().u32v(0).data);

    // A cubic record read back recomputes its tangents from the keys read.
    Cubic back;
    back.set_key(0, v1(100));
    back.value(0.5f);
    read_bytes(Bytes().u32v(3).f32v(0).u32v(1).f32v(0).f32v(1).u32v(1).f32v(1).f32v(2).u32v(1).f32v(3).data,
               [&](BStream& in) { back.read(in); });
    EXPECT_FALSE(back.tangents_valid());
    EXPECT_EQ(back.value(0.5f), v1(0.5625f));
}

TEST_F(SplineRecordTest, EveryKindRoundTrips)
{
    Linear l;
    Cubic c;
    Curve k;
    const std::vector<VectorSpline*> all = {&l, &c, &k};
    for (VectorSpline* s : all) {
        // The counts 0, 2 and 6 cover an empty value, inline storage and heap storage.
        s->set_key(-1, V{});
        s->set_key(0.25f, V{1, 2});
        s->set_key(1, V{1, 2, 3, 4, 5, 6});
    }
    k.set_key(0.25f, V{1, 2}, 0.9f);
    for (VectorSpline* s : all) {
        const auto bytes = write_bytes([&](BStream& out) { s->write(out); });
        // The object is created from the type name of the source, so each pass reads into the same
        // kind it wrote. The caller owns what create returns.
        std::unique_ptr<VectorSpline> back(rtti::create<VectorSpline>(rtti::type_name_of(s)));
        back->set_key(7, v1(7)); // erased by the read
        read_bytes(bytes, [&](BStream& in) { back->read(in); });
        VectorSpline::KeyMap a, b;
        s->get_keys(a);
        back->get_keys(b);
        EXPECT_EQ(a, b) << rtti::type_name_of(s).str();
        // The key maps hold no curvature, so comparing the bytes written again is what proves that
        // the 0.9 survived.
        EXPECT_EQ(write_bytes([&](BStream& out) { back->write(out); }), bytes);
    }
    EXPECT_EQ(Curve().curvature(0), -1.0f);
}

TEST_F(SplineRecordTest, DamagedRecordsFailWithTheStreamError)
{
    Curve k;
    k.set_key(0, V{1, 2, 3, 4, 5}, 0.3f);
    k.set_key(1, V{1}, 0.7f);
    const auto bytes = write_bytes([&](BStream& out) { k.write(out); });
    expect_every_cut_fails(bytes, [] { return [](BStream& in) { Curve().read(in); }; });

    const std::string short_read = "Stream [memory buffer]: unexpected end of buffer.";
    // Counts the bytes cannot hold: refused before allocating.
    EXPECT_EQ(read_error(Bytes().u32v(0xFFFFFFFF).data, [](BStream& in) { Linear().read(in); }), short_read);
    EXPECT_EQ(read_error(Bytes().u32v(1).f32v(0).u32v(0x7FFFFFFF).data, [](BStream& in) { Linear().read(in); }),
              short_read);
    // Two keys of a linear spline need at least 16 bytes.
    EXPECT_EQ(read_error(Bytes().u32v(2).f32v(0).u32v(0).f32v(1).data, [](BStream& in) { Linear().read(in); }),
              short_read);
    EXPECT_EQ(read_error(Bytes().u32v(2).f32v(0).u32v(0).f32v(1).u32v(0).data, [](BStream& in) { Linear().read(in); }),
              "");
    // A NaN time is no time.
    EXPECT_EQ(read_error(Bytes().u32v(1).f32v(NAN).u32v(0).data, [](BStream& in) { Linear().read(in); }),
              "Stream [memory buffer]: invalid key time.");

    // A short read keeps the keys read before.
    Linear partial;
    // The 20 bytes after the key count pass the minimum of 16, so reading starts and stops inside
    // the second value, whose float is absent. That key already counts as present, hence two keys
    // below.
    read_error(Bytes().u32v(2).f32v(0).u32v(1).f32v(4).f32v(1).u32v(1).data, [&](BStream& in) { partial.read(in); });
    EXPECT_EQ(partial.key_count(), 2u);
    EXPECT_EQ(partial.value(0), v1(4));
}

TEST_F(SplineRecordTest, RepeatedTimesKeepTheRecordReadLast)
{
    Curve k;
    // The stored count is the number of records, not of distinct times. Both the value and the
    // curvature of the second record win.
    read_bytes(Bytes().u32v(2).f32v(1).u32v(1).f32v(5).f32v(0.2f).f32v(1).u32v(1).f32v(6).f32v(0.8f).data,
               [&](BStream& in) { k.read(in); });
    EXPECT_EQ(k.key_count(), 1u);
    EXPECT_EQ(k.records().at(1).value, v1(6));
    EXPECT_EQ(k.curvature(1), 0.8f);
}

TEST_F(SplineRecordTest, LinearTextForm)
{
    Linear s;
    EXPECT_EQ(write_text([&](TStream& t) { s.write_text(t); }), "{}");
    s.set_key(0, V{0, 0});
    s.set_key(0.5f, V{10, 20});
    s.set_key(1, V{30, 0});
    const std::string text = write_text([&](TStream& t) { s.write_text(t); });
    // A comma separates a time from its value, but just a space separates one key from the next.
    EXPECT_EQ(text, "{0, {0 0} 0.5, {10 20} 1, {30 0}}");

    Linear back;
    back.set_key(9, v1(9));
    StringStream in(text);
    back.read_text(in.stream());
    Linear::KeyMap a, b;
    s.get_keys(a);
    back.get_keys(b);
    EXPECT_EQ(a, b);
    // The reader also consumes the closing brace, leaving nothing behind in the stream.
    EXPECT_TRUE(in.stream().eof());

    // Besides the plain forms, these show that the later value wins for a repeated time, that
    // blanks around punctuation are accepted, and that an exponent may have three digits.
    const struct {
        const char* text;
        Linear::KeyMap keys;
    } cases[] = {
        {"{}", {}},
        {"{0, {1} 0, {2}}", {{0, v1(2)}}},
        {"{1, { } }", {{1, V()}}},
        {"{ 0.1 , { 1 2 3 4 5 6 } }", {{0.1f, V{1, 2, 3, 4, 5, 6}}}},
        {"(-1e+009, {1}}", {{-1e9f, v1(1)}}}, // the opening token is not looked at
    };
    for (const auto& c : cases) {
        Linear t;
        StringStream ss(c.text);
        t.read_text(ss.stream());
        Linear::KeyMap keys;
        t.get_keys(keys);
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

TEST_F(SplineRecordTest, LinearTextErrors)
{
    const auto read = [](TStream& t) { Linear().read_text(t); };
    // The search is for literal message text, so these strings have to follow the wording of the
    // stream's errors. The three inputs end before the first token, between keys and inside a
    // value.
    EXPECT_NE(text_error("", read).find("unexcepted end of file reached."), std::string::npos);
    EXPECT_NE(text_error("{0, {1}", read).find("unexcepted end of file reached."), std::string::npos);
    EXPECT_NE(text_error("{0, {1 2", read).find("unexcepted end of file reached."), std::string::npos);
    EXPECT_NE(text_error("{0 {1}}", read).find("must be ','"), std::string::npos);
    EXPECT_NE(text_error("{x, {1}}", read), "");
    EXPECT_NE(text_error("{0, {1 y}}", read), "");

    // Keys read before a failure stay.
    Linear s;
    // The third key lacks its comma, so reading fails before that key is stored, and the two
    // complete ones remain.
    StringStream ss("{0, {1} 1, {2} 2 {3}}");
    EXPECT_THROW(s.read_text(ss.stream()), Exception);
    EXPECT_EQ(s.key_count(), 2u);
}

TEST_F(SplineRecordTest, CubicAndCurveHaveNoTextForm)
{
    Cubic c;
    Curve k;
    for (auto* s : {static_cast<VectorSpline*>(&c), static_cast<VectorSpline*>(&k)}) {
        s->set_key(0, v1(1));
        // Nothing at all is written, not even the "{}" of an empty linear spline. Reading is just
        // as inert: the key stays and the stream does not move.
        EXPECT_EQ(write_text([&](TStream& t) { s->write_text(t); }), "");
        StringStream in("{5, {5}}");
        s->read_text(in.stream());
        EXPECT_EQ(s->key_count(), 1u);
        EXPECT_EQ(in.stream().token(), "{"); // no token taken
    }
}

TEST_F(SplineRecordTest, RegisteredByNameCreatedAndCloned)
{
    // These strings are lookup keys and must match letter for letter, including the "class"
    // prefixes and the space between the closing brackets.
    const char* names[] = {
        "class tev::LinearSpline<float,class tev::VectorD<float> >",
        "class tev::CubicSpline<float,class tev::VectorD<float> >",
        "class tev::CurveSpline<float,class tev::VectorD<float> >",
    };
    EXPECT_EQ(rtti::TypeName<Linear>::get().str(), names[0]);
    EXPECT_EQ(rtti::TypeName<Cubic>::get().str(), names[1]);
    EXPECT_EQ(rtti::TypeName<Curve>::get().str(), names[2]);
    register_spline_types(); // a second run finds its descriptors
    for (const char* name : names) {
        std::unique_ptr<VectorSpline> s(rtti::create<VectorSpline>(StrCache::intern(name)));
        ASSERT_TRUE(s) << name;
        EXPECT_TRUE(s->empty());
        EXPECT_EQ(rtti::type_name_of(s.get()).str(), name);
    }

    Cubic c;
    c.set_key(0, v1(0));
    c.set_key(1, v1(2));
    // Evaluating before the clone makes the tangents valid, so the checks below can show that the
    // copy receives them together with their flag and has no need to compute them.
    c.value(0.5f);
    std::unique_ptr<VectorSpline> copy(rtti::clone(static_cast<VectorSpline*>(&c)));
    auto* cubic = dynamic_cast<Cubic*>(copy.get());
    ASSERT_NE(cubic, nullptr);
    EXPECT_TRUE(cubic->tangents_valid());
    EXPECT_EQ(cubic->records().at(0).out_tangent, v1(2));
    c.set_key(1, v1(4));
    EXPECT_EQ(cubic->value(1), v1(2)); // its own keys

    Curve k;
    k.set_key(1, v1(3), 0.1f);
    std::unique_ptr<VectorSpline> kcopy(rtti::clone(static_cast<VectorSpline*>(&k)));
    // Casting to a reference throws if the clone has another type, so a wrong kind fails the test
    // instead of yielding a null pointer.
    EXPECT_EQ(dynamic_cast<Curve&>(*kcopy).curvature(1), 0.1f);
}

TEST_F(SplineRecordTest, LinearTextThroughTheReflectionDescriptor)
{
    Linear s;
    s.set_key(2, V{1, 2});
    // The descriptor must belong to the same type as the objects whose addresses are passed to it
    // below. Its text matches the form that write_text gives.
    const rtti::TypeDesc& desc = rtti::Registry::instance().find_type_or_throw(rtti::TypeName<Linear>::get());
    StringStream out;
    desc.store_text(out.stream(), &s);
    EXPECT_EQ(out.str(), "{2, {1 2}}");
    Linear back;
    StringStream in(out.str());
    desc.load_text(in.stream(), &back);
    EXPECT_EQ(back.value(2), (V{1, 2}));
}

} // namespace
} // namespace tev::test
