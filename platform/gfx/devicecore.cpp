/*
 * Applies the device rules that need no back end: argument checks, state tracking, CPU copies of
 * buffers and textures, and the bookkeeping for lost devices and resets. Callers hold thin
 * wrappers over shared data, and that data reaches the device through a DeviceLink whose device
 * pointer is null once the device is gone. Binding stores the shared data rather than the wrapper,
 * and a draw is checked against those bindings before it reaches draw(). Scene, present, creation,
 * copy and draw calls ask fault() first and pass their outcome through checked(). start() must
 * supply a back buffer before targets or viewports can be used.
 */
#include "platform/gfx/devicecore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

namespace tev::gfx {

namespace {

// The object as T when that is its own class, else null: what dynamic_cast gives for a final
// class, without its walk over the class hierarchy (the device's objects are asked for this on
// every texture bind and every frame).
template <class T, class Base>
T* exact_cast(Base* object)
{
    static_assert(std::is_final_v<T> && std::is_base_of_v<Base, T>);
    // The null test has to come first, because typeid on a dereferenced null polymorphic pointer
    // throws. Comparing exact types is enough only because the assertion above demands a final T.
    return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

} // namespace

const char* call_name(Call call)
{
    // With no default case, a compiler can warn when a new Call value has no name here; a value
    // outside the enum falls through to "?".
    switch (call) {
    case Call::test_cooperative_level: return "TestCooperativeLevel";
    case Call::reset: return "Reset";
    case Call::begin_scene: return "BeginScene";
    case Call::end_scene: return "EndScene";
    case Call::present: return "Present";
    case Call::clear: return "Clear";
    case Call::back_buffer: return "GetBackBuffer";
    case Call::render_target: return "GetRenderTarget";
    case Call::set_render_target: return "SetRenderTarget";
    case Call::create_swap_chain: return "CreateAdditionalSwapChain";
    case Call::swap_chain_present: return "SwapChain::Present";
    case Call::copy_rects: return "CopyRects";
    case Call::create_vertex_buffer: return "CreateVertexBuffer";
    case Call::create_index_buffer: return "CreateIndexBuffer";
    case Call::create_texture: return "CreateTexture";
    case Call::lock_vertex_buffer: return "VertexBuffer::Lock";
    case Call::lock_index_buffer: return "IndexBuffer::Lock";
    case Call::lock_texture: return "Texture::LockRect";
    case Call::draw: return "DrawPrimitive";
    }
    return "?";
}

// Runs when the last owner lets go, which may be a device binding rather than the wrapper: a
// buffer destroyed while bound keeps its bytes until it is replaced or unbound. Only then does the
// link release what goes with it.
BufferData::~BufferData()
{
    if (link) {
        link->release(*this);
    }
}

TextureData::~TextureData()
{
    if (link) {
        link->release(*this);
    }
}

// Brings the CPU copy up to date before handing it out. If the back end has drawn or copied newer
// contents they are fetched once, and a texture that still has no pixels gets zeros here, on first
// need. Afterwards pixels is never null, which lock_rect relies on.
const std::vector<std::uint32_t>& TextureData::current_pixels()
{
    if (backend_newer) {
        backend_newer = false;
        if (link) {
            link->fetch(*this);
        }
    }
    if (!pixels) {
        pixels = std::make_shared<std::vector<std::uint32_t>>(std::size_t(width) * height, 0u);
    }
    return *pixels;
}

std::vector<std::uint32_t>& TextureData::writable_pixels()
{
    current_pixels();
    // Copy on write: another holder of the vector must keep seeing the old contents, so a shared
    // vector is cloned before it is changed. References and pointers taken from the earlier vector
    // do not follow the clone.
    if (pixels.use_count() > 1) {
        pixels = std::make_shared<std::vector<std::uint32_t>>(*pixels);
    }
    return *pixels;
}

BackBufferData::~BackBufferData()
{
    if (link) {
        link->release(*this);
    }
}

namespace {

// Counts a held default-pool object for the reset rule.
class DefaultObjectCount {
public:
    // Keeps its own share of the link, so the counter still exists when the destructor lowers it.
    // Copying is deleted because a copy would lower the count a second time. When counted is false
    // the link is never touched.
    DefaultObjectCount(std::shared_ptr<DeviceLink> link, bool counted) : m_link(std::move(link)), m_counted(counted)
    {
        if (m_counted) {
            ++m_link->default_objects;
        }
    }
    ~DefaultObjectCount()
    {
        if (m_counted) {
            --m_link->default_objects;
        }
    }
    DefaultObjectCount(const DefaultObjectCount&) = delete;
    DefaultObjectCount& operator=(const DefaultObjectCount&) = delete;

private:
    std::shared_ptr<DeviceLink> m_link;
    bool m_counted;
};

// Views either a back buffer or a texture: exactly one of the two pointers is set, and the methods
// choose by testing m_back_buffer.
class CoreSurface final : public Surface {
public:
    explicit CoreSurface(std::shared_ptr<BackBufferData> bb)
        : m_count(bb->link, true), m_back_buffer(std::move(bb))
    {
    }
    // A texture's surface passes false and so does not block a reset, unlike a back buffer's
    // surface.
    explicit CoreSurface(std::shared_ptr<TextureData> t) : m_count(t->link, false), m_texture(std::move(t)) {}

    SurfaceDesc desc() const override
    {
        SurfaceDesc d;
        if (m_back_buffer) {
            d.format = m_back_buffer->format;
            d.width = m_back_buffer->width;
            d.height = m_back_buffer->height;
            d.pool = Pool::default_pool;
        } else {
            d.format = m_texture->format;
            d.width = m_texture->width;
            d.height = m_texture->height;
            d.pool = m_texture->pool;
            d.usage = m_texture->usage;
        }
        return d;
    }

