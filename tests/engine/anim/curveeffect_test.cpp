// The curve particle target (indices spread along a chain of Bezier segments, curves from the
// skin) and the curve and powerup effects that hand it to their emitters and move it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/curveeffect.h"
#include "engine/anim/emitter.h"
#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/base/rttibase.h"
#include "engine/base/rtticlone.h"
#include "tests/engine/anim/animtest.h"
#include "tests/engine/anim/spriteskintest.h"
#include "tests/support/blocks.h"

namespace tev::test {
namespace {

using Vec2 = Vector2<float>;

// Setting the segments also works out their lengths, so the returned target can be asked for
// points at once.
CurveParticleTarget target_of(std::vector<Bezier> segments)
{
    CurveParticleTarget t;
    t.set_segments(std::move(segments));
    return t;
}

void expect_point(CurveParticleTarget& t, i32 index, Vec2 expected)
{
    const Vec2 p = t.point(index);
    EXPECT_NEAR(p.x, expected.x, 1e-3f) << "index " << index;
    EXPECT_NEAR(p.y, expected.y, 1e-3f) << "index " << index;
}

// An index stands for the distance index / 20000 * total length. The walk goes through the
// segments to the one holding that distance, and the fraction covered there becomes the curve
// parameter.
TEST(CurveParticleTarget, IndicesSpreadOverTheLengthOfTheChain)
{
    CurveParticleTarget line = target_of({Bezier::line({0, 0}, {100, 0})});
    EXPECT_FLOAT_EQ(line.total_length(), 100.0f);
    expect_point(line, 0, {0, 0});
    expect_point(line, 10000, {50, 0});
    expect_point(line, 5000, {25, 0});
    // The last index short of the end, and the end itself, which the walk runs past.
    expect_point(line, 19999, {99.995f, 0});
    expect_point(line, 20000, {0, 0});
    expect_point(line, 50000, {0, 0});

    // Lengths 30 and 70 going different ways: index 6000 is 30 exactly and starts the second.
    CurveParticleTarget two = target_of({Bezier::line({0, 0}, {30, 0}), Bezier::line({0, 10}, {0, 80})});
    ASSERT_EQ(two.lengths().size(), 2u);
    EXPECT_FLOAT_EQ(two.lengths()[0], 30.0f);
    EXPECT_FLOAT_EQ(two.lengths()[1], 70.0f);
    // If the boundary belonged to the first segment the answer would be (30, 0). The comparison is
    // exact because a slip to either side would land on a different line.
    const Vec2 at = two.point(6000);
    EXPECT_EQ(at, Vec2(0, 10));
    expect_point(two, 3000, {15, 0});
    // Index 13000 is distance 65, which is 35 into the second segment of 70, so half of it: y = 10
    // + 35.
    expect_point(two, 13000, {0, 45});

    // A segment of length 0 is passed over, wherever it stands.
    CurveParticleTarget dot = target_of({Bezier::line({5, 5}, {5, 5}), Bezier::line({0, 0}, {100, 0}),
                                         Bezier::line({7, 7}, {7, 7})});
    // Distance 0 must not stop at the leading dot, which would answer (5, 5) instead of the start
    // of the real line.
    expect_point(dot, 0, {0, 0});
    expect_point(dot, 10000, {50, 0});

    // The parameter within a segment is the length fraction, not measured along the curve again.
    // Along this one the points crowd towards the end: a quarter of the length is x 25, t 0.25 is
    // about x 53.6.
    const Bezier crowded({0, 0}, {90, 0}, {100, 0}, {100, 0});
    CurveParticleTarget bent = target_of({crowded});
    EXPECT_NEAR(bent.total_length(), 100.0f, 0.01f);
    // At t 0.25 x is (27 * 90 + 9 * 100 + 100) / 64, about 53.6. Equal spacing along the curve
    // would give 25, so the check above 50 tells the two apart.
    expect_point(bent, 5000, crowded.point(0.25f));
    EXPECT_GT(bent.point(5000).x, 50.0f);
}

TEST(CurveParticleTarget, EmptyChainsAndAllZeroLengthsAnswerTheOrigin)
{
    CurveParticleTarget none;
    expect_point(none, 0, {0, 0});
    expect_point(none, 12345, {0, 0});
    none.set_transform(Matrix3::from_transform({2, 2}, 0, {10, 20}));
    expect_point(none, 100, {0, 0}); // no segments: not even the transform applies

    // With a total of 0 there is no fraction to form. The answer is the origin, not the point (3,
    // 4) where the segment lies, and the exact comparison also rules out NaN.
    CurveParticleTarget flat = target_of({Bezier::line({3, 4}, {3, 4})});
    EXPECT_EQ(flat.total_length(), 0.0f);
    for (i32 index : {0, 1, 10000, 19999}) {
        const Vec2 p = flat.point(index);
        EXPECT_EQ(p, Vec2(0, 0)) << index;
    }
}

TEST(CurveParticleTarget, TransformPlacesThePoints)
{
    // The result fixes the order of the steps: scaling after the turn would stretch y by 3 and
    // give (10, 170).
    CurveParticleTarget t = target_of({Bezier::line({0, 0}, {100, 0})});
    EXPECT_FALSE(t.transformed());
    t.set_transform(Matrix3::from_transform({2, 3}, 1.5707964f, {10, 20}));
    EXPECT_TRUE(t.transformed());
    // (50, 0) scaled by 2 and turned a quarter: (0, 100), then moved.
    expect_point(t, 10000, {10, 120});
}

TEST(CurveParticleTarget, PickPointDrawsBelowTwentyThousand)
{
    CurveParticleTarget t;
    // The same seed is used twice, first to record the raw draws and then to compare, so each pick
    // must consume exactly one draw. A draw of 32767 gives 19999, which keeps the result below
    // 20000, the index that would fall past the end of the chain.
    crt_srand(7);
    std::vector<int> draws;
    for (int i = 0; i < 200; ++i)
        draws.push_back(crt_rand());
    crt_srand(7);
    for (int r : draws) {
        const i32 index = t.pick_point();
        EXPECT_EQ(index, r * 20000 / 32768);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 20000);
    }
}

// Emitters refer to a target by handle, so a copy needs a handle of its own that resolves to the
// copy. Sharing the source's handle would leave the copy unreachable once the source is gone.
TEST(CurveParticleTarget, CopiesHaveTheirOwnHandle)
{
    auto source = std::make_unique<CurveParticleTarget>(target_of({Bezier::line({0, 0}, {100, 0})}));
    source->set_transform(Matrix3::from_transform({1, 1}, 0, {5, 0}));
    const ParticleTarget::Handle old_handle = source->handle();
    CurveParticleTarget copy(*source);
    EXPECT_EQ(copy.segments(), source->segments());
    EXPECT_EQ(copy.lengths(), source->lengths());
    EXPECT_TRUE(copy.transformed());
    EXPECT_EQ(ParticleTarget::resolve(copy.handle()), &copy);
    EXPECT_EQ(ParticleTarget::resolve(old_handle), source.get());
    // From here the old handle resolves to null, while the copy still answers with its own curves
    // and transform: 50 + 5 = 55.
    source.reset();
    EXPECT_EQ(ParticleTarget::resolve(old_handle), nullptr);
    EXPECT_EQ(ParticleTarget::resolve(copy.handle()), &copy);
    expect_point(copy, 10000, {55, 0});
}

class CurveSkinTest : public SpriteDefaultsSkinTest {};

TEST_F(CurveSkinTest, CurvesThenPathTextAppendedAfterThem)
{
    attach("shape {\n"
           "  curves \"{((0,0),(0,100),(100,100),(100,0))}\"\n"
           "  ai_curves \"0 0 m 10 0 l 10 10 20 10 20 0 c\"\n"
           "}\n"
           "path_only { curves \"{}\"\n ai_curves \"10 20 m 30 40 L\" }\n"
           "moves { curves \"{}\"\n ai_curves \"1 1 m 2 2 m 3 3 l\" }\n"
           "pending { curves \"{}\"\n ai_curves \"1 1 m 2 2\" }\n");
    CurveParticleTarget t;
    t.load(SkinPath("shape"));
    // One segment comes from the brace list and two from the path text, in that order. Only the
    // path text has its y values negated, so the arch keeps its positive heights.
    ASSERT_EQ(t.segments().size(), 3u);
    EXPECT_EQ(t.segments()[0], Bezier({0, 0}, {0, 100}, {100, 100}, {100, 0}));
    EXPECT_EQ(t.segments()[1], Bezier::line({0, 0}, {10, 0}));
    EXPECT_EQ(t.segments()[2], Bezier({10, 0}, {10, -10}, {20, -10}, {20, 0}));
    ASSERT_EQ(t.lengths().size(), 3u);
    float sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(t.lengths()[i], t.segments()[i].length());
        sum += t.lengths()[i];
    }
    EXPECT_FLOAT_EQ(t.total_length(), sum);

