/*
 * Collects transformed vertices into batches and sends a batch off when the primitive kind, a
 * texture, the clip rectangle or other device state changes, or when the buffer is full. The
 * setters flush and then call a use_ method, which binds at once in a direct frame and records the
 * change in m_ops in a kept one. At end_scene() a kept frame is compared with the last one that
 * reached the device: an identical frame is skipped, any other is carried out by replay(). Drawing
 * belongs between a successful begin call and end_scene().
 */
#include "engine/render/artist.h"

#include <cmath>
#include <cstring>

#include "engine/base/exception.h"
#include "engine/base/system.h"
#include "engine/render/texture.h"

namespace tev {

namespace {

constexpr Color k_white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color k_red{1.0f, 0.0f, 0.0f, 1.0f};

float cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// The corners of a quad mostly share one colour, bit for bit: their packed colour is then the same,
// and is worked out once.
bool same_colour(const Vertex& a, const Vertex& b) { return std::memcmp(&a.r, &b.r, 4 * sizeof(float)) == 0; }

// The vertex's colour under the global colour.
Color tinted(const Vertex& v, const Color& g) { return Color(v.r * g.r, v.g * g.g, v.b * g.b, v.a * g.a); }

// A vertex placed by the transform, its colour already packed.
void put_corner(gfx::DeviceVertex& out, const Matrix3& transform, const Vertex& v, float offset, u32 color)
{
    // The translation sits in m[6] and m[7]. The offset is added after the transform, so the scale
    // does not affect it: x = 10 moved by 5 with offset 0.5 gives 15.5.
    const float* m = transform.m;
    out.x = m[0] * v.x + m[3] * v.y + m[6] + offset;
    out.y = m[1] * v.x + m[4] * v.y + m[7] + offset;
    out.z = 0.5f;
    out.color = color;
    out.u0 = v.u0;
    out.v0 = v.v0;
    out.u1 = v.u1;
    out.v1 = v.v1;
}

} // namespace

Artist::Artist() : m_fps_clock(timer_ms()) {}

Artist::~Artist() = default;

// Frame ------------------------------------------------------------------------------------------

bool Artist::begin_scene()
{
    if (m_in_scene) {
        log_error("begin_scene already called", __FILE__, __LINE__);
        return false;
    }
    m_transform = Matrix3::identity();
    m_transform_stack.clear();
    m_scissor_stack.clear();
    m_color_stack.clear();
    // Index 0 is the frame being drawn, index 1 the one before it.
    m_area[1] = m_area[0];
    m_area[0] = 0.0f;
    m_draw_calls[1] = m_draw_calls[0];
    m_draw_calls[0] = 0;
    m_triangles[1] = m_triangles[0];
    m_triangles[0] = 0;
    m_global_color = k_white;
    use_texture_factor(k_white);
    if (!m_keeping) {
        if (!begin_frame())
            return false;
        // A frame drawn directly leaves nothing to compare the next kept one with.
        m_stale = true;
    }
    m_frame_open = !m_keeping;
    m_in_scene = true;
    open_vertices();
    // The use_ methods are called directly, without the comparison the setters make, so the device
    // gets a known state whatever it held before. In a kept frame these become its opening
    // records, and replay() depends on no earlier state.
    m_state = 0;
    use_blend_mode(0);
    use_texture_addressing(false);
    use_texture(nullptr);
    use_second_texture(nullptr, 0);
    use_scissor(screen_rect());
    use_primitive_kind(PrimitiveKind::quads);
    return true;
}

bool Artist::begin_kept_scene()
{
    if (m_in_scene) {
        log_error("begin_scene already called", __FILE__, __LINE__);
        return false;
    }
    // Set before begin_scene(), which then records the initial state and leaves the device alone.
    m_keeping = true;
    m_ops.clear();
    m_kept_vertices.clear();
    m_scratch.resize(m_capacity);
    m_pixel_changes = Texture::pixel_changes();
    return begin_scene();
}

void Artist::end_scene()
{
    if (!m_in_scene) {
        log_error("end_scene already called", __FILE__, __LINE__);
        return;
    }
    // This last flush can turn a kept frame into a direct one through commit_kept(), so m_keeping
    // is tested only afterwards.
    flush();
    close_vertices();
    m_in_scene = false;
    bool presented = false;
    if (m_keeping) {
        m_keeping = false;
        // Equal records are not enough, as a texture's pixels can change behind the same handle;
        // the change count covers that.
        if (!m_stale && Texture::pixel_changes() == m_last_pixel_changes && kept_matches_last()) {
            count_frame(false);
            return;
        }
        m_frame_open = replay();
        // Kept for the next frame's comparison only when it reached the device.
        m_stale = !m_frame_open;
        if (m_frame_open) {
            // The count from the frame's start is stored, not the current one, so pixels changed
            // while the frame was being recorded make the next comparison fail and that frame is
            // drawn.
            m_last_pixel_changes = m_pixel_changes;
            m_last_ops.swap(m_ops);
            m_last_vertices.swap(m_kept_vertices);
        }
    }
    if (m_frame_open) {
        end_frame();
        presented = true;
    }
    m_frame_open = false;
    count_frame(presented);
}

void Artist::count_frame(bool presented)
{
    m_presented = presented;
    if (presented)
        ++m_frames;
    else
        ++m_skipped, ++m_skipped_total;
    const int now = timer_ms();
    // The unsigned difference survives a wrap of the timer: from 2147483600 to -2147483600 is 96
    // ms. The rates are plain counts over a window of at least one second, not scaled to its exact
    // length.
    if (static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(m_fps_clock)) >= 1000) {
        m_fps = m_frames;
        m_skipped_fps = m_skipped;
        m_frames = 0;
        m_skipped = 0;
        m_fps_clock = now;
    }
}