    const std::shared_ptr<DeviceLink>& link() const
    {
        return m_back_buffer ? m_back_buffer->link : m_texture->link;
    }

    // Must stay the first member. Members are initialised in declaration order, and the
    // constructors read the link from the argument before moving that argument into the pointers
    // below.
    DefaultObjectCount m_count;
    std::shared_ptr<BackBufferData> m_back_buffer;
    std::shared_ptr<TextureData> m_texture;
};

// Checks and records a lock, then points the caller straight into the CPU bytes. The dirty range
// gathers what writing locks covered, so that later only that part needs to go to the back end.
Result lock_buffer(BufferData& b, std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    if (!data || b.locked) {
        return Result::invalid_call;
    }
    const std::uint64_t total = b.bytes.size();
    // The sum is made in 64 bits so that a large offset cannot wrap to a small end. In a 256-byte
    // buffer, offset 64 with size 0 locks bytes 64 to 256, while offset 64 with size 200 ends at
    // 264 and is refused.
    const std::uint64_t end = size == 0 ? total : std::uint64_t(offset) + size;
    if (offset > total || end > total) {
        return Result::invalid_call;
    }
    b.locked = true;
    b.lock_discard = (flags & lock::discard) != 0;
    b.lock_lo = offset;
    b.lock_hi = static_cast<std::uint32_t>(end);
    // A discard replaces the dirty range instead of growing it, since earlier bytes no longer
    // matter. The CPU bytes themselves are not cleared.
    if (b.lock_discard) {
        b.discarded = true;
        b.dirty_lo = b.lock_lo;
        b.dirty_hi = b.lock_hi;
    } else if ((flags & lock::read_only) == 0 && b.lock_hi > b.lock_lo) {
        // An empty range is taken over as it is; otherwise the result is the one span covering
        // both. Locks of 0 to 32 and 96 to 128 leave 0 to 128 dirty, including the untouched gap.
        if (b.dirty_hi <= b.dirty_lo) {
            b.dirty_lo = b.lock_lo;
            b.dirty_hi = b.lock_hi;
        } else {
            b.dirty_lo = std::min(b.dirty_lo, b.lock_lo);
            b.dirty_hi = std::max(b.dirty_hi, b.lock_hi);
        }
    }
    // A fresh number marks the contents as possibly changed, which keeps draw_checked from using
    // index ranges it remembered for the old bytes. Read-only locks keep the number and with it
    // those ranges.
    if ((flags & lock::read_only) == 0)
        b.contents = b.link->next_serial++;
    *data = b.bytes.data() + offset;
    return Result::ok;
}

Result unlock_buffer(BufferData& b)
{
    if (!b.locked) {
        return Result::invalid_call;
    }
    b.locked = false;
    return Result::ok;
}

// A vertex or index buffer over shared bytes; locking asks the device first (a lost device
// refuses), with the call that names the buffer's kind.
template <class Base, Call LockCall>
class CoreBuffer : public Base {
public:
    // Only default-pool buffers count against a reset; a buffer in another pool may be held across
    // one. The count reads d before m_data takes it over, so the member order matters here too.
    explicit CoreBuffer(std::shared_ptr<BufferData> d)
        : m_count(d->link, d->pool == Pool::default_pool), m_data(std::move(d))
    {
    }
    Result lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override
    {
        // Without a device there is nobody to refuse, and the lock simply works on the CPU bytes.
        if (CoreDevice* dev = m_data->link->device) {
            const Result r = dev->lock_allowed(LockCall);
            if (failed(r)) {
                return r;
            }
        }
        return lock_buffer(*m_data, offset, size, data, flags);
    }
    Result unlock() override { return unlock_buffer(*m_data); }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_data->bytes.size()); }
    DefaultObjectCount m_count;
    std::shared_ptr<BufferData> m_data;
};

class CoreVertexBuffer final : public CoreBuffer<VertexBuffer, Call::lock_vertex_buffer> {
public:
    using CoreBuffer::CoreBuffer;
};

class CoreIndexBuffer final : public CoreBuffer<IndexBuffer, Call::lock_index_buffer> {
public:
    using CoreBuffer::CoreBuffer;
    Format format() const override { return m_data->index_format; }
};

class CoreTexture final : public Texture {
public:
    // The back pointer lets CoreDevice::texture() return the caller's own object from the shared
    // data a stage holds.
    explicit CoreTexture(std::shared_ptr<TextureData> d)
        : m_count(d->link, d->pool == Pool::default_pool), m_data(std::move(d))
    {
        m_data->owner = this;
    }
    // The data can outlive this wrapper in a stage binding or a surface. Clearing owner makes
    // texture() answer null instead of a dangling pointer, and clearing locked ends a lock nobody
    // could close any more.
    ~CoreTexture() override
    {
        m_data->owner = nullptr;
        m_data->locked = false;
    }

    SurfaceDesc level_desc() const override
    {
        SurfaceDesc d;
        d.format = m_data->format;
        d.pool = m_data->pool;
        d.usage = m_data->usage;
        d.width = m_data->width;
        d.height = m_data->height;
        return d;
    }

