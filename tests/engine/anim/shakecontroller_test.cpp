/*
 * Tests controllers that work out a sprite's state by themselves instead of following keys set on
 * a timeline: a random shake, a stretch along the motion, a beam between two named sprites, a
 * visibility window and a three-point fade. Most tests attach a controller to a sprite, tick the
 * sprite with rising times and compare its position, rotation, scale, size or alpha after each
 * tick. The shake draws random targets, so the fixture seeds the generator first. The closing test
 * writes and reads the binary records, with old, unsupported and shortened ones among them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/beamcontroller.h"
#include "engine/anim/shakecontroller.h"
#include "engine/base/crtrand.h"
#include "tests/engine/anim/effecttest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// A sprite at (100, 50) with a long linear timer, ticked every step milliseconds.
class SelfMovingTest : public FxTreeTest {
protected:
    // The seed makes the shake's targets repeatable. The timer runs for 1000 seconds, far longer
    // than any test, so no run comes to its end by accident.
    void SetUp() override
    {
        FxTreeTest::SetUp();
        crt_srand(7);
        sprite = fx_sprite("mover", {100, 50});
        sprite->set_timer(fx_timer(1000000));
    }

    // Includes the end time when the steps land on it. Times are absolute, so a second run on the
    // same sprite has to begin later than the first ended.
    void run(int from, int to, int step)
    {
        for (int t = from; t <= to; t += step)
            SpriteBase::tick(*sprite, t);
    }

    SharedPtr<Sprite> sprite;
};

// ---------------------------------------------------------------------------------------------
// Shake

TEST_F(SelfMovingTest, AShakeStaysInsideItsBoxAndItsOffsetsAreWhatItMoved)
{
    SharedPtr<ShakeController> shake(new ShakeController);
    shake->set_shift_amplitude({10, 6});
    shake->set_roll_amplitude(0.4f);
    sprite->add_controller(shake);
    float max_x = 0, max_y = 0, max_roll = 0;
    for (int t = 0; t <= 3000; t += 7) {
        SpriteBase::tick(*sprite, t);
        const Vector2<float> offset = shake->shift_offset();
        EXPECT_LE(std::fabs(offset.x), 5.0f);
        EXPECT_LE(std::fabs(offset.y), 3.0f);
        EXPECT_LE(std::fabs(shake->roll_offset()), 0.2f + 1e-6f);
        // The tolerance covers the rounding that builds up as offsets are added to the position
        // over several hundred ticks.
        EXPECT_VEC_NEAR(sprite->position(), Vector2<float>(100, 50) + offset, 1e-3f);
        EXPECT_NEAR(sprite->rotation(), shake->roll_offset(), 1e-5f);
        max_x = std::max(max_x, std::fabs(offset.x));
        max_y = std::max(max_y, std::fabs(offset.y));
        max_roll = std::max(max_roll, std::fabs(shake->roll_offset()));
    }
    // It does move about the box.
    EXPECT_GT(max_x, 2.5f);
    EXPECT_GT(max_y, 1.5f);
    EXPECT_GT(max_roll, 0.1f);

    // Reverting takes back exactly what it added.
    shake->revert();
    EXPECT_VEC_NEAR(sprite->position(), Vector2<float>(100, 50), 1e-3f);
    EXPECT_NEAR(sprite->rotation(), 0.0f, 1e-5f);
}

// The shake travels toward its target at limited speed and does not jump there. With an amplitude
// of 10 and the default period, a 10 ms tick may move each axis by 1 at most.
TEST_F(SelfMovingTest, AShakeStepIsLimitedByItsSpeed)
{
    SharedPtr<ShakeController> shake(new ShakeController);
    shake->set_shift_amplitude({10, 10});
    sprite->add_controller(shake);
    Vector2<float> last = sprite->position();
    for (int t = 0; t <= 500; t += 10) {
        SpriteBase::tick(*sprite, t);
        EXPECT_LE(std::fabs(sprite->position().x - last.x), 1.0f + 1e-4f) << t;
        EXPECT_LE(std::fabs(sprite->position().y - last.y), 1.0f + 1e-4f) << t;
        last = sprite->position();
    }
    // No roll amplitude: never rotated.
    EXPECT_EQ(sprite->rotation(), 0.0f);
    EXPECT_EQ(shake->roll_target(), 0.0f);

    // No time passing (a timer that has not started): nothing moves, new targets are drawn.
    SharedPtr<Sprite> idle = fx_sprite("idle", Vector2<float>(7, 7));
    idle->set_timer(fx_timer(1000));
    SharedPtr<ShakeController> still(new ShakeController);
    still->set_shift_amplitude({10, 10});
    idle->add_controller(still);
    // Started and updated by hand, since a tick would start the timer and let time pass.
    still->start();
    for (int i = 0; i < 5; ++i) {
        const Vector2<float> target = still->shift_target();
        still->update(0);
        EXPECT_EQ(idle->position(), Vector2<float>(7, 7));
        // Each update must draw a new target even though the sprite cannot move toward it.
        EXPECT_NE(still->shift_target(), target);
    }
}

// The speed depends on the period, so a zero could turn the position into infinity or NaN, and a
// negative one could drive it out of the box. Both must stay finite and within half the amplitude
// of 4.
TEST_F(SelfMovingTest, APeriodOfZeroShakesAsTheShortestPeriod)
{
    for (i32 period : {0, -50}) {
        SharedPtr<Sprite> s = fx_sprite("s", {0, 0});
        s->set_timer(fx_timer(1000000));
        SharedPtr<ShakeController> shake(new ShakeController);
        shake->set_period(period);
        shake->set_shift_amplitude({4, 4});
        s->add_controller(shake);
        for (int t = 0; t <= 200; t += 5) {
            SpriteBase::tick(*s, t);
            // Checked as an assertion, because comparisons with a NaN would only repeat the same
            // failure on later ticks.
            ASSERT_TRUE(std::isfinite(s->position().x) && std::isfinite(s->position().y)) << period;
            EXPECT_LE(std::fabs(s->position().x), 2.0f);
            EXPECT_LE(std::fabs(s->position().y), 2.0f);
        }
    }
}

TEST_F(SelfMovingTest, AFleetingShakeRevertsWhenStopped)
{
    SharedPtr<ShakeController> shake(new ShakeController);
    shake->set_shift_amplitude({20, 20});
    shake->set_fleeting(true);
    sprite->add_controller(shake);
    run(0, 300, 10);
    // Makes sure the sprite has moved, since the check after the removal would otherwise pass
    // without any reverting.
    ASSERT_NE(sprite->position(), Vector2<float>(100, 50));
    // The test's own pointer keeps the controller alive while the sprite lets go of it.
    sprite->remove_controller(shake.get());
    EXPECT_VEC_NEAR(sprite->position(), Vector2<float>(100, 50), 1e-3f);
}

TEST_F(SelfMovingTest, ShakeProperties)
{
    ShakeController shake;
    // The property is in seconds, the field in milliseconds. 0.004 would be 4 ms and is raised to
    // the minimum of 10, which then reads back as 0.01; 0.25 becomes 250.
    float v = 0.004f;
    shake.property(PropertyOwner::PO_SET, ShakeController::SP_SHAKE_PERIOD, &v);
    EXPECT_EQ(shake.period(), 10);
    shake.property(PropertyOwner::PO_GET, ShakeController::SP_SHAKE_PERIOD, &v);
    EXPECT_FLOAT_EQ(v, 0.01f);
    v = 0.25f;
    shake.property(PropertyOwner::PO_SET, ShakeController::SP_SHAKE_PERIOD, &v);
    EXPECT_EQ(shake.period(), 250);

    float shift[2] = {-3, 5};
    shake.property(PropertyOwner::PO_SET, ShakeController::SP_SHAKE_SHIFT, shift);
    // The negative component is raised to 0 on its own and the other is kept. The roll amplitude
    // below has no such limit and stays at -2.
    EXPECT_EQ(shake.shift_amplitude(), Vector2<float>(0, 5));
    float roll = -2;
    shake.property(PropertyOwner::PO_SET, ShakeController::SP_SHAKE_ROLL, &roll);
    EXPECT_EQ(shake.roll_amplitude(), -2.0f);

    std::vector<int> ids;
    const PropertyOwner::Lister list = [&](int id) { ids.push_back(id); };
    shake.property(PropertyOwner::PO_LIST, -1, const_cast<PropertyOwner::Lister*>(&list));
    EXPECT_EQ(ids, (std::vector<int>{10000, 10001, 10002}));
    std::string name;
    shake.property(PropertyOwner::PO_NAME, 10001, &name);
    EXPECT_EQ(name, "Shake Shift");
    int n = 0;
    shake.property(PropertyOwner::PO_COUNT, 10001, &n);
    EXPECT_EQ(n, 2);

    LogCapture errors("error");
    // 11000 belongs to the splash controller, so the shake must report it as unknown.
    shake.property(PropertyOwner::PO_GET, 11000, &v);
    EXPECT_TRUE(errors.contains("Property not found."));

    SplashController splash;
    ids.clear();
    splash.property(PropertyOwner::PO_LIST, -1, const_cast<PropertyOwner::Lister*>(&list));
    EXPECT_EQ(ids, (std::vector<int>{11000, 11001}));
    v = 0.5f;
    splash.property(PropertyOwner::PO_SET, SplashController::SP_SPLASH_SMOOTHNESS, &v);
    EXPECT_EQ(splash.smoothness(), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Splash

TEST_F(SelfMovingTest, ASplashAtRestOnlyDecaysItsStretch)
{
    SharedPtr<SplashController> splash(new SplashController);
    sprite->set_scale(Vector2<float>(3, 2));
    sprite->add_controller(splash);
    float last = 3;
    for (int t = 0; t <= 1000; t += 25) {
        SpriteBase::tick(*sprite, t);
        EXPECT_EQ(sprite->rotation(), 0.0f);
        EXPECT_GE(sprite->scale().x, 1.0f);
        EXPECT_LE(sprite->scale().x, last);
        last = sprite->scale().x;
    }
    EXPECT_NEAR(sprite->scale().x, 1.0f, 1e-3f);
    EXPECT_EQ(sprite->scale().y, 1.0f);
}

// The settled stretch is the speed divided by the normal speed, which is 100 by default: 400 units
// per second gives 4. Motion along +y has to turn the sprite by a quarter circle, about 1.5708.
TEST_F(SelfMovingTest, ASplashStretchesWithSpeedAndTurnsTowardItsMotion)
{
    struct Case {
        float speed; // units per second, along (0, 1)
        float stretch;
    };
    for (const Case& c : {Case{100, 1.0f}, Case{200, 2.0f}, Case{400, 4.0f}}) {
        SharedPtr<Sprite> s = fx_sprite("s");
        s->set_timer(fx_timer(1000000));
        SharedPtr<SplashController> splash(new SplashController);
        s->add_controller(splash);
        for (int t = 0; t <= 3000; t += 25) {
            // The sprite is moved before the tick, so the controller sees the new place together
            // with the time it belongs to. At speed 200 that is 5 units in 25 ms.
            s->set_position(Vector2<float>(0, c.speed * static_cast<float>(t) * 0.001f));
            SpriteBase::tick(*s, t);
        }
        // The stretch approaches its goal gradually. Three seconds are enough to come within the 2
        // percent allowed here.
        EXPECT_NEAR(s->scale().x, c.stretch, 0.02f * c.stretch) << c.speed;
        EXPECT_NEAR(s->rotation(), 1.5707963f, 1e-3f) << c.speed;
    }

    // No normal speed: no stretch at all, and nothing undefined.
    SharedPtr<Sprite> s = fx_sprite("s");
    s->set_timer(fx_timer(1000000));
    SharedPtr<SplashController> splash(new SplashController);
    // Dividing by this zero would give an infinite stretch; the sprite moves at 1000 units per
    // second, yet its scale must remain (1, 1).
    splash->set_normal_speed(0);
    s->add_controller(splash);
    for (int t = 0; t <= 500; t += 25) {
        s->set_position(Vector2<float>(static_cast<float>(t), 0));
        SpriteBase::tick(*s, t);
    }
    EXPECT_EQ(s->scale(), Vector2<float>(1, 1));
}

// ---------------------------------------------------------------------------------------------
// Beam, status, three-key alpha

TEST_F(SelfMovingTest, ABeamSpansTwoMovingSprites)
{
    SharedPtr<Sprite> stage = fx_sprite("stage");
    stage->set_timer(fx_timer(1000000));
    SharedPtr<Sprite> a = fx_sprite("a", {0, 0});
    SharedPtr<Sprite> b = fx_sprite("b", {30, 40});
    SharedPtr<Sprite> beam = fx_sprite("beam", {}, {1, 8});
    beam->set_pivot(Vector2<float>(5, 2));
    stage->add_child(a);
    stage->add_child(b);
    stage->add_child(beam);
    SharedPtr<BeamController> c(new BeamController);
    c->set_names(StrCache("a"), StrCache("b"));
    beam->add_controller(c);

    SpriteBase::tick(*stage, 0);
    EXPECT_EQ(beam->position(), Vector2<float>(0, 0));
    EXPECT_FLOAT_EQ(beam->rotation(), std::atan2(40.0f, 30.0f));
    // The ends are 50 apart, and the pivot's x of 5 is added on both sides, giving 60. The height
    // keeps its 8.
    EXPECT_EQ(beam->size(), Vector2<float>(60, 8));

    // Both ends move: the beam follows on the next update.
    a->set_position(Vector2<float>(10, 10));
    b->set_position(Vector2<float>(10, -90));
    SpriteBase::tick(*stage, 10);
    EXPECT_EQ(beam->position(), Vector2<float>(10, 10));
    EXPECT_FLOAT_EQ(beam->rotation(), std::atan2(-100.0f, 0.0f));
    // Now the distance is 100, so the length is 100 + 2 * 5.
    EXPECT_EQ(beam->size(), Vector2<float>(110, 8));

    // The end sprite gone: the beam still follows its start, rotation and size stay.
    stage->remove_child(b.get());
    b = nullptr;
    a->set_position(Vector2<float>(20, 20));
    SpriteBase::tick(*stage, 20);
    EXPECT_EQ(beam->position(), Vector2<float>(20, 20));
    EXPECT_EQ(beam->size(), Vector2<float>(110, 8));

    // A name that finds nothing: only the start is followed.
    SharedPtr<Sprite> other = fx_sprite("other", {}, {1, 8});
    stage->add_child(other);
    SharedPtr<BeamController> lost(new BeamController);
    lost->set_names(StrCache("a"), StrCache("nowhere"));
    other->add_controller(lost);
    SpriteBase::tick(*stage, 30);
    EXPECT_EQ(other->position(), Vector2<float>(20, 20));
    EXPECT_EQ(other->rotation(), 0.0f);
    EXPECT_EQ(other->size(), Vector2<float>(1, 8));
}

// The window includes both of its ends: the sprite shows at 25 and at 75 but not at 24 or 76. On
// the looping timer the window applies to each round, so 130 counts as 0.3 and shows it again.
TEST_F(SelfMovingTest, AStatusShowsItsWindowAndEndsWithARun)
{
    SharedPtr<Sprite> s = fx_sprite("s");
    s->set_timer(fx_timer(100, SpriteTimer::loop));
    SharedPtr<StatusController> status(new StatusController);
    status->set_window(0.25f, 0.75f);
    s->add_controller(status);
    struct Step {
        int time;
        bool shown;
    };
    for (const Step& step : {Step{0, false}, Step{24, false}, Step{25, true}, Step{50, true}, Step{75, true},
                             Step{76, false}, Step{99, false}, Step{110, false}, Step{130, true}}) {
        SpriteBase::tick(*s, step.time);
        EXPECT_EQ(s->visibility() == Sprite::visible, step.shown) << step.time;
    }

    // A run that does not repeat kills the sprite once it is over; it stays dead.
    SharedPtr<Sprite> once = fx_sprite("once");
    once->set_timer(fx_timer(100));
    SharedPtr<StatusController> st(new StatusController);
    once->add_controller(st);
    // At 100 the coefficient is 1 and the run is just complete, which is not yet over. The tick at
    // 101 is the first one past the end.
    for (int t : {0, 50, 100}) {
        SpriteBase::tick(*once, t);
        EXPECT_FALSE(once->is_dead()) << t;
    }
    SpriteBase::tick(*once, 101);
    EXPECT_TRUE(once->is_dead());
}

// The three values sit at the coefficients 0, 0.5 and 1, with straight lines between them.
TEST_F(SelfMovingTest, ThreeKeyAlphaFadesInAndOut)
{
    AlphaKey3Controller a;
    a.set_values(0, 1, 0);
    struct Point {
        float c;
        float alpha;
    };
    // alpha_at depends on the coefficient alone, so it can be checked here without a sprite or
    // timer.
    for (const Point& p : {Point{0, 0}, Point{0.25f, 0.5f}, Point{0.5f, 1}, Point{0.75f, 0.5f}, Point{1, 0}})
        EXPECT_FLOAT_EQ(a.alpha_at(p.c), p.alpha) << p.c;

    SharedPtr<Sprite> s = fx_sprite("s");
    s->set_timer(fx_timer(1000));
    SharedPtr<AlphaKey3Controller> c(new AlphaKey3Controller);
    c->set_values(0.2f, 1.0f, 0.6f);
    s->add_controller(c);
    SpriteBase::tick(*s, 0);
    EXPECT_FLOAT_EQ(s->color().a, 0.2f);
    SpriteBase::tick(*s, 750);
    // 0.75 is halfway through the second part, midway between 1.0 and 0.6.
    EXPECT_FLOAT_EQ(s->color().a, 0.8f);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(SelfMovingTest, RecordsRoundTrip)
{
    ShakeController shake;
    shake.set_period(250);
    shake.set_shift_amplitude({3, 4});
    shake.set_roll_amplitude(0.5f);
    const auto shake_bytes = write_bytes([&](BStream& s) { shake.write(s); });
    ShakeController shake_back;
    read_bytes(shake_bytes, [&](BStream& s) { shake_back.read(s); });
    EXPECT_EQ(shake_back.period(), 250);
    EXPECT_EQ(shake_back.shift_amplitude(), Vector2<float>(3, 4));
    EXPECT_EQ(shake_back.roll_amplitude(), 0.5f);
    // Version 0 ends before the roll amplitude, which keeps its value.
    auto v0 = shake_bytes;
    v0[0] = 0;
    v0.resize(v0.size() - 4);
    ShakeController old;
    old.set_roll_amplitude(0.125f);
    read_bytes(v0, [&](BStream& s) { old.read(s); });
    EXPECT_EQ(old.roll_amplitude(), 0.125f);

    SplashController splash;
    splash.set_normal_speed(42);
    splash.set_smoothness(0.75f);
    const auto splash_bytes = write_bytes([&](BStream& s) { splash.write(s); });
    SplashController splash_back;
    read_bytes(splash_bytes, [&](BStream& s) { splash_back.read(s); });
    EXPECT_EQ(splash_back.normal_speed(), 42.0f);
    EXPECT_EQ(splash_back.smoothness(), 0.75f);

    BeamController beam;
    beam.set_names(StrCache("from"), StrCache("to"));
    const auto beam_bytes = write_bytes([&](BStream& s) { beam.write(s); });
    BeamController beam_back;
    read_bytes(beam_bytes, [&](BStream& s) { beam_back.read(s); });
    EXPECT_EQ(beam_back.from_name(), StrCache("from"));
    EXPECT_EQ(beam_back.to_name(), StrCache("to"));

    // Status and alpha records are the controller's own: read objects keep their defaults.
    StatusController status;
    status.set_window(0.3f, 0.4f);
    StatusController status_back;
    // The window of 0.3 to 0.4 is not part of the record, so the object read back still spans 0 to
    // 1.
    read_bytes(write_bytes([&](BStream& s) { status.write(s); }), [&](BStream& s) { status_back.read(s); });
    EXPECT_EQ(status_back.start_time_coeff(), 0.0f);
    EXPECT_EQ(status_back.end_time_coeff(), 1.0f);

    struct Record {
        const char* name;
        std::vector<u8> bytes;
        std::function<void(BStream&)> read;
        // The lowest version this controller refuses. The shake already accepts 1, which added the
        // roll amplitude, so its entry is one higher than the other two.
        u8 bad_version;
    };
    const Record records[] = {
        {"shake", shake_bytes, [](BStream& s) { ShakeController().read(s); }, 2},
        {"splash", splash_bytes, [](BStream& s) { SplashController().read(s); }, 1},
        {"beam", beam_bytes, [](BStream& s) { BeamController().read(s); }, 1},
    };
    for (const Record& r : records) {
        auto bad = r.bytes;
        bad[0] = r.bad_version;
        EXPECT_EQ(read_error(bad, r.read), "Stream [memory buffer]: unsupported version.") << r.name;
        // The factory hands out the stored reader, and that reader fills a new controller on each
        // call, so the attempts do not affect one another.
        expect_every_cut_fails(r.bytes, [&] { return r.read; });
    }
}

} // namespace
} // namespace tev::test
