// The particle emitter: the emission clock, where particles are born and what they are given,
// where they go, its properties, records, copies and skin keys.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/emitter.h"
#include "engine/anim/interpolatecontroller.h"
#include "engine/anim/movecontroller.h"
#include "engine/base/rtticlone.h"
#include "tests/engine/anim/animtest.h"
#include "tests/engine/anim/motiontest.h"
#include "tests/engine/anim/spriteskintest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

// Drives an emitter below a root sprite with hand-picked times and checks what it releases. The
// fixture builds root, emitter and prototype. A test changes the emitter, calls step with rising
// absolute times, then reads the emitter's counters or gathers the particles that landed in a
// sprite's child list. Particles are told from other children by the order number they share with
// their emitter, and their launch values are read from the move controller each one carries. Other
// tests send emitters through properties, binary records, cloning and skin text, where no ticking
// is needed to compare the fields.
class EmitterTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        root = SharedPtr<Sprite>(new Sprite);
        root->set_name(StrCache("root"));
        emitter = SharedPtr<EmitterSprite>(new EmitterSprite);
        auto* t = new SpriteTimer;
        // The looping period of 1000000 is far beyond the longest run here, 3000, so the emitter's
        // timer does not end in the middle of a test.
        t->set_period(1000000);
        t->set_cyclic(SpriteTimer::loop);
        emitter->set_timer(t);
        prototype = SharedPtr<Sprite>(new Sprite);
        prototype->set_name(StrCache("spark"));
        // The emitter holds this same object, so a test may still change the prototype after
        // SetUp, and later particles are cloned with the change.
        emitter->set_particle(prototype);
        root->add_child(emitter);
    }

    // The time is absolute, not a step length. The first call only starts the clock and gathers
    // nothing, which is why tests begin with step(0) and see their first particle at step(100)
    // under the default rate of 10.
    void step(int time) { SpriteBase::tick(*root, time); }

    // The sprites of a list that are particles of the emitter.
    std::vector<Sprite*> particles_in(const Sprite& holder) const
    {
        std::vector<Sprite*> out;
        for (const SharedPtr<Sprite>& c : holder.children()) {
            // The order is the only mark used here, so the emitter must still exist when this
            // runs. A test that drops the emitter has to keep its particle pointers from before.
            if (c && c->order() == emitter->particle_order())
                out.push_back(c.get());
        }
        return out;
    }
    std::vector<Sprite*> particles() const { return particles_in(*root); }

    // Returns the first move controller in the list, or null when there is none. The pointer
    // belongs to the particle and lasts only as long as it does.
    static MoveController* move_of(Sprite* p)
    {
        for (const SharedPtr<SpriteBase>& c : p->controllers()) {
            if (auto* m = dynamic_cast<MoveController*>(c.get()))
                return m;
        }
        return nullptr;
    }

public:
    // These are public because the setup lambdas in NothingIsEmittedWhenARuleSaysNo reach them
    // through an EmitterTest reference. C++ denies a derived test class access to protected
    // members through a reference to its base.
    SharedPtr<Sprite> root;
    SharedPtr<EmitterSprite> emitter;
    SharedPtr<Sprite> prototype;
};

// ---------------------------------------------------------------------------------------------
// The emission clock

TEST_F(EmitterTest, Rate10With16msStepsEmitsOnThe8th14thAnd20thUpdate)
{
    // Rate 10 means one particle per 100 ms, and the remainder is carried over. Update 8 is at 112
    // ms and leaves 12, update 14 has 12 + 96 = 108 and leaves 8, update 20 has 8 + 96 = 104 and
    // leaves 4. The next would come at update 26, after the loop. Dropping the remainder would
    // move the second emission to update 15.
    std::vector<int> emitting_updates;
    int before = 0;
    for (int update = 1; update <= 25; ++update) {
        // Update 1 falls on time 0, so update n has seen (n - 1) * 16 ms.
        step((update - 1) * 16);
        if (emitter->emitted() != before)
            emitting_updates.push_back(update);
        EXPECT_LE(emitter->emitted() - before, 1);
        before = emitter->emitted();
    }
    EXPECT_THAT(emitting_updates, ElementsAre(8, 14, 20));
    EXPECT_EQ(particles().size(), 3u);
}

TEST_F(EmitterTest, AStallCountsAs100ms)
{
    step(0);
    // The 1000 ms gap would be worth ten particles at rate 10. It is cut to 100 ms, which pays for
    // exactly one and leaves nothing gathered.
    step(1000);
    EXPECT_EQ(emitter->emitted(), 1);
    EXPECT_EQ(emitter->accumulated(), 0);
    EXPECT_EQ(particles().size(), 1u);
}

TEST_F(EmitterTest, SetEmissionNeverReleasesMoreThanOneParticle)
{
    // One particle per second needs 1000000 gathered units, a thousand for each millisecond. The
    // nine steps of 100 ms reach 900000, just short of a release.
    emitter->set_emission(1);
    for (int t = 0; t <= 900; t += 100)
        step(t);
    EXPECT_EQ(emitter->accumulated(), 900000);
    EXPECT_EQ(emitter->emitted(), 0);

    // The new interval is 1000000 / 100 = 10000. The 900000 already gathered would pay for 90
    // particles at once, so the setter cuts it down to a single interval.
    emitter->set_emission(100);
    EXPECT_EQ(emitter->accumulated(), 10000);
    // An update whose step is 0 spends what is gathered.
    emitter->timer()->update(900);
    // The timer was already at 900, so updating it to the same time gives a step of 0. This guard
    // makes sure the particle below is paid for by the gathered time alone.
    ASSERT_EQ(emitter->timer()->delta(), 0);
    emitter->update(900);
    EXPECT_EQ(emitter->emitted(), 1);
    EXPECT_EQ(emitter->accumulated(), 0);

    step(950);
    // Rate 0 has no interval to measure against, so the gathered time is zeroed, and the next 100
    // ms add nothing either.
    emitter->set_emission(0);
    EXPECT_EQ(emitter->accumulated(), 0);
    step(1050);
    EXPECT_EQ(emitter->accumulated(), 0);
    // The setter clamps negative rates to 0. Loading from a skin does not, as
    // EmitterKeysWithDegrees shows.
    emitter->set_emission(-5);
    EXPECT_EQ(emitter->emission(), 0.0f);
}