    Result lock_rect(LockedRect& out, const RectI* rect, std::uint32_t flags) override
    {
        TextureData& t = *m_data;
        if (CoreDevice* dev = t.link->device) {
            const Result r = dev->lock_allowed(Call::lock_texture);
            if (failed(r)) {
                return r;
            }
        }
        // One lock at a time per texture: unlock_rect takes no rectangle, so it could not tell two
        // apart.
        if (t.locked) {
            return Result::invalid_call;
        }
        RectI r{0, 0, std::int32_t(t.width), std::int32_t(t.height)};
        if (rect) {
            if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
                rect->right > std::int32_t(t.width) || rect->bottom > std::int32_t(t.height)) {
                return Result::invalid_call;
            }
            r = *rect;
        }
        t.locked = true;
        t.lock_read_only = (flags & lock::read_only) != 0;
        t.lock_rect = r;
        // Fetches newer back-end contents or makes the zeros, for reading locks as well as writing
        // ones. The read-only path below dereferences pixels directly and needs it to be set.
        t.current_pixels();
        // A read-only lock points at the possibly shared vector and spares the clone, so its
        // caller must not write through bits. A writing lock gets a vector of its own.
        std::uint32_t* base = t.lock_read_only ? t.pixels->data() : t.writable_pixels().data();
        out.pitch = std::int32_t(t.width * 4);
        // The pitch is that of the whole level even for a partial lock. In a texture 64 wide, a
        // rectangle at left 8, top 2 starts at pixel 2 * 64 + 8 = 136, and its rows lie 256 bytes
        // apart.
        out.bits = base + std::size_t(r.top) * t.width + std::size_t(r.left);
        return Result::ok;
    }

    Result unlock_rect() override
    {
        TextureData& t = *m_data;
        if (!t.locked) {
            return Result::invalid_call;
        }
        t.locked = false;
        // The write is reported at unlock, when the caller has finished, and only for the locked
        // rectangle. Read-only locks report nothing, so they cause no upload.
        if (!t.lock_read_only) {
            if (CoreDevice* dev = t.link->device) {
                dev->texture_written(t, t.lock_rect);
            }
        }
        return Result::ok;
    }

    std::unique_ptr<Surface> surface_level() override { return std::make_unique<CoreSurface>(m_data); }

    DefaultObjectCount m_count;
    std::shared_ptr<TextureData> m_data;
};

class CoreSwapChain final : public SwapChain {
public:
    explicit CoreSwapChain(std::shared_ptr<BackBufferData> bb) : m_count(bb->link, true), m_data(std::move(bb)) {}

    Result present() override
    {
        // A chain object that outlives its device fails here with invalid_call instead of calling
        // through a dead pointer.
        CoreDevice* dev = m_data->link->device;
        return dev ? dev->present_chain(*m_data) : Result::invalid_call;
    }
    std::unique_ptr<Surface> back_buffer() override { return std::make_unique<CoreSurface>(m_data); }

    DefaultObjectCount m_count;
    std::shared_ptr<BackBufferData> m_data;
};

// Demands a non-empty rectangle as well as one within bounds. The sizes are compared in 64 bits
// because casting a large unsigned width to int32 could make it negative.
bool inside(const RectI& r, std::uint32_t width, std::uint32_t height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           std::int64_t(r.right) <= std::int64_t(width) && std::int64_t(r.bottom) <= std::int64_t(height);
}

} // namespace

std::uint32_t format_bits(Format format)
{
    switch (format) {
    case Format::a8r8g8b8:
    case Format::x8r8g8b8: return 32;
    case Format::r8g8b8: return 24;
    case Format::r5g6b5:
    case Format::x1r5g5b5:
    case Format::a1r5g5b5:
    case Format::a4r4g4b4: return 16;
    default: return 0;
    }
}

std::uint32_t vertex_count(PrimitiveType type, std::uint32_t primitives)
{
    // Zero has to be handled first, or strips and fans would ask for one or two vertices with
    // nothing to draw. Otherwise two triangles take 6 vertices as a list but 4 as a strip or fan.
    if (primitives == 0) {
        return 0;
    }
    switch (type) {
    case PrimitiveType::point_list: return primitives;
    case PrimitiveType::line_list: return primitives * 2;
    case PrimitiveType::line_strip: return primitives + 1;
    case PrimitiveType::triangle_list: return primitives * 3;
    case PrimitiveType::triangle_strip:
    case PrimitiveType::triangle_fan: return primitives + 2;
    }
    return 0;
}

// From here on, objects sharing the link can reach the device. The device cannot draw yet: start()
// still has to supply the back buffer and the default states.
CoreDevice::CoreDevice(std::shared_ptr<DeviceLink> link) : m_link(std::move(link))
{
    m_link->device = this;
}

CoreDevice::~CoreDevice()
{
    // Buffers, textures and chains test this pointer before they call the device, so clearing it
    // cuts them off.
    m_link->device = nullptr;
}

// Used for the first set-up and again after each successful reset. The back buffer must not be
// null, since reset_states() takes the viewport size from it.
void CoreDevice::start(const PresentParameters& params, std::shared_ptr<BackBufferData> back_buffer)
{
    m_params = params;
    m_back_buffer = std::move(back_buffer);
    m_back_buffer->main = true;
    reset_states();
}

