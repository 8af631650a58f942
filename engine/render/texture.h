#pragma once

// Textures as the renderer and the sprites see them. A Texture knows its size and the part of it
// that holds the image (textures are padded to powers of two) and turns texel positions into the
// normalised coordinates vertices carry. DXTexture is the device texture behind it: made from an
// image file held in memory or empty (screen snapshots), with pixel reads and the merge of a
// separate alpha image. Sub-textures of an atlas are Textures that answer with their page's
// native handle, so the Artist batches them together.

#include <memory>
#include <string>

#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/res/resource.h"
#include "platform/gfx/device.h"

namespace tev {

class Buffer;

// How a texture is laid over a drawn rectangle (the image sprite's "placement").
enum ArtTexturePlacement : i32 {
    atp_texel = 0,      // one texel per unit of the drawn size
    atp_full = 1,       // the whole image stretched over the rectangle
    atp_stretch = 2,    // a texel rectangle stretched over the rectangle
    atp_tile = 3,       // repeated once per extent; needs wrap addressing
    atp_projective = 4, // computed by the sprite itself
};

class Texture : public Resource {
public:
    Texture() = default;
    ~Texture() override = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The device texture to bind; textures are compared by it, so sub-textures of one page share it.
    virtual gfx::Texture* native_handle() const = 0;
    // Takes the other texture's blue channel as this one's alpha. Throws on failure.
    virtual void mix(Texture* other) = 0;
    // ARGB of one texel; opaque black when it cannot be read.
    virtual u32 pixel(Vector2<int> texel) = 0;
    virtual u32 pixel_at(Vector2<float> uv) = 0;

    // (p.x / width, p.y / height).
    virtual Vector2<float> uv_of_point(Vector2<float> p) const;
    // The rectangle in normalised coordinates: (x / width, y / height, w / width, h / height).
    virtual Rect<float> uv_of_rect(const Rect<int>& r) const;
    // The coordinates of the top-left corner and the span to the opposite corner for a rectangle of
    // the given size drawn with the placement. Placements from atp_projective on leave uv as it was.
    virtual void uv_rect(Rect<float>& uv, Vector2<float> size, ArtTexturePlacement placement, Vector2<int> begin,
                         Vector2<int> extent) const;

    // p scaled from the area onto the image, shifted by offset and clamped to the image.
    Vector2<float> uv_clamped(Vector2<int> area, Vector2<int> offset, Vector2<float> p) const;

    // Counts every texture made and every lock for writing, over all textures: a picture drawn
    // under one count looks the same while the count stays.
    static u64 pixel_changes() { return s_pixel_changes; }
    static void note_pixel_change() { ++s_pixel_changes; }

    i32 width() const { return m_width; }
    i32 height() const { return m_height; }
    i32 image_width() const { return m_image_width; }
    i32 image_height() const { return m_image_height; }
    Vector2<int> size() const { return {m_width, m_height}; }
    Vector2<int> image_size() const { return {m_image_width, m_image_height}; }

protected:
    static inline u64 s_pixel_changes = 0;
    i32 m_width = 0;
    i32 m_height = 0;
    i32 m_image_width = 0;
    i32 m_image_height = 0;
};

class DXTexture : public Texture {
public:
    // Format requests by their low four bits.
    static constexpr u32 request_x8r8g8b8 = 8; // 7 too
    static constexpr u32 request_a8r8g8b8 = 15;

    explicit DXTexture(u32 request = 0) : m_request(request) {}
    ~DXTexture() override;

    gfx::Texture* native_handle() const override { return m_texture.get(); }
    // Needs two DXTextures of equal size, this one requested as 15 and the other as 8. Throws
    // Exception "Texture mix error: ..." after logging.
    void mix(Texture* other) override;
    u32 pixel(Vector2<int> texel) override;
    // The texel at (uv * size), truncated toward zero.
    u32 pixel_at(Vector2<float> uv) override;

    // The texture of an image file: the buffer's whole content decoded, its sides raised to powers
    // of two, the image at the top-left. False when no texture was made. On the draw service's
    // device unless one is given; error (when given) gets the decoder's reason.
    bool create_from_file(Buffer& buffer, std::string* error = nullptr);
    bool create_from_file(gfx::Device& device, Buffer& buffer, std::string* error = nullptr);
    bool create_from_memory(gfx::Device& device, const void* data, std::size_t size, std::string* error = nullptr);
    // A texture of the next powers of two holding an image of the given size.
    bool create_empty(Vector2<int> size, gfx::Format format);
    bool create_empty(gfx::Device& device, Vector2<int> size, gfx::Format format);

    // Locks level 0: the rectangle (x, y, w, h) when w and h are both non-zero, else all of it.
    // Failure logs "DXTexture::lock failed." and gives false.
    bool lock(gfx::LockedRect& out, bool read_only, int x = 0, int y = 0, int w = 0, int h = 0);
    // Failure logs "DXTexture::unlock failed.".
    void unlock();

    u32 request() const { return m_request; }
    // The device format the request asks for; unknown when it asks for none.
    gfx::Format requested_format() const;
    // Releases the device texture; the sizes stay.
    void release();

private:
    // Fills the sizes from level 0 and logs a format other than the requested one on "dxtex".
    bool take_level(gfx::Format asked);

    std::unique_ptr<gfx::Texture> m_texture;
    u32 m_request;
};

// The render block of register_all: the texture handle.
void register_render_types();

} // namespace tev

TEV_TYPE_NAME(tev::Texture, "class tev::Texture");
TEV_TYPE_NAME(tev::ArtTexturePlacement, "enum tev::ArtTexturePlacement");