    // A second load replaces the chain.
    t.load(SkinPath("path_only"));
    ASSERT_EQ(t.segments().size(), 1u);
    EXPECT_EQ(t.segments()[0], Bezier::line({10, -20}, {30, -40}));
    expect_point(t, 0, {10, -20});

    t.load(SkinPath("moves"));
    ASSERT_EQ(t.segments().size(), 1u);
    EXPECT_EQ(t.segments()[0], Bezier::line({2, -2}, {3, -3}));

    // Two points that no drawing operator uses make no segment. This load succeeds with an empty
    // chain, so the segment and the lengths left by the previous load have to be cleared too.
    t.load(SkinPath("pending"));
    EXPECT_TRUE(t.segments().empty());
    EXPECT_TRUE(t.lengths().empty());
    EXPECT_EQ(t.total_length(), 0.0f);
}

// A load has to read both texts completely before it touches the target. In no_path the two listed
// curves are valid and only the second entry is absent, so storing curves as they are read would
// already have replaced the good one.
TEST_F(CurveSkinTest, AFailedLoadKeepsTheCurvesItHad)
{
    attach("good { curves \"{}\"\n ai_curves \"0 0 m 100 0 l\" }\n"
           "no_path { curves \"{((0,0),(1,1),(2,2),(3,3)) ((3,3),(4,4),(5,5),(6,6))}\" }\n"
           "cut_pair { curves \"{}\"\n ai_curves \"1 1 m 2\" }\n"
           "not_a_number { curves \"{}\"\n ai_curves \"1 1 m x y l\" }\n"
           "cut_list { curves \"{((0,0),(1,1),(2,2),(3,3))\"\n ai_curves \"\" }\n");
    CurveParticleTarget t;
    t.load(SkinPath("good"));
    ASSERT_EQ(t.segments().size(), 1u);
    for (const char* bad : {"no_path", "cut_pair", "not_a_number", "cut_list", "missing"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(t.load(SkinPath(bad)));
        ASSERT_EQ(t.segments().size(), 1u);
        ASSERT_EQ(t.lengths().size(), 1u);
        // The point shows that segments and lengths still belong together after the failure,
        // beyond their counts being right.
        expect_point(t, 10000, {50, 0});
    }
    // The loop has already shown that this load throws; here only the message matters.
    try {
        t.load(SkinPath("cut_pair"));
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("unexcepted end of file reached."), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Effects

SharedPtr<EmitterSprite> emitter() { return SharedPtr<EmitterSprite>(new EmitterSprite); }

// The grandchild sits under a plain sprite, so start() must hand the target to the effect's
// immediate children without searching deeper.
TEST(CurveParticleEffect, StartGivesTheCurvesToDirectChildEmittersOnly)
{
    test::register_blocks();
    SharedPtr<CurveParticleEffect> effect(new CurveParticleEffect);
    auto direct = emitter();
    auto holder = SharedPtr<Sprite>(new Sprite);
    auto grandchild = emitter();
    holder->add_child(grandchild);
    effect->add_child(direct);
    effect->add_child(holder);
    effect->start();
    EXPECT_EQ(ParticleTarget::resolve(direct->target()), &effect->curve_target());
    EXPECT_EQ(ParticleTarget::resolve(grandchild->target()), nullptr);

    // Destroying the effect leaves the emitter it served with a dead target.
    effect->remove_child(direct.get());
    // The local pointer keeps the emitter alive beyond the effect. Its handle then resolves to
    // null instead of pointing at a destroyed target, which is why the emitter has to resolve it
    // at each use.
    effect.reset();
    EXPECT_EQ(ParticleTarget::resolve(direct->target()), nullptr);
}

TEST(CurveParticleEffect, FinishedFiresOnceOnKillAndCopiesStartUnconnected)
{
    test::register_blocks();
    SharedPtr<CurveParticleEffect> effect(new CurveParticleEffect);
    effect->curve_target().set_segments({Bezier::line({0, 0}, {10, 0})});
    int fired = 0;
    effect->finished.connect([&] { ++fired; }, &fired);

    // The clone is made after the connection, so a copied connection would show up as a count of 1
    // when the clone is killed. The curves do come along, under a handle of the clone's own.
    SharedPtr<CurveParticleEffect> copy(rtti::clone(effect.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->curve_target().segments(), effect->curve_target().segments());
    EXPECT_NE(ParticleTarget::resolve(copy->curve_target().handle()),
              ParticleTarget::resolve(effect->curve_target().handle()));
    copy->kill();
    EXPECT_EQ(fired, 0);

    effect->kill();
    // The second kill must not emit again, so listeners can count on a single notice.
    effect->kill();
    EXPECT_EQ(fired, 1);
}

TEST(PowerupAddEffect, PlacementFollowsTheCoefficient)
{
    // The samples fit straight lines between corner values. At 0.35, halfway from 0.1 to 0.6, the
    // scale is (24 + 15) / 2 = 19.5 and the angle half a turn. At 0.8 the last stretch is (0.8 -
    // 0.61) / 0.39 = 0.487 done, and scale and height shrink by that share.
    struct Case {
        float k;
        float scale;
        float angle; // the matrix turns by -angle
        float y;
    } cases[] = {
        {0.0f, 24, 6.2831855f, 384},
        {0.1f, 24, 6.2831855f, 384}, // a boundary belongs to the earlier row
        {0.35f, 19.5f, 3.1415927f, 384},
        {0.6f, 15, 0, 384},
        {0.605f, 15, 0, 384},
        {0.61f, 15, 0, 384},
        {0.8f, 15 - 14.99f * 0.48717949f, 0, 384 - 384 * 0.48717949f},
        {1.0f, 0.01f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const Matrix3 m = PowerupAddEffect::placement(c.k);
        // Elements 0, 1, 3 and 4 hold the scaled rotation, and 6 and 7 the translation, so points
        // are multiplied as rows.
        EXPECT_NEAR(m.m[0], c.scale * std::cos(-c.angle), 2e-4f);
        EXPECT_NEAR(m.m[1], c.scale * std::sin(-c.angle), 2e-4f);
        EXPECT_NEAR(m.m[3], -c.scale * std::sin(-c.angle), 2e-4f);
        EXPECT_NEAR(m.m[4], c.scale * std::cos(-c.angle), 2e-4f);
        EXPECT_FLOAT_EQ(m.m[6], 512.0f);
        EXPECT_NEAR(m.m[7], c.y, 2e-3f);
    }
}

TEST(PowerupAddEffect, UpdatePlacesTheCurvesOnlyWithATimer)
{
    test::register_blocks();
    SharedPtr<PowerupAddEffect> effect(new PowerupAddEffect);
    effect->curve_target().set_segments({Bezier::line({0, 0}, {100, 0})});
    effect->start();
    // With no timer on the effect or above it there is no coefficient, so the update leaves the
    // curves where they were set.
    SpriteBase::tick(*effect, 0);
    EXPECT_FALSE(effect->curve_target().transformed());
    expect_point(effect->curve_target(), 10000, {50, 0});

    // A timer on a parent is the effect's too.
    SharedPtr<Sprite> parent(new Sprite);
    auto* t = new SpriteTimer;
    t->set_period(1000);
    parent->set_timer(t);
    parent->add_child(effect);
    parent->start();
    // The first tick starts the timer and the second comes one full period later, which brings the
    // coefficient to 1. Ticking the parent alone is enough to update the effect.
    SpriteBase::tick(*parent, 0);
    SpriteBase::tick(*parent, 1000);
    ASSERT_TRUE(effect->curve_target().transformed());
    const float k = t->coefficient();
    const Matrix3 expected = PowerupAddEffect::placement(k);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(effect->curve_target().transform().m[i], expected.m[i]) << i;
    // At k = 1 the 100-unit line is a tenth of a unit at the top centre.
    EXPECT_EQ(k, 1.0f);
    // The middle of the line, (50, 0), is scaled by 0.01 to 0.5 and moved to x 512 + 0.5, with y
    // at 0.
    expect_point(effect->curve_target(), 10000, {512.5f, 0});
}

TEST(CurveEffectRecords, TheSpriteRecordRoundTripsAndTheCurvesStayBehind)
{
    test::register_blocks();
    SharedPtr<PowerupAddEffect> effect(new PowerupAddEffect);
    effect->set_name(StrCache("powerup"));
    effect->set_position(Vec2(3, 4));
    effect->curve_target().set_segments({Bezier::line({0, 0}, {10, 0})});
    effect->add_child(emitter());
    // The effect is written through a pointer to its base, and the cast after reading shows that
    // the record restores the derived class.
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, SharedPtr<Sprite>(effect)); });
    SharedPtr<Sprite> back;
    read_bytes(bytes, [&](BStream& s) { read_shared(s, back); });
    auto* read = dynamic_cast<PowerupAddEffect*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name(), StrCache("powerup"));
    EXPECT_EQ(read->position(), Vec2(3, 4));
    ASSERT_EQ(read->children().size(), 1u);
    EXPECT_NE(dynamic_cast<EmitterSprite*>(read->first_child()), nullptr);
    // The curves are not part of the record, so a target read back is empty and has to be given
    // its segments again before its points are of use.
    EXPECT_TRUE(read->curve_target().segments().empty());

    // Written again, the tree gives the same bytes.
    const std::vector<u8> again = write_bytes([&](BStream& s) { write_shared(s, back); });
    EXPECT_EQ(again, bytes);
}

TEST_F(CurveSkinTest, EffectsLoadTheirTargetAndAreMadeByClassName)
{
    attach("sparkle [class tev::PowerupAddEffect] : defaults {\n"
           "  target { curves \"{}\"\n ai_curves \"0 0 m 0 -50 l\" }\n"
           "}\n"
           "no_target [class tev::CurveParticleEffect] : defaults { }\n");
    SharedPtr<Sprite> made = create_sprite_from_class(SkinPath("sparkle"));
    auto* effect = dynamic_cast<PowerupAddEffect*>(made.get());
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->curve_target().segments().size(), 1u);
    // Negating y turns the path into a line from (0, 0) to (0, 50), so the middle index gives (0,
    // 25).
    expect_point(effect->curve_target(), 10000, {0, 25});
    EXPECT_EQ(effect->size(), Vec2(32, 32));

    // The target entry is required: an effect whose skin node lacks it throws on loading instead
    // of going on with an empty chain.
    CurveParticleEffect bare;
    EXPECT_THROW(bare.load(SkinPath("no_target")), Exception);

    const auto& r = rtti::Registry::instance();
    // Registered names carry the leading word "class", while the skin text puts the same full name
    // in square brackets.
    for (const char* name : {"class tev::CurveParticleEffect", "class tev::PowerupAddEffect"}) {
        rtti::ClassBase* c = r.find_class(StrCache::intern(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_GT(c->size(), 0u) << name;
    }
}

} // namespace
} // namespace tev::test
