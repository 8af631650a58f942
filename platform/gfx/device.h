#pragma once

// The graphics device under the renderer. It keeps Direct3D 8's model and conventions: a driver
// object that knows the adapter and makes devices; devices with render and texture-stage states,
// dynamic vertex buffers and static index buffers, lockable textures, a viewport and transforms;
// top-left origin, pixel centres on whole coordinates, ARGB colour as a little-endian uint32.
// Codes and state values keep Direct3D's numbers, so logged values read the same.
//
// Objects are owned through std::unique_ptr; destroying one releases it. Every object made by a
// device must be destroyed before the device, and textures bound to a stage are unbound when
// they are destroyed. Only the operations and states the renderer uses exist.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gfx/matrix.h"

namespace tev::gfx {

// Result codes with Direct3D's values; negative is failure.
enum class Result : std::int32_t {
    ok = 0,
    fail = static_cast<std::int32_t>(0x80004005u),
    out_of_memory = static_cast<std::int32_t>(0x8007000Eu),
    out_of_video_memory = static_cast<std::int32_t>(0x8876017Cu),
    device_lost = static_cast<std::int32_t>(0x88760868u),
    device_not_reset = static_cast<std::int32_t>(0x88760869u),
    not_available = static_cast<std::int32_t>(0x8876086Au),
    invalid_call = static_cast<std::int32_t>(0x8876086Cu),
};
constexpr std::int32_t code(Result r) { return static_cast<std::int32_t>(r); }
constexpr bool succeeded(Result r) { return code(r) >= 0; }
constexpr bool failed(Result r) { return code(r) < 0; }

constexpr std::uint32_t four_cc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

enum class Format : std::uint32_t {
    unknown = 0,
    r8g8b8 = 20,
    a8r8g8b8 = 21,
    x8r8g8b8 = 22,
    r5g6b5 = 23,
    x1r5g5b5 = 24,
    a1r5g5b5 = 25,
    a4r4g4b4 = 26,
    d16 = 80,
    index16 = 101,
    index32 = 102,
    dxt1 = four_cc('D', 'X', 'T', '1'),
    dxt3 = four_cc('D', 'X', 'T', '3'),
    dxt5 = four_cc('D', 'X', 'T', '5'),
};

enum class Pool : std::uint32_t { default_pool = 0, managed = 1, system_memory = 2 };

namespace usage {
constexpr std::uint32_t write_only = 0x8;
constexpr std::uint32_t dynamic = 0x200;
} // namespace usage

namespace lock {
constexpr std::uint32_t read_only = 0x10;
constexpr std::uint32_t no_overwrite = 0x1000;
constexpr std::uint32_t discard = 0x2000;
} // namespace lock

namespace clear_flags {
constexpr std::uint32_t target = 0x1;
constexpr std::uint32_t zbuffer = 0x2;
constexpr std::uint32_t stencil = 0x4;
} // namespace clear_flags

namespace present_interval {
constexpr std::uint32_t default_interval = 0;
constexpr std::uint32_t one = 1;
constexpr std::uint32_t immediate = 0x80000000u;
} // namespace present_interval

enum class SwapEffect : std::uint32_t { discard = 1, flip = 2, copy = 3, copy_vsync = 4 };

// Render states; only these are kept. Boolean states take 0 or 1.
enum class RenderState : std::uint32_t {
    z_enable = 7,
    z_write_enable = 14,
    alpha_test_enable = 15,
    src_blend = 19,
    dest_blend = 20,
    cull_mode = 22,
    alpha_ref = 24,  // 0..255
    alpha_func = 25, // Cmp
    alpha_blend_enable = 27,
    texture_factor = 60, // ARGB
    lighting = 137,      // kept, but vertices carry no normals, so it changes nothing here
    blend_op = 171,
};
constexpr std::uint32_t kRenderStateSlots = 256;

enum class Blend : std::uint32_t {
    zero = 1,
    one = 2,
    src_color = 3,
    inv_src_color = 4,
    src_alpha = 5,
    inv_src_alpha = 6,
    dest_alpha = 7,
    inv_dest_alpha = 8,
    dest_color = 9,
    inv_dest_color = 10,
    src_alpha_sat = 11,
};
enum class BlendOp : std::uint32_t { add = 1, subtract = 2, rev_subtract = 3, min = 4, max = 5 };
enum class Cmp : std::uint32_t {
    never = 1,
    less = 2,
    equal = 3,
    less_equal = 4,
    greater = 5,
    not_equal = 6,
    greater_equal = 7,
    always = 8,
};
enum class Cull : std::uint32_t { none = 1, cw = 2, ccw = 3 };

// Texture-stage states of the two stages.
enum class StageState : std::uint32_t {
    color_op = 1,
    color_arg1 = 2,
    color_arg2 = 3,
    alpha_op = 4,
    alpha_arg1 = 5,
    alpha_arg2 = 6,
    tex_coord_index = 11, // 0 or 1: which coordinate pair the stage samples with
    address_u = 13,
    address_v = 14,
    border_color = 15,
    mag_filter = 16,
    min_filter = 17,
    mip_filter = 18,
};
constexpr std::uint32_t kStageStateSlots = 32;
constexpr int kStageCount = 2;

enum class TextureOp : std::uint32_t {
    disable = 1,
    select_arg1 = 2,
    select_arg2 = 3,
    modulate = 4,
    modulate2x = 5,
    modulate4x = 6,
    add = 7,
    add_signed = 8,
    add_signed2x = 9,
    subtract = 10,
    add_smooth = 11,
    blend_diffuse_alpha = 12,
    blend_texture_alpha = 13,
    blend_factor_alpha = 14,
    blend_texture_alpha_pm = 15,
    blend_current_alpha = 16,
};
enum class TextureArg : std::uint32_t { diffuse = 0, current = 1, texture = 2, tfactor = 3 };
namespace texture_arg_modifier {
constexpr std::uint32_t complement = 0x10;
constexpr std::uint32_t alpha_replicate = 0x20;
} // namespace texture_arg_modifier
enum class TextureAddress : std::uint32_t { wrap = 1, mirror = 2, clamp = 3, border = 4 };
enum class TextureFilter : std::uint32_t { none = 0, point = 1, linear = 2, anisotropic = 3 };

enum class TransformType : std::uint32_t { view = 2, projection = 3, world = 256 };

enum class PrimitiveType : std::uint32_t {
    point_list = 1,
    line_list = 2,
    line_strip = 3,
    triangle_list = 4,
    triangle_strip = 5,
    triangle_fan = 6,
};

// The one vertex layout: position, diffuse ARGB, two coordinate pairs (Direct3D's
// XYZ | DIFFUSE | TEX2, 0x242), 32 bytes.
struct DeviceVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint32_t color = 0;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
};
static_assert(sizeof(DeviceVertex) == 32);
constexpr std::uint32_t kVertexFormat = 0x242;

