#pragma once

// One rectangle of a parent texture presented as a texture of its own. Every coordinate it gives
// is in the parent's normalised space, so vertices drawn with it bind the parent and batch with
// the rest of the atlas page.

#include "engine/render/texture.h"
#include "engine/res/reshandle.h"

namespace tev {

class SubTexture : public Texture {
public:
    SubTexture() = default;

    // Takes the parent and the rectangle (texels of the parent); the sizes become the rectangle's.
    void set(const ResHandle<Texture>& parent, const Rect<int>& rect);

    gfx::Texture* native_handle() const override;
    // Not possible on a shared page: logged and ignored.
    void mix(Texture* other) override;
    u32 pixel(Vector2<int> texel) override;
    u32 pixel_at(Vector2<float> uv) override;
    Vector2<float> uv_of_point(Vector2<float> p) const override;
    Rect<float> uv_of_rect(const Rect<int>& r) const override;
    void uv_rect(Rect<float>& uv, Vector2<float> size, ArtTexturePlacement placement, Vector2<int> begin,
                 Vector2<int> extent) const override;

    const ResHandle<Texture>& parent() const { return m_parent; }
    const Rect<int>& rect() const { return m_rect; }

private:
    SharedPtr<Texture> parent_texture() const;

    ResHandle<Texture> m_parent;
    Rect<int> m_rect{0, 0, 1, 1};
};

} // namespace tev