// Builds a whole new StateBlock and swaps it in, so that bound textures, transforms and the vertex
// format also fall back to what a new block holds, not just the states listed here. Buffers are
// unbound as well, and the main back buffer becomes the target.
void CoreDevice::reset_states()
{
    StateBlock s;
    // The enum's number is the slot, so blend_op lands in render[171]. The generic parameter takes
    // both enums and plain numbers.
    auto rs = [&s](RenderState r, auto v) { s.render[static_cast<std::uint32_t>(r)] = static_cast<std::uint32_t>(v); };
    rs(RenderState::z_enable, 0);
    rs(RenderState::z_write_enable, 1);
    rs(RenderState::alpha_test_enable, 0);
    rs(RenderState::src_blend, Blend::one);
    rs(RenderState::dest_blend, Blend::zero);
    rs(RenderState::cull_mode, Cull::ccw);
    rs(RenderState::alpha_ref, 0);
    rs(RenderState::alpha_func, Cmp::always);
    rs(RenderState::alpha_blend_enable, 0);
    rs(RenderState::texture_factor, 0xFFFFFFFFu);
    rs(RenderState::lighting, 1);
    rs(RenderState::blend_op, BlendOp::add);
    for (int i = 0; i < kStageCount; ++i) {
        auto ts = [&s, i](StageState t, auto v) {
            s.stage[i][static_cast<std::uint32_t>(t)] = static_cast<std::uint32_t>(v);
        };
        // Stage 0 multiplies the texture's colour with the current colour and takes alpha from the
        // texture alone; stage 1 starts switched off. Each stage samples with the coordinate pair
        // of its own number.
        ts(StageState::color_op, i == 0 ? TextureOp::modulate : TextureOp::disable);
        ts(StageState::alpha_op, i == 0 ? TextureOp::select_arg1 : TextureOp::disable);
        ts(StageState::color_arg1, TextureArg::texture);
        ts(StageState::color_arg2, TextureArg::current);
        ts(StageState::alpha_arg1, TextureArg::texture);
        ts(StageState::alpha_arg2, TextureArg::current);
        ts(StageState::tex_coord_index, i);
        ts(StageState::address_u, TextureAddress::wrap);
        ts(StageState::address_v, TextureAddress::wrap);
        ts(StageState::border_color, 0);
        ts(StageState::mag_filter, TextureFilter::point);
        ts(StageState::min_filter, TextureFilter::point);
        ts(StageState::mip_filter, TextureFilter::none);
    }
    s.viewport = Viewport{0, 0, m_back_buffer->width, m_back_buffer->height, 0.0f, 1.0f};
    m_state = std::move(s);
    m_target = m_back_buffer;
    m_stream.reset();
    m_stride = 0;
    m_indices.reset();
    m_base_vertex = 0;
    // Comes last, so that the hook sees the new target and viewport already in place.
    target_changed();
}

Result CoreDevice::test_cooperative_level()
{
    Result r = fault(Call::test_cooperative_level);
    if (succeeded(r)) {
        // A failure from fault() wins over the tracked state; the state is reported only when
        // fault() lets the call through.
        r = m_coop == Coop::lost ? Result::device_lost
            : m_coop == Coop::not_reset ? Result::device_not_reset
                                        : Result::ok;
    }
    return checked(Call::test_cooperative_level, r);
}

// Order matters here: a device that is still lost is refused before anything changes, then held
// objects and a depth buffer request are refused, and only then is the new back buffer made.
// States are reset only once that buffer exists.
Result CoreDevice::reset(const PresentParameters& params)
{
    Result r = fault(Call::reset);
    if (succeeded(r) && m_coop == Coop::lost) {
        return checked(Call::reset, Result::device_lost);
    }
    // A single back-buffer surface still held makes the count 1 and the reset fails, so callers
    // must drop such surfaces, swap chains and default-pool buffers first.
    if (succeeded(r) && (m_link->default_objects > 0 || params.enable_auto_depth_stencil)) {
        r = Result::invalid_call;
    }
    std::shared_ptr<BackBufferData> bb;
    if (succeeded(r)) {
        bb = remake_back_buffer(params);
        if (!bb) {
            r = Result::invalid_call;
        }
    }
    // An open scene ends whether the reset works or not; only the early return for a lost device
    // leaves it open.
    m_in_scene = false;
    if (failed(r)) {
        // A failed reset leaves the device waiting for another.
        m_coop = Coop::not_reset;
        return checked(Call::reset, r);
    }
    m_coop = Coop::operational;
    start(params, std::move(bb));
    return checked(Call::reset, Result::ok);
}

Result CoreDevice::begin_scene()
{
    Result r = fault(Call::begin_scene);
    if (succeeded(r)) {
        // Scenes do not nest: a second begin without an end fails and leaves the first scene open.
        if (m_in_scene) {
            r = Result::invalid_call;
        } else {
            m_in_scene = true;
        }
    }
    return checked(Call::begin_scene, r);
}

Result CoreDevice::end_scene()
{
    Result r = fault(Call::end_scene);
    if (succeeded(r)) {
        if (!m_in_scene) {
            r = Result::invalid_call;
        } else {
            m_in_scene = false;
        }
    }
    return checked(Call::end_scene, r);
}

Result CoreDevice::present()
{
    Result r = fault(Call::present);
    if (succeeded(r)) {
        if (m_in_scene) {
            // The scene check comes before the device check, so presenting inside a scene is
            // invalid_call even on a lost device. A device waiting for its reset also answers
            // device_lost here; test_cooperative_level() tells the two apart.
            r = Result::invalid_call;
        } else if (m_coop != Coop::operational) {
            r = Result::device_lost;
        } else {
            r = show(*m_back_buffer);
        }
    }
    return checked(Call::present, r);
}

// Reached through CoreSwapChain::present(), with the same rules as present() but for the chain's
// own buffer and reported under its own call.
Result CoreDevice::present_chain(BackBufferData& bb)
{
    Result r = fault(Call::swap_chain_present);
    if (succeeded(r)) {
        if (m_in_scene) {
            r = Result::invalid_call;
        } else if (m_coop != Coop::operational) {
            r = Result::device_lost;
        } else {
            r = show(bb);
        }
    }
    return checked(Call::swap_chain_present, r);
}

Result CoreDevice::clear(std::uint32_t flags, std::uint32_t argb, float, std::uint32_t)
{
    Result r = fault(Call::clear);
    // Asking for depth or stencil fails the whole call: target together with zbuffer clears
    // nothing, not even the colour.
    if (succeeded(r) && (flags & (clear_flags::zbuffer | clear_flags::stencil)) != 0) {
        r = Result::invalid_call; // no depth buffer is ever made
    }
    if (succeeded(r) && (flags & clear_flags::target) != 0 && m_coop == Coop::operational) {
        const Viewport& vp = m_state.viewport;
        // Turns position and size into edges: a viewport at 10, 20 sized 100 by 50 fills the
        // rectangle 10, 20, 110, 70. A device that is not operational skips the fill and the call
        // still returns ok.
        if (vp.width > 0 && vp.height > 0) {
            fill(*m_target, RectI{std::int32_t(vp.x), std::int32_t(vp.y), std::int32_t(vp.x + vp.width),
                                  std::int32_t(vp.y + vp.height)},
                 argb);
        }
    }
    return checked(Call::clear, r);
}

