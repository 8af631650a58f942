/*
 * Moves vertices near the sprite's world position along the line that joins them to it. Both
 * settings are also offered as properties, and ids that are neither of them go on to
 * SpriteDeformer.
 */
#include "engine/anim/lensdeformer.h"

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/sprites/sprite.h"

namespace tev {

void LensDeformer::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    SpriteDeformer::write(s);
    out << m_radius << m_warp;
}

void LensDeformer::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    SpriteDeformer::read(s);
    in >> m_radius >> m_warp;
}

void LensDeformer::deform(Vertex& v)
{
    Sprite* s = sprite();
    if (!s)
        return;
    const Vector2<float> c = s->world_position();
    const Vector2<float> d(v.x - c.x, v.y - c.y);
    // At the centre there is no direction to push in, and L / r would divide by zero.
    if (d.x == 0.0f && d.y == 0.0f)
        return;
    const float r = d.length();
    // Also keeps every vertex in place for a radius of 0 or less.
    if (!(r <= m_radius))
        return;
    const float k = r / m_radius;
    // With radius 100, warp 0.5 and r 20, k is 0.2 and L is 60, so the offset triples. At the rim
    // k is 1 and L equals the radius, which leaves no jump against the vertices outside.
    const float L = ((1.0f - k) * m_warp + k) * m_radius;
    const Vector2<float> p = c + d * (L / r);
    v.x = p.x;
    v.y = p.y;
}

void LensDeformer::property(int op, int id, void* data)
{
    auto set = [this](float& field, float value) {
        field = value;
        if (Sprite* s = sprite())
            s->invalidate();
    };
    if (answer<float>(
            op, id, data, SP_LENS_RADIUS, "Lens Radius", 1, [this](float* out) { *out = m_radius; },
            [&](const float* in) { set(m_radius, *in); }))
        return;
    if (answer<float>(
            op, id, data, SP_LENS_WARP, "Lens Warp", 1, [this](float* out) { *out = m_warp; },
            [&](const float* in) { set(m_warp, *in); }))
        return;
    SpriteDeformer::property(op, id, data);
}

} // namespace tev
