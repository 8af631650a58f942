/*
 * Checks cubic curve segments from single-curve geometry through their text forms to motion along
 * a path. The text readers fill a vector of segments, which is also the form make_curve_motion
 * takes; it turns distance travelled into key times from 0 to 1, and length over speed into a
 * period in milliseconds. attach_curve_motion then puts the controller on a sprite and sets the
 * sprite's own timer, so that ticks move it. The motion tests share a fixture that registers the
 * blocks first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/bezier.h"
#include "engine/anim/sckspline.h"
#include "tests/engine/anim/animtest.h"
#include "tests/support/blocks.h"

namespace tev::test {
namespace {

using V = VectorD<float>;
using P = Vector2<float>;

// The inner control points lie at the thirds, so the parameter runs in proportion to distance and
// t 0.5 is x 50.
const Bezier straight = Bezier::line(P(0, 0), P(100, 0));

TEST(Bezier, PointsAndLengths)
{
    EXPECT_FLOAT_EQ(straight.p1.x, 100.0f / 3);
    EXPECT_FLOAT_EQ(straight.p2.x, 200.0f / 3);
    EXPECT_TRUE(straight.is_flat());
    EXPECT_FLOAT_EQ(straight.length(), 100);
    EXPECT_EQ(straight.point(0), P(0, 0));
    EXPECT_EQ(straight.point(1), P(100, 0));
    EXPECT_FLOAT_EQ(straight.point(0.5f).x, 50);

    // The chord is 100 and the control polygon 300, and a curve's length lies between the two. The
    // middle is at height (3 * 100 + 3 * 100) / 8 = 75.
    const Bezier arch(P(0, 0), P(0, 100), P(100, 100), P(100, 0));
    EXPECT_FALSE(arch.is_flat());
    const float l = arch.length();
    EXPECT_GT(l, 100);
    EXPECT_LT(l, 300);
    EXPECT_NEAR(l, 200, 2);
    EXPECT_EQ(arch.point(0.5f), P(50, 75));

    // Repeated midpoints: (0,50), (50,100), (100,50), then (25,75), (75,75), then (50,75). Both
    // halves store that last point, so they join without a gap.
    Bezier left, right;
    arch.split(left, right);
    EXPECT_EQ(left, Bezier(P(0, 0), P(0, 50), P(25, 75), P(50, 75)));
    EXPECT_EQ(right, Bezier(P(50, 75), P(75, 75), P(100, 50), P(100, 0)));

    EXPECT_EQ(Bezier(P(3, 4), P(3, 4), P(3, 4), P(3, 4)).length(), 0);
}

// For the first two curves the test is that length() returns at all; with NaN or infinity among
// the points there is no useful value to compare.
TEST(Bezier, DegeneratePointsStillEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Bezier broken(P(0, 0), P(nan, 1), P(2, 2), P(3, 3));
    // Never flat: the subdivision stops at its deepest level instead of recursing for ever.
    broken.length();
    Bezier(P(0, 0), P(inf, 0), P(0, 1), P(1, 1)).length();
    // Large but finite loops come out flat in floats eventually.
    const Bezier huge(P(0, 0), P(0, 1e6f), P(1e6f, 1e6f), P(1e6f, 0));
    EXPECT_GT(huge.length(), 1e6f);
}

TEST(Bezier, TextForm)
{
    // Reading stops at the outer closing bracket, so the text behind it is left for the caller.
    StringStream in("((0,0),(0,100.5),(100,100),(100,0)) tail");
    Bezier b;
    in >> b;
    EXPECT_EQ(b, Bezier(P(0, 0), P(0, 100.5f), P(100, 100), P(100, 0)));
    EXPECT_EQ(in.stream().token(), "tail");

    StringStream out;
    out << b;
    Bezier back;
    StringStream again(out.str());
    again >> back;
    EXPECT_EQ(back, b);

    const auto read = [](TStream& s) {
        Bezier x;
        s >> x;
    };
    EXPECT_NE(text_error("((0,0) (1,1),(2,2),(3,3))", read).find("must be ','"), std::string::npos);
    EXPECT_NE(text_error("((0,0),(1,1),(2,2),(3,3)", read).find("unexcepted end of file reached."), std::string::npos);
    EXPECT_NE(text_error("((0,0),(1,x),(2,2),(3,3))", read), "");
}

std::vector<Bezier> path_of(const std::string& text)
{
    std::vector<Bezier> out;
    StringStream s(text);
    read_curve_path(s.stream(), out);
    return out;
}

TEST(Bezier, CurvePathText)
{
    // Points wait until an operator letter uses them, and y changes sign on the way in: 10 20
    // becomes (10, -20). The end of one segment starts the next. A second m replaces the earlier
    // start, and points left without an operator give no segment.
    const struct {
        const char* text;
        std::vector<Bezier> segments;
    } cases[] = {
        {"0 0 m 10 0 l 10 10 20 10 20 0 c",
         {Bezier::line(P(0, 0), P(10, 0)), Bezier(P(10, 0), P(10, -10), P(20, -10), P(20, 0))}},
        {"10 20 m 30 40 L", {Bezier::line(P(10, -20), P(30, -40))}},
        {"1 1 m 2 2 m 3 3 l", {Bezier::line(P(2, -2), P(3, -3))}},
        {"1 1 m 2 2", {}},
        {"", {}},
        {"0 0 M 1 0 2 0 3 0 C 4 0 L", {Bezier(P(0, 0), P(1, 0), P(2, 0), P(3, 0)), Bezier::line(P(3, 0), P(4, 0))}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_of(c.text), c.segments) << c.text;

    const auto read = [](TStream& s) {
        std::vector<Bezier> out;
        read_curve_path(s, out);
    };
    EXPECT_NE(text_error("1 1 m 2", read).find("unexcepted end of file reached."), std::string::npos);
    EXPECT_NE(text_error("1 1 q 2", read), "");
    // The counts include the current point: "1 1 l" supplies one point where l needs a start and
    // an end, and C needs a start and three more.
    EXPECT_NE(text_error("m", read).find("curve path operator 'm' needs 1 points."), std::string::npos);
    EXPECT_NE(text_error("1 1 l", read).find("needs 2 points."), std::string::npos);
    EXPECT_NE(text_error("1 1 2 2 3 3 C", read).find("curve path operator 'C' needs 4 points."), std::string::npos);
}

TEST(Bezier, BraceListOfRecords)
{
    // The vector starts with one segment to show that the reader appends: 1 + 2 = 3.
    std::vector<Bezier> out = {straight};
    StringStream s("{((0,0),(1,1),(2,2),(3,3)) ((3,3),(4,4),(5,5),(6,6))} after");
    read_bezier_list(s.stream(), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2], Bezier(P(3, 3), P(4, 4), P(5, 5), P(6, 6)));
    EXPECT_EQ(s.stream().token(), "after");

    const auto read = [](TStream& t) {
        std::vector<Bezier> v;
        read_bezier_list(t, v);
    };
    EXPECT_EQ(text_error("{}", read), "");
    EXPECT_NE(text_error("{((0,0),(1,1),(2,2),(3,3))", read).find("unexcepted end of file reached."),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Motion along a path

std::vector<float> xs_of(const SCKSpline& c)
{
    VectorSpline::KeyMap keys;
    c.spline().get_keys(keys);
    std::vector<float> xs;
    for (const auto& [time, value] : keys)
        xs.push_back(value[0]);
    return xs;
}

// Collecting into a set merges keys that share a time and returns the times in ascending order.
std::vector<float> times_of(const SCKSpline& c)
{
    std::set<float> times;
    c.key_times(times);
    return std::vector<float>(times.begin(), times.end());
}

class CurveMotionTest : public testing::Test {
protected:
    void SetUp() override { test::register_blocks(); }
};

TEST_F(CurveMotionTest, KeysFollowTheDistanceTravelled)
{
    // 100 units at 200 a second take 500 ms, above the minimum of 400. A step of 25 makes 4
    // intervals, hence 5 keys a quarter apart.
    const CurveMotion m = make_curve_motion({straight}, 200, 400, 25);
    ASSERT_TRUE(m.controller);
    EXPECT_EQ(m.period, 500);
    EXPECT_EQ(m.controller->spline_type(), SCKSpline::cubic);
    EXPECT_EQ(m.controller->property_id(), 1000);
    EXPECT_EQ(times_of(*m.controller), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    const std::vector<float> xs = xs_of(*m.controller);
    ASSERT_EQ(xs.size(), 5u);
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], 25.0f * static_cast<float>(i), 1e-4) << i;

    // Faster than the minimum allows: the minimum holds.
    EXPECT_EQ(make_curve_motion({straight}, 1000, 400, 25).period, 400);
    // No minimum and a long way: at least 1 ms whatever the speed.
    EXPECT_EQ(make_curve_motion({straight}, 1e9f, 0, 25).period, 1);
}

TEST_F(CurveMotionTest, KeysPerSegment)
{
    // The intervals are length over step, rounded, and at least one: 30 / 25 = 1.2 gives 1, 37.5 /
    // 25 = 1.5 gives 2. Keys are one more than intervals.
    const struct {
        float length;
        std::size_t keys;
    } cases[] = {{30, 2}, {40, 3}, {37.5f, 3}, {0, 2}, {100, 5}};
    for (const auto& c : cases) {
        // A zero-length segment between two others, so that its keys get proper times.
        const std::vector<Bezier> path = {Bezier::line(P(0, 0), P(10, 0)), Bezier::line(P(10, 0), P(10 + c.length, 0)),
                                          Bezier::line(P(10 + c.length, 0), P(20 + c.length, 0))};
        std::set<float> ends;
        const CurveMotion m = make_curve_motion(path, 100, 0, 25, &ends);
        ASSERT_TRUE(m.controller);
        // Each short outer segment gives two keys; shared end times merge.
        const std::size_t expected = 2 + (c.keys - 1) + 1 - (c.length == 0 ? 1 : 0);
        // For length 0 both middle keys fall on 10 / 20 = 0.5, where the first segment ends, so 3
        // keys remain instead of 4.
        EXPECT_EQ(m.controller->spline().key_count(), expected) << c.length;
        EXPECT_EQ(ends.size(), c.length == 0 ? 2u : 3u) << c.length;
        // Times are distance times the reciprocal of the length: the last may fall an ulp short.
        EXPECT_NEAR(*ends.rbegin(), 1.0f, 1e-6);
    }
}

TEST_F(CurveMotionTest, EndTimesOfEachSegment)
{
    // The old contents must go: the set is replaced, not added to. End times are fractions of the
    // whole path, so the first is 100 / 200.
    std::set<float> ends = {0.3f, 7};
    const CurveMotion m =
        make_curve_motion({straight, Bezier::line(P(100, 0), P(100, 100))}, 100, 0, 25, &ends);
    EXPECT_EQ(ends, (std::set<float>{0.5f, 1}));
    EXPECT_EQ(m.period, 2000);
    // Time 0.75 is 150 of 200 units and falls on a key, so the shape of the cubic between keys
    // plays no part.
    const V middle = m.controller->spline().value(0.75f);
    EXPECT_NEAR(middle[0], 100, 1e-4);
    EXPECT_NEAR(middle[1], 50, 1e-4);
}

TEST_F(CurveMotionTest, NothingToBuild)
{
    // An empty path or a speed of 0 or below yields no controller, so callers have to test for one
    // before using it.
    EXPECT_FALSE(make_curve_motion({}, 100, 0, 25).controller);
    EXPECT_FALSE(make_curve_motion({straight}, 0, 0, 25).controller);
    EXPECT_FALSE(make_curve_motion({straight}, -5, 0, 25).controller);
    // A path of no length: every key at 0, the controller holds the end point.
    const CurveMotion still = make_curve_motion({Bezier(P(3, 4), P(3, 4), P(3, 4), P(3, 4))}, 100, 250, 25);
    ASSERT_TRUE(still.controller);
    EXPECT_EQ(still.period, 250);
    EXPECT_EQ(times_of(*still.controller), std::vector<float>{0});
    // A step of 0 or below still samples both ends.
    EXPECT_EQ(make_curve_motion({straight}, 100, 0, 0).controller->spline().key_count(), 2u);
    // However small the step, a segment gets no more than 4096 intervals here, which bounds the
    // number of keys.
    EXPECT_EQ(make_curve_motion({straight}, 100, 0, 1e-30f).controller->spline().key_count(), 4097u);
}

TEST_F(CurveMotionTest, AttachedMotionMovesTheSprite)
{
    PropertyNode sprite;
    sprite.pos[0] = sprite.pos[1] = -7;
    auto* timer = new SpriteTimer;
    sprite.set_timer(timer);
    attach_curve_motion(&sprite, {straight}, 200, 400, SpriteTimer::linear, 25);
    EXPECT_EQ(sprite.pos[0], 0); // moved to the start
    EXPECT_EQ(timer->period(), 500);
    EXPECT_EQ(timer->coeff_law(), SpriteTimer::linear);
    ASSERT_EQ(sprite.controllers().size(), 1u);

    // The first tick only fixes the starting time; 1250 is then 250 ms into a period of 500, half
    // of the way.
    SpriteBase::tick(sprite, 1000);
    SpriteBase::tick(sprite, 1250);
    EXPECT_NEAR(sprite.pos[0], 50, 1e-3);
    EXPECT_EQ(sprite.pos[1], 0);
    SpriteBase::tick(sprite, 1500);
    EXPECT_NEAR(sprite.pos[0], 100, 1e-3);

    // Without an own timer, or with speed 0: left untouched.
    PropertyNode bare;
    bare.pos[0] = 9;
    attach_curve_motion(&bare, {straight}, 200, 400, SpriteTimer::cos, 25);
    EXPECT_EQ(bare.pos[0], 9);
    EXPECT_TRUE(bare.controllers().empty());
    PropertyNode idle;
    idle.set_timer(new SpriteTimer);
    attach_curve_motion(&idle, {straight}, 0, 400, SpriteTimer::cos, 25);
    EXPECT_TRUE(idle.controllers().empty());
    // The counter rises with each property write, so 0 shows that not even the start position was
    // written.
    EXPECT_EQ(idle.sets, 0);
    attach_curve_motion(nullptr, {straight}, 200, 400, SpriteTimer::cos, 25);
}

} // namespace
} // namespace tev::test