std::unique_ptr<Surface> CoreDevice::back_buffer()
{
    const Result r = checked(Call::back_buffer, fault(Call::back_buffer));
    if (failed(r)) {
        return nullptr;
    }
    // Each call makes a new surface over the same buffer, and each one held adds to the count that
    // blocks a reset.
    return std::make_unique<CoreSurface>(m_back_buffer);
}

std::unique_ptr<Surface> CoreDevice::render_target()
{
    const Result r = checked(Call::render_target, fault(Call::render_target));
    if (failed(r)) {
        return nullptr;
    }
    return std::make_unique<CoreSurface>(m_target);
}

std::unique_ptr<Surface> CoreDevice::depth_stencil_surface()
{
    return nullptr;
}

// A null target with no depth surface succeeds and leaves both target and viewport as they were.
Result CoreDevice::set_render_target(Surface* target, Surface* depth_stencil)
{
    Result r = fault(Call::set_render_target);
    if (succeeded(r) && depth_stencil) {
        r = Result::invalid_call;
    }
    if (succeeded(r) && target) {
        auto* s = exact_cast<CoreSurface>(target);
        // Refuses surfaces of another implementation, texture surfaces, which have no
        // m_back_buffer, and surfaces belonging to another device.
        if (!s || !s->m_back_buffer || s->link() != m_link) {
            r = Result::invalid_call;
        } else {
            m_target = s->m_back_buffer;
            // The viewport always goes back to the full new target. Keeping the old one could
            // leave it reaching beyond a smaller target, which set_viewport() does not allow.
            m_state.viewport = Viewport{0, 0, m_target->width, m_target->height, 0.0f, 1.0f};
            target_changed();
        }
    }
    return checked(Call::set_render_target, r);
}

std::unique_ptr<SwapChain> CoreDevice::create_additional_swap_chain(const PresentParameters& params)
{
    Result r = fault(Call::create_swap_chain);
    std::shared_ptr<BackBufferData> bb;
    // A request for a depth buffer skips the creation, so bb stays null and the call ends as
    // invalid_call just like a failed creation.
    if (succeeded(r) && !params.enable_auto_depth_stencil) {
        bb = make_chain_buffer(params);
    }
    if (succeeded(r) && !bb) {
        r = Result::invalid_call;
    }
    checked(Call::create_swap_chain, r);
    if (failed(r)) {
        return nullptr;
    }
    return std::make_unique<CoreSwapChain>(std::move(bb));
}

// Copies into a texture from a back buffer or another texture. All rectangles are validated in a
// first pass and copied in a second, so a bad rectangle leaves the destination untouched; a
// failing read in the second pass can still stop it partway.
Result CoreDevice::copy_rects(Surface& src, const RectI* rects, std::uint32_t count, Surface& dst,
                              const PointI* points)
{
    Result r = fault(Call::copy_rects);
    auto* s = dynamic_cast<CoreSurface*>(&src);
    auto* d = dynamic_cast<CoreSurface*>(&dst);
    // The null tests stand first because the later terms dereference s and d. The destination must
    // be a texture, and neither side may be locked, since a caller would be holding a pointer into
    // its pixels.
    if (succeeded(r) && (!s || !d || s->link() != m_link || d->link() != m_link || s == d || !d->m_texture ||
                         d->m_texture->locked || (s->m_texture && s->m_texture->locked) ||
                         s->desc().format != d->desc().format)) {
        r = Result::invalid_call;
    }
    const SurfaceDesc sd = succeeded(r) ? s->desc() : SurfaceDesc{};
    const RectI whole{0, 0, std::int32_t(sd.width), std::int32_t(sd.height)};
    if (succeeded(r) && !rects) {
        rects = &whole;
        count = 1;
    }
    // Everything is checked before anything is written.
    for (std::uint32_t i = 0; succeeded(r) && i < count; ++i) {
        const RectI& sr = rects[i];
        // When points is given it needs an entry for each rectangle. A source of 10, 10, 42, 26
        // with point 0, 0 writes to 0, 0, 32, 16; without points it writes to its own position.
        const PointI p = points ? points[i] : PointI{sr.left, sr.top};
        const RectI dr{p.x, p.y, p.x + sr.width(), p.y + sr.height()};
        if (!inside(sr, sd.width, sd.height) || !inside(dr, d->m_texture->width, d->m_texture->height)) {
            r = Result::invalid_call;
        }
    }
    std::vector<std::uint32_t> row;
    for (std::uint32_t i = 0; succeeded(r) && i < count; ++i) {
        const RectI& sr = rects[i];
        const PointI p = points ? points[i] : PointI{sr.left, sr.top};
        TextureData& t = *d->m_texture;
        const std::size_t w = std::size_t(sr.width());
        // The back end may do the copy itself, which avoids going through CPU memory. If it
        // declines, the pixels are read into the CPU copy and uploaded below.
        if (s->m_back_buffer && copy_to_texture(*s->m_back_buffer, sr, t, p)) {
            continue;
        }
        if (s->m_back_buffer) {
            // Taken before the read so that the rows land in an unshared, current vector and the
            // pixels around the rectangle keep their values.
            std::vector<std::uint32_t>& px = t.writable_pixels();
            r = read(*s->m_back_buffer, sr, px.data() + std::size_t(p.y) * t.width + std::size_t(p.x),
                     std::size_t(t.width) * 4);
        } else {
            TextureData& from = *s->m_texture;
            const std::vector<std::uint32_t> copy_from = from.current_pixels(); // src and dst may share memory
            std::vector<std::uint32_t>& px = t.writable_pixels();
            for (std::int32_t y = 0; y < sr.height(); ++y) {
                std::memcpy(px.data() + std::size_t(p.y + y) * t.width + std::size_t(p.x),
                            copy_from.data() + std::size_t(sr.top + y) * from.width + std::size_t(sr.left),
                            w * 4);
            }
        }
        if (succeeded(r)) {
            // Sends only the rectangle just written, and only after it was filled without error.
            upload_texture(t, RectI{p.x, p.y, p.x + sr.width(), p.y + sr.height()});
        }
    }
    return checked(Call::copy_rects, r);
}