// An SDL_Window* made with SDL_WINDOW_OPENGL, passed opaquely; null where a device may make its own.
using WindowHandle = void*;

struct RectI {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};
struct PointI {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Viewport {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float min_z = 0.0f;
    float max_z = 1.0f;
    bool operator==(const Viewport&) const = default;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
    // Product in the high word of the high half, version in its low word, sub-version and build
    // in the low half.
    std::uint64_t driver_version = 0;
    std::uint32_t vendor_id = 0;
    std::uint32_t device_id = 0;
    std::uint32_t sub_sys_id = 0;
    std::uint32_t revision = 0;
    std::uint32_t whql_level = 0;
};

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh_rate = 0;
    Format format = Format::unknown;
    bool operator==(const DisplayMode&) const = default;
};

struct PresentParameters {
    std::uint32_t back_buffer_width = 0;
    std::uint32_t back_buffer_height = 0;
    Format back_buffer_format = Format::unknown;
    std::uint32_t back_buffer_count = 1;
    std::uint32_t multi_sample_type = 0;
    SwapEffect swap_effect = SwapEffect::discard;
    WindowHandle device_window = nullptr;
    bool windowed = true;
    bool enable_auto_depth_stencil = false;
    Format auto_depth_stencil_format = Format::unknown;
    std::uint32_t flags = 0;
    std::uint32_t full_screen_refresh_rate_hz = 0;
    std::uint32_t full_screen_presentation_interval = present_interval::default_interval;
};

