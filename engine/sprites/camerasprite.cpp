/*
 * Shows a sprite's children as seen through a movable rectangle. view_matrix maps the design
 * screen onto that rectangle, and draw_self applies the inverse to what is drawn until draw_post.
 * m_blind tells draw_post whether a scissor was pushed too, so the two calls must come in pairs.
 */
#include "engine/sprites/camerasprite.h"

#include <cmath>

#include "engine/base/class.h"
#include "engine/base/storage.h"
#include "engine/render/artist.h"

namespace tev {

namespace {

// Uses the upper 2 x 2 part only, which is enough because view_matrix fixes the third column at 0,
// 0, 1.
float determinant(const Matrix3& c) { return c.m[0] * c.m[4] - c.m[1] * c.m[3]; }

} // namespace

void CameraSprite::write(BStream& s) const
{
    write_version(s, 0);
    Sprite::write(s);
}

void CameraSprite::read(BStream& s)
{
    read_version(s, 0);
    Sprite::read(s);
}

Matrix3 CameraSprite::view_matrix()
{
    const Matrix3& M = world_matrix();
    const float sx = m_size.x / design_width;
    const float sy = m_size.y / design_height;
    const float a0 = M.m[0] * sx, a1 = M.m[1] * sx;
    const float b0 = M.m[3] * sy, b1 = M.m[4] * sy;
    // Example: a 512 x 384 camera with pivot (256, 192), unrotated at (100, 50), has scale 0.5 and
    // translation (-28, -46), so design point (256, 192) lands on (100, 50).
    return Matrix3(a0, a1, 0.0f, b0, b1, 0.0f, M.m[6] - a0 * m_pivot.x - b0 * m_pivot.y,
                   M.m[7] - a1 * m_pivot.x - b1 * m_pivot.y, 1.0f);
}

bool CameraSprite::has_view()
{
    const Matrix3 c = view_matrix();
    const float det = determinant(c);
    // NaN compares unequal to 0, so the finite test is needed as well.
    return det != 0.0f && std::isfinite(det) && std::isfinite(c.m[6]) && std::isfinite(c.m[7]);
}

void CameraSprite::draw_self(Artist& artist)
{
    artist.set_render_state(m_render_state);
    artist.push_transform();
    artist.push_color(m_color);
    ensure_prepared();
    const Matrix3 c = view_matrix();
    m_blind = !has_view();
    if (m_blind) {
        // A camera of no area sees nothing; its inverse would be made of infinities and NaN.
        artist.push_scissor(Rect<float>(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    Matrix3 inverse;
    c.inverse(inverse);
    artist.multiply_transform(inverse);
}

void CameraSprite::draw_post(Artist& artist)
{
    if (m_blind) {
        artist.pop_scissor();
        m_blind = false;
    }
    artist.pop_color();
    artist.pop_transform();
}

void register_camera_sprite_types() { rtti::register_class<CameraSprite, Sprite>(); }

} // namespace tev