// Reads through the back end for a back buffer and from the CPU copy for a texture. Unlike
// copy_rects(), its results do not pass through fault() or checked().
Result CoreDevice::read_pixels(Surface& src, const RectI& rect, std::uint32_t* out, std::size_t pitch)
{
    auto* s = dynamic_cast<CoreSurface*>(&src);
    if (!s || s->link() != m_link || !out) {
        return Result::invalid_call;
    }
    const SurfaceDesc sd = s->desc();
    // Rows must not overlap in the output, so a rectangle 100 pixels wide needs a pitch of at
    // least 400 bytes. A larger pitch leaves the bytes between rows alone.
    if (!inside(rect, sd.width, sd.height) || pitch < std::size_t(rect.width()) * 4) {
        return Result::invalid_call;
    }
    if (s->m_back_buffer) {
        return read(*s->m_back_buffer, rect, out, pitch);
    }
    TextureData& t = *s->m_texture;
    // Fetches first if the back end holds newer contents, so a read right after a back-end copy
    // sees the copied pixels.
    const std::vector<std::uint32_t>& pixels = t.current_pixels();
    for (std::int32_t y = 0; y < rect.height(); ++y) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(out) + std::size_t(y) * pitch,
                    pixels.data() + std::size_t(rect.top + y) * t.width + std::size_t(rect.left),
                    std::size_t(rect.width()) * 4);
    }
    return Result::ok;
}

std::unique_ptr<VertexBuffer> CoreDevice::create_vertex_buffer(std::uint32_t length, std::uint32_t usage,
                                                               std::uint32_t fvf, Pool pool)
{
    Result r = fault(Call::create_vertex_buffer);
    // Room for at least one 32-byte vertex is required. A format of 0 is accepted along with the
    // one layout that exists.
    if (succeeded(r) && (length < sizeof(DeviceVertex) || (fvf != 0 && fvf != kVertexFormat))) {
        r = Result::invalid_call;
    }
    checked(Call::create_vertex_buffer, r);
    if (failed(r)) {
        return nullptr;
    }
    auto d = std::make_shared<BufferData>();
    d->link = m_link;
    d->bytes.assign(length, 0);
    // New contents get a number of their own, drawn from the counter that all objects on this link
    // share.
    d->contents = m_link->next_serial++;
    d->usage = usage;
    d->pool = pool;
    return std::make_unique<CoreVertexBuffer>(std::move(d));
}

std::unique_ptr<IndexBuffer> CoreDevice::create_index_buffer(std::uint32_t length, std::uint32_t usage,
                                                             Format format, Pool pool)
{
    Result r = fault(Call::create_index_buffer);
    // The shortest accepted length is 2 bytes, one 16-bit index. Whether a draw's indices fit is
    // decided later, in draw_checked().
    if (succeeded(r) && ((format != Format::index16 && format != Format::index32) || length < 2)) {
        r = Result::invalid_call;
    }
    checked(Call::create_index_buffer, r);
    if (failed(r)) {
        return nullptr;
    }
    auto d = std::make_shared<BufferData>();
    d->link = m_link;
    d->bytes.assign(length, 0);
    // The number also separates this buffer from destroyed ones, so index ranges remembered for an
    // old buffer do not match it.
    d->contents = m_link->next_serial++;
    d->usage = usage;
    d->pool = pool;
    d->index_format = format;
    return std::make_unique<CoreIndexBuffer>(std::move(d));
}

Result CoreDevice::set_stream_source(std::uint32_t stream, VertexBuffer* vb, std::uint32_t stride)
{
    // Only one stream exists. Any refusal in this method leaves the earlier binding in place.
    if (stream != 0) {
        return Result::invalid_call;
    }
    if (!vb) {
        m_stream.reset();
        m_stride = stride;
        return Result::ok;
    }
    auto* b = exact_cast<CoreVertexBuffer>(vb);
    if (!b || b->m_data->link != m_link) {
        return Result::invalid_call;
    }
    // Holding the data keeps the bytes alive even if the caller destroys the buffer while it is
    // bound. The stride is not judged here; draw_checked() refuses one below 32 bytes.
    m_stream = b->m_data;
    m_stride = stride;
    return Result::ok;
}

// The base vertex is stored with the buffer and added when a draw is checked, so one index list
// can serve several vertex ranges: index 3 with base 100 means vertex 103.
Result CoreDevice::set_indices(IndexBuffer* ib, std::uint32_t base_vertex)
{
    if (!ib) {
        m_indices.reset();
        m_base_vertex = base_vertex;
        return Result::ok;
    }
    auto* b = exact_cast<CoreIndexBuffer>(ib);
    if (!b || b->m_data->link != m_link) {
        return Result::invalid_call;
    }
    m_indices = b->m_data;
    m_base_vertex = base_vertex;
    return Result::ok;
}

Result CoreDevice::set_vertex_shader(std::uint32_t fvf)
{
    if (fvf != kVertexFormat) {
        return Result::invalid_call;
    }
    // Draws are refused until this has been set, because draw_checked() compares the stored
    // format.
    m_state.fvf = fvf;
    return Result::ok;
}