// Kept frames ------------------------------------------------------------------------------------

void Artist::keep(u32 kind, u32 a, const void* handle, const float* f)
{
    // Fields an operation does not use are zero, because kept_matches_last() compares raw bytes
    // and leftovers would make equal frames differ.
    KeptOp op{kind, a, u64(reinterpret_cast<std::uintptr_t>(handle)), {0.0f, 0.0f, 0.0f, 0.0f}};
    if (f)
        std::memcpy(op.f, f, sizeof op.f);
    m_ops.push_back(op);
}

// The sizes are compared first, so each memcmp stays inside both vectors. Floats are compared by
// their bits: 0.0 against -0.0 counts as a change and costs just one more drawn frame.
bool Artist::kept_matches_last() const
{
    return m_ops.size() == m_last_ops.size() && m_kept_vertices.size() == m_last_vertices.size() &&
           std::memcmp(m_ops.data(), m_last_ops.data(), m_ops.size() * sizeof(KeptOp)) == 0 &&
           std::memcmp(m_kept_vertices.data(), m_last_vertices.data(),
                       m_kept_vertices.size() * sizeof(gfx::DeviceVertex)) == 0;
}

// Both callers switch m_keeping off first. Records are carried out in the order they were made, so
// each batch is drawn under the state recorded before it. False means begin_frame() failed and no
// record was carried out.
bool Artist::replay()
{
    if (!begin_frame())
        return false;
    for (const KeptOp& op : m_ops) {
        // For a batch this field holds the index of its first vertex in m_kept_vertices, and the
        // pointer made here goes unused.
        auto* handle = reinterpret_cast<gfx::Texture*>(static_cast<std::uintptr_t>(op.handle));
        switch (op.kind) {
        case kept_blend: bind_blend_mode(int(op.a)); break;
        case kept_addressing: bind_texture_addressing(op.a != 0); break;
        case kept_texture: bind_texture(handle); break;
        case kept_second: bind_second_texture(handle, op.a); break;
        case kept_factor: bind_texture_factor(Color(op.f[0], op.f[1], op.f[2], op.f[3])); break;
        case kept_scissor: bind_scissor(Rect<float>(op.f[0], op.f[1], op.f[2], op.f[3])); break;
        case kept_primitive: bind_primitive_kind(PrimitiveKind(op.a)); break;
        case kept_batch:
            lock_vertices();
            if (m_vertices) {
                std::memcpy(m_vertices, m_kept_vertices.data() + op.handle, op.a * sizeof(gfx::DeviceVertex));
                m_count = op.a;
                unlock_vertices();
                draw_batch();
            }
            m_count = 0;
            break;
        case kept_clear: clear_target(Color(op.f[0], op.f[1], op.f[2], op.f[3])); break;
        default: break;
        }
    }
    return true;
}