struct SurfaceDesc {
    Format format = Format::unknown;
    Pool pool = Pool::default_pool;
    std::uint32_t usage = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct LockedRect {
    std::int32_t pitch = 0; // bytes per row
    void* bits = nullptr;
};

// A rectangle of pixels: a back buffer or a texture's level 0. Held references keep nothing
// alive but count as device objects that must go before a reset (back buffers only).
class Surface {
public:
    virtual ~Surface() = default;
    virtual SurfaceDesc desc() const = 0;
};

class VertexBuffer {
public:
    virtual ~VertexBuffer() = default;
    // offset and size in bytes; size 0 locks from offset to the end. With lock::discard the old
    // contents are dropped; lock::no_overwrite promises not to touch what pending draws use.
    virtual Result lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
    virtual Result unlock() = 0;
    virtual std::uint32_t size() const = 0;
};

class IndexBuffer {
public:
    virtual ~IndexBuffer() = default;
    virtual Result lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
    virtual Result unlock() = 0;
    virtual std::uint32_t size() const = 0;
    virtual Format format() const = 0; // index16 or index32
};

// One level, 32-bit pixels (a8r8g8b8 or x8r8g8b8; x8 reads as opaque when sampled). Any size up
// to the device's limit; power-of-two padding is the caller's.
class Texture {
public:
    virtual ~Texture() = default;
    virtual SurfaceDesc level_desc() const = 0;
    // rect null locks the whole level; a rect must lie inside the level and not be empty.
    virtual Result lock_rect(LockedRect& out, const RectI* rect, std::uint32_t flags) = 0;
    virtual Result unlock_rect() = 0;
    virtual std::unique_ptr<Surface> surface_level() = 0;
};

// A further window's presentation chain on the same device.
class SwapChain {
public:
    virtual ~SwapChain() = default;
    virtual Result present() = 0;
    virtual std::unique_ptr<Surface> back_buffer() = 0;
};

class Device {
public:
    virtual ~Device() = default;

    // ok, device_lost (nothing can be restored yet) or device_not_reset (reset now).
    virtual Result test_cooperative_level() = 0;
    // Fails with invalid_call while buffers, back-buffer surfaces or swap chains are held, with
    // device_lost while the device is still lost. On success every state is back at its default,
    // the render target is the back buffer and the viewport covers it.
    virtual Result reset(const PresentParameters& params) = 0;

    virtual Result begin_scene() = 0;
    virtual Result end_scene() = 0;
    // Shows the back buffer in the device window. Not inside a scene.
    virtual Result present() = 0;
    // Whether presenting waits for the display's refresh: the presentation parameters asked for it
    // (a presentation interval of one full screen, the copy_vsync swap effect in a window) and the
    // driver gives it. Where it does not (Xvfb), a drawing loop paces itself.
    virtual bool vertical_sync() const { return false; }
    // Clears the viewport of the render target (clear_flags; no depth buffer exists, so only the
    // target is touched).
    virtual Result clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) = 0;

    virtual std::unique_ptr<Surface> back_buffer() = 0;
    virtual std::unique_ptr<Surface> render_target() = 0;
    // None: no depth buffer is made.
    virtual std::unique_ptr<Surface> depth_stencil_surface() = 0;
    // target must be a back buffer of this device or of one of its swap chains.
    virtual Result set_render_target(Surface* target, Surface* depth_stencil) = 0;
    virtual std::unique_ptr<SwapChain> create_additional_swap_chain(const PresentParameters& params) = 0;
    // Copies rectangles between surfaces of the same format, without scaling. rects null copies the
    // whole source; points null puts each rectangle at its own position.
    virtual Result copy_rects(Surface& src, const RectI* rects, std::uint32_t count, Surface& dst,
                              const PointI* points) = 0;
    // Reads ARGB pixels of a surface into memory (pitch in bytes); back buffers read opaque.
    virtual Result read_pixels(Surface& src, const RectI& rect, std::uint32_t* out, std::size_t pitch) = 0;

