// Sprite geometry: world transforms of rotated, scaled and nested sprites, quads and deformers,
// hit tests by shape, pick order, random points and the laziness of prepare.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "tests/engine/sprites/spritenode.h"

namespace tev::test {
namespace {

// Fixes one tolerance for this file. half_pi is a rounded float, so a turned coordinate that
// should be 0 comes out slightly off, and exact comparison would fail.
#define EXPECT_POINT(actual, ex, ey) EXPECT_POINT_NEAR(actual, ex, ey, 1e-4f)

using SpriteGeometryTest = SpriteNodeTest;

TEST_F(SpriteGeometryTest, WorldTransformScalesThenRotatesThenMoves)
{
    // Traced for (1, 0): scaled to (2, 0), turned to (0, 2), moved to (10, 2). Turning before
    // scaling would give (10, 1), so the expected values pin the order.
    auto s = make("s", {10, 0});
    s->set_rotation(half_pi);
    s->set_scale(Vector2<float>(2, 1));
    EXPECT_POINT(s->world_matrix().transform_point({1, 0}), 10, 2);
    EXPECT_POINT(s->world_matrix().transform_point({0, 1}), 9, 0);
    EXPECT_POINT(s->world_position(), 10, 0);
    // No explicit prepare was asked for: reading the world matrix has brought the sprite up to
    // date.
    EXPECT_TRUE(s->is_prepared());
}

TEST_F(SpriteGeometryTest, NestedTransformsFollowTheParentOnlyWithTheFlag)
{
    auto parent = make("parent", {100, 50});
    parent->set_rotation(half_pi);
    parent->set_scale(2.0f);
    auto follows = make("follows", {10, 0});
    follows->add_inherit_flags(IF_TRANSFORMATION);
    auto stays = make("stays", {10, 0});
    auto grandchild = make("grandchild", {0, 5});
    grandchild->add_inherit_flags(IF_TRANSFORMATION);
    parent->add_child(follows);
    parent->add_child(stays);
    follows->add_child(grandchild);

    // The parent doubles (10, 0) to (20, 0), turns it to (0, 20) and adds its own position (100,
    // 50).
    EXPECT_POINT(follows->world_position(), 100, 70);
    EXPECT_POINT(stays->world_position(), 10, 0);
    // (0, 5) in follows' frame: the parent's y axis is (-2, 0).
    EXPECT_POINT(grandchild->world_position(), 90, 70);
    EXPECT_EQ(follows->parent_world_matrix(), parent->world_matrix());
    // Without the flag the parent matrix is the identity, so the sprite's own position already is
    // its world position.
    EXPECT_EQ(stays->parent_world_matrix(), Matrix3());

    // Moving the parent moves the following children at their next prepare.
    parent->set_position(Vector2<float>(0, 0));
    // Staleness has travelled down two levels at once, while the new position is worked out when
    // it is next asked for.
    EXPECT_FALSE(grandchild->is_prepared());
    // follows now sits at (0, 20), and (0, 5) in its frame becomes (-10, 0) after doubling and
    // turning.
    EXPECT_POINT(grandchild->world_position(), -10, 20);
    EXPECT_POINT(stays->world_position(), 10, 0);
    EXPECT_POINT(follows->world_center(), 0 - 2 * 16, 20 + 2 * 16); // centre (16, 16) of the 32 x 32 rectangle
}

TEST_F(SpriteGeometryTest, QuadsAreStoredInWorldCoordinatesAndDeformed)
{
    auto parent = make("parent", {100, 0});
    // The shift of 1000 is far larger than any other number here, so a parent deformer applied
    // without the flag would show at once in y.
    parent->set_deformer(SharedPtr<SpriteDeformer>(new ShiftDeformer(Vector2<float>(0, 1000))));
    auto quad = make<QuadSprite>("quad", {10, 20}, {4, 2});
    quad->set_pivot(Vector2<float>(2, 1));
    quad->set_inherit_bits(~0u, IF_TRANSFORMATION);
    parent->add_child(quad);

    quad->ensure_prepared();
    ASSERT_EQ(quad->quad_count(), 1u);
    // The pointer looks into the sprite's quad storage and is used only until the next change. The
    // later checks fetch quads() again after each prepare.
    const Vertex* v = quad->quads()[0].v;
    // The pivot puts the local corner at (-2, -1). Adding (10, 20) and the parent's (100, 0) gives
    // (108, 19), and the opposite corner lies 4 and 2 further on.
    EXPECT_FLOAT_EQ(v[0].x, 108);
    EXPECT_FLOAT_EQ(v[0].y, 19);
    EXPECT_FLOAT_EQ(v[2].x, 112);
    EXPECT_FLOAT_EQ(v[2].y, 21);

    // The sprite's own deformer, then (with 128) the parent chain's.
    quad->set_deformer(SharedPtr<SpriteDeformer>(new ShiftDeformer(Vector2<float>(1, 0))));
    quad->ensure_prepared();
    EXPECT_FLOAT_EQ(quad->quads()[0].v[0].x, 109);
    EXPECT_FLOAT_EQ(quad->quads()[0].v[0].y, 19);
    quad->add_inherit_flags(IF_DEFORMERS);
    quad->ensure_prepared();
    // Still 109 and not 110: each prepare builds the vertices afresh from the rectangle, so the
    // shift of the previous prepare does not add up.
    EXPECT_FLOAT_EQ(quad->quads()[0].v[0].x, 109);
    EXPECT_FLOAT_EQ(quad->quads()[0].v[0].y, 1019);

    // A deformer whose state test fails leaves the vertices alone.
    quad->deformer()->set_state_condition(1, 1);
    // The condition was changed on the deformer and not through the sprite, so the test marks the
    // sprite stale itself before it prepares again.
    quad->invalidate();
    quad->ensure_prepared();
    EXPECT_FLOAT_EQ(quad->quads()[0].v[0].x, 108);
}

TEST_F(SpriteGeometryTest, PrepareRunsOncePerChange)
{
    auto parent = make<NoteSprite>("parent");
    auto child = make<NoteSprite>("child");
    parent->add_child(child);
    SpriteBase::tick(*parent, 1);
    EXPECT_EQ(parent->prepares, 1);
    EXPECT_EQ(child->prepares, 1);
    SpriteBase::tick(*parent, 2);
    // A hit test and a matrix query both need prepared data, but nothing has changed since the
    // first tick, so they reuse it and the counts stay at 1.
    parent->hit_test({1, 1});
    child->world_matrix();
    EXPECT_EQ(parent->prepares, 1);
    EXPECT_EQ(child->prepares, 1);
    parent->move_by(Vector2<float>(1, 0));
    SpriteBase::tick(*parent, 3);
    EXPECT_EQ(parent->prepares, 2);
    EXPECT_EQ(child->prepares, 2); // invalidate reached it

    // An unprepared sprite stops the walk: its children are left as they are.
    auto top = make("top");
    auto below = make("below");
    top->add_child(below);
    // Only the child is prepared here. The invalidate that follows finds top already stale and
    // ends there, so it does not reach the child.
    below->ensure_prepared();
    top->invalidate();
    EXPECT_TRUE(below->is_prepared());
}

TEST_F(SpriteGeometryTest, RectangleHitsIncludeTheLeftAndTopEdgesOnly)
{
    auto s = make("s", {10, 20}, {30, 40});
    // The hit area is half open, 10 <= x < 40 and 20 <= y < 60, so two sprites placed side by side
    // do not both claim their common edge.
    EXPECT_TRUE(s->hit_test({10, 20}));
    EXPECT_TRUE(s->hit_test({39.99f, 59.99f}));
    EXPECT_FALSE(s->hit_test({40, 30}));
    EXPECT_FALSE(s->hit_test({20, 60}));
    EXPECT_FALSE(s->hit_test({9.99f, 30}));

    // A negative width still covers the area between the two edges.
    s->set_size(Vector2<float>(-30, 40));
    // A width of -30 from x = 10 spans -20 to 10, so 15, which a positive width would cover, is
    // now outside.
    EXPECT_TRUE(s->hit_test({-20, 30}));
    EXPECT_TRUE(s->hit_test({9, 30}));
    EXPECT_FALSE(s->hit_test({15, 30}));
}

TEST_F(SpriteGeometryTest, EllipseIsHitInsideAndMissedAtItsCornerAndFarEdges)
{
    auto s = make("s", {0, 0}, {100, 50});
    s->set_shape(shape_ellipse);
    struct Case {
        Vector2<float> point;
        bool hit;
    };
    // The centre is (50, 25) and the radii are 50 and 25. For (85, 45) the sum is 0.49 + 0.64 =
    // 1.13, outside; for (80, 40) it is 0.36 + 0.36 = 0.72, inside. (0, 25) and (100, 25) both
    // give exactly 1, but the far edge is excluded as it is for a rectangle.
    for (const Case& c : {Case{{50, 25}, true}, Case{{99, 25}, true}, Case{{0, 25}, true}, Case{{50, 0}, true},
                          Case{{1, 1}, false}, Case{{99, 49}, false}, Case{{100, 25}, false}, Case{{50, 50}, false},
                          Case{{85, 45}, false}, Case{{80, 40}, true}})
        EXPECT_EQ(s->hit_test(c.point), c.hit) << c.point.x << ", " << c.point.y;
}

TEST_F(SpriteGeometryTest, HitTestsFollowRotationScaleAndNesting)
{
    // 20 x 10 around its centre, turned a quarter, doubled: covers x 90..110, y 80..120.
    auto turned = make("turned", {100, 100}, {20, 10});
    turned->center_pivot();
    turned->set_rotation(half_pi);
    turned->set_scale(2.0f);
    // Seen from the centre the point is (5, 15). Turning back and halving gives local (7.5, -2.5),
    // within the half sizes 10 and 5.
    EXPECT_TRUE(turned->hit_test({105, 115}));
    EXPECT_TRUE(turned->hit_test({91, 81}));
    // Without the turn the sprite would cover x 80..120 and y 90..110 and contain this point.
    EXPECT_FALSE(turned->hit_test({115, 100}));
    EXPECT_FALSE(turned->hit_test({100, 125}));

    // An ellipse inside it, following its transform: local 10 x 10 at the parent's origin.
    auto ellipse = make("ellipse", {0, 0}, {10, 10});
    ellipse->center_pivot();
    ellipse->set_shape(shape_ellipse);
    ellipse->add_inherit_flags(IF_TRANSFORMATION);
    turned->add_child(ellipse);
    EXPECT_TRUE(ellipse->hit_test({100, 100}));
    EXPECT_TRUE(ellipse->hit_test({100, 109}));
    // With the parent's doubling this is a circle of radius 10 around (100, 100). The offset (8,
    // 8) has 64 + 64 = 128, more than 100, though it lies within the square.
    EXPECT_FALSE(ellipse->hit_test({108, 108})); // the corner of its square
    EXPECT_FALSE(ellipse->hit_test({89.5f, 100}));
    EXPECT_FALSE(ellipse->hit_test({100, 110.5f}));

    // "parent" asks the parent; "visible" and unknown shapes are never hit on a plain sprite.
    ellipse->set_shape(shape_parent);
    // This point is outside the circle but inside the parent, so the hit can only come from the
    // parent's shape.
    EXPECT_TRUE(ellipse->hit_test({105, 115}));
    EXPECT_FALSE(ellipse->hit_test({115, 100}));
    auto orphan = make("orphan");
    orphan->set_shape(shape_parent);
    // (1, 1) lies within the default 32 x 32 rectangle, so the miss is due to the shape and not to
    // the position. Without a parent there is nobody to ask.
    EXPECT_FALSE(orphan->hit_test({1, 1}));
    orphan->set_shape(shape_visible);
    EXPECT_FALSE(orphan->hit_test({1, 1}));
    orphan->set_shape(static_cast<SpriteShape>(-1));
    EXPECT_FALSE(orphan->hit_test({1, 1}));
}

TEST_F(SpriteGeometryTest, PickTakesTheTopmostPickableSprite)
{
    auto root = make("root", {0, 0}, {100, 100});
    root->set_pick_mode(2);
    auto under = make("under", {0, 0}, {50, 50});
    under->set_pick_mode(2);
    auto over = make("over", {20, 20}, {50, 50});
    over->set_pick_mode(2);
    auto group = make("group", {0, 0}, {100, 100}); // the default mode 1: only its children
    auto leaf = make("leaf", {60, 60}, {10, 10});
    leaf->set_pick_mode(2);
    root->add_child(under);
    root->add_child(over);
    root->add_child(group);
    group->add_child(leaf);

    EXPECT_EQ(root->pick({30, 30}), over.get());
    EXPECT_EQ(root->pick({10, 10}), under.get());
    // over covers this point as well, but group was added after it, so the whole subtree of group
    // is asked first.
    EXPECT_EQ(root->pick({65, 65}), leaf.get());
    EXPECT_EQ(root->pick({90, 90}), root.get()); // group never answers for itself
    EXPECT_EQ(root->pick({150, 150}), nullptr);
    EXPECT_EQ(group->pick({90, 90}), nullptr);

    // Each way of taking over out of the pick is undone before the next is tried, so each check
    // has one cause. kill comes last, as it is not undone.
    over->set_hidden(true);
    EXPECT_EQ(root->pick({30, 30}), under.get());
    over->set_hidden(false);
    // The condition wants bit 0 of the state word, which nothing here has set.
    over->set_state_condition(1, 1);
    EXPECT_EQ(root->pick({30, 30}), under.get());
    over->reset_state_condition();
    over->kill();
    EXPECT_EQ(root->pick({30, 30}), under.get());

    group->set_pick_mode(0); // nothing below it either
    EXPECT_EQ(root->pick({65, 65}), root.get());
    root->set_pick_mode(1);
    // In mode 1 the root does not answer for itself, while the next check shows that its children
    // are still found.
    EXPECT_EQ(root->pick({90, 90}), nullptr);
    EXPECT_EQ(root->pick({10, 10}), under.get());
}

TEST_F(SpriteGeometryTest, RandomPointsLieInTheShapeAndTheSearchEnds)
{
    auto s = make("s", {10, 20}, {100, 50});
    crt_srand(7);
    // The search draws y before x, so the expected values must be drawn in that order too;
    // swapping the two lines would exchange the coordinates.
    const int ry = crt_rand();
    const int rx = crt_rand();
    crt_srand(7);
    // A draw is at most 32767, so dividing by 32768 keeps the point short of the right and bottom
    // edges, which a hit test excludes.
    EXPECT_POINT(s->random_point(), 10 + rx * 100 / 32768.0f, 20 + ry * 50 / 32768.0f);

    s->set_shape(shape_ellipse);
    crt_srand(11);
    for (int i = 0; i < 200; ++i) {
        const Vector2<float> p = s->random_point();
        EXPECT_TRUE(s->hit_test(p)) << p.x << ", " << p.y;
    }

    // Nothing can ever pass: the search gives up after its bounded tries at the centre.
    s->set_shape(shape_visible);
    crt_srand(3);
    EXPECT_POINT(s->random_point(), 60, 45);
    crt_srand(3);
    // Each try takes two draws. Skipping exactly that many and comparing the next number proves
    // that the search uses all its tries and not one more.
    for (int i = 0; i < 2 * Sprite::max_random_tries; ++i)
        crt_rand();
    const int next = crt_rand();
    crt_srand(3);
    s->random_point();
    EXPECT_EQ(crt_rand(), next);

    auto empty = make("empty", {5, 5}, {0, 0});
    // With no width or height, each draw and the centre all fall on the sprite's position, so the
    // result does not depend on the seed.
    EXPECT_POINT(empty->random_point(), 5, 5);
}

TEST_F(SpriteGeometryTest, RectanglesOfThePlacement)
{
    auto s = make("s", {10.7f, -3.9f}, {20.9f, 8.2f});
    s->set_pivot(Vector2<float>(2.5f, -1.5f));
    EXPECT_EQ(s->local_rect(), Rectf(-2.5f, 1.5f, 20.9f, 8.2f));
    // Conversion cuts towards zero: -2.5 becomes -2, where rounding down would give -3.
    EXPECT_EQ(s->local_rect_int(), Recti(-2, 1, 20, 8));
    EXPECT_EQ(s->parent_rect(), Recti(-2 + 10, 1 - 3, 20, 8));
    // This centre is in the sprite's own frame and keeps its fractions: the position (10.7, -3.9)
    // is not part of it.
    EXPECT_POINT(s->center(), -2.5f + 10.45f, 1.5f + 4.1f);

    // Values beyond the integer range stay defined.
    s->set_size(Vector2<float>(1e20f, -1e20f));
    // Converting a float beyond the range of int is undefined in C++, so the expected results are
    // the limits of the type. The smallest int is written as a difference because 2147483648 does
    // not fit an int.
    EXPECT_EQ(s->parent_rect().width, 2147483647);
    EXPECT_EQ(s->parent_rect().height, -2147483647 - 1);
}

} // namespace
} // namespace tev::test

#undef EXPECT_POINT
