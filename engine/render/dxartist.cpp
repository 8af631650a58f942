/*
 * Carries out the Artist's device work on Direct3D through the shared DXDraw device.
 * create_device_objects makes a vertex buffer and a fixed index buffer and sets the states that
 * stay put; the bind operations change the rest as the base class asks. Within a frame, a batch is
 * written between lock_vertices and unlock_vertices and then drawn by draw_batch. The device may
 * be missing, so it is looked up anew for each operation, and the bind operations that keep a
 * cached value update it even then.
 */
#include "engine/render/dxartist.h"

#include <algorithm>

#include "engine/base/exception.h"
#include "engine/render/dxdraw.h"
#include "engine/render/dxscreen.h"
#include "engine/render/texture.h"
#include "engine/window/window.h"
#include "platform/gfx/matrix.h"

namespace tev {

using gfx::Blend;
using gfx::RenderState;
using gfx::StageState;
using gfx::TextureArg;
using gfx::TextureOp;

namespace {

// Null while there is no DXDraw or it has no device. Not stored anywhere, so a replaced device is
// picked up at the next call.
gfx::Device* draw_device()
{
    DXDraw* draw = DXDraw::instance();
    return draw ? draw->device() : nullptr;
}

} // namespace

// The window may be null: a clip rectangle then changes only the cached value, and screen_rect and
// snapshot come back empty.
DXArtist::DXArtist(Window* window) : m_window(window) {}

DXArtist::~DXArtist() = default;

// Device objects ---------------------------------------------------------------------------------

bool DXArtist::create_device_objects()
{
    // New buffers after a reset: the window's picture is gone.
    mark_stale();
    gfx::Device* dev = draw_device();
    // Default-pool buffers do not survive a Direct3D device reset, so they are released before one
    // and made again here. The size is one full batch.
    if (dev)
        m_vertex_buffer = dev->create_vertex_buffer(capacity() * vertex_stride,
                                                    gfx::usage::write_only | gfx::usage::dynamic,
                                                    gfx::kVertexFormat, gfx::Pool::default_pool);
    if (!dev || !m_vertex_buffer) {
        log_error("Can't create D3D vertex buffer", __FILE__, __LINE__);
        return false;
    }
    dev->set_vertex_shader(gfx::kVertexFormat);

    m_index_buffer = dev->create_index_buffer(index_count * sizeof(u16), gfx::usage::write_only,
                                              gfx::Format::index16, gfx::Pool::default_pool);
    if (!m_index_buffer) {
        log_error("Can't create D3D index buffer", __FILE__, __LINE__);
        return false;
    }
    void* data = nullptr;
    if (gfx::failed(m_index_buffer->lock(0, 0, &data, 0)) || !data) {
        log_error("Can't lock D3D index buffer", __FILE__, __LINE__);
        return false;
    }
    auto* index = static_cast<u16*>(data);
    // The pattern is the same for every batch, so it is written once and a quad costs four
    // vertices instead of six. Quad 1 gets 4, 5, 6, 6, 7, 4. At the default capacity of 4000 the
    // highest index is 3999; a capacity above 65536 would no longer fit a u16.
    for (u32 q = 0; q < capacity() / 4; ++q) {
        const u16 b = u16(q * 4);
        *index++ = b;
        *index++ = u16(b + 1);
        *index++ = u16(b + 2);
        *index++ = u16(b + 2);
        *index++ = u16(b + 3);
        *index++ = b;
    }
    m_index_buffer->unlock();
    dev->set_indices(m_index_buffer.get(), 0);

    dev->set_render_state(RenderState::cull_mode, gfx::Cull::none);
    dev->set_render_state(RenderState::lighting, 0u);
    dev->set_render_state(RenderState::alpha_blend_enable, 1u);
    // Pixels whose final alpha is 0 are discarded.
    dev->set_render_state(RenderState::alpha_test_enable, 1u);
    dev->set_render_state(RenderState::alpha_ref, 1u);
    dev->set_render_state(RenderState::alpha_func, gfx::Cmp::greater_equal);

    // Stage 0 multiplies the texture by the vertex colour, which is how a tint written per vertex
    // reaches the picture without a state change.
    dev->set_texture_stage_state(0, StageState::color_op, TextureOp::modulate);
    dev->set_texture_stage_state(0, StageState::color_arg1, TextureArg::texture);
    dev->set_texture_stage_state(0, StageState::color_arg2, TextureArg::diffuse);
    dev->set_texture_stage_state(0, StageState::alpha_op, TextureOp::modulate);
    dev->set_texture_stage_state(0, StageState::alpha_arg1, TextureArg::texture);
    dev->set_texture_stage_state(0, StageState::alpha_arg2, TextureArg::diffuse);

    // Only the arguments are fixed here, with current being stage 0's result; bind_second_texture
    // chooses the operations.
    dev->set_texture_stage_state(1, StageState::color_arg1, TextureArg::texture);
    dev->set_texture_stage_state(1, StageState::color_arg2, TextureArg::current);
    dev->set_texture_stage_state(1, StageState::alpha_arg1, TextureArg::texture);
    dev->set_texture_stage_state(1, StageState::alpha_arg2, TextureArg::current);

    for (u32 stage = 0; stage < 2; ++stage) {
        dev->set_texture_stage_state(stage, StageState::mag_filter, gfx::TextureFilter::linear);
        dev->set_texture_stage_state(stage, StageState::min_filter, gfx::TextureFilter::linear);
        dev->set_texture_stage_state(stage, StageState::mip_filter, gfx::TextureFilter::linear);
    }
    // Without a depth test the order of drawing alone decides what covers what.
    dev->set_render_state(RenderState::z_enable, 0u);
    dev->set_render_state(RenderState::z_write_enable, 0u);
    return true;
}

void DXArtist::release_device_objects()
{
    // Nothing may be written into a buffer that is gone.
    m_vertices = nullptr;
    m_count = 0;
    // The snapshot is a texture of the same device, so it must go along with the buffers.
    m_last_snapshot = nullptr;
    m_index_buffer.reset();
    m_vertex_buffer.reset();
}

// States -----------------------------------------------------------------------------------------

void DXArtist::bind_second_texture(gfx::Texture* handle, u32 mode)
{
    m_second_texture = handle;
    gfx::Device* dev = draw_device();
    if (!dev)
        return;
    dev->set_texture(1, handle);
    if (handle) {
        // A non-zero mode mixes by the texture factor's alpha: at 0.25 the result is a quarter
        // second texture and three quarters stage 0. Mode 0 multiplies the two.
        dev->set_texture_stage_state(1, StageState::color_op,
                                     mode ? TextureOp::blend_factor_alpha : TextureOp::modulate);
        dev->set_texture_stage_state(1, StageState::alpha_op, TextureOp::modulate);
    } else {
        dev->set_texture_stage_state(1, StageState::color_op, TextureOp::select_arg1);
        dev->set_texture_stage_state(1, StageState::alpha_op, TextureOp::select_arg1);
    }
}

void DXArtist::bind_blend_mode(int mode)
{
    gfx::Device* dev = draw_device();
    if (!dev)
        return;
    // Ordinary transparency, source × alpha + target × (1 - alpha), for mode 0 and any number
    // without a case below.
    Blend src = Blend::src_alpha;
    Blend dst = Blend::inv_src_alpha;
    switch (mode) {
    // Adds source × alpha to the untouched target, so it can only brighten.
    case 1: dst = Blend::one; break;
    // Source × target: white leaves the target as it is, black blackens it.
    case 2:
        src = Blend::dest_color;
        dst = Blend::zero;
        break;
    // Overwrites the target; alpha then matters only to the alpha test.
    case 3:
        src = Blend::one;
        dst = Blend::zero;
        break;
    // Source × (1 - target) + target: 0.5 over 0.5 gives 0.75, and the sum cannot pass 1.
    case 4:
        src = Blend::inv_dest_color;
        dst = Blend::one;
        break;
    // Twice source × target: a source of 0.5 leaves the target unchanged, 0.25 halves it.
    case 5:
        src = Blend::dest_color;
        dst = Blend::src_color;
        break;
    default: break;
    }
    dev->set_render_state(RenderState::src_blend, src);
    dev->set_render_state(RenderState::dest_blend, dst);
}

void DXArtist::bind_texture_addressing(bool wrap)
{
    gfx::Device* dev = draw_device();
    if (!dev)
        return;
    const gfx::TextureAddress mode = wrap ? gfx::TextureAddress::wrap : gfx::TextureAddress::clamp;
    for (u32 stage = 0; stage < 2; ++stage) {
        dev->set_texture_stage_state(stage, StageState::address_u, mode);
        dev->set_texture_stage_state(stage, StageState::address_v, mode);
    }
}

void DXArtist::bind_texture(gfx::Texture* handle)
{
    m_texture = handle;
    if (gfx::Device* dev = draw_device())
        dev->set_texture(0, handle);
}

void DXArtist::bind_texture_factor(const Color& color)
{
    m_texture_factor = color;
    if (gfx::Device* dev = draw_device())
        dev->set_render_state(RenderState::texture_factor, pack(color));
}

void DXArtist::bind_scissor(const Rect<float>& r)
{
    m_scissor = r;
    gfx::Device* dev = draw_device();
    if (!dev || !m_window)
        return;
    // The viewport does the clipping. Both corners are mapped, rather than one corner and a size,
    // so rectangles that share a corner point agree on its pixel.
    Vector2<int> p0 = m_window->map_point({r.x, r.y});
    Vector2<int> p1 = m_window->map_point({r.x + r.width, r.y + r.height});
    // Within the render target, whose sides are the client's (at least 1).
    const Vector2<int> limit(std::max(m_window->size().x, 1), std::max(m_window->size().y, 1));
    const auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    // Direct3D refuses a viewport that reaches outside the render target. With a limit of 800,
    // corners at -10 and 900 become 0 and 800.
    p0 = {clamp(p0.x, limit.x), clamp(p0.y, limit.y)};
    p1 = {clamp(p1.x, limit.x), clamp(p1.y, limit.y)};
    gfx::Viewport vp;
    vp.x = u32(p0.x);
    vp.y = u32(p0.y);
    // Corners in reverse order give 0; the unsigned cast would otherwise turn a negative width
    // into a huge one.
    vp.width = p1.x > p0.x ? u32(p1.x - p0.x) : 0;
    vp.height = p1.y > p0.y ? u32(p1.y - p0.y) : 0;
    vp.min_z = 0.0f;
    vp.max_z = 1.0f;
    dev->set_viewport(vp);
    // An empty rectangle has no projection; nothing is drawn through it.
    if (r.width > 0.0f && r.height > 0.0f)
        set_projection(r);
}

void DXArtist::set_projection(const Rect<float>& r)
{
    gfx::Device* dev = draw_device();
    if (!dev)
        return;
    // Direct3D 9 and earlier put pixel centres on whole coordinates, so the picture is moved by
    // half a unit to line texels up with pixels. The shift is the first factor and acts in design
    // units, before the projection.
    const gfx::Matrix4 shift = gfx::matrix_translation(-0.5f, -0.5f, 0.0f);
    // Bottom is the larger y, which makes y grow downwards as in design coordinates. For a
    // rectangle of 800 × 600 at the origin, the shifted point (0, 0) lands at the viewport's top
    // left corner.
    const gfx::Matrix4 ortho =
        gfx::matrix_ortho_off_center_lh(r.x, r.x + r.width, r.y + r.height, r.y, 0.0f, 1.0f);
    dev->set_transform(gfx::TransformType::projection, gfx::matrix_multiply(shift, ortho));
}

// Frame and batches ------------------------------------------------------------------------------

bool DXArtist::begin_frame()
{
    DXDraw* draw = DXDraw::instance();
    if (!draw || !draw->begin_scene(m_window))
        return false;
    gfx::Device* dev = draw->device();
    // create_device_objects binds the indices but not the vertices, so a buffer made since the
    // last frame gets connected here.
    dev->set_stream_source(0, m_vertex_buffer.get(), vertex_stride);
    dev->set_transform(gfx::TransformType::view, gfx::Matrix4::identity());
    return true;
}

void DXArtist::end_frame()
{
    if (DXDraw* draw = DXDraw::instance())
        draw->end_scene();
}

void DXArtist::draw_batch()
{
    gfx::Device* dev = draw_device();
    if (!dev)
        return;
    // Each batch starts at vertex 0. Quads go through the index buffer, so 8 vertices make 8 / 4 ×
    // 2 = 4 triangles; triangles and lines are read straight in the order written.
    switch (m_kind) {
    case PrimitiveKind::quads:
        dev->draw_indexed_primitive(gfx::PrimitiveType::triangle_list, 0, m_count, 0, m_count / 4 * 2);
        break;
    case PrimitiveKind::triangles: dev->draw_primitive(gfx::PrimitiveType::triangle_list, 0, m_count / 3); break;
    case PrimitiveKind::lines: dev->draw_primitive(gfx::PrimitiveType::line_list, 0, m_count / 2); break;
    }
}

void DXArtist::lock_vertices()
{
    // The base goes first: it reports a lock that is still open and empties the batch before the
    // pointer is replaced.
    Artist::lock_vertices();
    void* data = nullptr;
    // Discard hands out fresh memory, so batches the device has yet to finish are not overwritten
    // and the lock need not wait. The old contents are lost, which is why writing starts again at
    // vertex 0.
    if (!m_vertex_buffer || gfx::failed(m_vertex_buffer->lock(0, 0, &data, gfx::lock::discard)) || !data) {
        m_vertices = nullptr;
        log_error("Can't lock vertex buffer", __FILE__, __LINE__);
        return;
    }
    m_vertices = static_cast<gfx::DeviceVertex*>(data);
}

void DXArtist::unlock_vertices()
{
    // Noted first because the base clears the pointer. The buffer is unlocked only if the lock had
    // succeeded.
    const bool locked = m_vertices != nullptr;
    Artist::unlock_vertices();
    if (locked && m_vertex_buffer)
        m_vertex_buffer->unlock();
}

void DXArtist::clear_target(const Color& color)
{
    gfx::Device* dev = draw_device();
    if (!dev)
        return;
    // Direct3D fails the whole clear when depth or stencil is asked for without a depth buffer, so
    // those flags are added only when there is one.
    u32 flags = gfx::clear_flags::target;
    if (DXDraw::instance()->depth_buffer())
        flags |= gfx::clear_flags::zbuffer | gfx::clear_flags::stencil;
    dev->clear(flags, pack(color), 1.0f, 0);
}

// Window geometry --------------------------------------------------------------------------------

Rect<float> DXArtist::screen_rect()
{
    if (!m_window)
        return {};
    const Vector2<float> a = m_window->unmap_point({0, 0});
    const Vector2<float> b = m_window->unmap_point(m_window->size());
    Rect<float> r(a.x, a.y, b.x - a.x, b.y - a.y);
    // A mapping that runs backwards gives a negative size: corners at 800 and 0 yield x 800 and
    // width -800, turned here into x 0 and width 800.
    if (r.width < 0.0f) {
        r.x = b.x;
        r.width = -r.width;
    }
    if (r.height < 0.0f) {
        r.y = b.y;
        r.height = -r.height;
    }
    return r;
}

SharedPtr<Texture> DXArtist::snapshot()
{
    // The copy reads what was drawn so far.
    commit_kept();
    DXDraw* draw = DXDraw::instance();
    DXScreen* screen = draw && m_window ? draw->find_screen(m_window) : nullptr;
    gfx::Device* dev = draw ? draw->device() : nullptr;
    if (!screen || !dev || !screen->render_target())
        return {};
    const Recti area = m_window->format_rect();
    // The copy does not convert pixels, so the texture takes the render target's own format.
    const gfx::Format format = screen->render_target()->desc().format;
    // The last snapshot, when nobody holds it any more, takes the new picture: a fresh texture of
    // the screen's size costs the driver a large zero fill.
    SharedPtr<DXTexture> texture;
    // A count of 1 means this member is the only holder. A snapshot somebody still uses must keep
    // its picture, so a new texture is made instead.
    if (m_last_snapshot && m_last_snapshot.use_count() == 1 && m_last_snapshot->native_handle() &&
        m_last_snapshot->image_size() == Vector2<int>(area.width, area.height) &&
        m_last_snapshot->native_handle()->level_desc().format == format)
        texture = m_last_snapshot;
    // Dropped until the copy succeeds, so a failure on the way leaves no half-made snapshot for
    // reuse.
    m_last_snapshot = nullptr;
    if (!texture) {
        texture = SharedPtr<DXTexture>(new DXTexture(DXTexture::request_a8r8g8b8));
        if (!texture->create_empty(*dev, {area.width, area.height}, format))
            return {};
    }
    // Primitives still waiting in the current batch must reach the target before it is copied.
    flush();
    std::unique_ptr<gfx::Surface> target = texture->native_handle()->surface_level();
    if (!target)
        return {};
    // The screen's own render target: the device's back buffer for the main screen, the swap
    // chain's for a further one.
    const gfx::RectI source{area.x, area.y, area.x + area.width, area.y + area.height};
    const gfx::PointI origin{0, 0};
    if (gfx::failed(dev->copy_rects(*screen->render_target(), &source, 1, *target, &origin)))
        return {};
    // A reused texture keeps its handle while its pixels change, which a comparison of kept
    // entries cannot see. The note makes the next kept frame count as changed.
    Texture::note_pixel_change();
    m_last_snapshot = texture;
    return texture;
}

} // namespace tev