// Turns a kept frame into a direct one midway. The replay ends with the state now in force, so
// drawing can go on from there. With 2 batches kept and 8 vertices open, both batches are drawn
// and the 8 are copied into the newly locked buffer.
void Artist::commit_kept()
{
    if (!m_keeping || !m_in_scene)
        return;
    // The open batch stays open: its vertices move to the device's buffer.
    const u32 open = m_count;
    std::vector<gfx::DeviceVertex> pending(m_scratch.begin(), m_scratch.begin() + open);
    // The replay locks buffers itself, and lock_vertices() logs an error while m_vertices is still
    // set.
    m_vertices = nullptr;
    m_keeping = false;
    m_stale = true;
    m_frame_open = replay();
    m_count = 0;
    // m_vertices stays null on this path, so begin_primitive() gives out no room for the rest of
    // the frame.
    if (!m_frame_open)
        return;
    lock_vertices();
    if (m_vertices && open) {
        std::memcpy(m_vertices, pending.data(), open * sizeof(gfx::DeviceVertex));
        m_count = open;
    }
}

void Artist::clear(const Color& color)
{
    if (!m_keeping)
        return clear_target(color);
    const float f[4] = {color.r, color.g, color.b, color.a};
    keep(kept_clear, 0, nullptr, f);
}

void Artist::use_blend_mode(int mode)
{
    if (m_keeping)
        keep(kept_blend, u32(mode));
    else
        bind_blend_mode(mode);
}

void Artist::use_texture_addressing(bool wrap)
{
    if (m_keeping)
        keep(kept_addressing, wrap ? 1u : 0u);
    else
        bind_texture_addressing(wrap);
}

void Artist::use_texture(gfx::Texture* handle)
{
    if (!m_keeping)
        return bind_texture(handle);
    // bind_texture() is not reached while recording, so the handle is noted here for set_texture()
    // to compare against.
    m_texture = handle;
    keep(kept_texture, 0, handle);
}

void Artist::use_second_texture(gfx::Texture* handle, u32 mode)
{
    if (!m_keeping)
        return bind_second_texture(handle, mode);
    m_second_texture = handle;
    keep(kept_second, mode, handle);
}

void Artist::use_texture_factor(const Color& color)
{
    if (!m_keeping)
        return bind_texture_factor(color);
    m_texture_factor = color;
    const float f[4] = {color.r, color.g, color.b, color.a};
    keep(kept_factor, 0, nullptr, f);
}

void Artist::use_scissor(const Rect<float>& r)
{
    if (!m_keeping)
        return bind_scissor(r);
    m_scissor = r;
    const float f[4] = {r.x, r.y, r.width, r.height};
    keep(kept_scissor, 0, nullptr, f);
}

void Artist::use_primitive_kind(PrimitiveKind kind)
{
    if (!m_keeping)
        return bind_primitive_kind(kind);
    m_kind = kind;
    keep(kept_primitive, u32(kind));
}

void Artist::open_vertices()
{
    if (!m_keeping)
        return lock_vertices();
    // The qualified call runs just this class's bookkeeping; the vertices then go to m_scratch and
    // no device buffer is involved.
    Artist::lock_vertices();
    m_vertices = m_scratch.data();
}

void Artist::close_vertices()
{
    if (!m_keeping)
        return unlock_vertices();
    Artist::unlock_vertices();
}

// Batching ---------------------------------------------------------------------------------------

void Artist::lock_vertices()
{
    if (m_vertices)
        log_error("Vertex Buffer already locked", __FILE__, __LINE__);
    m_count = 0;
}

void Artist::unlock_vertices()
{
    if (!m_vertices)
        log_error("Vertex Buffer already unlocked", __FILE__, __LINE__);
    m_vertices = nullptr;
}

void Artist::flush()
{
    if (m_count == 0)
        return;
    if (!m_vertices) {
        log_error("No vertex buffer", __FILE__, __LINE__);
        return;
    }
    // Counted when a batch is closed, so a kept frame that is later skipped has its numbers too. 8
    // quad vertices make 8 / 4 * 2 = 4 triangles; lines add none.
    ++m_draw_calls[0];
    if (m_kind == PrimitiveKind::quads)
        m_triangles[0] += m_count / 4 * 2;
    else if (m_kind == PrimitiveKind::triangles)
        m_triangles[0] += m_count / 3;
    // Pixels written since a kept frame began would reach the device before the batches kept so
    // far: those go now, in their order, and the rest of the frame is drawn directly.
    if (m_keeping && Texture::pixel_changes() != m_pixel_changes) {
        commit_kept();
        if (!m_vertices) {
            m_count = 0;
            return;
        }
    }
    if (m_keeping) {
        keep(kept_batch, m_count, reinterpret_cast<const void*>(std::uintptr_t(m_kept_vertices.size())));
        m_kept_vertices.insert(m_kept_vertices.end(), m_scratch.begin(), m_scratch.begin() + m_count);
        m_count = 0;
        return;
    }
    unlock_vertices();
    draw_batch();
    lock_vertices();
}

