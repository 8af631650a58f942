#pragma once

// The one drawing interface. The Artist collects primitives of one kind with one set of device
// states into a batch in a single locked vertex buffer, and hands the batch to the device only when
// something forces it: another primitive kind, a full buffer, another texture, render state or
// texture factor, another clip rectangle, or the end of the frame. Colour and transform are
// applied per vertex as it is written, so they never break a batch. The device work sits behind
// the virtual operations a back end implements (DXArtist).
//
// A kept frame (begin_kept_scene) holds its batches and state changes in memory and hands them to
// the device at its end only when they differ from the last presented frame's, or the picture went
// stale meanwhile (mark_stale; any texture's pixels changed): an unchanged screen is neither drawn
// nor presented. Work that reads the picture mid-frame commits the kept part first (commit_kept).

#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/types.h"
#include "engine/render/vertex.h"

namespace tev {

namespace gfx {
struct DeviceVertex;
class Texture;
} // namespace gfx

class Texture;

class Artist {
public:
    static constexpr u32 default_capacity = 4000;

    Artist();
    virtual ~Artist();
    Artist(const Artist&) = delete;
    Artist& operator=(const Artist&) = delete;

    // --- Back end, part one: what callers use directly.

    // A texture holding the picture drawn so far; empty on failure.
    virtual SharedPtr<Texture> snapshot() = 0;
    // The render target in design coordinates, letterbox bars included.
    virtual Rect<float> screen_rect() = 0;
    // Kept in its place in a kept frame; else at once (clear_target).
    void clear(const Color& color);
    // ARGB with each channel clamped to 0..1 and truncated after × 255.
    virtual u32 pack_color(const Color& color) = 0;

    // --- Frame

    // Once per frame before drawing; false when the frame cannot be drawn (it is then skipped).
    bool begin_scene();
    // Draws what is left and presents the frame.
    void end_scene();
    bool in_scene() const { return m_in_scene; }

    // begin_scene for a kept frame: nothing reaches the device before end_scene, which presents
    // the frame only when it differs from the last presented one or the picture is stale. Never
    // fails: a device that cannot draw shows at end_scene (the frame is then not presented).
    bool begin_kept_scene();
    // Whether the last end_scene presented its frame.
    bool presented() const { return m_presented; }
    // The next kept frame presents whatever it holds: the window's pixels were lost or changed
    // behind the primitives' back (exposed, resized, a device reset).
    void mark_stale() { m_stale = true; }
    // Hands what the kept frame holds so far to the device; the rest of it is drawn directly.
    void commit_kept();

    // --- Drawing

    // Four vertices in order around the quad: triangles (0, 1, 2) and (2, 3, 0).
    void draw_quad(const Vertex v[4]);
    void draw_triangle(const Vertex v[3]);
    void draw_line(const Vertex& a, const Vertex& b);
    // The texture's image over the destination, tinted by the colour. The second texture stays as bound.
    void draw_texture(Texture* texture, const Rect<float>& destination, const Color& color);
    void fill_rect(const Rect<float>& r, const Color& color);
    void fill_rect(const Rect<int>& r, const Color& color)
    {
        fill_rect(Rect<float>(float(r.x), float(r.y), float(r.width), float(r.height)), color);
    }
    // Opaque red, untextured.
    void draw_line(Vector2<float> a, Vector2<float> b);
    // The outline of the rectangle's pixels as four lines.
    void draw_frame(const Rect<float>& r, const Color& color);

    // --- State

    void set_texture(Texture* texture);
    void set_second_texture(Texture* texture);
    void set_textures(Texture* first, Texture* second)
    {
        set_texture(first);
        set_second_texture(second);
    }
    void clear_texture();
    void clear_second_texture();
    void set_render_state(u32 word);
    void set_texture_factor(const Color& color);
    // Render state 0, white texture factor, no textures.
    void reset_state();
    // Draws the current batch now.
    void flush();

    // --- Stacks

    void push_transform() { m_transform_stack.push_back(m_transform); }
    void push_transform(Vector2<float> offset)
    {
        push_transform();
        translate(offset);
    }
    void push_transform(Vector2<int> offset) { push_transform(Vector2<float>(float(offset.x), float(offset.y))); }
    // current = current × m: m acts first, in local coordinates.
    void multiply_transform(const Matrix3& m) { m_transform = Matrix3::multiply(m_transform, m); }
    void set_transform(const Matrix3& m) { m_transform = m; }
    // A translation in local coordinates, without a push.
    void translate(Vector2<float> t) { m_transform.translate(t); }
    void pop_transform();
    const Matrix3& transform() const { return m_transform; }

    // Pushes the global colour, then multiplies it channel by channel by c.
    void push_color(const Color& c)
    {
        m_color_stack.push_back(m_global_color);
        m_global_color = {m_global_color.r * c.r, m_global_color.g * c.g, m_global_color.b * c.b,
                          m_global_color.a * c.a};
    }
    void pop_color();
    const Color& global_color() const { return m_global_color; }

    // Clips to the rectangle (in local coordinates) within the current clip rectangle.
    void push_scissor(const Rect<float>& r);
    void push_scissor(const Rect<int>& r)
    {
        push_scissor(Rect<float>(float(r.x), float(r.y), float(r.width), float(r.height)));
    }
    void pop_scissor();
    const Rect<float>& scissor() const { return m_scissor; }

    // --- Statistics

    u32 fps() const { return m_fps; }
    // Kept frames that matched the last presented one and were not presented, over the last
    // whole second (like fps) and since the artist was made.
    u32 skipped_per_second() const { return m_skipped_fps; }
    u64 skipped_frames() const { return m_skipped_total; }
    // The previous frame's draw calls and triangles, this frame's area (in design units squared).
    u32 draw_calls() const { return m_draw_calls[1]; }
    u32 triangles() const { return m_triangles[1]; }
    float area() const { return m_area[0]; }
    u32 frame_draw_calls() const { return m_draw_calls[0]; }
    u32 frame_triangles() const { return m_triangles[0]; }