Result CoreDevice::set_render_state(RenderState state, std::uint32_t value)
{
    const auto i = static_cast<std::uint32_t>(state);
    // Only the slot number is checked, to stay inside the array. The value is stored unjudged, so
    // a back end that reads it must cope with odd ones.
    if (i >= kRenderStateSlots) {
        return Result::invalid_call;
    }
    m_state.render[i] = value;
    return Result::ok;
}

std::uint32_t CoreDevice::render_state(RenderState state) const
{
    const auto i = static_cast<std::uint32_t>(state);
    // Reading outside the table gives 0 rather than an error.
    return i < kRenderStateSlots ? m_state.render[i] : 0;
}

Result CoreDevice::set_texture_stage_state(std::uint32_t stage, StageState state, std::uint32_t value)
{
    const auto i = static_cast<std::uint32_t>(state);
    // Both indexes are bounded before the table is touched: stages 0 and 1, slots 0 to 31.
    if (stage >= std::uint32_t(kStageCount) || i >= kStageStateSlots) {
        return Result::invalid_call;
    }
    m_state.stage[stage][i] = value;
    return Result::ok;
}

std::uint32_t CoreDevice::texture_stage_state(std::uint32_t stage, StageState state) const
{
    const auto i = static_cast<std::uint32_t>(state);
    return stage < std::uint32_t(kStageCount) && i < kStageStateSlots ? m_state.stage[stage][i] : 0;
}

Result CoreDevice::set_texture(std::uint32_t stage, Texture* texture)
{
    if (stage >= std::uint32_t(kStageCount)) {
        return Result::invalid_call;
    }
    if (!texture) {
        m_state.textures[stage].reset();
        return Result::ok;
    }
    auto* t = exact_cast<CoreTexture>(texture);
    if (!t || t->m_data->link != m_link) {
        return Result::invalid_call;
    }
    // The stage shares the texture's data, so the pixels stay valid until the stage is given
    // something else or the states are reset.
    m_state.textures[stage] = t->m_data;
    return Result::ok;
}

Texture* CoreDevice::texture(std::uint32_t stage) const
{
    if (stage >= std::uint32_t(kStageCount) || !m_state.textures[stage]) {
        return nullptr;
    }
    // Returns a borrowed pointer, or null once the caller's texture object is gone even if the
    // stage still holds its data.
    return m_state.textures[stage]->owner;
}

Result CoreDevice::set_transform(TransformType type, const Matrix4& m)
{
    switch (type) {
    case TransformType::world: m_state.world = m; return Result::ok;
    case TransformType::view: m_state.view = m; return Result::ok;
    case TransformType::projection: m_state.projection = m; return Result::ok;
    }
    // Reached only for a number that is none of the three enumerators; nothing is stored then.
    return Result::invalid_call;
}

Matrix4 CoreDevice::transform(TransformType type) const
{
    switch (type) {
    case TransformType::world: return m_state.world;
    case TransformType::view: return m_state.view;
    case TransformType::projection: return m_state.projection;
    }
    return Matrix4();
}

Result CoreDevice::set_viewport(const Viewport& vp)
{
    // Sums are made in 64 bits, since x = 0xFFFFFFFF with width 2 would wrap to 1 and pass. A
    // width or height of 0 is allowed, and clears and draws then do nothing.
    if (std::uint64_t(vp.x) + vp.width > m_target->width || std::uint64_t(vp.y) + vp.height > m_target->height) {
        return Result::invalid_call;
    }
    m_state.viewport = vp;
    return Result::ok;
}

Viewport CoreDevice::viewport() const
{
    return m_state.viewport;
}

Result CoreDevice::draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count)
{
    DrawCall call;
    call.type = type;
    call.primitive_count = count;
    call.start_vertex = start_vertex;
    // The vertex count follows from the primitives, so 2 triangles of a list ask draw_checked()
    // for 6 vertices from start_vertex on.
    call.num_vertices = vertex_count(type, count);
    return draw_checked(call);
}

Result CoreDevice::draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index, std::uint32_t num_vertices,
                                          std::uint32_t start_index, std::uint32_t count)
{
    DrawCall call;
    call.type = type;
    call.indexed = true;
    call.primitive_count = count;
    call.min_index = min_index;
    // Here num_vertices is the caller's promise about the range the indices use, while index_count
    // is derived from the primitives. draw_checked() tests both.
    call.num_vertices = num_vertices;
    call.start_index = start_index;
    call.index_count = vertex_count(type, count);
    return draw_checked(call);
}

