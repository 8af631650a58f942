#pragma once

// What the OpenGL and the recording devices share: the state block with Direct3D's defaults, the
// scene bracket, validation of every call, the memory behind buffers and textures, surfaces and
// swap chains. A back end fills in the hooks that touch real pixels.
//
// Objects handed out are thin owners over shared data, so a bound texture or buffer stays valid
// for the device after its owner is gone (as a device reference would keep it), and nothing
// dangles when owners go in any order.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"

namespace tev::gfx {

// Device calls that the recording device logs and can be told to fail.
enum class Call {
    test_cooperative_level,
    reset,
    begin_scene,
    end_scene,
    present,
    clear,
    back_buffer,
    render_target,
    set_render_target,
    create_swap_chain,
    swap_chain_present,
    copy_rects,
    create_vertex_buffer,
    create_index_buffer,
    create_texture,
    lock_vertex_buffer,
    lock_index_buffer,
    lock_texture,
    draw,
};
// Direct3D's name of the call ("BeginScene", "DrawPrimitive", ...).
const char* call_name(Call call);

class CoreDevice;
struct BufferData;
struct TextureData;
struct BackBufferData;

// Shared by a device and everything it made; outlives the device while objects remain.
struct DeviceLink {
    virtual ~DeviceLink() = default;
    CoreDevice* device = nullptr;      // null once the device is gone
    std::uint32_t default_objects = 0; // held buffers, back-buffer surfaces and swap chains
    std::uint64_t next_serial = 1;

    // Back-end resources of the data objects.
    virtual void release(BufferData&) {}
    virtual void release(TextureData&) {}
    virtual void release(BackBufferData&) {}
    // Brings a texture's CPU copy up to the contents the back end holds (after a copy it made).
    virtual void fetch(TextureData&) {}
};

struct BufferData {
    std::shared_ptr<DeviceLink> link;
    std::vector<std::uint8_t> bytes;
    std::uint32_t usage = 0;
    Pool pool = Pool::default_pool;
    Format index_format = Format::unknown; // index buffers only
    bool locked = false;
    bool lock_discard = false;
    // A new serial of the device whenever the bytes may change (made, or locked for writing):
    // equal marks mean the same contents.
    std::uint64_t contents = 0;
    std::uint32_t lock_lo = 0;
    std::uint32_t lock_hi = 0;
    // Written since the back end last took it; discarded when the old contents were dropped.
    std::uint32_t dirty_lo = 0;
    std::uint32_t dirty_hi = 0;
    bool discarded = false;
    std::uint32_t gl_name = 0;
    // Where a back end that streams last copied bytes [copy_lo, copy_hi): at copy_at of its
    // stream in round copy_round. Stale once anything is written (dirty) or the round moves on.
    std::uint32_t copy_lo = 0;
    std::uint32_t copy_hi = 0;
    std::uint64_t copy_at = 0;
    std::uint64_t copy_round = 0;

    ~BufferData();
};

struct TextureData {
    std::shared_ptr<DeviceLink> link;
    Texture* owner = nullptr; // the handed-out object while it lives
    std::uint64_t serial = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Format format = Format::a8r8g8b8;
    Pool pool = Pool::managed;
    std::uint32_t usage = 0;
    // Shared with draw records, copied before a write when anyone else holds it. Null for a texture
    // made empty that nothing has read or written yet: it reads as zeros, made on first need.
    std::shared_ptr<std::vector<std::uint32_t>> pixels;
    bool locked = false;
    bool lock_read_only = false;
    RectI lock_rect;
    std::uint32_t gl_name = 0;
    // Made without contents (all zero): a back end may leave its storage to the first write or use.
    bool zero_filled = false;
    bool gl_storage_pending = false;
    // The back end holds newer contents than `pixels` (a copy it made itself): the CPU copy is
    // fetched before it is used.
    bool backend_newer = false;