TEST_F(EmitterTest, ALimitOf3AllowsThreePerStart)
{
    emitter->set_limited(true);
    emitter->set_particle_limit(3);
    // At 100 per second the first 100 ms step alone could release ten particles, so the limit has
    // to take effect inside a single update and not just between updates.
    emitter->set_emission(100);
    for (int t = 0; t <= 1000; t += 100)
        step(t);
    EXPECT_EQ(emitter->emitted(), 3);
    EXPECT_EQ(particles().size(), 3u);

    // A restart sets the emitted count back to 0 and so grants three more. The particles already
    // released stay in the tree, which gives 3 + 3 = 6 there while the count reads 3 again.
    emitter->restart();
    for (int t = 1100; t <= 2000; t += 100)
        step(t);
    EXPECT_EQ(emitter->emitted(), 3);
    EXPECT_EQ(particles().size(), 6u);
}

TEST_F(EmitterTest, NothingIsEmittedWhenARuleSaysNo)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing and get the
        // fixture as an argument.
        void (*setup)(EmitterTest&);
    };
    // Each case breaks one condition and leaves the rest of the fixture able to emit. A rate of
    // 2000000 would need an interval of half a unit, below the resolution of the gathered time.
    const Case cases[] = {
        {"no prototype", [](EmitterTest& f) { f.emitter->set_particle(nullptr); }},
        {"rate 0", [](EmitterTest& f) { f.emitter->set_emission(0); }},
        {"rate above a million", [](EmitterTest& f) { f.emitter->set_emission(2000000); }},
        {"edge width 0", [](EmitterTest& f) {
             f.emitter->set_edge_only(true);
             f.emitter->set_edge_width(0);
         }},
        {"hidden", [](EmitterTest& f) { f.emitter->set_hidden(true); }},
        {"limit 0", [](EmitterTest& f) {
             f.emitter->set_limited(true);
             f.emitter->set_particle_limit(0);
         }},
        {"no timer", [](EmitterTest& f) { f.emitter->set_timer(nullptr); }},
    };
    for (const Case& c : cases) {
        // Builds a new root, emitter and prototype for every case, so that one case's setting
        // cannot silence the next. Without it the first case would leave no prototype for those
        // that follow.
        SetUp();
        c.setup(*this);
        for (int t = 0; t <= 1000; t += 100)
            step(t);
        EXPECT_EQ(emitter->emitted(), 0) << c.name;
        EXPECT_TRUE(particles().empty()) << c.name;
    }
}

// Hiding is tried first on the parent and then on the emitter itself, because either must stop the
// clock.
TEST_F(EmitterTest, AHiddenEmitterOrParentGathersNoTime)
{
    SharedPtr<Sprite> group(new Sprite);
    // The fixture's own pointer keeps the emitter alive while it has no parent.
    root->remove_child(emitter.get());
    root->add_child(group);
    group->add_child(emitter);
    group->set_hidden(true);
    step(0);
    step(50);
    EXPECT_EQ(emitter->accumulated(), 0);
    group->set_hidden(false);
    emitter->set_hidden(true);
    step(100);
    EXPECT_EQ(emitter->accumulated(), 0);
    emitter->set_hidden(false);
    step(150);
    // Only the 50 ms from 100 to 150 count. The 100 ms spent hidden are not made up for
    // afterwards.
    EXPECT_EQ(emitter->accumulated(), 50000);
}

// ---------------------------------------------------------------------------------------------
// Where particles are born

TEST_F(EmitterTest, ParticlesAreBornInsideTheShape)
{
    emitter->set_position(Vector2<float>(200, 100));
    // With the pivot at half the size, the position (200, 100) is the centre of the shape, and the
    // ellipse is a circle of radius 50 around it.
    emitter->set_pivot(Vector2<float>(50, 50));
    emitter->set_size(Vector2<float>(100, 100));
    emitter->set_shape(shape_ellipse);
    emitter->set_emission(100);
    for (int t = 0; t <= 3000; t += 100)
        step(t);
    const int intervals = 300; // 30 steps of 100 ms at 10 ms each
    // Each rejected point still uses up its interval.
    EXPECT_LT(emitter->emitted(), intervals);
    // A circle fills about 0.785 of its square, so about 236 of the 300 points should be kept. The
    // bounds of 150 and 300 leave ample room for the random draws.
    EXPECT_GT(emitter->emitted(), intervals / 2);
    EXPECT_EQ(particles().size(), static_cast<std::size_t>(emitter->emitted()));
    for (Sprite* p : particles()) {
        // Dividing by the radius turns the check into x² + y² <= 1 on the unit circle. The extra
        // 0.0001 absorbs rounding in positions near the rim.
        const Vector2<float> d = (p->position() - Vector2<float>(200, 100)) / 50.0f;
        EXPECT_LE(d.x * d.x + d.y * d.y, 1.0001f);
    }
}

