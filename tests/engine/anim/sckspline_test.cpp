/*
 * Tests a controller that evaluates a vector spline at the owner's timer coefficient and writes
 * the result into a numeric property. Before the write the value can be scaled by random factors
 * drawn at the start, drawn gradually toward from the property's own value, or added on top of it.
 * Further tests cover key editing and conversion between spline kinds, and copies that share one
 * spline until a change. The last ones read binary records, including older versions, and skin
 * text. Random draws are replayed by seeding again, so the order in which timer and controller
 * draw matters to the expected numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/sckspline.h"
#include "engine/base/crtrand.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "tests/engine/anim/animtest.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/blocks.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

using V = VectorD<float>;
using Linear = LinearSpline<float, V>;
using Cubic = CubicSpline<float, V>;
using Curve = CurveSpline<float, V>;

// An owner with a 1000 ms timer and one spline controller on its position.
class SCKSplineTest : public testing::Test {
protected:
    // A fixed seed makes the draws repeatable, including the one the timer makes for its period.
    void SetUp() override
    {
        test::register_blocks();
        crt_srand(1);
        node.set_timer(timer(1000));
    }

    // Each call creates a new timer, so no two nodes in these tests run on the same one.
    static SpriteTimer* timer(int period)
    {
        auto* t = new SpriteTimer;
        t->set_period(period);
        return t;
    }

    // Builds a controller for the two-float position unless another id is given. The -1 is the
    // key's extra number, which a linear spline has no use for.
    SharedPtr<SCKSpline> controller(std::initializer_list<std::pair<float, V>> keys, int property = 1000)
    {
        SharedPtr<SCKSpline> c(new SCKSpline);
        c->set_property_id(property);
        for (const auto& [time, value] : keys)
            c->add_key(time, value, -1.0f);
        return c;
    }

    // Takes an absolute time in milliseconds. With the 1000 ms timer started at 0, a time of 250
    // means the coefficient 0.25.
    void at(int time) { SpriteBase::tick(node, time); }
    V position() const { return V{node.pos[0], node.pos[1]}; }

    PropertyNode node;
};

TEST_F(SCKSplineTest, WritesTheSplineValueAtTheTimerCoefficient)
{
    node.add_controller(controller({{0, V{0, 0}}, {1, V{100, 50}}}));
    at(0);
    EXPECT_EQ(position(), (V{0, 0}));
    // A quarter of the way from (0, 0) to (100, 50) is (25, 12.5).
    at(250);
    EXPECT_EQ(position(), (V{25, 12.5f}));
    at(1000);
    EXPECT_EQ(position(), (V{100, 50}));
}

TEST_F(SCKSplineTest, NothingWithoutTimerKeysOrAKnownProperty)
{
    SharedPtr<SCKSpline> empty(new SCKSpline);
    empty->set_property_id(1000);
    node.add_controller(empty);
    // The first tick starts the timer, and the second would write if an empty spline gave any
    // value.
    at(0);
    at(500);
    EXPECT_EQ(node.sets, 0);

    PropertyNode bare; // no timer anywhere
    bare.add_controller(controller({{0, V{1, 1}}}));
    SpriteBase::tick(bare, 0);
    SpriteBase::tick(bare, 10);
    EXPECT_EQ(bare.sets, 0);

    // An id the owner does not answer: the protocol logs, nothing is written.
    LogCapture errors("error");
    PropertyNode other;
    other.set_timer(timer(100));
    other.add_controller(controller({{0, V{1, 1}}}, 4242));
    SpriteBase::tick(other, 0);
    EXPECT_EQ(other.sets, 0);
    EXPECT_TRUE(errors.contains("Property not found."));

    // A property of another type is left alone.
    PropertyNode text;
    text.set_timer(timer(100));
    // The controller writes numbers, and property 3000 is not numeric, so even a spline with a
    // matching component count must not cause a write.
    text.add_controller(controller({{0, V{1}}}, 3000));
    SpriteBase::tick(text, 0);
    EXPECT_EQ(text.sets, 0);
}

TEST_F(SCKSplineTest, ComponentCountsThatDifferNeverReachPastEitherSide)
{
    // One component on a two-component position: y stays as it is.
    node.pos[1] = 7;
    node.add_controller(controller({{0, V{0}}, {1, V{10}}}));
    at(0);
    // Halfway between 0 and 10 gives x = 5. The missing second component must not be taken as
    // zero, which would wipe out the 7.
    at(500);
    EXPECT_EQ(position(), (V{5, 7}));

    // Six components on a two-component position: the rest are dropped.
    PropertyNode wide;
    wide.set_timer(timer(1000));
    wide.add_controller(controller({{0, V{1, 2, 3, 4, 5, 6}}}));
    SpriteBase::tick(wide, 0);
    EXPECT_EQ(wide.pos[0], 1);
    EXPECT_EQ(wide.pos[1], 2);

    // An int property takes rounded values.
    PropertyNode frames;
    frames.set_timer(timer(1000));
    frames.add_controller(controller({{0, V{0}}, {1, V{10}}}, 2000));
    SpriteBase::tick(frames, 0);
    // The spline gives 2.6 here, which separates rounding (3) from cutting off the fraction (2).
    SpriteBase::tick(frames, 260);
    EXPECT_EQ(frames.frame, 3);
}

// A factor is 1 - chaos + r * 2 * chaos / 32768, so a chaos of 0.5 gives values from 0.5 up to
// just under 1.5. The start and finish factors are drawn once, and the factor in use moves
// linearly from the first to the second as the coefficient goes from 0 to 1.
TEST_F(SCKSplineTest, ProportionalChaosScalesEveryComponentAlike)
{
    auto c = controller({{0, V{10, 10}}, {1, V{10, 10}}});
    c->set_start_chaos(0.5f);
    c->set_finish_chaos(0.5f);
    node.add_controller(c);
    crt_srand(7);
    at(0);
    // The owner's timer draws its period first, then the start draws its factors.
    crt_srand(7);
    crt_rand();
    const int r_start = crt_rand();
    const int r_finish = crt_rand();
    const float a = 1.0f - 0.5f + static_cast<float>(r_start) * 1.0f / 32768.0f;
    const float b = 1.0f - 0.5f + static_cast<float>(r_finish) * 1.0f / 32768.0f;
    // Proportional chaos uses a single draw for all components, so equal key values stay equal
    // after scaling.
    ASSERT_EQ(c->start_factors(), (V{a, a}));
    ASSERT_EQ(c->finish_factors(), (V{b, b}));
    for (int t : {0, 300, 1000}) {
        at(t);
        EXPECT_EQ(node.pos[0], node.pos[1]) << t;
        EXPECT_FLOAT_EQ(node.pos[0], 10 * (a + (b - a) * (t / 1000.0f))) << t;
    }

    // Per component: one draw each.
    auto d = controller({{0, V{10, 10}}});
    d->set_start_chaos(0.5f);
    // This has to be set before the first tick, because the factors are drawn when the controller
    // starts.
    d->set_proportional(false);
    PropertyNode other;
    other.set_timer(timer(1000));
    other.add_controller(d);
    // The same seed again gives the timer its number first. The two start components then receive
    // the numbers that served above as start and finish factor, hence a and b.
    crt_srand(7);
    SpriteBase::tick(other, 0);
    EXPECT_EQ(d->start_factors()[0], a); // the same draws as above, one per component
    EXPECT_EQ(d->start_factors()[1], b);
    EXPECT_NE(other.pos[0], other.pos[1]);
}

TEST_F(SCKSplineTest, ChaosFromZeroToOne)
{
    auto c = controller({{0, V{10, 20}}});
    c->set_finish_chaos(1);
    node.add_controller(c);
    crt_srand(3);
    at(0);
    // A chaos of 0 reduces the formula to 1 + r * 0, so an exact comparison is right.
    EXPECT_EQ(position(), (V{10, 20})); // the start factor is exactly 1
    at(1000);
    crt_srand(3);
    crt_rand(); // the timer's period
    // The start draw is made even though its chaos is 0. Leaving it out of the replay would pair
    // the finish factor with the wrong number.
    crt_rand(); // the start factors
    const float f = static_cast<float>(crt_rand()) * 2.0f / 32768.0f;
    EXPECT_FLOAT_EQ(node.pos[0], 10 * f);
    EXPECT_FLOAT_EQ(node.pos[1], 20 * f);
    // With a chaos of 1 the factor runs from 0 to 32767 * 2 / 32768, which stays just below 2.
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 2.0f);
}

// Each tick covers the share elapsed / 400 of the distance still left. At 100 that is a quarter of
// 10, giving 12.5; at 200 it is half of the remaining 7.5, giving 16.25. The path therefore
// depends on the ticks made: going from 0 straight to 200 would give 15. From 400 on the spline
// value is reached in full.
TEST_F(SCKSplineTest, AspirationApproachesFromThePropertysOwnValue)
{
    node.pos[0] = node.pos[1] = 10;
    auto c = controller({{0, V{20, 20}}});
    c->set_aspiration(400);
    node.add_controller(c);
    const struct {
        int time;
        float expected;
    } steps[] = {{0, 10}, {100, 12.5f}, {200, 12.5f + 7.5f * 0.5f}, {400, 20}, {700, 20}};
    for (const auto& s : steps) {
        at(s.time);
        EXPECT_FLOAT_EQ(node.pos[0], s.expected) << s.time;
        EXPECT_FLOAT_EQ(node.pos[1], s.expected) << s.time;
    }
}

// On each tick an additive controller takes back what it added last and adds its new value. This
// lets several of them share one property and lets outside changes survive.
TEST_F(SCKSplineTest, AdditiveControllersAddUpAndTakeThemselvesBack)
{
    node.pos[0] = node.pos[1] = 5;
    auto a = controller({{0, V{0, 0}}, {1, V{10, 0}}});
    auto b = controller({{0, V{0, 0}}, {1, V{0, 10}}});
    a->set_additive(true);
    b->set_additive(true);
    node.add_controller(a);
    node.add_controller(b);
    at(0);
    EXPECT_EQ(position(), (V{5, 5}));
    at(500);
    EXPECT_EQ(position(), (V{10, 10}));
    node.pos[0] += 100; // a direct change adds up too
    at(1000);
    // x was 110 after the direct change; a takes back its 5 and adds 10, which makes 115. y goes
    // from 10 to 15 through b alone.
    EXPECT_EQ(position(), (V{115, 15}));
    node.pos[0] -= 100;

    // After the restart the tick at 2000 counts as coefficient 0. The contributions of 10 from the
    // previous run must be taken back first, or the position would start from 15.
    node.restart();
    at(2000);
    EXPECT_EQ(position(), (V{5, 5}));
    at(2500);
    EXPECT_EQ(position(), (V{10, 10}));

    // Taking back without a contribution changes nothing.
    a->remove_additive();
    a->remove_additive();
    EXPECT_EQ(position(), (V{5, 10}));
    EXPECT_TRUE(a->last_value().empty());
}

TEST_F(SCKSplineTest, SplineTypeConversionsKeepTimesAndValues)
{
    auto c = controller({{0, V{1, 2}}, {0.5f, V{3, 4}}, {1, V{5, 6}}});
    EXPECT_EQ(c->spline_type(), SCKSpline::linear);
    VectorSpline::KeyMap before;
    // Values are compared with this snapshot after each step, so a loss in one conversion would
    // show in the later ones too.
    c->spline().get_keys(before);

    const struct {
        SCKSpline::SplineType type;
        // What get_keys reports as the record's number for this kind: the curvature on a curve
        // spline, 0.5 after a conversion, and -1 on the kinds without one.
        float number;
    } cases[] = {{SCKSpline::cubic, -1}, {SCKSpline::curve, 0.5f}, {SCKSpline::linear, -1}};
    for (const auto& k : cases) {
        c->set_spline_type(k.type);
        EXPECT_EQ(c->spline_type(), k.type);
        KeyController::KeyMap keys;
        c->get_keys(keys);
        ASSERT_EQ(keys.size(), 3u);
        for (const auto& [time, record] : keys) {
            EXPECT_EQ(record.number, k.number) << time;
            ASSERT_EQ(record.value.size(), 2u);
            EXPECT_EQ(record.value.type_name(), rtti::TypeName<float>::get());
            EXPECT_EQ(*static_cast<const float*>(record.value.at(1)), before.at(time)[1]);
        }
    }

    // An unknown kind is reported and changes nothing.
    LogCapture errors("error");
    // Must fail before the old spline is given up; the three keys are still there afterwards.
    c->set_spline_type(static_cast<SCKSpline::SplineType>(9));
    EXPECT_TRUE(errors.contains("Unreachable point in function void __thiscall tev::SCKSpline::set_spline_type("));
    EXPECT_EQ(c->spline().key_count(), 3u);
}

// Copying a controller copies a reference to its spline. A change to the keys first gives the
// changing controller its own spline, so the other copy does not notice.
TEST_F(SCKSplineTest, CopiesShareTheSplineUntilOneChangesIt)
{
    auto a = controller({{0, V{1}}, {1, V{2}}});
    a->set_aspiration(50);
    SCKSpline b(*a);
    EXPECT_EQ(&a->spline(), &b.spline());
    EXPECT_EQ(b.aspiration(), 50);
    b.remove_key(1);
    EXPECT_NE(&a->spline(), &b.spline());
    EXPECT_EQ(a->spline().key_count(), 2u);
    EXPECT_EQ(b.spline().key_count(), 1u);

    // A cloned curve spline keeps its curvatures.
    a->set_spline_type(SCKSpline::curve);
    // A key already exists at time 1, so this replaces it and the count stays at two.
    a->add_key(1, V{2}, 0.2f);
    SCKSpline c(*a);
    c.add_key(0.5f, V{9}, 0.3f);
    KeyController::KeyMap keys;
    c.get_keys(keys);
    EXPECT_EQ(keys.at(1).number, 0.2f);
    EXPECT_EQ(keys.at(0.5f).number, 0.3f);
    EXPECT_EQ(a->spline().key_count(), 2u);
}

TEST_F(SCKSplineTest, KeyOperations)
{
    SCKSpline c;
    EXPECT_FALSE(c.has_keys());
    EXPECT_EQ(c.nearest_key(0.3f), -1);
    ValueArray out;
    out.create(rtti::TypeName<float>::get(), 2);
    // With no keys the output loses its type, so a caller has to check for that before reading
    // elements.
    c.key_value(0.5f, out);
    EXPECT_EQ(out.type(), nullptr);

    KeyController::KeyRecord rec;
    float xy[2] = {4, 8};
    rec.value.assign(rtti::TypeName<float>::get(), xy, 2);
    c.set_key(0, rec);
    int whole[2] = {10, 20};
    rec.value.assign(rtti::TypeName<int>::get(), whole, 2); // ints become their float values
    c.set_key(1, rec);
    // Stored as a key with zero components, not refused, so a spline can hold keys of different
    // sizes.
    c.set_key(2, KeyController::KeyRecord{}); // untyped: a value without components

    VectorSpline::KeyMap keys;
    c.spline().get_keys(keys);
    EXPECT_EQ(keys, (VectorSpline::KeyMap{{0, V{4, 8}}, {1, V{10, 20}}, {2, V{}}}));

    // Unlike a lookup of the nearest key, this gives the interpolated value: halfway between (4,
    // 8) and (10, 20) lies (7, 14).
    c.key_value(0.5f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(*static_cast<const float*>(out.at(0)), 7);
    EXPECT_EQ(*static_cast<const float*>(out.at(1)), 14);

    std::set<float> times = {5};
    // Adds to the set without clearing it, so the 5 stays.
    c.key_times(times);
    EXPECT_EQ(times, (std::set<float>{0, 1, 2, 5}));
    EXPECT_EQ(c.nearest_key(0.4f), 0);
    c.move_key(2, 3);
    EXPECT_EQ(c.nearest_key(2.9f), 3);
    c.remove_key(3);
    EXPECT_TRUE(c.has_keys());
    c.clear_keys();
    EXPECT_FALSE(c.has_keys());

    // On a curve spline the record's number is the curvature.
    c.set_spline_type(SCKSpline::curve);
    rec.number = 0.8f;
    c.set_key(1, rec);
    KeyController::KeyMap map;
    map[9].number = 5; // cleared first
    c.get_keys(map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(1).number, 0.8f);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(SCKSplineTest, RecordRoundTripsWithASharedSpline)
{
    SCKSpline a;
    a.set_property_id(1000);
    a.set_spline_type(SCKSpline::curve);
    a.add_key(0, V{1, 2}, 0.3f);
    a.add_key(1, V{3, 4}, 0.6f);
    a.set_start_chaos(0.1f);
    a.set_finish_chaos(0.2f);
    a.set_proportional(false);
    a.set_additive(true);
    a.set_aspiration(300);
    SCKSpline b(a); // shares the spline

    // Both controllers go into one stream, and both must be read from one stream, because the
    // sharing is recorded between them. Separate streams could not bring back a common spline.
    const auto bytes = write_bytes([&](BStream& s) {
        a.write(s);
        b.write(s);
    });
    SCKSpline ra, rb;
    read_bytes(bytes, [&](BStream& s) {
        ra.read(s);
        rb.read(s);
    });
    EXPECT_EQ(&ra.spline(), &rb.spline()); // still one spline
    EXPECT_EQ(ra.spline_type(), SCKSpline::curve);
    EXPECT_EQ(ra.property_id(), 1000);
    EXPECT_EQ(ra.start_chaos(), 0.1f);
    EXPECT_EQ(ra.finish_chaos(), 0.2f);
    EXPECT_FALSE(ra.proportional());
    EXPECT_TRUE(ra.additive());
    EXPECT_EQ(ra.aspiration(), 300);
    KeyController::KeyMap keys;
    ra.get_keys(keys);
    EXPECT_EQ(keys.at(1).number, 0.6f);

    // A single record is used here so that the cuts fall within one controller and the spline it
    // writes.
    const auto one = write_bytes([&](BStream& s) { a.write(s); });
    expect_every_cut_fails(one, [] { return [](BStream& s) { SCKSpline().read(s); }; });
    auto newer = one;
    // Version 4 is accepted in the damaged-record test below, so 5 is the first one refused.
    newer[0] = 5;
    EXPECT_EQ(read_error(newer, [](BStream& s) { SCKSpline().read(s); }),
              "Stream [memory buffer]: unsupported version.");
}

TEST_F(SCKSplineTest, OlderRecordsHoldABareLinearSpline)
{
    SCKSpline base;
    base.set_property_id(1010);
    // The qualified call bypasses the virtual write and yields just the base part, from which
    // records of older versions are put together by hand.
    const auto property_record = write_bytes([&](BStream& s) { base.SCProperty::write(s); });
    // One key at time 0.5 with one component of value 9.
    const auto spline_record = Bytes().u32v(1).f32v(0.5f).u32v(1).f32v(9).data;

    SCKSpline c;
    // These settings differ from what the record holds, so the test can tell fields that were read
    // from fields left alone. The cubic kind must give way to linear.
    c.set_spline_type(SCKSpline::cubic);
    c.set_aspiration(77);
    c.set_start_chaos(3);
    // Version 2 follows the spline with start chaos, finish chaos, the proportional flag and the
    // additive flag, and ends there.
    read_bytes(Bytes().u8v(2).append(property_record).append(spline_record).f32v(0.25f).f32v(0.5f).u8v(0).u8v(1).data,
               [&](BStream& s) { c.read(s); });
    EXPECT_EQ(c.spline_type(), SCKSpline::linear);
    // Time 0 lies before the single key at 0.5, and the spline holds that key's value there.
    EXPECT_EQ(c.spline().value(0), V{9});
    EXPECT_EQ(c.property_id(), 1010);
    EXPECT_EQ(c.start_chaos(), 0.25f);
    EXPECT_EQ(c.finish_chaos(), 0.5f);
    EXPECT_FALSE(c.proportional());
    EXPECT_TRUE(c.additive());
    EXPECT_EQ(c.aspiration(), 77); // not in version 2

    SCKSpline v0;
    v0.set_start_chaos(3);
    // Version 0 ends with the spline, so the chaos set beforehand must survive the read.
    read_bytes(Bytes().u8v(0).append(property_record).append(spline_record).data, [&](BStream& s) { v0.read(s); });
    EXPECT_EQ(v0.start_chaos(), 3);
    EXPECT_EQ(v0.spline().key_count(), 1u);
}

TEST_F(SCKSplineTest, DamagedSplineReferencesFail)
{
    SCKSpline base;
    const auto property_record = write_bytes([&](BStream& s) { base.SCProperty::write(s); });
    // No spline at all: the controller keeps an empty linear one to work on.
    SCKSpline none;
    // The -1 stands in the place of the spline reference and means none. The rest is the version 4
    // tail: two chaos values, two flags and the aspiration.
    read_bytes(Bytes().u8v(4).append(property_record).i32v(-1).f32v(0).f32v(0).u8v(1).u8v(0).i32v(0).data,
               [&](BStream& s) { none.read(s); });
    EXPECT_TRUE(none.spline().empty());
    EXPECT_EQ(none.spline_type(), SCKSpline::linear);

    // A registered class that is no spline.
    const auto timer_name =
        write_bytes([](BStream& s) { static_cast<AutoStream&>(s) << rtti::TypeName<SpriteTimer>::get(); });
    // A reference followed by a class name announces a new object. The class can be created but is
    // not a spline, so the read has to stop at the type check.
    const auto wrong = Bytes().u8v(4).append(property_record).i32v(0).append(timer_name).data;
    EXPECT_NE(read_error(wrong, [](BStream& s) { SCKSpline().read(s); }).find("is not a kind of"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Skin

class SCKSplineSkinTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        test::register_blocks();
    }
};

// The base block supplies a value for the keys that a derived block leaves out, such as
// proportional in fx.path. Only the property id has no default there, so loading base itself
// throws.
TEST_F(SCKSplineSkinTest, ReadsItsKeysAfterTheBaseKeys)
{
    attach("base { state_mask 0\n state_value 0\n momentary false\n fleeting false\n start_chaos 0\n"
           "  finish_chaos 0\n proportional true\n additive false\n aspiration 0\n spline_type linear\n"
           "  spline \"{}\" }\n"
           "fx {\n"
           "  path : base { property 1000\n aspiration 250\n finish_chaos 0.5\n additive true\n"
           "    spline \"{0, {0 0} 0.5, {10 20} 1, {30 0}}\" }\n"
           "  eased : base { property 1010\n spline_type curve\n spline \"{0, {1}}\" }\n"
           "  broken : base { property 1000\n spline_type wobbly }\n"
           "}\n");
    SCKSpline c;
    c.load(SkinPath("fx.path"));
    EXPECT_EQ(c.property_id(), 1000);
    EXPECT_EQ(c.aspiration(), 250);
    EXPECT_EQ(c.finish_chaos(), 0.5f);
    EXPECT_TRUE(c.additive());
    EXPECT_TRUE(c.proportional());
    EXPECT_EQ(c.spline_type(), SCKSpline::linear);
    EXPECT_EQ(c.spline().key_count(), 3u);
    // 0.75 is midway between the keys (10, 20) and (30, 0).
    EXPECT_EQ(c.spline().value(0.75f), (V{20, 10}));

    // The curve kind has no text form: its keys stay as they were.
    SCKSpline e;
    // The key is added while the spline is still linear. It therefore also has to survive the
    // change to the curve kind during the load.
    e.add_key(0.25f, V{4}, -1);
    e.load(SkinPath("fx.eased"));
    EXPECT_EQ(e.spline_type(), SCKSpline::curve);
    EXPECT_EQ(e.spline().key_count(), 1u);
    EXPECT_EQ(e.spline().value(0), V{4});

    EXPECT_THROW(SCKSpline().load(SkinPath("fx.broken")), Exception);
    EXPECT_THROW(SCKSpline().load(SkinPath("base")), Exception); // no property key
}

} // namespace
} // namespace tev::test