    ~TextureData();
    // The CPU copy, current: fetched or made as needed.
    const std::vector<std::uint32_t>& current_pixels();
    std::vector<std::uint32_t>& writable_pixels();
};

struct BackBufferData {
    std::shared_ptr<DeviceLink> link;
    std::uint64_t serial = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Format format = Format::x8r8g8b8;
    WindowHandle window = nullptr;
    bool main = false; // the device's own, not a swap chain's
    std::vector<std::uint32_t> pixels; // recording back end
    // GL: an offscreen buffer shown by a blit, or none (0) where the device draws straight into
    // the window's own framebuffer.
    std::uint32_t gl_fbo = 0;
    std::uint32_t gl_renderbuffer = 0;

    ~BackBufferData();
};

// The full device state; copied into draw records.
struct StateBlock {
    std::array<std::uint32_t, kRenderStateSlots> render{};
    std::array<std::array<std::uint32_t, kStageStateSlots>, kStageCount> stage{};
    std::array<std::shared_ptr<TextureData>, kStageCount> textures;
    Matrix4 world;
    Matrix4 view;
    Matrix4 projection;
    Viewport viewport;
    std::uint32_t fvf = 0;

    std::uint32_t rs(RenderState s) const { return render[static_cast<std::uint32_t>(s)]; }
    std::uint32_t ts(int stage_index, StageState s) const
    {
        return stage[stage_index][static_cast<std::uint32_t>(s)];
    }
};

// One validated draw.
struct DrawCall {
    PrimitiveType type = PrimitiveType::triangle_list;
    bool indexed = false;
    std::uint32_t primitive_count = 0;
    std::uint32_t start_vertex = 0; // not indexed
    std::uint32_t min_index = 0;    // indexed
    std::uint32_t num_vertices = 0; // indexed: the vertex range; otherwise the vertices drawn
    std::uint32_t start_index = 0;
    std::uint32_t index_count = 0;
    std::uint32_t base_vertex = 0;
    std::uint32_t stride = 0;
};

class CoreDevice : public Device {
public:
    ~CoreDevice() override;

    Result test_cooperative_level() override;
    Result reset(const PresentParameters& params) override;
    Result begin_scene() override;
    Result end_scene() override;
    Result present() override;
    Result clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) override;

    std::unique_ptr<Surface> back_buffer() override;
    std::unique_ptr<Surface> render_target() override;
    std::unique_ptr<Surface> depth_stencil_surface() override;
    Result set_render_target(Surface* target, Surface* depth_stencil) override;
    std::unique_ptr<SwapChain> create_additional_swap_chain(const PresentParameters& params) override;
    Result copy_rects(Surface& src, const RectI* rects, std::uint32_t count, Surface& dst,
                      const PointI* points) override;
    Result read_pixels(Surface& src, const RectI& rect, std::uint32_t* out, std::size_t pitch) override;

    std::unique_ptr<VertexBuffer> create_vertex_buffer(std::uint32_t length, std::uint32_t usage,
                                                       std::uint32_t fvf, Pool pool) override;
    std::unique_ptr<IndexBuffer> create_index_buffer(std::uint32_t length, std::uint32_t usage,
                                                     Format format, Pool pool) override;
    Result set_stream_source(std::uint32_t stream, VertexBuffer* vb, std::uint32_t stride) override;
    Result set_indices(IndexBuffer* ib, std::uint32_t base_vertex) override;
    Result set_vertex_shader(std::uint32_t fvf) override;

    using Device::set_render_state;
    using Device::set_texture_stage_state;
    Result set_render_state(RenderState state, std::uint32_t value) override;
    std::uint32_t render_state(RenderState state) const override;
    Result set_texture_stage_state(std::uint32_t stage, StageState state, std::uint32_t value) override;
    std::uint32_t texture_stage_state(std::uint32_t stage, StageState state) const override;
    Result set_texture(std::uint32_t stage, Texture* texture) override;
    Texture* texture(std::uint32_t stage) const override;
    Result set_transform(TransformType type, const Matrix4& m) override;
    Matrix4 transform(TransformType type) const override;
    Result set_viewport(const Viewport& vp) override;
    Viewport viewport() const override;