TEST_F(EmitterTest, EdgeModeKeepsParticlesNearTheBorder)
{
    emitter->set_size(Vector2<float>(200, 200));
    emitter->set_edge_only(true);
    emitter->set_edge_width(20);
    // Rate 1000 makes 1 ms intervals, so 20 steps of 100 ms try 2000 points. A band of 10 inside a
    // square of 200 covers 1 - 0.9² = 0.19 of it, about 380 points, hence the wide bound of 1000
    // below.
    emitter->set_emission(1000);
    for (int t = 0; t <= 2000; t += 100)
        step(t);
    ASSERT_FALSE(particles().empty());
    EXPECT_LT(emitter->emitted(), 1000); // of 2000 intervals
    for (Sprite* p : particles()) {
        const Vector2<float> at = p->position();
        // The distance to the nearest of the four sides. It may reach 10, half of the edge width
        // of 20.
        const float border = std::min(std::min(at.x, 200 - at.x), std::min(at.y, 200 - at.y));
        EXPECT_LE(border, 10.0f) << at.x << "," << at.y;
    }
}

// Pins the exact sequence of random draws for one launch. Adding, removing or swapping a draw in
// the emitter shifts all later values, even though each would still lie in its range.
TEST_F(EmitterTest, LaunchValuesAreDrawnInOrder)
{
    emitter->set_position(Vector2<float>(10, 20));
    emitter->set_spread(1.0f);
    emitter->start_speed() = {50, 150};
    emitter->gravity() = {10, 20};
    emitter->radial_acceleration() = {-4, 4};
    emitter->tangential_acceleration() = {0, 8};
    emitter->set_attraction_period(250);
    emitter->set_orientation(0.5f);
    emitter->set_orientation_spread(0.25f);
    emitter->set_spin(2.0f);
    emitter->set_spin_spread(1.0f);
    step(0);
    crt_srand(1); // after the timer's own draw
    step(100);
    ASSERT_EQ(particles().size(), 1u);
    Sprite* p = particles()[0];

    // A draw runs from 0 to 32767, so multiplying by k gives a fraction from 0 up to but not
    // including 1.
    const float k = 1.0f / 32768.0f;
    // y, x, direction, orientation, speed, gravity, radial, tangential, spin.
    const int r[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962};
    // The vertical coordinate takes the first draw and the horizontal one the second. With the
    // default size of 32, x = 10 + 18467 * 32 / 32768, about 28.03, and y = 20 + 41 * 32 / 32768,
    // about 20.04.
    EXPECT_FLOAT_EQ(p->position().x, 10 + r[1] * 32 * k);
    EXPECT_FLOAT_EQ(p->position().y, 20 + r[0] * 32 * k);
    // A spread of 1 is centred on direction 0, so it starts at -0.5, and 6334 / 32768 adds about
    // 0.193, giving -0.307.
    const float d = -0.5f + r[2] * 1.0f * k;
    // The orientation spread is centred in the same way: 0.5 - 0.125 + 0.202 = 0.577. The launch
    // direction is added on top, for a rotation of about 0.27.
    EXPECT_FLOAT_EQ(p->rotation(), 0.5f - 0.125f + r[3] * 0.25f * k + d);
    MoveController* m = move_of(p);
    ASSERT_NE(m, nullptr);
    const float s = 50 + r[4] * 100.0f * k;
    EXPECT_FLOAT_EQ(m->speed().x, std::cos(d) * s);
    EXPECT_FLOAT_EQ(m->speed().y, std::sin(d) * s);
    // Gravity acts along y only and is about 14.8 here. It becomes the move controller's plain
    // acceleration, while the radial and tangential parts stay separate because they depend on the
    // target.
    EXPECT_EQ(m->acceleration(), Vector2<float>(0, 10 + r[5] * 10.0f * k));
    EXPECT_FLOAT_EQ(m->radial_acceleration(), -4 + r[6] * 8.0f * k);
    EXPECT_FLOAT_EQ(m->tangential_acceleration(), r[7] * 8.0f * k);
    EXPECT_EQ(m->attraction_period(), 250);
    // With no target set, the particle is tied to the emitter that launched it, under index 0.
    EXPECT_EQ(ParticleTarget::resolve(m->target()), emitter.get());
    EXPECT_EQ(m->target_index(), 0);
    // The turn controller follows the move controller in the list, which is why back() finds it.
    ASSERT_EQ(p->controllers().size(), 2u);
    auto* turn = dynamic_cast<TurnController*>(p->controllers().back().get());
    ASSERT_NE(turn, nullptr);
    EXPECT_FLOAT_EQ(turn->speed(), 2.0f - 0.5f + r[8] * 1.0f * k);
    EXPECT_TRUE(p->transient());
    EXPECT_TRUE(p->is_started());
}

TEST_F(EmitterTest, SpeedsStayInsideTheRangeAndFollowTheDirection)
{
    emitter->start_speed() = {40, 60};
    emitter->set_direction(1.5707963f);
    emitter->set_emission(1000);
    for (int t = 0; t <= 500; t += 100)
        step(t);
    // There are 500 intervals in the run. The floor of 100 keeps the loop below from passing on an
    // almost empty list.
    ASSERT_GE(particles().size(), 100u);
    for (Sprite* p : particles()) {
        const Vector2<float> v = move_of(p)->speed();
        // A direction of a quarter turn puts the whole speed into y, so v.y is the drawn speed
        // itself. Its upper bound is exclusive because the random fraction stays below 1.
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
        EXPECT_GE(v.y, 40.0f);
        EXPECT_LT(v.y, 60.0f);
        EXPECT_FLOAT_EQ(p->rotation(), 1.5707963f); // the launch direction, orientation 0
    }
    // No spin configured: no turn controller.
    EXPECT_EQ(particles()[0]->controllers().size(), 1u);
}

