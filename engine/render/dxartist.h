#pragma once

// The Artist on the draw service's device. It owns the two buffers of the batching scheme, a
// dynamic vertex buffer of 4000 vertices and a static index buffer turning every four vertices into
// two triangles, sets the fixed render and texture-stage states once when they are made (after
// every device reset), and the changing ones when the Artist asks. Vertices are given in design
// coordinates: the clip rectangle becomes the viewport, and the projection maps exactly the clip
// rectangle onto it.

#include <memory>

#include "engine/render/artist.h"
#include "platform/gfx/device.h"

namespace tev {

class DXTexture;
class Window;

class DXArtist : public Artist {
public:
    static constexpr u32 vertex_stride = sizeof(gfx::DeviceVertex);
    static constexpr u32 index_count = default_capacity / 4 * 6;

    // The window is the screen's; the device is always the draw service's current one.
    explicit DXArtist(Window* window);
    ~DXArtist() override;

    // The window's picture copied into a texture; empty on failure. The texture of the previous
    // snapshot is used again once only the artist holds it.
    SharedPtr<Texture> snapshot() override;
    // The client area in design coordinates.
    Rect<float> screen_rect() override;
    u32 pack_color(const Color& color) override { return pack(color); }

    // Each channel clamped to 0..1, × 255 and truncated: a << 24 | r << 16 | g << 8 | b.
    static u32 pack(const Color& color)
    {
        return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
    }

    // Makes both buffers, writes the quad indices and sets the fixed states. False (logged) when a
    // buffer cannot be made or the index buffer cannot be locked.
    bool create_device_objects();
    // Releases the index buffer, then the vertex buffer.
    void release_device_objects();
    // The projection mapping the rectangle onto the viewport, half a pixel up and left.
    void set_projection(const Rect<float>& r);

    Window* window() const { return m_window; }
    gfx::VertexBuffer* vertex_buffer() const { return m_vertex_buffer.get(); }
    gfx::IndexBuffer* index_buffer() const { return m_index_buffer.get(); }

protected:
    void bind_second_texture(gfx::Texture* handle, u32 mode) override;
    void bind_blend_mode(int mode) override;
    void bind_texture_addressing(bool wrap) override;
    void bind_texture(gfx::Texture* handle) override;
    void bind_texture_factor(const Color& color) override;
    // The rectangle's client pixels become the viewport; an empty one draws nothing.
    void bind_scissor(const Rect<float>& r) override;
    void clear_target(const Color& color) override;
    bool begin_frame() override;
    void end_frame() override;
    void draw_batch() override;
    void lock_vertices() override;
    void unlock_vertices() override;

private:
    static u32 channel(float x)
    {
        // NaN fails both tests and packs as 0.
        const float c = x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
        return u32(c * 255.0f) & 0xFF;
    }

    Window* m_window;
    std::unique_ptr<gfx::VertexBuffer> m_vertex_buffer;
    std::unique_ptr<gfx::IndexBuffer> m_index_buffer;
    SharedPtr<DXTexture> m_last_snapshot;
};

} // namespace tev