// Returns room for n vertices, which the caller fills and then adds to m_count itself; null means
// draw nothing. With a capacity of 6 and 4 vertices waiting, another quad would need 8, so the
// batch is flushed first. n must not exceed m_capacity, since a flush frees no more than that.
gfx::DeviceVertex* Artist::begin_primitive(PrimitiveKind kind, u32 n)
{
    if (kind == m_kind) {
        if (m_count + n > m_capacity)
            flush();
    } else {
        flush();
        use_primitive_kind(kind);
    }
    // Without a locked buffer there is nowhere to write; an empty clip rectangle shows nothing.
    if (!m_vertices || !(m_scissor.width > 0.0f && m_scissor.height > 0.0f))
        return nullptr;
    return m_vertices + m_count;
}

void Artist::put_vertex(gfx::DeviceVertex& out, const Vertex& v, float offset)
{
    put_corner(out, m_transform, v, offset, pack_color(tinted(v, m_global_color)));
}

// Works on transformed coordinates and ignores clipping, so overlapping shapes add up. The cross
// product of a quad's diagonals is twice its area: 10 by 20 gives (10, 20) and (-10, 20), hence
// 400, and 200 is added.
void Artist::add_area(const gfx::DeviceVertex* v, u32 n)
{
    float twice = 0.0f;
    if (n == 3)
        twice = cross(v[1].x - v[0].x, v[1].y - v[0].y, v[2].x - v[0].x, v[2].y - v[0].y);
    else if (n == 4)
        twice = cross(v[2].x - v[0].x, v[2].y - v[0].y, v[3].x - v[1].x, v[3].y - v[1].y);
    m_area[0] += std::fabs(twice) * 0.5f;
}

// Drawing ----------------------------------------------------------------------------------------

void Artist::draw_quad(const Vertex v[4])
{
    gfx::DeviceVertex* out = begin_primitive(PrimitiveKind::quads, 4);
    if (!out)
        return;
    const u32 first = pack_color(tinted(v[0], m_global_color));
    for (int i = 0; i < 4; ++i) {
        const bool same = i == 0 || same_colour(v[0], v[i]);
        put_corner(out[i], m_transform, v[i], 0.0f, same ? first : pack_color(tinted(v[i], m_global_color)));
    }
    m_count += 4;
    add_area(out, 4);
}

void Artist::draw_triangle(const Vertex v[3])
{
    gfx::DeviceVertex* out = begin_primitive(PrimitiveKind::triangles, 3);
    if (!out)
        return;
    put_vertex(out[0], v[0], 0.0f);
    put_vertex(out[1], v[1], 0.0f);
    put_vertex(out[2], v[2], 0.0f);
    m_count += 3;
    add_area(out, 3);
}

void Artist::draw_line(const Vertex& a, const Vertex& b)
{
    gfx::DeviceVertex* out = begin_primitive(PrimitiveKind::lines, 2);
    if (!out)
        return;
    // Lines are drawn through pixel centres.
    put_vertex(out[0], a, 0.5f);
    put_vertex(out[1], b, 0.5f);
    m_count += 2;
}

// A second texture set earlier stays in use here, while fill_rect() clears both.
void Artist::draw_texture(Texture* texture, const Rect<float>& d, const Color& c)
{
    if (!texture)
        return;
    Rect<float> uv;
    texture->uv_rect(uv, {d.width, d.height}, atp_full, {}, {});
    const float u1 = uv.x + uv.width;
    const float v1 = uv.y + uv.height;
    const Vertex q[4] = {
        {d.x, d.y, c, uv.x, uv.y, uv.x, uv.y},
        {d.x + d.width, d.y, c, u1, uv.y, u1, uv.y},
        {d.x + d.width, d.y + d.height, c, u1, v1, u1, v1},
        {d.x, d.y + d.height, c, uv.x, v1, uv.x, v1},
    };
    set_texture(texture);
    draw_quad(q);
}

void Artist::fill_rect(const Rect<float>& r, const Color& c)
{
    const Vertex q[4] = {
        {r.x, r.y, c},
        {r.x + r.width, r.y, c},
        {r.x + r.width, r.y + r.height, c},
        {r.x, r.y + r.height, c},
    };
    clear_texture();
    clear_second_texture();
    draw_quad(q);
}

void Artist::draw_line(Vector2<float> a, Vector2<float> b)
{
    clear_texture();
    clear_second_texture();
    draw_line(Vertex(a.x, a.y, k_red), Vertex(b.x, b.y, k_red));
}