TEST_F(EmitterTest, DirectionRelativeAddsTheEmitterRotationAndAGivenTargetIsUsed)
{
    FixedTarget target({5, 5});
    emitter->set_target(target.handle());
    emitter->set_rotation(1.0f);
    emitter->set_direction(0.25f);
    emitter->set_direction_relative(true);
    // Without the relative orientation the particle is not turned to its launch direction, so its
    // rotation stays 0 although it flies off at 1.25.
    emitter->set_orientation_relative(false);
    // Equal bounds give a range of zero width, so the speed is exactly 10 whatever is drawn.
    emitter->start_speed() = {10, 10};
    step(0);
    step(100);
    ASSERT_EQ(particles().size(), 1u);
    Sprite* p = particles()[0];
    EXPECT_FLOAT_EQ(p->rotation(), 0.0f);
    const Vector2<float> v = move_of(p)->speed();
    // The emitter's rotation of 1 and its direction of 0.25 add up to 1.25, recovered here from
    // the velocity.
    EXPECT_NEAR(std::atan2(v.y, v.x), 1.25f, 1e-5f);
    EXPECT_EQ(ParticleTarget::resolve(move_of(p)->target()), &target);
    // The index travels with the handle: this target brings 7, where the emitter as its own target
    // gives 0.
    EXPECT_EQ(move_of(p)->target_index(), 7);
}

TEST_F(EmitterTest, AParticleKeepsAMoveControllerItAlreadyHas)
{
    SharedPtr<MoveController> own(new MoveController);
    own->set_acceleration({0, 5});
    prototype->add_controller(own);
    emitter->gravity() = {100, 100};
    step(0);
    step(100);
    ASSERT_EQ(particles().size(), 1u);
    // The cloned controller is reused and no second one is added, as two would both move the
    // particle.
    ASSERT_EQ(particles()[0]->controllers().size(), 1u);
    // Gravity replaces the acceleration the prototype had. Adding the two would give 105.
    EXPECT_EQ(move_of(particles()[0])->acceleration(), Vector2<float>(0, 100));
    // The launch writes into the clone's controller, so the prototype's own is not the one
    // changed.
    EXPECT_NE(move_of(particles()[0]), own.get());
}

// ---------------------------------------------------------------------------------------------
// Where particles go

TEST_F(EmitterTest, ParticlesGoToTheNearestAcceptorElseTheRoot)
{
    SharedPtr<Sprite> layer(new Sprite);
    SharedPtr<Sprite> group(new Sprite);
    root->remove_child(emitter.get());
    root->add_child(layer);
    layer->add_child(group);
    group->add_child(emitter);

    step(0);
    step(100);
    // No sprite has the flag yet, so the particle goes to the top of the tree, past both group and
    // layer.
    EXPECT_EQ(particles_in(*root).size(), 1u);

    layer->add_inherit_flags(IF_ACCEPTOR);
    step(200);
    EXPECT_EQ(particles_in(*layer).size(), 1u);
    EXPECT_EQ(particles_in(*group).size(), 0u);

    emitter->add_inherit_flags(IF_ACCEPTOR);
    step(300);
    // The emitter's own flag wins over the one on layer, which keeps just the particle from the
    // step before.
    EXPECT_EQ(particles_in(*emitter).size(), 1u);
    EXPECT_EQ(particles_in(*layer).size(), 1u);
}

TEST_F(EmitterTest, ParticlesOfOneEmitterShareAUniqueOrder)
{
    SharedPtr<EmitterSprite> other(new EmitterSprite);
    auto* t = new SpriteTimer;
    t->set_period(1000000);
    other->set_timer(t);
    other->set_particle(SharedPtr<Sprite>(new Sprite));
    root->add_child(other);
    // The two orders must differ, or neither particles_in nor the check at the end could tell
    // whose particle is whose.
    EXPECT_NE(other->particle_order(), emitter->particle_order());
    EXPECT_NE(emitter->particle_order(), -1);
    for (int t = 0; t <= 300; t += 100)
        step(t);

    // Each new particle goes before the first sibling of its emitter's order: each emitter's
    // particles stay together, newest first.
    std::vector<i32> orders;
    // The two emitters are children of root as well and are skipped, leaving three particles from
    // each, one for every 100 ms.
    for (const SharedPtr<Sprite>& c : root->children()) {
        if (c && c.get() != emitter.get() && c.get() != other.get())
            orders.push_back(c->order());
    }
    const i32 a = emitter->particle_order();
    const i32 b = other->particle_order();
    EXPECT_THAT(orders, ElementsAre(a, a, a, b, b, b));
}

TEST_F(EmitterTest, ParticlesDieWithTheirTimer)
{
    auto* life = new SpriteTimer;
    life->set_period(150);
    prototype->set_timer(life);
    for (int t = 0; t <= 2000; t += 100)
        step(t);
    // Deaths do not lower the count, which covers all releases since the start.
    EXPECT_EQ(emitter->emitted(), 20);
    // A life of 150 ms ends by the second step after birth. At time 2000 those born at 2000 and
    // 1900 can be alive, and the bound of 3 allows for one born at 1800 that is just being
    // removed.
    EXPECT_LE(particles().size(), 3u);
}

