/*
 * Checks three deformers that move a sprite's vertices while the sprite is prepared, mostly by
 * comparing corners_of output with positions worked out by hand. The morph shifts vertices lying
 * on stored source points, the lens pushes them along the ray from the sprite's position, and the
 * trail shows them through older matrices picked by their distance from the pivot. Each deformer
 * hangs on a sprite through set_deformer, so a changed property has to drop the prepared vertices
 * before new corners appear. Every record is also written, read back and tried with its bytes cut
 * short.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/lensdeformer.h"
#include "engine/anim/morphdeformer.h"
#include "engine/anim/traildeformer.h"
#include "tests/engine/anim/effecttest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

using V2 = Vector2<float>;
using Corners = std::vector<V2>;

class DeformerTest : public FxTreeTest {
protected:
    // Builds the sprite most cases share. With a zero pivot the position is the top-left corner:
    // position (100, 50) and size (40, 20) span x 100 to 140 and y 50 to 70. More cells give a
    // finer grid, so vertices also lie inside the quad.
    static SharedPtr<GridSprite> quad(V2 position, V2 size, V2 pivot = {}, int cells = 1)
    {
        SharedPtr<GridSprite> s = fx_sprite<GridSprite>("quad", position, size);
        s->set_pivot(pivot);
        s->cells = cells;
        return s;
    }

    // Compares corners in the order corners_of gives them, which for one cell runs round the quad:
    // top left, top right, bottom right, bottom left.
    static void expect_corners(Sprite& s, const Corners& expected, float eps = 1e-3f)
    {
        const Corners got = corners_of(s);
        // A fatal assertion leaves just this helper, not the calling test. It keeps the loop from
        // indexing past the end of expected.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_VEC_NEAR(got[i], expected[i], eps);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Morph

TEST_F(DeformerTest, MorphFillsOneIdentityPairPerCornerAtRestart)
{
    SharedPtr<GridSprite> s = quad({100, 50}, {40, 20});
    const Corners plain = corners_of(*s);
    SharedPtr<MorphDeformer> morph(new MorphDeformer);
    s->set_deformer(morph);
    ASSERT_EQ(morph->vertexes().size(), 4u);
    // The pairs go row by row, so the bottom-left corner comes third, unlike the round order of
    // corners_of.
    const V2 order[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_VEC_NEAR(morph->vertexes()[i].source, order[i], 1e-6f);
        EXPECT_EQ(morph->vertexes()[i].source, morph->vertexes()[i].target);
    }
    expect_corners(*s, plain);

    // Pairs are kept over a restart, even when the sprite changed.
    s->set_size(V2(80, 80));
    morph->restart();
    EXPECT_EQ(morph->vertexes().size(), 4u);
    EXPECT_VEC_NEAR(morph->vertexes()[1].source, V2(1, 0), 1e-6f);
}

TEST_F(DeformerTest, MorphMovesTheVerticesOnItsSources)
{
    SharedPtr<GridSprite> s = quad({100, 50}, {40, 20});
    SharedPtr<MorphDeformer> morph(new MorphDeformer);
    s->set_deformer(morph);
    // Preparing first gives the later is_prepared check its meaning: the flag must be seen to fall
    // because of PO_SET.
    s->ensure_prepared();
    float targets[8] = {0.2f, 0, 0.8f, 0, 0, 1, 1, 1};
    int n = 0;
    // The count is in floats, not pairs: four targets of two coordinates make 8. The sources are
    // not part of the property.
    morph->property(PropertyOwner::PO_COUNT, MorphDeformer::SP_MORPH_VERTEXES, &n);
    ASSERT_EQ(n, 8);
    morph->property(PropertyOwner::PO_SET, MorphDeformer::SP_MORPH_VERTEXES, targets);
    EXPECT_FALSE(s->is_prepared());
    // The top edge is narrowed to its middle 60 percent.
    expect_corners(*s, {{108, 50}, {132, 50}, {140, 70}, {100, 70}});
    float back[8] = {};
    // Reading with id -1 yields the same eight floats as the property's own id.
    morph->property(PropertyOwner::PO_GET, -1, back);
    EXPECT_EQ(std::vector<float>(back, back + 8), std::vector<float>(targets, targets + 8));

    // A vertex 0.002 normalised units off every source stays.
    Vertex off(100.08f, 50, Color(1, 1, 1, 1));
    // In x the vertex is 0.08 / 40 = 0.002 from the nearest source, so the matching tolerance has
    // to stay below that.
    morph->deform(off);
    EXPECT_FLOAT_EQ(off.x, 100.08f);
    EXPECT_FLOAT_EQ(off.y, 50);
}

TEST_F(DeformerTest, MorphWorksInTheSpritesOwnFrame)
{
    // Turned a quarter and scaled: the normalised corners follow the sprite.
    SharedPtr<GridSprite> s = quad({0, 0}, {10, 10}, {5, 5});
    s->set_rotation(1.5707963f);
    s->set_scale(V2(2, 2));
    SharedPtr<MorphDeformer> morph(new MorphDeformer);
    s->set_deformer(morph);
    ASSERT_EQ(morph->vertexes().size(), 4u);
    // The bottom-right corner pulled into the centre.
    std::vector<MorphDeformer::Pair> pairs = morph->vertexes();
    for (MorphDeformer::Pair& p : pairs) {
        // The pair is found by its source, not its index, so this test does not depend on the
        // order in which the pairs were filled.
        if (std::fabs(p.source.x - 1) < 1e-4f && std::fabs(p.source.y - 1) < 1e-4f)
            p.target = V2(0.5f, 0.5f);
    }
    morph->set_vertexes(pairs);
    // The sprite must be prepared anew for corners_of to show the replaced targets.
    s->invalidate();
    const Corners c = corners_of(*s);
    // The target (0.5, 0.5) is the middle of the quad, where the pivot lies, so neither turn nor
    // scale moves it from the position (0, 0).
    EXPECT_VEC_NEAR(c[2], V2(0, 0), 1e-3f);
    // The untouched corner is (-5, -5) from the pivot, (-10, -10) after scaling, and the quarter
    // turn maps (x, y) to (-y, x), giving (10, -10).
    EXPECT_VEC_NEAR(c[0], V2(10, -10), 1e-3f);
}

TEST_F(DeformerTest, MorphWithoutPairsAndItsRecord)
{
    SharedPtr<Sprite> plain = fx_sprite("plain");
    SharedPtr<MorphDeformer> morph(new MorphDeformer);
    plain->set_deformer(morph);
    EXPECT_TRUE(morph->vertexes().empty());
    // Starting from -1 shows that the count of 0 is really written.
    int n = -1;
    morph->property(PropertyOwner::PO_COUNT, MorphDeformer::SP_MORPH_VERTEXES, &n);
    EXPECT_EQ(n, 0);
    float sentinel = 7;
    // With no pairs there is nothing to copy out, so the caller's float must keep its 7.
    morph->property(PropertyOwner::PO_GET, MorphDeformer::SP_MORPH_VERTEXES, &sentinel);
    EXPECT_EQ(sentinel, 7.0f);
    plain->ensure_prepared();
    morph->property(PropertyOwner::PO_SET, MorphDeformer::SP_MORPH_VERTEXES, &sentinel);
    // Setting the property invalidates the sprite even when there are no targets to take.
    EXPECT_FALSE(plain->is_prepared());
    LogCapture errors("error");
    // An id that the deformer does not know is reported in the error log and does not throw.
    morph->property(PropertyOwner::PO_COUNT, 21001, &n);
    EXPECT_TRUE(errors.contains("Property not found."));

    MorphDeformer m;
    m.set_vertexes({{{0, 0}, {0.1f, 0.2f}}, {{1, 1}, {0.9f, 0.8f}}});
    const auto bytes = write_bytes([&](BStream& s) { m.write(s); });
    MorphDeformer back;
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    ASSERT_EQ(back.vertexes().size(), 2u);
    EXPECT_EQ(back.vertexes()[1].target, V2(0.9f, 0.8f));
    auto newer = bytes;
    // The record's first byte carries the version, and for the morph 1 is already too new.
    newer[0] = 1;
    EXPECT_EQ(read_error(newer, [](BStream& s) { MorphDeformer().read(s); }),
              "Stream [memory buffer]: unsupported version.");
    // Each read starts from a new deformer, so nothing left from an earlier cut can hide a
    // failure.
    expect_every_cut_fails(bytes, [] { return [](BStream& s) { MorphDeformer().read(s); }; });
}

// ---------------------------------------------------------------------------------------------
// Lens

TEST_F(DeformerTest, LensPushesVerticesInsideItsCircle)
{
    SharedPtr<Sprite> s = fx_sprite("s", {200, 100});
    SharedPtr<LensDeformer> lens(new LensDeformer);
    s->set_deformer(lens);
    struct Case {
        float radius, warp;
        V2 from; // relative to the centre
        V2 to;
    };
    // Inside the circle a distance d becomes d + (radius - d) * warp: 20 + 80 * 0.5 = 60, and with
    // warp -1 it is 20 - 80 = -60, on the far side. Warp 1 sends (3, 4) to the rim at (60, 80).
    // The rim and beyond stay, as does the centre, which has no direction, and a radius of 0 or
    // less turns the lens off.
    const Case cases[] = {
        {100, 0.5f, {20, 0}, {60, 0}},   {100, 0.5f, {100, 0}, {100, 0}}, {100, 0.5f, {101, 0}, {101, 0}},
        {100, 0.5f, {0, -20}, {0, -60}}, {100, 0, {30, 40}, {30, 40}},    {100, 1, {3, 4}, {60, 80}},
        {100, -1, {20, 0}, {-60, 0}},    {100, 0.5f, {0, 0}, {0, 0}},     {0, 0.5f, {20, 0}, {20, 0}},
        {-10, 0.5f, {5, 0}, {5, 0}},
    };
    for (const Case& c : cases) {
        lens->set_radius(c.radius);
        lens->set_warp(c.warp);
        Vertex v(200 + c.from.x, 100 + c.from.y, Color(0.5f, 0.5f, 0.5f, 1), 0.25f, 0.75f);
        lens->deform(v);
        EXPECT_NEAR(v.x, 200 + c.to.x, 1e-3f) << c.radius << " " << c.warp << " " << c.from.x;
        EXPECT_NEAR(v.y, 100 + c.to.y, 1e-3f) << c.radius << " " << c.warp << " " << c.from.y;
        // The lens changes the position alone; texture coordinates and colour pass through.
        EXPECT_EQ(v.u0, 0.25f);
        EXPECT_EQ(v.r, 0.5f);
    }

    // Through the sprite: the vertices of a grid inside the circle move outward, the rim stays.
    SharedPtr<GridSprite> g = quad({0, 0}, {40, 40}, {20, 20}, 2);
    SharedPtr<LensDeformer> l(new LensDeformer);
    l->set_radius(20);
    g->set_deformer(l);
    // The first cell's corners are 28.3, 20 and 0 units from the centre for indices 0, 1 and 2,
    // against a radius of 20.
    const Corners c = corners_of(*g);
    EXPECT_VEC_NEAR(c[1], V2(0, -20), 1e-3f); // (0, -20) lies on the rim
    EXPECT_VEC_NEAR(c[0], V2(-20, -20), 1e-3f); // outside
    EXPECT_VEC_NEAR(c[2], V2(0, 0), 1e-3f);     // the centre

    // Setting a property prepares the sprite again.
    g->ensure_prepared();
    float w = 0.25f;
    l->property(PropertyOwner::PO_SET, LensDeformer::SP_LENS_WARP, &w);
    EXPECT_FALSE(g->is_prepared());
    EXPECT_EQ(l->warp(), 0.25f);
    std::vector<int> ids;
    const PropertyOwner::Lister list = [&](int id) { ids.push_back(id); };
    // PO_LIST takes a callback through the data argument that PO_GET and PO_SET use for values,
    // hence the cast away from const.
    l->property(PropertyOwner::PO_LIST, -1, const_cast<PropertyOwner::Lister*>(&list));
    EXPECT_EQ(ids, (std::vector<int>{22000, 22001}));

    LensDeformer rec;
    rec.set_radius(33);
    rec.set_warp(-0.5f);
    const auto bytes = write_bytes([&](BStream& s) { rec.write(s); });
    LensDeformer back;
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.radius(), 33.0f);
    EXPECT_EQ(back.warp(), -0.5f);
    expect_every_cut_fails(bytes, [] { return [](BStream& s) { LensDeformer().read(s); }; });
}

// ---------------------------------------------------------------------------------------------
// Trail

// A 40 x 40 quad centred on its pivot with a trail, moved right at 0.1 units per ms by ticks
// every 10 ms; with samples 5 ms apart at least, every tick records one.
class TrailTest : public DeformerTest {
protected:
    void SetUp() override
    {
        DeformerTest::SetUp();
        s = quad({0, 0}, {40, 40}, {20, 20});
        // The period is far longer than the last tick used by these tests, 50000 ms, so the timer
        // does not end during a run.
        s->set_timer(fx_timer(1000000));
        trail->set_sample_interval(5);
        s->set_deformer(trail);
    }

    // Places the sprite before each tick, so the sample taken at t holds the position speed * t. A
    // second call goes on where the first stopped. The end should be a multiple of 10, or the next
    // call starts with a wider step: after 25 the ticks jump from 20 to 35.
    void move_until(int end, float speed = 0.1f)
    {
        for (int t = next; t <= end; t += 10) {
            s->set_position(V2(speed * static_cast<float>(t), 0));
            SpriteBase::tick(*s, t);
        }
        next = end + 10;
    }

    SharedPtr<GridSprite> s;
    SharedPtr<TrailDeformer> trail{new TrailDeformer};
    int next = 0;
};

TEST_F(TrailTest, ASpriteAtRestLooksUnchanged)
{
    move_until(800, 0);
    // The extent is the largest distance of a corner from the pivot: sqrt(20 * 20 + 20 * 20), or
    // sqrt(800).
    EXPECT_NEAR(trail->extent(), std::sqrt(800.0f), 1e-4f);
    expect_corners(*s, {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}});
    // The history is bounded by the trail length.
    EXPECT_LE(trail->samples().size(), 51u);
}

TEST_F(TrailTest, AMovingSpriteTrailsItsCorners)
{
    // The present position is x 20, yet the corners show the matrix of time 0. All four lie at the
    // full extent and so have the longest delay.
    move_until(200);
    // Every corner's delay reaches before the oldest sample: the oldest matrix is used as it is.
    expect_corners(*s, {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}});

    // The oldest kept sample is that of 510 ms, taken at x 51, which puts the left edge at 51 - 20
    // = 31 and the right edge at 71.
    move_until(1000);
    // Samples up to 500 ms old were dropped when the one of 1000 ms came: the corners show the
    // oldest kept one, 490 ms back (49 units behind the present 100).
    expect_corners(*s, {{31, -20}, {71, -20}, {71, 20}, {31, 20}});
}

TEST_F(TrailTest, BetweenSamplesTheNewestFollowsThePresent)
{
    trail->set_sample_interval(10);
    move_until(20);
    // The tick at 10 lies within the interval of the sample of 0, which it overwrote.
    ASSERT_EQ(trail->samples().size(), 2u);
    EXPECT_EQ(trail->samples().front().time, 0);
    // The first sample keeps its time 0 but holds the matrix of the tick at 10, whose x
    // translation is 0.1 * 10 = 1. The tick at 20 is more than the interval away from time 0 and
    // opens a new sample.
    EXPECT_FLOAT_EQ(trail->samples().front().matrix.m[6], 1.0f);
    EXPECT_EQ(trail->samples().back().time, 20);
}

TEST_F(TrailTest, AHorizontalMeasureDelaysOnlyByTheDistanceAlongX)
{
    trail->set_distance_mode(TrailDeformer::horizontal);
    s->set_pivot(V2(0, 20));
    // The pivot changed after the trail was attached, so the run starts again with the new shape
    // before the first tick.
    s->restart();
    move_until(1000);
    // The left corners lie at the pivot's x: they show the present.
    const Corners c = corners_of(*s);
    EXPECT_NEAR(c[0].x, 100, 1e-3f);
    EXPECT_NEAR(c[3].x, 100, 1e-3f);
    // The right corners lie 40 units from the pivot along x, the whole extent, so they lag by the
    // full 49 units. The left ones have distance 0 and no delay.
    EXPECT_NEAR(c[1].x, 140 - 49, 1e-3f);
    EXPECT_NEAR(c[2].x, 140 - 49, 1e-3f);
}

TEST_F(TrailTest, AVeryLongTrailKeepsABoundedHistory)
{
    trail->set_trail_length(INT_MAX);
    trail->set_sample_interval(0);
    // Ticks from 0 to 50000 offer 5001 samples, and no age limit drops them, so the cap decides.
    // The newest sample must survive it, which means old ones give way.
    move_until(50000);
    EXPECT_EQ(trail->samples().size(), TrailDeformer::max_samples);
    EXPECT_EQ(trail->samples().back().time, 50000);
}

TEST_F(TrailTest, NoExtentLeavesTheVerticesInPlace)
{
    s->set_size(V2(0, 0));
    s->set_pivot(V2(0, 0));
    s->restart();
    move_until(600);
    // With extent 0, a distance taken as a share of the extent would be 0 / 0. The vertices must
    // stay finite and show the present x, 0.1 * 600 = 60.
    EXPECT_EQ(trail->extent(), 0.0f);
    for (const V2& c : corners_of(*s)) {
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
        EXPECT_NEAR(c.x, 60, 1e-3f);
    }
}

TEST_F(TrailTest, DistancesAndTheRecord)
{
    struct Case {
        i32 mode;
        V2 p;
        float distance;
    };
    // Mode 0 is the straight distance, 1 the absolute x and 2 the absolute y; the negative
    // coordinates show that the sign is dropped.
    for (const Case& c : {Case{0, {3, -4}, 5}, Case{1, {-3, 4}, 3}, Case{2, {3, -4}, 4}}) {
        trail->set_distance_mode(c.mode);
        EXPECT_EQ(trail->calculate_distance(c.p), c.distance) << c.mode;
    }
    LogCapture errors("error");
    trail->set_distance_mode(5);
    // An unknown mode yields distance 0, which means no delay, along with an entry in the error
    // log.
    EXPECT_EQ(trail->calculate_distance(V2(3, 4)), 0.0f);
    EXPECT_TRUE(errors.contains("Unimplemented code in function"));

    TrailDeformer t;
    t.set_trail_length(300);
    t.set_sample_interval(25);
    t.set_distance_mode(2);
    const auto bytes = write_bytes([&](BStream& s) { t.write(s); });
    TrailDeformer back;
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.trail_length(), 300);
    EXPECT_EQ(back.sample_interval(), 25);
    EXPECT_EQ(back.distance_mode(), 2);
    // Version 0 has no distance mode: the current one stays.
    auto v0 = bytes;
    v0[0] = 0;
    // The mode is the record's last field and four bytes wide, so cutting the tail leaves the
    // layout of version 0.
    v0.resize(v0.size() - 4);
    TrailDeformer old;
    old.set_distance_mode(1);
    read_bytes(v0, [&](BStream& s) { old.read(s); });
    EXPECT_EQ(old.distance_mode(), 1);
    auto newer = bytes;
    // Versions 0 and 1 can be read; 2 is the first to be refused.
    newer[0] = 2;
    EXPECT_EQ(read_error(newer, [](BStream& s) { TrailDeformer().read(s); }),
              "Stream [memory buffer]: unsupported version.");
    expect_every_cut_fails(bytes, [] { return [](BStream& s) { TrailDeformer().read(s); }; });
}

} // namespace
} // namespace tev::test