void Artist::draw_frame(const Rect<float>& r, const Color& c)
{
    // Lines run through pixel centres, so the far edges sit one unit in: x = 10 and width 5 put
    // the right line at 14, drawn at 14.5 under the identity transform, inside 10 to 15.
    const float right = r.x + r.width - 1.0f;
    const float bottom = r.y + r.height - 1.0f;
    const Vertex p[4] = {{r.x, r.y, c}, {right, r.y, c}, {right, bottom, c}, {r.x, bottom, c}};
    clear_texture();
    clear_second_texture();
    draw_line(p[0], p[1]);
    draw_line(p[1], p[2]);
    draw_line(p[2], p[3]);
    draw_line(p[3], p[0]);
}

// State ------------------------------------------------------------------------------------------

void Artist::set_texture(Texture* texture)
{
    // Native handles are compared, so two textures sharing one handle stay in one batch. The flush
    // precedes the change because the waiting vertices belong to the old texture.
    gfx::Texture* handle = texture ? texture->native_handle() : nullptr;
    if (handle == m_texture)
        return;
    flush();
    use_texture(handle);
}

void Artist::set_second_texture(Texture* texture)
{
    gfx::Texture* handle = texture ? texture->native_handle() : nullptr;
    if (handle == m_second_texture)
        return;
    flush();
    use_second_texture(handle, (m_state >> 9) & 1);
}

void Artist::clear_texture()
{
    if (!m_texture)
        return;
    flush();
    use_texture(nullptr);
}

void Artist::clear_second_texture()
{
    if (!m_second_texture)
        return;
    flush();
    use_second_texture(nullptr, (m_state >> 9) & 1);
}

void Artist::set_render_state(u32 word)
{
    if (word == m_state)
        return;
    flush();
    // Bits outside device_bits are remembered in m_state but bind nothing. A changed second_blend
    // binds the same second texture again, because its mode is passed along with the handle.
    const u32 changed = (m_state ^ word) & render_state::device_bits;
    m_state = word;
    if (changed & render_state::blend_mask)
        use_blend_mode(int(word & render_state::blend_mask));
    if (changed & render_state::wrap)
        use_texture_addressing((word & render_state::wrap) != 0);
    if (changed & render_state::second_blend)
        use_second_texture(m_second_texture, (word >> 9) & 1);
}

void Artist::set_texture_factor(const Color& color)
{
    if (color == m_texture_factor)
        return;
    flush();
    use_texture_factor(color);
}

// Goes through the setters, so nothing is flushed if these states already have their defaults. The
// transform, global colour and clip rectangle are left alone.
void Artist::reset_state()
{
    set_render_state(0);
    set_texture_factor(k_white);
    clear_texture();
    clear_second_texture();
}

// Stacks -----------------------------------------------------------------------------------------

void Artist::pop_transform()
{
    if (m_transform_stack.empty()) {
        log_error("Transformations stack underflow", __FILE__, __LINE__);
        return;
    }
    // No flush is needed: waiting vertices were transformed when they were written. The same holds
    // for the global colour in pop_color().
    m_transform = m_transform_stack.back();
    m_transform_stack.pop_back();
}

void Artist::pop_color()
{
    if (m_color_stack.empty()) {
        log_error("Global color stack underflow", __FILE__, __LINE__);
        return;
    }
    m_global_color = m_color_stack.back();
    m_color_stack.pop_back();
}

void Artist::push_scissor(const Rect<float>& r)
{
    // The origin is mapped as a point, the size as a vector. Intersecting with the current
    // rectangle means a nested clip can only shrink: inside 800 by 600, a 200 by 200 rectangle at
    // (700, 500) becomes 100 by 100.
    const Vector2<float> origin = m_transform.transform_point({r.x, r.y});
    const Vector2<float> size = m_transform.transform_vector({r.width, r.height});
    Rect<float> mapped(origin.x, origin.y, size.x, size.y);
    mapped.intersect(m_scissor);
    // The batch so far stays open under the same clip rectangle (a control clipping to the whole
    // screen, say).
    if (mapped != m_scissor)
        flush();
    m_scissor_stack.push_back(m_scissor);
    use_scissor(mapped);
}

void Artist::pop_scissor()
{
    if (m_scissor_stack.empty()) {
        log_error("Scissor stack underflow", __FILE__, __LINE__);
        return;
    }
    if (m_scissor_stack.back() != m_scissor)
        flush();
    // The stack entry is passed by reference, so it is popped only after this call.
    use_scissor(m_scissor_stack.back());
    m_scissor_stack.pop_back();
}

} // namespace tev