TEST_F(EmitterTest, ParticlesMoveOnTheirOwnAndLoseADeadEmitterTarget)
{
    auto* life = new SpriteTimer;
    life->set_period(100000);
    prototype->set_timer(life);
    emitter->start_speed() = {100, 100};
    emitter->set_attraction_period(1000);
    emitter->set_position(Vector2<float>(500, 500));
    step(0);
    step(100);
    ASSERT_EQ(particles().size(), 1u);
    Sprite* p = particles()[0];
    // The particle has not moved yet in the update that created it, so this is its birth point.
    const Vector2<float> born = p->position();
    step(150);
    // Speed (100, 0) plus the pull back onto the emitter's origin.
    const Vector2<float> d = born - Vector2<float>(500, 500);
    // In 50 ms the speed adds 100 * 0.05 = 5, and an attraction period of 1000 takes back 50 /
    // 1000 of the offset from the target. Born 16 to the right, it would move 5 - 0.8 = 4.2.
    EXPECT_NEAR(p->position().x, born.x + 5.0f - d.x * 0.05f, 1e-3f);

    root->remove_child(emitter.get());
    // The fixture held the last reference once root let go, so this line destroys the emitter. The
    // particle belongs to root and lives on.
    emitter = nullptr;
    EXPECT_EQ(ParticleTarget::resolve(move_of(p)->target()), nullptr);
    const Vector2<float> before = p->position();
    step(200);
    // With the target gone the pull stops, and only the 5 from the speed remains.
    EXPECT_EQ(p->position(), before + Vector2<float>(5, 0));
}

