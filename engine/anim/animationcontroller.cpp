/*
 * Turns the timer's coefficient into a frame number, and that number into a pixel offset that
 * becomes the corner of the sprite's texture window. The window size is worked out afresh on each
 * apply from the placement, so no current frame is kept between calls. Start and count come from
 * the skin, a stored record or the setters.
 */
#include "engine/anim/animationcontroller.h"

#include <algorithm>
#include <exception>

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/render/texture.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/imagesprite.h"

namespace tev {

Vector2<int> pixel_size(const Sprite& sprite) { return round_vector(sprite.size()); }

void AnimationController::write(BStream& s) const
{
    write_version(s, 0);
    SpriteController::write(s);
    static_cast<AutoStream&>(s) << m_start << m_count;
}

void AnimationController::read(BStream& s)
{
    read_version(s, 0);
    SpriteController::read(s);
    static_cast<AutoStream&>(s) >> m_start >> m_count;
}

void AnimationController::load(const SkinPath& path)
{
    SpriteController::load(path);
    SkinPath p(path);
    static const StrCache k_start("start");
    static const StrCache k_count("count");
    static const StrCache k_secondary("secondary");
    read_skin_child(p, k_start, m_start);
    read_skin_child(p, k_count, m_count);
    read_skin_child(p, k_secondary, m_secondary);
}

void AnimationController::apply()
{
    const SpriteTimer* timer = effective_timer();
    if (!timer || m_count < 1)
        return;
    auto* image = dynamic_cast<ImageSprite*>(sprite());
    if (!image)
        return;

    const float k = timer->coefficient();
    // In 64 bits: a record may hold any start and count, and the window then lies far past the
    // texture.
    const i64 i = std::min<i64>(m_count - 1, static_cast<i64>(static_cast<float>(m_count) * k));
    // m_start counts from 1 and frame from 0, hence the - 1. Start 3, count 4 and coefficient 0.5
    // give i = 2 and frame = 4; at 1.0 the minimum holds i at 3.
    const i64 frame = static_cast<i64>(m_start) + i - 1;

    const ResHandle<Texture>& handle = m_secondary ? image->secondary_texture() : image->texture();
    Texture* texture = nullptr;
    try {
        texture = handle.get();
    } catch (const std::exception&) {
        // A texture that cannot be loaded counts as unresolved.
        texture = nullptr;
    }

    Vector2<int> f;
    switch (m_secondary ? image->secondary_placement() : image->placement()) {
    case atp_full:
        f = texture ? texture->size() : Vector2<int>(1, 1);
        break;
    case atp_stretch:
    case atp_tile:
        f = m_secondary ? image->secondary_tsize() : image->tsize();
        break;
    default:
        f = pixel_size(*image);
        break;
    }
    // A frame without width or height has no place in a grid.
    if (f.x == 0 || f.y == 0)
        return;

    // Without a texture the grid is a single column. A window wider than the texture gives 0
    // columns, which must not reach the division below.
    const i64 columns = texture ? texture->width() / f.x : 1;
    if (columns <= 0)
        return;
    // Frame 4 with a 64 x 32 window on a texture 256 wide has 4 columns, so it begins at (0, 32).
    const Vector2<int> begin(static_cast<i32>(f.x * (frame % columns)), static_cast<i32>(f.y * (frame / columns)));
    if (m_secondary)
        image->set_secondary_tbegin(begin);
    else
        image->set_tbegin(begin);
}

} // namespace tev