    virtual std::unique_ptr<VertexBuffer> create_vertex_buffer(std::uint32_t length, std::uint32_t usage,
                                                               std::uint32_t fvf, Pool pool) = 0;
    virtual std::unique_ptr<IndexBuffer> create_index_buffer(std::uint32_t length, std::uint32_t usage,
                                                             Format format, Pool pool) = 0;
    virtual Result set_stream_source(std::uint32_t stream, VertexBuffer* vb, std::uint32_t stride) = 0;
    virtual Result set_indices(IndexBuffer* ib, std::uint32_t base_vertex) = 0;
    // The fixed-function vertex format; only kVertexFormat exists.
    virtual Result set_vertex_shader(std::uint32_t fvf) = 0;

    virtual Result set_render_state(RenderState state, std::uint32_t value) = 0;
    virtual std::uint32_t render_state(RenderState state) const = 0;
    virtual Result set_texture_stage_state(std::uint32_t stage, StageState state, std::uint32_t value) = 0;
    virtual std::uint32_t texture_stage_state(std::uint32_t stage, StageState state) const = 0;
    virtual Result set_texture(std::uint32_t stage, Texture* texture) = 0;
    virtual Texture* texture(std::uint32_t stage) const = 0;
    virtual Result set_transform(TransformType type, const Matrix4& m) = 0;
    virtual Matrix4 transform(TransformType type) const = 0;
    // Must lie inside the render target; an empty viewport draws nothing.
    virtual Result set_viewport(const Viewport& vp) = 0;
    virtual Viewport viewport() const = 0;

    // Inside a scene, from the bound buffers, which must be unlocked. Counts are primitives.
    virtual Result draw_primitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count) = 0;
    // Every index used must lie in [min_index, min_index + num_vertices).
    virtual Result draw_indexed_primitive(PrimitiveType type, std::uint32_t min_index,
                                          std::uint32_t num_vertices, std::uint32_t start_index,
                                          std::uint32_t count) = 0;

    // Textures are made in the managed pool and survive resets.
    virtual std::unique_ptr<Texture> create_texture(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t usage, Format format, Pool pool) = 0;
    // A texture made with its contents: pixels holds width × height ARGB values, rows top-down.
    // What create_texture, a lock of the whole texture, the write and the unlock make, in one step:
    // no zero fill and one upload. Null when any of those steps would fail.
    virtual std::unique_ptr<Texture> create_texture_from_pixels(std::uint32_t width, std::uint32_t height,
                                                                std::uint32_t usage, Format format, Pool pool,
                                                                std::vector<std::uint32_t> pixels);
    virtual bool supports_texture_format(Format format) const = 0;
    virtual std::uint32_t max_texture_side() const = 0;

    template <class E>
        requires std::is_enum_v<E>
    Result set_render_state(RenderState state, E value)
    {
        return set_render_state(state, static_cast<std::uint32_t>(value));
    }
    template <class E>
        requires std::is_enum_v<E>
    Result set_texture_stage_state(std::uint32_t stage, StageState state, E value)
    {
        return set_texture_stage_state(stage, state, static_cast<std::uint32_t>(value));
    }
};

// The adapter side: what exists before a device.
class Driver {
public:
    virtual ~Driver() = default;
    virtual Result adapter_identifier(AdapterIdentifier& out) = 0;
    virtual Result adapter_display_mode(DisplayMode& out) = 0;
    virtual std::uint32_t adapter_mode_count() = 0;
    virtual Result enum_adapter_mode(std::uint32_t index, DisplayMode& out) = 0;
    // params.device_window is the window drawn into; null lets a device make a hidden one.
    virtual std::unique_ptr<Device> create_device(const PresentParameters& params) = 0;
};

// The driver the program uses: the OpenGL one unless a factory was set (tests set the recording
// one). Null when none can be made.
std::unique_ptr<Driver> create_driver();
using DriverFactory = std::function<std::unique_ptr<Driver>()>;
// An empty factory restores the OpenGL driver.
void set_driver_factory(DriverFactory factory);

// Bits per pixel of a format: 32, 24 or 16 for colour formats, 0 for the rest.
std::uint32_t format_bits(Format format);
// Vertices a primitive count of a type takes.
std::uint32_t vertex_count(PrimitiveType type, std::uint32_t primitives);

} // namespace tev::gfx
