/*
 * Draws a plain rectangle in the sprite's colour, either filled or as four edge lines: changing
 * m_solid invalidates the sprite, build_quads then lays down the matching corners and draw_self
 * sends them untextured.
 */
#include "engine/sprites/framesprite.h"

#include "engine/base/class.h"
#include "engine/render/artist.h"
#include "engine/skin/skinreader.h"

namespace tev {

void FrameSprite::load(const SkinPath& path)
{
    Sprite::load(path);
    static const StrCache k_solid("solid");
    SkinPath p(path);
    read_skin_child(p, k_solid, m_solid);
    invalidate();
}

void FrameSprite::build_quads()
{
    SpriteQuad& q = set_quad_count(1)[0];
    const float x = -m_pivot.x, y = -m_pivot.y;
    // At width 10 and pivot 0 a filled quad ends at x = 10, while an outline's right edge runs at
    // 9.
    const float w = m_solid ? m_size.x : m_size.x - 1.0f;
    const float h = m_solid ? m_size.y : m_size.y - 1.0f;
    q.v[0] = Vertex(x, y, m_color);
    q.v[1] = Vertex(x + w, y, m_color);
    q.v[2] = Vertex(x + w, y + h, m_color);
    q.v[3] = Vertex(x, y + h, m_color);
}

void FrameSprite::draw_self(Artist& artist)
{
    artist.set_render_state(m_render_state);
    artist.set_texture(nullptr);
    artist.set_second_texture(nullptr);
    ensure_prepared();
    const SpriteQuad* q = quads();
    for (u32 i = 0, n = quad_count(); i < n; ++i) {
        if (m_solid) {
            artist.draw_quad(q[i].v);
            continue;
        }
        // The modulo closes the loop: the last edge joins corner 3 to corner 0.
        for (int e = 0; e < 4; ++e)
            artist.draw_line(q[i].v[e], q[i].v[(e + 1) % 4]);
    }
}

void FrameSprite::set_solid(bool solid)
{
    m_solid = solid;
    invalidate();
}

void register_frame_sprite_types() { rtti::register_class<FrameSprite, Sprite>(); }

} // namespace tev