// The one gate in front of draw(): it checks scene, format and bindings, then that the vertices
// and indices lie within their buffers, so that a back end gets only calls it can read in full. It
// also fills in the stride and base vertex.
Result CoreDevice::draw_checked(DrawCall& call)
{
    Result r = fault(Call::draw);
    if (failed(r)) {
        return checked(Call::draw, r);
    }
    if (!m_in_scene || m_state.fvf != kVertexFormat || !m_stream || m_stream->locked ||
        m_stride < sizeof(DeviceVertex)) {
        return checked(Call::draw, Result::invalid_call);
    }
    // Nothing to draw is a success, but only after the scene and binding checks, so an empty draw
    // outside a scene still fails.
    if (call.primitive_count == 0) {
        return Result::ok;
    }
    call.stride = m_stride;
    // The division drops a partial vertex at the end. 640 bytes at stride 32 hold 20 vertices, so
    // a draw of 6 from vertex 16 would need 22 and is refused.
    const std::uint64_t vb_vertices = m_stream->bytes.size() / m_stride;
    if (!call.indexed) {
        if (std::uint64_t(call.start_vertex) + call.num_vertices > vb_vertices) {
            return checked(Call::draw, Result::invalid_call);
        }
    } else {
        if (!m_indices || m_indices->locked || call.num_vertices == 0) {
            return checked(Call::draw, Result::invalid_call);
        }
        call.base_vertex = m_base_vertex;
        const std::uint32_t isz = m_indices->index_format == Format::index32 ? 4 : 2;
        const std::uint64_t end = std::uint64_t(call.start_index) + call.index_count;
        // Checks the index bytes, then the vertex range after the base is added. Six 16-bit
        // indices from index 6 end at byte 24; base 10, lowest index 4 and 4 vertices end at
        // vertex 18.
        if (end * isz > m_indices->bytes.size() ||
            std::uint64_t(call.base_vertex) + call.min_index + call.num_vertices > vb_vertices) {
            return checked(Call::draw, Result::invalid_call);
        }
        // Scanning the indices on each draw would be slow, so the lowest and highest of recent
        // ranges are remembered. A match needs the same contents number, start and count; a
        // writing lock changes the number, so entries for old bytes stop matching without being
        // removed.
        auto span = std::find_if(m_index_spans.begin(), m_index_spans.end(), [&](const IndexSpan& s) {
            return s.contents == m_indices->contents && s.start == call.start_index && s.count == call.index_count;
        });
        if (span == m_index_spans.end()) {
            const std::uint8_t* p = m_indices->bytes.data() + std::size_t(call.start_index) * isz;
            // Start values at the far ends, so the first index replaces both.
            std::uint32_t lowest = UINT32_MAX, highest = 0;
            for (std::uint32_t i = 0; i < call.index_count; ++i) {
                std::uint32_t v;
                if (isz == 2) {
                    std::uint16_t s;
                    // Copied bytewise because the data sits in a byte array, where reading it
                    // through a wider pointer type would break the aliasing rules.
                    std::memcpy(&s, p + i * 2, 2);
                    v = s;
                } else {
                    std::memcpy(&v, p + i * 4, 4);
                }
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
            // Entries are overwritten in turn, oldest first, so the table never grows.
            span = m_index_spans.begin() + std::ptrdiff_t(m_next_index_span);
            m_next_index_span = (m_next_index_span + 1) % m_index_spans.size();
            *span = {m_indices->contents, call.start_index, call.index_count, lowest, highest};
        }
        // With min_index 4 and 4 vertices, indices 4 to 7 pass and 8 fails. This is what makes the
        // vertex range check above hold for the real indices.
        if (span->lowest < call.min_index || std::uint64_t(span->highest) >= std::uint64_t(call.min_index) + call.num_vertices) {
            return checked(Call::draw, Result::invalid_call);
        }
    }
    // A lost device takes draws and shows nothing.
    if (m_coop == Coop::operational && m_state.viewport.width > 0 && m_state.viewport.height > 0) {
        draw(call);
    }
    return checked(Call::draw, Result::ok);
}

std::unique_ptr<Texture> CoreDevice::create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                                                    Format format, Pool pool)
{
    return make_texture_object(width, height, usage, format, pool, nullptr);
}

std::unique_ptr<Texture> CoreDevice::create_texture_from_pixels(std::uint32_t width, std::uint32_t height,
                                                                std::uint32_t usage, Format format, Pool pool,
                                                                std::vector<std::uint32_t> pixels)
{
    // The size is checked here because later code addresses pixels as width * height values
    // without looking at the vector's length.
    if (pixels.size() != std::size_t(width) * height) {
        // A bad call, logged as one.
        return make_texture_object(0, 0, usage, format, pool, nullptr);
    }
    return make_texture_object(width, height, usage, format, pool,
                               std::make_shared<std::vector<std::uint32_t>>(std::move(pixels)));
}

// With pixels, the texture is made holding them, and the lock that would have written them can
// fail as a lock does.
std::unique_ptr<Texture> CoreDevice::make_texture_object(std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t usage, Format format, Pool pool,
                                                         std::shared_ptr<std::vector<std::uint32_t>> pixels)
{
    // Both ways of creating a texture meet here; null pixels mean an empty one. Zero sizes are
    // refused, which is how a wrong pixel count ends up as a failed creation.
    Result r = fault(Call::create_texture);
    if (succeeded(r) && (width == 0 || height == 0 || width > max_texture_side() || height > max_texture_side() ||
                         !supports_texture_format(format))) {
        r = Result::invalid_call;
    }
    const bool filled = pixels != nullptr;
    Result lock = Result::ok;
    // The lock's result is asked for only once the creation has passed, the order a separate
    // create and lock would have.
    if (succeeded(r) && filled) {
        lock = fault(Call::lock_texture);
    }
    std::shared_ptr<TextureData> d;
    if (succeeded(r) && succeeded(lock)) {
        d = std::make_shared<TextureData>();
        d->link = m_link;
        d->serial = m_link->next_serial++;
        d->width = width;
        d->height = height;
        d->format = format;
        d->pool = pool;
        d->usage = usage;
        // An empty texture's zeros are made when the CPU first needs them: a snapshot copied by
        // the back end never does.
        d->pixels = std::move(pixels);
        // Tells the back end that null pixels stand for zeros and not for missing data.
        d->zero_filled = !filled;
        // Called after all fields are set, since the back end sees nothing but this structure. On
        // failure the data dies at the end of this method, and its destructor still calls the
        // link's release.
        if (!make_texture(*d)) {
            r = Result::out_of_video_memory;
        }
    }
    checked(Call::create_texture, r);
    // A failed lock gives null although the creation itself was reported as a success, just as
    // separate steps would have it.
    if (failed(r) || failed(lock)) {
        return nullptr;
    }
    return std::make_unique<CoreTexture>(std::move(d));
}

bool CoreDevice::supports_texture_format(Format format) const
{
    // Both formats take one 32-bit value per pixel, which the width * 4 pitches and the pixel
    // vectors in this code depend on.
    return format == Format::a8r8g8b8 || format == Format::x8r8g8b8;
}

} // namespace tev::gfx
