#include "engine/render/subtexture.h"

#include <exception>

#include "engine/base/exception.h"

namespace tev {

namespace {

// The parent for a call that ends before anything can drop it (asked per sprite and per vertex
// drawn, and whenever quads are rebuilt): the typed handle's pointer, without a strong copy.
// Null as parent_texture gives it.
Texture* parent_in_use(const ResHandle<Texture>& parent)
{
    try {
        return parent.get();
    } catch (const std::exception&) {
        // The manager has logged it; a missing parent reads as opaque black.
        return nullptr;
    }
}

} // namespace

void SubTexture::set(const ResHandle<Texture>& parent, const Rect<int>& rect)
{
    m_parent.release();
    m_parent = parent;
    m_rect = rect;
    m_width = m_image_width = rect.width;
    m_height = m_image_height = rect.height;
}

SharedPtr<Texture> SubTexture::parent_texture() const
{
    try {
        SharedPtr<ResRecord> record = m_parent.resolve();
        return record ? dynamic_pointer_cast<Texture>(record->resource) : SharedPtr<Texture>();
    } catch (const std::exception&) {
        // The manager has logged it; a missing parent reads as opaque black.
        return {};
    }
}

gfx::Texture* SubTexture::native_handle() const
{
    Texture* p = parent_in_use(m_parent);
    return p ? p->native_handle() : nullptr;
}

void SubTexture::mix(Texture*) { TEV_UNIMPLEMENTED(); }

u32 SubTexture::pixel(Vector2<int> texel)
{
    SharedPtr<Texture> p = parent_texture();
    return p ? p->pixel({texel.x + m_rect.x, texel.y + m_rect.y}) : 0xFF000000u;
}

u32 SubTexture::pixel_at(Vector2<float> uv)
{
    SharedPtr<Texture> p = parent_texture();
    return p ? p->pixel_at(uv) : 0xFF000000u;
}

Vector2<float> SubTexture::uv_of_point(Vector2<float> pt) const
{
    Texture* p = parent_in_use(m_parent);
    return p ? p->uv_of_point({pt.x + float(m_rect.x), pt.y + float(m_rect.y)}) : Vector2<float>();
}

Rect<float> SubTexture::uv_of_rect(const Rect<int>& r) const
{
    Texture* p = parent_in_use(m_parent);
    return p ? p->uv_of_rect(Rect<int>(r.x + m_rect.x, r.y + m_rect.y, r.width, r.height)) : Rect<float>();
}

void SubTexture::uv_rect(Rect<float>& uv, Vector2<float> size, ArtTexturePlacement placement, Vector2<int> begin,
                         Vector2<int> extent) const
{
    // Asked whenever an image sprite's quads are rebuilt: a moving or fading one, every frame.
    Texture* p = parent_in_use(m_parent);
    if (!p)
        return;
    const Vector2<int> shifted(begin.x + m_rect.x, begin.y + m_rect.y);
    switch (placement) {
    case atp_texel:
        p->uv_rect(uv, size, atp_texel, shifted, {1, 1});
        break;
    case atp_full:
    case atp_tile: // a sub-texture cannot wrap: tiling gives the whole rectangle
        uv = p->uv_of_rect(m_rect);
        break;
    case atp_stretch:
        p->uv_rect(uv, size, atp_stretch, shifted, extent);
        break;
    default:
        break;
    }
}

} // namespace tev