TEST_F(EmitterTest, Mode1LaunchesEveryChildOfTheClone)
{
    auto* life = new SpriteTimer;
    life->set_period(777);
    prototype->set_timer(life);
    for (Vector2<float> at : {Vector2<float>(5, 0), Vector2<float>(0, 7)}) {
        SharedPtr<Sprite> part(new Sprite);
        part->set_position(at);
        part->add_inherit_flags(IF_TRANSFORMATION);
        prototype->add_child(part);
    }
    // In this mode the clone is just a carrier: its children are launched as separate particles
    // and the clone itself does not appear in the tree.
    emitter->set_emit_mode(1);
    step(0);
    crt_srand(1);
    step(100);
    // The count goes by emissions, not by sprites, so two launched parts add 1.
    EXPECT_EQ(emitter->emitted(), 1);
    std::vector<Sprite*> parts;
    for (const SharedPtr<Sprite>& c : root->children()) {
        if (c && c.get() != emitter.get())
            parts.push_back(c.get());
    }
    ASSERT_EQ(parts.size(), 2u);
    // The second draw gives x and the first gives y, as in LaunchValuesAreDrawnInOrder, with the
    // emitter at the origin and 32 wide.
    const Vector2<float> birth(18467 * 32.0f / 32768.0f, 41 * 32.0f / 32768.0f);
    // Both keep their offsets from the birth point, lose IF_TRANSFORMATION and get the clone's timer.
    std::vector<Vector2<float>> at;
    for (Sprite* p : parts) {
        at.push_back(p->position() - birth);
        EXPECT_EQ(p->inherit() & IF_TRANSFORMATION, 0u);
        ASSERT_NE(p->timer(), nullptr);
        EXPECT_EQ(p->timer()->period(), 777);
        EXPECT_TRUE(p->transient());
        EXPECT_NE(move_of(p), nullptr);
    }
    // Sorting by falling x puts (5, 0) before (0, 7), so the checks do not depend on the order of
    // the parts in the child list.
    std::sort(at.begin(), at.end(), [](auto a, auto b) { return a.x > b.x; });
    EXPECT_NEAR(at[0].x, 5.0f, 1e-4f);
    EXPECT_NEAR(at[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(at[1].x, 0.0f, 1e-4f);
    EXPECT_NEAR(at[1].y, 7.0f, 1e-4f);

    // A prototype without children counts the emission and makes nothing.
    prototype->clear();
    step(200);
    EXPECT_EQ(emitter->emitted(), 2);
    // Three children are the emitter and the two earlier parts, whose period of 777 keeps them
    // alive through these steps.
    EXPECT_EQ(root->children().size(), 3u);

    // Any other mode makes nothing either.
    emitter->set_emit_mode(5);
    step(300);
    EXPECT_EQ(emitter->emitted(), 3);
    EXPECT_EQ(root->children().size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Properties

TEST_F(EmitterTest, RangePropertiesMoveTheMeanAndTheWidth)
{
    auto get = [&](int id) {
        // Starts at -1 so that an id nobody answers does not read as a real value from these
        // checks.
        float v = -1;
        emitter->property(PropertyOwner::PO_GET, id, &v);
        return v;
    };
    // The float parameter matters: the call takes an untyped pointer, so the integer literals
    // below must be converted to float before their address is passed.
    auto set = [&](int id, float v) { emitter->property(PropertyOwner::PO_SET, id, &v); };

    // Mean 4, width 4. Setting the mean to 5 shifts both ends to {3, 7}, and setting the width to
    // 2 then closes them around that mean to {4, 6}.
    emitter->start_speed() = {2, 6};
    set(EP_SPEED, 5);
    EXPECT_EQ(emitter->start_speed().min, 3.0f);
    EXPECT_EQ(emitter->start_speed().max, 7.0f);
    set(EP_SPEED_SPREAD, 2);
    EXPECT_EQ(emitter->start_speed().min, 4.0f);
    EXPECT_EQ(emitter->start_speed().max, 6.0f);
    EXPECT_EQ(get(EP_SPEED_SPREAD), 2.0f);
    EXPECT_EQ(get(EP_SPEED), 5.0f);

    emitter->gravity() = {10, 0};
    EXPECT_EQ(get(EP_GRAVITY_SPREAD), 10.0f); // the absolute difference
    EXPECT_EQ(get(EP_GRAVITY), 5.0f);

    set(EP_EMISSION, -3);
    EXPECT_EQ(emitter->emission(), 0.0f);
    set(EP_DIRECTION_SPREAD, 0.5f);
    EXPECT_EQ(emitter->spread(), 0.5f);
    set(EP_ORIENTATION, 1.5f);
    EXPECT_EQ(emitter->orientation(), 1.5f);
    set(EP_TANGENTIAL_ACC, 3);
    EXPECT_EQ(emitter->tangential_acceleration().mean(), 3.0f);

    // What the pointer must refer to depends on the operation: a string for the name, an int for
    // the count and a StrCache for the type.
    std::string name;
    emitter->property(PropertyOwner::PO_NAME, EP_RADIAL_ACC_SPREAD, &name);
    EXPECT_EQ(name, "Radial Acc Spread");
    int count = 0;
    emitter->property(PropertyOwner::PO_COUNT, EP_SPIN, &count);
    EXPECT_EQ(count, 1);
    StrCache type;
    emitter->property(PropertyOwner::PO_TYPE, EP_ORIENTATION_SPREAD, &type);
    EXPECT_EQ(type, StrCache("float"));
    // Sprite ids still answer.
    emitter->set_position(Vector2<float>(3, 4));
    float pos[2] = {0, 0};
    emitter->property(PropertyOwner::PO_GET, SP_POSITION, pos);
    EXPECT_EQ(pos[0], 3.0f);
}

TEST_F(EmitterTest, ListingReportsTheEmitterIdsFirstInTableOrder)
{
    std::vector<int> ids;
    const PropertyOwner::Lister f = [&](int id) { ids.push_back(id); };
    // The lister goes through the same untyped pointer as values do, which needs the const
    // removed.
    emitter->property(PropertyOwner::PO_LIST, -1, const_cast<PropertyOwner::Lister*>(&f));
    // The order is that of the table, not numeric: 3060 and 3061 come before 3030. The sprite's
    // own ids follow the emitter's.
    const std::vector<int> expected = {3000, 3010, 3011, 3015, 3016, 3020, 3021, 3060, 3061, 3030, 3031,
                                       3040, 3041, 3050, 3051, 1000, 1001, 1002, 1010, 1011, 1020,
                                       1021, 1022, 1030};
    EXPECT_EQ(ids, expected);
}

// ---------------------------------------------------------------------------------------------
// Records and copies

void configure(EmitterSprite& e)
{
    // The values are exact in binary floating point, so the checks can compare for equality, and
    // the ranges use 1 to 8 in turn so that swapped fields show up.
    e.set_name(StrCache("fountain"));
    e.set_emission(25);
    e.start_speed() = {1, 2};
    e.gravity() = {3, 4};
    e.radial_acceleration() = {5, 6};
    e.tangential_acceleration() = {7, 8};
    e.set_attraction_period(900);
    e.set_direction(0.5f);
    e.set_direction_relative(true);
    e.set_spread(0.75f);
    e.set_orientation(1.25f);
    e.set_orientation_spread(0.125f);
    e.set_orientation_relative(false);
    e.set_spin(2.5f);
    e.set_spin_spread(0.5f);
    e.set_edge_only(true);
    e.set_edge_width(4);
    e.set_emit_mode(1);
    e.set_limited(true);
    e.set_particle_limit(12);
    SharedPtr<Sprite> spark(new Sprite);
    spark->set_name(StrCache("spark"));
    e.set_particle(spark);
}

void expect_configured(const EmitterSprite& e)
{
    EXPECT_EQ(e.name(), StrCache("fountain"));
    EXPECT_EQ(e.emission(), 25.0f);
    EXPECT_EQ(e.start_speed().min, 1.0f);
    EXPECT_EQ(e.start_speed().max, 2.0f);
    EXPECT_EQ(e.gravity().max, 4.0f);
    EXPECT_EQ(e.radial_acceleration().min, 5.0f);
    EXPECT_EQ(e.tangential_acceleration().max, 8.0f);
    EXPECT_EQ(e.attraction_period(), 900);
    EXPECT_EQ(e.direction(), 0.5f);
    EXPECT_TRUE(e.direction_relative());
    EXPECT_EQ(e.spread(), 0.75f);
    EXPECT_EQ(e.orientation(), 1.25f);
    EXPECT_EQ(e.orientation_spread(), 0.125f);
    EXPECT_FALSE(e.orientation_relative());
    EXPECT_EQ(e.spin(), 2.5f);
    EXPECT_EQ(e.spin_spread(), 0.5f);
    EXPECT_TRUE(e.edge_only());
    EXPECT_EQ(e.edge_width(), 4.0f);
    EXPECT_EQ(e.emit_mode(), 1);
    EXPECT_TRUE(e.limited());
    EXPECT_EQ(e.particle_limit(), 12);
    // A fatal assertion leaves this function before the null pointer is used on the next line, but
    // the calling test goes on.
    ASSERT_NE(e.particle(), nullptr);
    EXPECT_EQ(e.particle()->name(), StrCache("spark"));
}

// Bytes of the fields that versions 1 to 3 added, at the end of the record.
constexpr std::size_t k_v1_to_v3_bytes = (4 + 4 + 1 + 4 + 4) + (1 + 4) + (4 + 1 + 4);

TEST_F(EmitterTest, RecordRoundTrips)
{
    EmitterSprite e;
    configure(e);
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, &e); });
    EmitterSprite* back = nullptr;
    read_bytes(bytes, [&](BStream& s) { read_shared(s, back); });
    ASSERT_NE(back, nullptr);
    // Reading hands back a bare pointer that nothing else owns, so it is wrapped at once and freed
    // even when a later assertion ends the test.
    std::unique_ptr<EmitterSprite> owned(back);
    expect_configured(*back);
    EXPECT_NE(back->particle().get(), e.particle().get());
    EXPECT_EQ(back->accumulated(), 0);

    const std::vector<u8> own = write_bytes([&](BStream& s) { e.write(s); });
    EXPECT_EQ(own[0], 3);
    // A new emitter is made for each attempt, so fields filled by one shortened record cannot
    // carry over into the next.
    expect_every_cut_fails(own, [] { return [](BStream& s) { EmitterSprite().read(s); }; });
    std::vector<u8> newer = own;
    // The first byte of a record written by write is its version. One above the current 3 must be
    // refused, since its layout is not known.
    newer[0] = 4;
    EmitterSprite fresh;
    EXPECT_EQ(read_error(newer, [&](BStream& s) { fresh.read(s); }), "Stream [memory buffer]: unsupported version.");
}

TEST_F(EmitterTest, AVersion0RecordKeepsTheLaterFields)
{
    EmitterSprite e;
    configure(e);
    std::vector<u8> v0 = write_bytes([&](BStream& s) { e.write(s); });
    // Later versions only append fields, so cutting the last 31 bytes and setting the version byte
    // to 0 yields a proper version 0 record.
    v0.resize(v0.size() - k_v1_to_v3_bytes);
    v0[0] = 0;

    EmitterSprite target;
    // Reading an old record must leave fields it does not hold as they are, not reset them, so the
    // target gets values of its own first.
    target.set_orientation(9);
    target.set_spin(8);
    target.set_edge_width(7);
    target.set_emit_mode(1);
    target.set_particle_limit(6);
    read_bytes(v0, [&](BStream& s) { target.read(s); });
    EXPECT_EQ(target.emission(), 25.0f);
    EXPECT_EQ(target.spread(), 0.75f);
    ASSERT_NE(target.particle(), nullptr);
    EXPECT_EQ(target.orientation(), 9.0f);
    EXPECT_EQ(target.spin(), 8.0f);
    EXPECT_EQ(target.edge_width(), 7.0f);
    EXPECT_EQ(target.emit_mode(), 1);
    EXPECT_EQ(target.particle_limit(), 6);
}

TEST_F(EmitterTest, APrototypeThatIsTheEmitterItselfIsRefused)
{
    // The emitter's own record stands where its prototype's should: the id names the emitter.
    EmitterSprite e;
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, &e); });
    std::vector<u8> self = bytes;
    // The prototype slot of a record without one is the null reference (-1) right before the
    // version 1 fields; point it at object id 0, the emitter being read.
    const std::size_t slot = self.size() - k_v1_to_v3_bytes - 4;
    // Guards the computed offset. If the record layout changes, this fails instead of letting the
    // lines below overwrite some other field.
    ASSERT_EQ(self[slot], 0xFF);
    self[slot] = 0;
    self[slot + 1] = self[slot + 2] = self[slot + 3] = 0;
    EmitterSprite* back = nullptr;
    const std::string error = read_error(self, [&](BStream& s) { read_shared(s, back); });
    EXPECT_NE(error, "");
    EXPECT_EQ(back, nullptr);
}