    Result draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count) override;
    Result draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index, std::uint32_t num_vertices,
                                  std::uint32_t start_index, std::uint32_t count) override;

    std::unique_ptr<Texture> create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                                            Format format, Pool pool) override;
    std::unique_ptr<Texture> create_texture_from_pixels(std::uint32_t width, std::uint32_t height,
                                                        std::uint32_t usage, Format format, Pool pool,
                                                        std::vector<std::uint32_t> pixels) override;
    bool supports_texture_format(Format format) const override;

    // Called by the objects.
    Result lock_allowed(Call call) { return fault(call); }
    void texture_written(TextureData& t, const RectI& area) { upload_texture(t, area); }
    Result present_chain(BackBufferData& bb);
    const std::shared_ptr<DeviceLink>& link() const { return m_link; }

protected:
    enum class Coop { operational, lost, not_reset };

    explicit CoreDevice(std::shared_ptr<DeviceLink> link);
    // Sets the states to Direct3D's defaults for a back buffer; the back end calls it once made.
    void start(const PresentParameters& params, std::shared_ptr<BackBufferData> back_buffer);

    // Hooks. fault() lets the recording device fail a call with a code; note() sees each result.
    virtual Result fault(Call) { return Result::ok; }
    virtual void note(Call, Result) {}
    // Remakes the main back buffer for new parameters; null on failure.
    virtual std::shared_ptr<BackBufferData> remake_back_buffer(const PresentParameters& params) = 0;
    virtual std::shared_ptr<BackBufferData> make_chain_buffer(const PresentParameters& params) = 0;
    virtual Result show(BackBufferData& bb) = 0;
    virtual void fill(BackBufferData& bb, const RectI& area, std::uint32_t argb) = 0;
    virtual Result read(BackBufferData& bb, const RectI& area, std::uint32_t* out, std::size_t pitch) = 0;
    virtual void draw(const DrawCall& call) = 0;
    virtual bool make_texture(TextureData&) { return true; }
    virtual void upload_texture(TextureData&, const RectI&) {}
    // Copies an area of a back buffer into a texture without the CPU copy (which the back end then
    // holds newer contents than); false where the back end cannot, and the caller reads it across.
    virtual bool copy_to_texture(BackBufferData&, const RectI&, TextureData&, PointI) { return false; }
    // A render target, viewport or parameters changed (GL rebinds).
    virtual void target_changed() {}

    std::shared_ptr<BufferData> stream() const { return m_stream; }
    std::shared_ptr<BufferData> indices() const { return m_indices; }
    const std::shared_ptr<BackBufferData>& target() const { return m_target; }
    const std::shared_ptr<BackBufferData>& main_buffer() const { return m_back_buffer; }
    const PresentParameters& params() const { return m_params; }
    bool in_scene() const { return m_in_scene; }

    std::shared_ptr<DeviceLink> m_link;
    StateBlock m_state;
    Coop m_coop = Coop::operational;

private:
    void reset_states();
    Result draw_checked(DrawCall& call);
    std::unique_ptr<Texture> make_texture_object(std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                                                 Format format, Pool pool,
                                                 std::shared_ptr<std::vector<std::uint32_t>> pixels);
    Result checked(Call call, Result r)
    {
        note(call, r);
        return r;
    }

    PresentParameters m_params;
    std::shared_ptr<BackBufferData> m_back_buffer;
    std::shared_ptr<BackBufferData> m_target;
    std::shared_ptr<BufferData> m_stream;
    std::uint32_t m_stride = 0;
    std::shared_ptr<BufferData> m_indices;
    std::uint32_t m_base_vertex = 0;
    // The lowest and highest index of the ranges indexed draws read lately, each while its
    // buffer's contents stand: frame after frame draws the same few ranges of an unchanging index
    // buffer. Replaced in turn.
    struct IndexSpan {
        std::uint64_t contents = 0;
        std::uint32_t start = 0;
        std::uint32_t count = 0;
        std::uint32_t lowest = 0;
        std::uint32_t highest = 0;
    };
    std::array<IndexSpan, 16> m_index_spans{};
    std::size_t m_next_index_span = 0;
    bool m_in_scene = false;
};

} // namespace tev::gfx