    // --- Inspection (tests, statistics)

    u32 render_state() const { return m_state; }
    gfx::Texture* texture_handle() const { return m_texture; }
    gfx::Texture* second_texture_handle() const { return m_second_texture; }
    const Color& texture_factor() const { return m_texture_factor; }
    PrimitiveKind primitive_kind() const { return m_kind; }
    u32 vertex_count() const { return m_count; }
    u32 capacity() const { return m_capacity; }
    // Vertices per primitive of the current kind.
    u32 primitive_size() const { return m_kind == PrimitiveKind::lines ? 2 : m_kind == PrimitiveKind::triangles ? 3 : 4; }
    u32 primitive_count() const { return m_count / primitive_size(); }
    bool vertices_locked() const { return m_vertices != nullptr; }

protected:
    // --- Back end, part two: device work. The base bodies only keep the caches.

    virtual void bind_second_texture(gfx::Texture* handle, u32 /*mode*/) { m_second_texture = handle; }
    virtual void bind_blend_mode(int mode) = 0;
    virtual void bind_texture_addressing(bool wrap) = 0;
    virtual void bind_texture(gfx::Texture* handle) { m_texture = handle; }
    virtual void bind_texture_factor(const Color& color) { m_texture_factor = color; }
    virtual void bind_scissor(const Rect<float>& r) { m_scissor = r; }
    virtual void bind_primitive_kind(PrimitiveKind kind) { m_kind = kind; }
    virtual void clear_target(const Color& color) = 0;
    virtual bool begin_frame() = 0;
    virtual void end_frame() = 0;
    virtual void draw_batch() = 0;
    // Logs "Vertex Buffer already locked" when locked; empties the batch. A back end sets the
    // vertex pointer; a failed lock leaves it null, and primitives are then dropped.
    virtual void lock_vertices();
    // Logs "Vertex Buffer already unlocked" when unlocked; clears the pointer.
    virtual void unlock_vertices();

    // Opens room for n vertices of the kind: the write position, or null when the primitive is
    // dropped (no locked buffer, or an empty clip rectangle).
    gfx::DeviceVertex* begin_primitive(PrimitiveKind kind, u32 n);
    // The device vertex of v under the current transform and global colour.
    void put_vertex(gfx::DeviceVertex& out, const Vertex& v, float offset);

    gfx::DeviceVertex* m_vertices = nullptr;
    u32 m_count = 0;
    gfx::Texture* m_texture = nullptr;
    gfx::Texture* m_second_texture = nullptr;
    Color m_texture_factor{1.0f, 1.0f, 1.0f, 1.0f};
    Rect<float> m_scissor;
    PrimitiveKind m_kind = PrimitiveKind::quads;

private:
    // A state change or a batch of a kept frame. Plain words, every field set, so that two frames
    // compare byte for byte.
    struct KeptOp {
        u32 kind;
        u32 a;
        u64 handle;
        float f[4];
    };
    enum KeptKind : u32 { kept_blend, kept_addressing, kept_texture, kept_second, kept_factor, kept_scissor,
                          kept_primitive, kept_batch, kept_clear };

    void add_area(const gfx::DeviceVertex* v, u32 n);
    void count_frame(bool presented);
    // The back end's operations, or, in a kept frame, the entry that stands for them.
    void use_blend_mode(int mode);
    void use_texture_addressing(bool wrap);
    void use_texture(gfx::Texture* handle);
    void use_second_texture(gfx::Texture* handle, u32 mode);
    void use_texture_factor(const Color& color);
    void use_scissor(const Rect<float>& r);
    void use_primitive_kind(PrimitiveKind kind);
    void open_vertices();
    void close_vertices();
    void keep(u32 kind, u32 a = 0, const void* handle = nullptr, const float* f = nullptr);
    // The kept entries handed to the device after its begin_frame; false when the device cannot
    // draw now.
    bool replay();
    bool kept_matches_last() const;


    bool m_in_scene = false;
    Matrix3 m_transform;
    Color m_global_color{1.0f, 1.0f, 1.0f, 1.0f};
    u32 m_capacity = default_capacity;
    int m_fps_clock = 0;
    u32 m_frames = 0;
    u32 m_fps = 0;
    // [0] this frame, [1] the previous one.
    u32 m_draw_calls[2] = {0, 0};
    u32 m_triangles[2] = {0, 0};
    float m_area[2] = {0.0f, 0.0f};
    u32 m_state = 0;
    std::vector<Matrix3> m_transform_stack;
    std::vector<Rect<float>> m_scissor_stack;
    std::vector<Color> m_color_stack;

    bool m_presented = false;
    // The frame is being kept in memory.
    bool m_keeping = false;
    // The frame handed to the device reached it (false when a commit found the device unable).
    bool m_frame_open = false;
    bool m_stale = true;
    // Texture::pixel_changes when this kept frame and the last presented one began.
    u64 m_pixel_changes = 0;
    u64 m_last_pixel_changes = 0;
    u32 m_skipped = 0;
    u32 m_skipped_fps = 0;
    u64 m_skipped_total = 0;
    std::vector<gfx::DeviceVertex> m_scratch;
    std::vector<KeptOp> m_ops;
    std::vector<gfx::DeviceVertex> m_kept_vertices;
    // The last presented kept frame.
    std::vector<KeptOp> m_last_ops;
    std::vector<gfx::DeviceVertex> m_last_vertices;
};

} // namespace tev