TEST_F(EmitterTest, APrototypeWithAParentIsRefused)
{
    EmitterSprite e;
    SharedPtr<Sprite> holder(new Sprite);
    SharedPtr<Sprite> spark(new Sprite);
    holder->add_child(spark);
    // The setter takes a sprite that has a parent; it is reading the record that refuses it.
    e.set_particle(spark);
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, &e); });
    EmitterSprite* back = nullptr;
    EXPECT_EQ(read_error(bytes, [&](BStream& s) { read_shared(s, back); }),
              "Stream [memory buffer]: bad object reference.");
    EXPECT_EQ(back, nullptr);
}

TEST_F(EmitterTest, ACopyHasItsOwnTargetAndPrototypeAndStartsEmpty)
{
    configure(*emitter);
    FixedTarget target;
    emitter->set_target(target.handle());
    emitter->set_limited(false);
    emitter->set_emit_mode(0);
    step(0);
    step(100);
    // Rate 25 has an interval of 40 ms, so 100 ms pay for two tries and leave 20000. The sum is
    // above 0 even if edge mode rejects both points.
    ASSERT_GT(emitter->accumulated() + emitter->emitted(), 0);

    // Copies are made from a parentless top, or the tree above would be copied too.
    root->remove_child(emitter.get());
    std::unique_ptr<EmitterSprite> copy(rtti::clone(emitter.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->emission(), 25.0f);
    EXPECT_EQ(copy->spin(), 2.5f);
    EXPECT_EQ(copy->edge_width(), 4.0f);
    ASSERT_NE(copy->particle(), nullptr);
    EXPECT_NE(copy->particle().get(), emitter->particle().get());
    EXPECT_EQ(copy->particle()->name(), StrCache("spark"));
    // The copy does not inherit the link to the target, and it has a handle of its own, so each
    // handle resolves to its own emitter.
    EXPECT_EQ(ParticleTarget::resolve(copy->target()), nullptr);
    EXPECT_EQ(ParticleTarget::resolve(copy->handle()), copy.get());
    EXPECT_EQ(ParticleTarget::resolve(emitter->handle()), emitter.get());
    EXPECT_EQ(copy->accumulated(), 0);
    EXPECT_EQ(copy->emitted(), 0);
}

TEST_F(EmitterTest, ThePrototypesResourcesAndStopAllAreReached)
{
    SharedPtr<SpriteController> c(new SpriteController);
    // The prototype is held through set_particle and is not a child, so a walk over the emitter's
    // children would not meet this controller.
    prototype->add_controller(c);
    int visits = 0;
    emitter->enum_resources([&](ResHandleBase&) { ++visits; });
    EXPECT_EQ(visits, 0); // nothing to load, but the walk must not fail
    emitter->stop_all();
    EXPECT_FALSE(c->is_started());
}

// ---------------------------------------------------------------------------------------------
// Skin

class EmitterSkinTest : public SpriteDefaultsSkinTest {};

TEST_F(EmitterSkinTest, EmitterKeysWithDegrees)
{
    attach("fountain [class tev::EmitterSprite] : defaults {\n"
           "  emission -2\n start_speed_min 1\n start_speed_max 2\n gravity_min 3\n gravity_max 4\n"
           "  radial_acceleration_min 5\n radial_acceleration_max 6\n"
           "  tangential_acceleration_min 7\n tangential_acceleration_max 8\n"
           "  attraction_period 300\n direction 90\n direction_relative 1\n spread 180\n"
           "  particle [class tev::Sprite] : defaults { size \"(4,4)\" }\n"
           "}\n");
    EmitterSprite e;
    e.set_spin(3); // no skin key: kept
    e.load(SkinPath("fountain"));
    EXPECT_EQ(e.emission(), -2.0f); // stored as read
    EXPECT_EQ(e.start_speed().max, 2.0f);
    EXPECT_EQ(e.gravity().min, 3.0f);
    EXPECT_EQ(e.radial_acceleration().max, 6.0f);
    EXPECT_EQ(e.tangential_acceleration().min, 7.0f);
    EXPECT_EQ(e.attraction_period(), 300);
    // Angles are written in degrees and stored in radians: 90 becomes π/2 and the spread of 180
    // becomes π.
    EXPECT_FLOAT_EQ(e.direction(), 1.5707963f);
    EXPECT_TRUE(e.direction_relative());
    EXPECT_FLOAT_EQ(e.spread(), 3.1415927f);
    EXPECT_EQ(e.spin(), 3.0f);
    ASSERT_NE(e.particle(), nullptr);
    EXPECT_EQ(e.particle()->size(), Vector2<float>(4, 4));

    // A negative rate emits nothing.
    SharedPtr<EmitterSprite> live(rtti::clone(&e));
    auto* t = new SpriteTimer;
    t->set_cyclic(SpriteTimer::loop);
    live->set_timer(t);
    // The clone has no parent and is ticked as the top of its own tree.
    for (int time = 0; time <= 1000; time += 100)
        SpriteBase::tick(*live, time);
    EXPECT_EQ(live->emitted(), 0);
}

TEST_F(EmitterSkinTest, InterpolatingControllerValuesFromText)
{
    attach("tint [class tev::Color3Controller] : defaults {\n"
           "  start_value \"(1, 0.5, 0)\"\n end_value \"(0, 0, 1)\"\n variation 0.5\n"
           "}\n"
           "slide [class tev::ShiftController] : defaults {\n"
           "  start_value \"(1, 2)\"\n end_value \"(3, 4)\"\n variation 0\n"
           "}\n"
           "broken [class tev::ColorController] : defaults {\n"
           "  start_value \"(1, 0.5\"\n end_value \"(0, 0, 1)\"\n variation 0\n"
           "}\n");
    Color3Controller tint;
    tint.load(SkinPath("tint"));
    EXPECT_EQ(tint.start_value(), Color3(1, 0.5f, 0));
    EXPECT_EQ(tint.end_value(), Color3(0, 0, 1));
    EXPECT_EQ(tint.variation(), 0.5f);
    // Loading also sets the value a run starts from, and does so without applying the variation of
    // 0.5.
    EXPECT_EQ(tint.run_start(), Color3(1, 0.5f, 0));

    ShiftController slide;
    slide.load(SkinPath("slide"));
    EXPECT_EQ(slide.run_start(), Vector2<float>(1, 2));
    EXPECT_EQ(slide.end_value(), Vector2<float>(3, 4));

    ColorController broken;
    // The start value lacks its closing bracket, and a value that cannot be parsed is an error,
    // not a fallback to a default.
    EXPECT_THROW(broken.load(SkinPath("broken")), Exception);

    MoveController move;
    EXPECT_THROW(move.load(SkinPath("slide")), Exception); // no "speed"
    attach("drift [class tev::MoveController] : defaults { speed \"(1, -2)\"\n acceleration \"(0, 9.5)\" }\n");
    move.load(SkinPath("drift"));
    EXPECT_EQ(move.speed(), Vector2<float>(1, -2));
    EXPECT_EQ(move.acceleration(), Vector2<float>(0, 9.5f));
    // The attraction period is optional and stays at -1 without its key, whereas a missing speed
    // throws.
    EXPECT_EQ(move.attraction_period(), -1);
}

// ---------------------------------------------------------------------------------------------

TEST_F(EmitterTest, EveryClassIsRegisteredUnderItsName)
{
    const auto& r = rtti::Registry::instance();
    for (const char* name : {"class tev::AlphaController", "class tev::ScaleController", "class tev::SpinController",
                             "class tev::ColorController", "class tev::Color3Controller",
                             "class tev::ShiftController", "class tev::MoveController", "class tev::TurnController"}) {
        rtti::ClassBase* c = r.find_class(StrCache::intern(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->is_a(StrCache::intern("class tev::SpriteController"))) << name;
        // Creating by name and casting checks that the real C++ type agrees with the parent the
        // registry reports.
        std::unique_ptr<SpriteBase> made(rtti::create<SpriteBase>(StrCache(name)));
        EXPECT_NE(dynamic_cast<SpriteController*>(made.get()), nullptr) << name;
    }
    rtti::ClassBase* e = r.find_class(StrCache::intern("class tev::EmitterSprite"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->is_a(StrCache::intern("class tev::Sprite")));
}

} // namespace
} // namespace tev::test
