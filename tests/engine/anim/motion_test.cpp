// Interpolating controllers, the move and turn controllers and particle targets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/anim/interpolatecontroller.h"
#include "engine/anim/movecontroller.h"
#include "engine/base/rtticlone.h"
#include "engine/sprites/sprite.h"
#include "tests/engine/anim/animtest.h"
#include "tests/engine/anim/motiontest.h"

namespace tev::test {
namespace {

// Rotations are in radians and turning speeds in radians per second.
constexpr float pi = 3.1415927f;

// ---------------------------------------------------------------------------------------------
// Interpolation over a timer

TEST_F(MotionTest, InterpolatingControllersFollowTheTimerCoefficient)
{
    // Linear timer of 1000 ms started at 0: each controller is looked at after 250 ms.
    {
        SharedPtr<AlphaController> c(new AlphaController);
        c->set_start_value(1.0f);
        c->set_end_value(0.0f);
        SharedPtr<Sprite> s = host(c, {}, 1000, SpriteTimer::none);
        SpriteBase::tick(*s, 0);
        EXPECT_FLOAT_EQ(s->color().a, 1.0f);
        // A quarter of the period gives 1 + (0 - 1) * 0.25 = 0.75.
        SpriteBase::tick(*s, 250);
        EXPECT_FLOAT_EQ(s->color().a, 0.75f);
        EXPECT_FLOAT_EQ(s->color().r, 1.0f); // RGB kept
        SpriteBase::tick(*s, 2000);           // past the end: the law's value at 1
        EXPECT_FLOAT_EQ(s->color().a, 0.0f);
    }
    {
        SharedPtr<ScaleController> c(new ScaleController);
        c->set_start_value(1.0f);
        c->set_end_value(3.0f);
        SharedPtr<Sprite> s = host(c);
        // The run starts with the first tick, whatever its time, so 350 is 250 ms into it and the
        // scale is 1 + 2 * 0.25 = 1.5.
        SpriteBase::tick(*s, 100);
        SpriteBase::tick(*s, 350);
        EXPECT_EQ(s->scale(), Vector2<float>(1.5f, 1.5f));
    }
    {
        SharedPtr<ColorController> c(new ColorController);
        c->set_start_value(Color(0, 0, 0, 0));
        c->set_end_value(Color(1, 0.5f, 0, 1));
        SharedPtr<Sprite> s = host(c);
        SpriteBase::tick(*s, 0);
        SpriteBase::tick(*s, 500);
        // At half the period each channel is halfway, alpha included: green goes from 0 to 0.5 and
        // stands at 0.25.
        EXPECT_EQ(s->color(), Color(0.5f, 0.25f, 0, 0.5f));
    }
    {
        SharedPtr<Color3Controller> c(new Color3Controller);
        c->set_start_value(Color3(1, 1, 1));
        c->set_end_value(Color3(0, 1, 0));
        SharedPtr<Sprite> s = host(c);
        s->set_alpha(0.5f);
        SpriteBase::tick(*s, 0);
        // At 0.75 red and blue have gone from 1 down to 0.25, while green has equal ends and stays
        // at 1.
        SpriteBase::tick(*s, 750);
        EXPECT_EQ(s->color(), Color(0.25f, 1, 0.25f, 0.5f)); // alpha kept
    }
}

TEST_F(MotionTest, WithoutATimerNothingIsApplied)
{
    SharedPtr<AlphaController> c(new AlphaController);
    // Both ends are 0, so a single applied value would make the sprite transparent; the check for
    // 1 then proves that none was.
    c->set_start_value(0.0f);
    c->set_end_value(0.0f);
    SharedPtr<Sprite> s(new Sprite);
    s->add_controller(c);
    SpriteBase::tick(*s, 0);
    SpriteBase::tick(*s, 500);
    EXPECT_FLOAT_EQ(s->color().a, 1.0f);
}

// Every run's timer draws its period first (seed 1 gives 41 there); the controllers' draws follow.
TEST_F(MotionTest, VariationMovesTheRunStartByOneOrPerChannelDraws)
{
    // No variation: the start value, and no random number drawn.
    SharedPtr<AlphaController> plain(new AlphaController);
    plain->set_start_value(0.2f);
    plain->set_end_value(1.0f);
    SharedPtr<Sprite> a = host(plain);
    SpriteBase::tick(*a, 0);
    EXPECT_FLOAT_EQ(plain->run_start(), 0.2f);
    // 18467 follows 41 in the sequence for seed 1, so the timer's draw is the only one made so
    // far.
    EXPECT_EQ(crt_rand(), 18467);

    // One draw for both coordinates of a vector.
    crt_srand(1);
    SharedPtr<ShiftController> shift(new ShiftController);
    shift->set_start_value({0, 0});
    // A draw is divided by 32768 and scaled by the distance from start to end. With a distance of
    // 32768 the run start is the raw draw, and the second coordinate is its negative.
    shift->set_end_value({32768, -32768});
    shift->set_variation(1.0f);
    SharedPtr<Sprite> b = host(shift);
    SpriteBase::tick(*b, 0);
    EXPECT_EQ(shift->run_start(), Vector2<float>(18467, -18467));
    // The next number is the third of the sequence, which proves that both coordinates shared one
    // draw.
    EXPECT_EQ(crt_rand(), 6334);

    // A fresh draw per channel, red first; a negative variation starts before the start value.
    crt_srand(1);
    SharedPtr<ColorController> color(new ColorController);
    color->set_start_value(Color(0, 0, 0, 0));
    color->set_end_value(Color(1, 1, 1, 1));
    color->set_variation(-1.0f);
    SharedPtr<Sprite> c = host(color);
    SpriteBase::tick(*c, 0);
    const float k = 1.0f / 32768.0f;
    // The draws 18467, 6334, 26500 and 19169 go to red, green, blue and alpha. The factor -1 puts
    // the results below 0, so they are not clamped to the colour range.
    EXPECT_EQ(color->run_start(), Color(-18467 * k, -6334 * k, -26500 * k, -19169 * k));

    crt_srand(1);
    SharedPtr<Color3Controller> color3(new Color3Controller);
    color3->set_start_value(Color3(0, 0, 0));
    color3->set_end_value(Color3(2, 2, 2));
    color3->set_variation(0.5f);
    SharedPtr<Sprite> d = host(color3);
    SpriteBase::tick(*d, 0);
    // The variation of 0.5 and the distance of 2 cancel out, leaving each draw divided by 32768.
    EXPECT_EQ(color3->run_start(), Color3(18467 * k, 6334 * k, 26500 * k));
    // The fourth number is still unused, so three channels take three draws.
    EXPECT_EQ(crt_rand(), 19169);
}

TEST_F(MotionTest, SpinTurnsByTheStepTimesTheSpeed)
{
    SharedPtr<SpinController> c(new SpinController);
    // Equal ends make the speed constant, so the angle depends on elapsed time alone: pi per
    // second gives pi / 2 after 500 ms.
    c->set_start_value(pi);
    c->set_end_value(pi);
    SharedPtr<Sprite> s = host(c, {}, 10000);
    SpriteBase::tick(*s, 0);
    EXPECT_FLOAT_EQ(s->rotation(), 0.0f);
    SpriteBase::tick(*s, 500);
    EXPECT_NEAR(s->rotation(), pi / 2, 1e-5f);
    // A step of 0 ms leaves the rotation alone.
    s->timer()->update(500);
    // The timer was updated first, with the time it already had, so its step is 0 when the
    // controller reads it. With the earlier step of 500 ms the sprite would turn again.
    c->update(500);
    EXPECT_NEAR(s->rotation(), pi / 2, 1e-5f);
    // Turning past pi comes back into -pi..pi.
    SpriteBase::tick(*s, 1500);
    // Another second adds pi to pi / 2; 3 * pi / 2 is outside the range and becomes -pi / 2.
    EXPECT_NEAR(s->rotation(), -pi / 2, 1e-5f);
}

TEST_F(MotionTest, ShiftKeepsTheSpriteDisplacedByTheValue)
{
    SharedPtr<ShiftController> c(new ShiftController);
    c->set_start_value({0, 0});
    c->set_end_value({10, 0});
    SharedPtr<Sprite> s = host(c, {5, 5}, 1000, SpriteTimer::none);
    SpriteBase::tick(*s, 0);
    SpriteBase::tick(*s, 400);
    // The shift is added to the sprite's own position instead of replacing it: 5 + 10 * 0.4 = 9.
    EXPECT_EQ(s->position(), Vector2<float>(9, 5));
    SpriteBase::tick(*s, 1000);
    EXPECT_EQ(s->position(), Vector2<float>(15, 5));

    // A new run moves back by the old run's last value at its first update, then right again.
    s->restart();
    SpriteBase::tick(*s, 2000);
    // The position still held the old shift of 10. Taking it off gives 15 - 10 = 5; without that
    // step each restart would carry the sprite further right.
    EXPECT_EQ(s->position(), Vector2<float>(5, 5));
    SpriteBase::tick(*s, 2500);
    EXPECT_EQ(s->position(), Vector2<float>(10, 5));
}

TEST_F(MotionTest, ColourEqualWithinEpsilonLeavesTheSpritePrepared)
{
    SharedPtr<ColorController> c(new ColorController);
    SharedPtr<Sprite> s = host(c);
    s->set_color(Color(0.5f, 0.5f, 0.5f, 1));
    // The sprite must be prepared first, or the checks could not tell whether setting the colour
    // undid it.
    s->ensure_prepared();
    // The sum rounds to the next float above 0.5, about 6e-8 away, so the colours really differ
    // and an exact comparison would not pass them as equal.
    c->apply_value(Color(0.5f + 5e-8f, 0.5f, 0.5f, 1), s->timer());
    EXPECT_TRUE(s->is_prepared());
    c->apply_value(Color(0.6f, 0.5f, 0.5f, 1), s->timer());
    EXPECT_FALSE(s->is_prepared());
    EXPECT_FLOAT_EQ(s->color().r, 0.6f);
}

TEST_F(MotionTest, InterpolatingControllersCloneTheirValues)
{
    ShiftController c;
    c.set_start_value({1, 2});
    c.set_end_value({3, 4});
    c.set_variation(0.25f);
    c.set_run_start({9, 9});
    // The clone is a new object owned by the caller, hence the unique_ptr.
    std::unique_ptr<ShiftController> copy(rtti::clone(&c));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->start_value(), Vector2<float>(1, 2));
    EXPECT_EQ(copy->end_value(), Vector2<float>(3, 4));
    EXPECT_FLOAT_EQ(copy->variation(), 0.25f);
    // The run start is state of the current run, yet it is cloned along with the settings.
    EXPECT_EQ(copy->run_start(), Vector2<float>(9, 9));
}

// ---------------------------------------------------------------------------------------------
// Move and turn controllers

TEST_F(MotionTest, MoveIntegratesSpeedWithTheStepCappedAt50ms)
{
    SharedPtr<MoveController> m(new MoveController);
    m->set_speed({100, 0});
    // The long period keeps the timer from wrapping while the test runs.
    SharedPtr<Sprite> s = host(m, {}, 100000);
    SpriteBase::tick(*s, 0);
    EXPECT_EQ(s->position(), Vector2<float>(0, 0));
    SpriteBase::tick(*s, 10);
    EXPECT_FLOAT_EQ(s->position().x, 1.0f);
    // The sprite stands at 1 and gains 100 * 0.05 = 5; the full 200 ms would have taken it to 21.
    SpriteBase::tick(*s, 210); // 200 ms count as 50
    EXPECT_FLOAT_EQ(s->position().x, 6.0f);

    // Acceleration changes the speed first, then the sprite moves.
    SharedPtr<MoveController> fall(new MoveController);
    fall->set_acceleration({0, 1000});
    SharedPtr<Sprite> f = host(fall, {}, 100000);
    SpriteBase::tick(*f, 0);
    SpriteBase::tick(*f, 50);
    // The speed becomes 1000 * 0.05 = 50 and moves the sprite 50 * 0.05 = 2.5 in the same step.
    // Moving first would leave it at 0.
    EXPECT_FLOAT_EQ(fall->speed().y, 50.0f);
    EXPECT_FLOAT_EQ(f->position().y, 2.5f);
}

TEST_F(MotionTest, AttractionCoversATenthPer50msAndReachesTheTarget)
{
    FixedTarget target({100, 0});
    SharedPtr<MoveController> m(new MoveController);
    // Each step covers its share of the period from the remaining distance: 50 of 500 ms is a
    // tenth, so 100 shrinks by 10 and then 90 by 9.
    m->set_attraction_period(500);
    // The index is handed to the target's point call; the target records it, and the check below
    // compares it.
    m->set_target(target.handle(), 3);
    SharedPtr<Sprite> s = host(m, {}, 100000);
    SpriteBase::tick(*s, 0);
    SpriteBase::tick(*s, 50);
    EXPECT_FLOAT_EQ(s->position().x, 10.0f);
    EXPECT_EQ(target.last_index, 3);
    SpriteBase::tick(*s, 100);
    EXPECT_FLOAT_EQ(s->position().x, 19.0f);
    for (int t = 150; t <= 5000; t += 50)
        SpriteBase::tick(*s, t);
    // After 100 steps the distance is 100 * 0.9^100, about 0.003. It shrinks by a share each time,
    // so the test allows a small remainder.
    EXPECT_LT(length(s->position() - target.at), 0.01f);
    // The pull is this frame's only: the speed itself was never changed.
    EXPECT_EQ(m->speed(), Vector2<float>(0, 0));
}

TEST_F(MotionTest, RadialAndTangentialAccelerationAroundTheTarget)
{
    FixedTarget target({0, 0});
    SharedPtr<MoveController> out(new MoveController);
    out->set_radial_acceleration(1000);
    out->set_target(target.handle(), 0);
    SharedPtr<Sprite> a = host(out, {10, 0}, 100000);
    SpriteBase::tick(*a, 0);
    SpriteBase::tick(*a, 50);
    // The sprite is to the right of the target, so a positive radial value pushes it further
    // right: 1000 * 0.05 = 50. Unlike the attraction, this goes into the speed.
    EXPECT_EQ(out->speed(), Vector2<float>(50, 0)); // kept for good
    EXPECT_FLOAT_EQ(a->position().x, 12.5f);

    SharedPtr<MoveController> around(new MoveController);
    around->set_tangential_acceleration(1000);
    around->set_target(target.handle(), 0);
    SharedPtr<Sprite> b = host(around, {10, 0}, 100000);
    SpriteBase::tick(*b, 0);
    SpriteBase::tick(*b, 50);
    EXPECT_FLOAT_EQ(around->speed().x, 0.0f);
    EXPECT_FLOAT_EQ(around->speed().y, 50.0f); // (-u.y, u.x) with u = (1, 0)
}

TEST_F(MotionTest, StandingOnTheTargetPointGivesNoDirection)
{
    FixedTarget target({10, 20});
    SharedPtr<MoveController> m(new MoveController);
    m->set_radial_acceleration(500);
    m->set_tangential_acceleration(-300);
    m->set_attraction_period(100);
    m->set_target(target.handle(), 0);
    SharedPtr<Sprite> s = host(m, {10, 20}, 100000);
    // The offset from the target has length 0, and dividing by that length would give NaN. The
    // repeated ticks would show a NaN or a drift in position or speed.
    for (int t = 0; t <= 200; t += 20)
        SpriteBase::tick(*s, t);
    EXPECT_EQ(s->position(), Vector2<float>(10, 20));
    EXPECT_EQ(m->speed(), Vector2<float>(0, 0));
}

TEST_F(MotionTest, ADeadTargetLeavesOnlySpeedAndAcceleration)
{
    auto target = std::make_unique<FixedTarget>(Vector2<float>(1000, 1000));
    SharedPtr<MoveController> m(new MoveController);
    m->set_speed({100, 0});
    m->set_radial_acceleration(-1000);
    m->set_attraction_period(100);
    // The controller keeps a handle, not ownership, so the target can be destroyed while the
    // controller still refers to it.
    m->set_target(target->handle(), 0);
    target.reset();
    EXPECT_EQ(ParticleTarget::resolve(m->target()), nullptr);
    SharedPtr<Sprite> s = host(m, {}, 100000);
    SpriteBase::tick(*s, 0);
    SpriteBase::tick(*s, 50);
    // Just the speed is left: 100 * 0.05 = 5 along x. The radial push and the attraction are
    // skipped, because the handle no longer resolves.
    EXPECT_EQ(s->position(), Vector2<float>(5, 0));
    EXPECT_EQ(m->speed(), Vector2<float>(100, 0));
}

TEST_F(MotionTest, TurnUsesTheUncappedStep)
{
    SharedPtr<TurnController> t(new TurnController);
    t->set_speed(pi);
    SharedPtr<Sprite> s = host(t, {}, 100000);
    SpriteBase::tick(*s, 0);
    SpriteBase::tick(*s, 500);
    EXPECT_NEAR(s->rotation(), pi / 2, 1e-5f);
    SharedPtr<TurnController> slow(new TurnController);
    slow->set_speed(0.5f);
    SharedPtr<Sprite> r = host(slow, {}, 100000);
    SpriteBase::tick(*r, 0);
    SpriteBase::tick(*r, 2000); // no 50 ms cap here
    // 0.5 radians per second over 2 seconds is 1; a step capped at 50 ms would give 0.025.
    EXPECT_NEAR(r->rotation(), 1.0f, 1e-5f);
}

TEST_F(MotionTest, MoveAndTurnWithoutATimerStayPut)
{
    SharedPtr<MoveController> m(new MoveController);
    m->set_speed({100, 100});
    SharedPtr<Sprite> s(new Sprite);
    s->add_controller(m);
    SharedPtr<TurnController> t(new TurnController);
    t->set_speed(1);
    s->add_controller(t);
    SpriteBase::tick(*s, 0);
    SpriteBase::tick(*s, 40);
    // Both controllers take their step from the sprite's timer, so without one the speeds have no
    // effect however far apart the ticks are.
    EXPECT_EQ(s->position(), Vector2<float>(0, 0));
    EXPECT_EQ(s->rotation(), 0.0f);
}

TEST_F(MotionTest, MoveAndTurnRecordsAreTheControllerRecord)
{
    MoveController m;
    m.set_momentary(true);
    m.set_speed({3, 4});
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { m.write(s); });
    SpriteController plain;
    plain.set_momentary(true);
    // Speed is set at run time and is not part of the record, so the bytes equal those of a plain
    // controller with the same flag.
    EXPECT_EQ(bytes, write_bytes([&](BStream& s) { plain.write(s); }));
    MoveController back;
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    EXPECT_TRUE(back.momentary());
    // A controller that was read has to be given its speed again; it starts at 0.
    EXPECT_EQ(back.speed(), Vector2<float>(0, 0));
}

// ---------------------------------------------------------------------------------------------
// Particle targets

TEST_F(MotionTest, ACopiedTargetHasItsOwnHandle)
{
    auto original = std::make_unique<FixedTarget>(Vector2<float>(1, 2));
    const ParticleTarget::Handle first = original->handle();
    // The copy must not take over the handle, or a controller following one target could end up at
    // the other.
    FixedTarget copy(*original);
    const ParticleTarget::Handle second = copy.handle();
    EXPECT_EQ(ParticleTarget::resolve(first), original.get());
    EXPECT_EQ(ParticleTarget::resolve(second), &copy);
    // Destroying the original ends its own handle and leaves the copy's valid.
    original.reset();
    EXPECT_EQ(ParticleTarget::resolve(first), nullptr);
    EXPECT_EQ(ParticleTarget::resolve(second), &copy);
    // A handle that was never given out by a target resolves to null, the same as a dead one.
    EXPECT_EQ(ParticleTarget::resolve(ParticleTarget::Handle()), nullptr);
}

} // namespace
} // namespace tev::test
