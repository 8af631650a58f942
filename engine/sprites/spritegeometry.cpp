/*
 * Keeps a sprite's world matrix and quads in a cache that is filled on first use and dropped by
 * invalidate. Queries that need the matrix go through ensure_prepared, which runs prepare: it
 * takes the parent's matrix, rebuilds the quads in local coordinates, then transforms and deforms
 * them in place. Hit tests carry a world point back to local space through the inverse matrix, and
 * pick and random_point are built on them. Code that changes an input such as position or size has
 * to invalidate, or the old matrix and quads stay in use.
 */
#include "engine/sprites/sprite.h"

#include <cmath>
#include <limits>

#include "engine/base/crtrand.h"

// The sprite's geometry: the prepared world matrix and quads, rectangles, hit tests, picking and
// random points.

namespace tev {

namespace {

// Truncation toward zero that stays defined for values beyond the int range (and NaN).
int trunc_int(float v)
{
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31, so that value itself already gives 2147483647
    // and whatever reaches the cast fits an int.
    if (v >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

void Sprite::invalidate()
{
    // An unprepared sprite ends the walk. Preparing a child that inherits the transformation
    // prepares its parent first, which is what lets the subtree be skipped here.
    if (!m_prepared)
        return;
    m_prepared = false;
    note_wake_change();
    for_each_child([](Sprite* c) { c->invalidate(); });
}

void Sprite::ensure_prepared() const
{
    if (m_prepared)
        return;
    // Preparing fills the cache only; sprites are never const objects, so this is sound.
    const_cast<Sprite*>(this)->prepare();
    // prepare returns with the flag false, so only this line marks the cache as filled.
    m_prepared = true;
}

const Matrix3& Sprite::world_matrix() const
{
    ensure_prepared();
    return m_world;
}

Vector2<float> Sprite::world_position() const
{
    ensure_prepared();
    return {m_world.m[6], m_world.m[7]};
}

Matrix3 Sprite::parent_world_matrix()
{
    if (m_inherit & IF_TRANSFORMATION) {
        if (Sprite* p = parent_sprite()) {
            p->ensure_prepared();
            return p->m_world;
        }
    }
    return Matrix3();
}

Rect<float> Sprite::local_rect() const { return Rect<float>(-m_pivot.x, -m_pivot.y, m_size.x, m_size.y); }

Rect<int> Sprite::local_rect_int() const
{
    return Rect<int>(trunc_int(-m_pivot.x), trunc_int(-m_pivot.y), trunc_int(m_size.x), trunc_int(m_size.y));
}

Rect<int> Sprite::parent_rect() const
{
    // Pivot and position are truncated one by one: 0.6 from the pivot plus a position of 0.6 gives
    // 0, not the 1 that their sum of 1.2 would. Rotation and scale play no part.
    return Rect<int>(trunc_int(-m_pivot.x) + trunc_int(m_position.x), trunc_int(-m_pivot.y) + trunc_int(m_position.y),
                     trunc_int(m_size.x), trunc_int(m_size.y));
}

Vector2<float> Sprite::center() const
{
    return {-m_pivot.x + m_size.x / 2.0f, -m_pivot.y + m_size.y / 2.0f};
}

Vector2<float> Sprite::world_center()
{
    ensure_prepared();
    return m_world.transform_point(center());
}

SpriteQuad* Sprite::set_quad_count(u32 n)
{
    // Zero or one quad uses the member m_quad, so m_quads points at storage even for 0. The vector
    // only grows, and growing it can move the quads, so pointers from an earlier call must not be
    // kept.
    if (n <= 1) {
        m_quads = &m_quad;
    } else {
        if (m_more_quads.size() < n)
            m_more_quads.resize(n);
        m_quads = m_more_quads.data();
    }
    m_quad_count = n;
    return m_quads;
}

void Sprite::prepare()
{
    // The parent first: its prepare may hand this sprite a new rectangle before the quads are built.
    const Matrix3 p = parent_world_matrix();
    // The quads must be rebuilt in local coordinates on each run, because the loop below
    // overwrites them with world coordinates; a second pass over the same vertices would apply the
    // matrix twice.
    build_quads();

    const float c = std::cos(m_rotation);
    const float s = std::sin(m_rotation);
    // Scale acts first, then rotation, then position, then the parent's matrix. With scale 2, a
    // quarter turn and position (10, 0), the local point (1, 0) lands on (10, 2) in the parent's
    // space.
    const float l0 = m_scale.x * c, l1 = m_scale.x * s;
    const float l3 = -m_scale.y * s, l4 = m_scale.y * c;
    const float l6 = m_position.x, l7 = m_position.y;
    const float* P = p.m;
    m_world = Matrix3(P[0] * l0 + P[3] * l1, P[1] * l0 + P[4] * l1, 0.0f,
                      P[0] * l3 + P[3] * l4, P[1] * l3 + P[4] * l4, 0.0f,
                      P[0] * l6 + P[3] * l7 + P[6], P[1] * l6 + P[4] * l7 + P[7], 1.0f);

    // Deformers that ask for the world matrix meanwhile must not prepare again.
    m_prepared = true;
    const float* W = m_world.m;
    SpriteDeformer* own = m_deformer.get();
    const bool chain = (m_inherit & IF_DEFORMERS) != 0 && m_parent;
    for (u32 q = 0; q < m_quad_count; ++q) {
        for (Vertex& v : m_quads[q].v) {
            const float x = v.x, y = v.y;
            v.x = W[0] * x + W[3] * y + W[6];
            v.y = W[1] * x + W[4] * y + W[7];
            if (own)
                own->apply(v);
            if (!chain)
                continue;
            // Climbs for as long as each link has IF_DEFORMERS, applying the nearest ancestor's
            // deformer first. An ancestor without a deformer is passed over; a sprite without the
            // flag ends the climb.
            for (Sprite *below = this, *above = parent_sprite(); above && (below->m_inherit & IF_DEFORMERS);
                 below = above, above = above->parent_sprite()) {
                if (above->m_deformer)
                    above->m_deformer->apply(v);
            }
        }
    }
    m_prepared = false;

    for_each_child([this](Sprite* c) { inherit_from_parent(this, c); });
}

bool Sprite::hit_test(const Vector2<float>& point) const
{
    if (m_shape == shape_parent) {
        Sprite* p = parent_sprite();
        return p && p->hit_test(point);
    }
    if (m_shape != shape_rectangle && m_shape != shape_ellipse)
        return false;
    ensure_prepared();
    Matrix3 inverse;
    m_world.inverse(inverse);
    const Vector2<float> l = inverse.transform_point(point);

    Rect<float> r = local_rect();
    // A negative size is turned round before the test: x 0 with width -10 becomes x -10 with width
    // 10.
    if (r.width < 0.0f) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0.0f) {
        r.y += r.height;
        r.height = -r.height;
    }
    // The near edges count as inside and the far ones do not, so a width of 10 from 0 takes 0 but
    // not 10. An empty rectangle fails here, which keeps the ellipse below from dividing by 0.
    if (!(l.x >= r.x && l.y >= r.y && l.x < r.x + r.width && l.y < r.y + r.height))
        return false;
    if (m_shape == shape_rectangle)
        return true;
    // The offsets are fractions of the full size, so the ellipse is a circle of radius 0.5,
    // squared 0.25. In a 10 by 4 rectangle at the origin, (9, 2) gives 0.16 and hits; (9, 3.5)
    // gives about 0.30 and misses.
    const float dx = (l.x - (r.x + r.width * 0.5f)) / r.width;
    const float dy = (l.y - (r.y + r.height * 0.5f)) / r.height;
    return dx * dx + dy * dy <= 0.25f;
}

Sprite* Sprite::pick(const Vector2<float>& point)
{
    // Mode 0 shuts out the whole subtree, mode 1 lets only descendants be found, and other modes
    // test this sprite after them.
    if (m_pick_mode == 0)
        return nullptr;
    if (!is_active(false) || m_visibility != visible)
        return nullptr;
    Sprite* found = nullptr;
    if (for_each_child([&](Sprite* c) { return (found = c->pick(point)) != nullptr; }, false, ChildOrder::backward))
        return found;
    if (m_pick_mode == 1)
        return nullptr;
    return hit_test(point) ? this : nullptr;
}

Vector2<float> Sprite::random_point()
{
    const Rect<int> ri = parent_rect();
    const Rect<float> r(float(ri.x), float(ri.y), float(ri.width), float(ri.height));
    // No point may ever pass (an empty rectangle, a shape nothing hits, a placement away from the
    // parent rectangle): the search gives up.
    for (int i = 0; i < max_random_tries; ++i) {
        // y is drawn before x; swapping the lines would give other points for the same seed. A
        // draw of 16384 is the middle of the side.
        const float y = r.y + float(crt_rand()) * r.height / 32768.0f;
        const float x = r.x + float(crt_rand()) * r.width / 32768.0f;
        if (hit_test(Vector2<float>(x, y)))
            return {x, y};
    }
    // The fallback is the middle of the rectangle, which hit_test need not accept.
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

} // namespace tev
