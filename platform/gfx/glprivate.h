#pragma once

// The OpenGL back end's own parts, shared by its files and by no one else: the link to the GL
// context, the streaming rings and the device class. It includes GL and SDL, so only
// platform/gfx/gl*.cpp include it; everything else sees gldevice.h.
//
// Files: gldevice.cpp (making the device and the driver), gllink.cpp (the context and the release
// of GL names), glshaders.cpp (the shader variants), glbackbuffer.cpp (back buffers, present, fill,
// read), gltextures.cpp, glbuffers.cpp (static storage and the streams), gldraw.cpp (one draw).

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/gfx/devicecore.h"

namespace tev::gfx::detail {

constexpr std::uint32_t kDefaultStreamBytes = 1u << 20;
// What set_gl_stream_bytes last asked for; devices read it when they are made.
extern std::uint32_t g_stream_bytes;

// GL buffers that draws' vertices (or indices) are written into at increasing offsets. When the
// writing wraps round it moves on to the next buffer of the ring, after waiting for the fence of
// the draws that last read it (long finished, a few frames back): storage is made once, never
// given up, so a wrap costs neither fresh pages nor the driver's zero-filling of them, and a write
// never waits for a draw still reading.
struct Stream {
    static constexpr int kRing = 3;
    GLenum kind = GL_ARRAY_BUFFER;
    GLuint names[kRing] = {};
    GLsync fences[kRing] = {};
    std::uint64_t sizes[kRing] = {};
    int current = 0;
    std::uint64_t capacity = 0;
    std::uint64_t offset = 0;
    std::uint64_t round = 0;
};

// The GL context and the window it was made on, shared by the device and its objects.
struct GlLink final : DeviceLink {
    SDL_Window* window = nullptr;
    bool own_window = false;
    SDL_GLContext context = nullptr;
    bool video = false;
    // Whether the window's framebuffer can be the back buffer: found once, on first need.
    bool direct_probed = false;
    bool direct_ok = false;
    // The buffers last bound and the vertex buffer and stride the attributes last pointed into,
    // so that a draw makes only the calls that change something. A deleted buffer's name can come
    // back for a new one: its release forgets it here.
    static constexpr GLuint kUnknown = ~GLuint(0);
    GLuint bound_array = kUnknown;
    GLuint bound_element = kUnknown;
    GLuint pointed = kUnknown;
    std::uint32_t pointed_stride = 0;
    // The framebuffer bound on both targets, as the last bind_framebuffer left it (unknown after a
    // bind of one target alone or a deletion). Binding it again each frame made the driver work for
    // nothing.
    GLuint framebuffer = kUnknown;

    void bind_framebuffer(GLenum target, GLuint name)
    {
        if (target == GL_FRAMEBUFFER && framebuffer == name) {
            return;
        }
        glBindFramebuffer(target, name);
        framebuffer = target == GL_FRAMEBUFFER ? name : kUnknown;
    }
    void delete_framebuffer(GLuint name)
    {
        glDeleteFramebuffers(1, &name);
        framebuffer = kUnknown;
    }

    void bind_buffer(GLenum kind, GLuint name)
    {
        GLuint& had = kind == GL_ARRAY_BUFFER ? bound_array : bound_element;
        if (had != name) {
            glBindBuffer(kind, name);
            had = name;
        }
    }
    ~GlLink() override;

    void make_current(SDL_Window* on = nullptr)
    {
        if (!on) {
            on = window;
        }
        if (SDL_GL_GetCurrentContext() != context || SDL_GL_GetCurrentWindow() != on) {
            SDL_GL_MakeCurrent(on, context);
        }
    }

    void release(BufferData& b) override;
    void release(TextureData& t) override;
    void fetch(TextureData& t) override;
    void release(BackBufferData& bb) override;
};

inline void unpack_argb(std::uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

class GlDevice final : public CoreDevice {
public:
    static std::unique_ptr<Device> create(const PresentParameters& params);
    ~GlDevice() override;

    std::uint32_t max_texture_side() const override { return m_max_side; }
    bool vertical_sync() const override { return m_sync; }

private:
    explicit GlDevice(std::shared_ptr<GlLink> link) : CoreDevice(link), m_gl(std::move(link)) {}

    bool init();
    // The vertex shader and the variant of the default stages; false when either fails.
    bool make_shaders();
    std::shared_ptr<BackBufferData> make_buffer(SDL_Window* window, const PresentParameters& params, bool main);
    bool window_keeps_back_buffer();
    void apply_interval(const PresentParameters& params);
    void bind_target();
    void upload(BufferData& b, GLenum target, std::uint32_t need_hi);
    // Bytes [lo, hi) of b in the stream, bound; the stream offset of byte lo.
    std::uint64_t stream_range(Stream& s, BufferData& b, std::uint32_t lo, std::uint32_t hi, std::uint32_t align);

    std::shared_ptr<BackBufferData> remake_back_buffer(const PresentParameters& params) override;
    std::shared_ptr<BackBufferData> make_chain_buffer(const PresentParameters& params) override;
    Result show(BackBufferData& bb) override;
    void fill(BackBufferData& bb, const RectI& area, std::uint32_t argb) override;
    Result read(BackBufferData& bb, const RectI& area, std::uint32_t* out, std::size_t pitch) override;
    void draw(const DrawCall& call) override;
    bool make_texture(TextureData& t) override;
    void upload_texture(TextureData& t, const RectI& area) override;
    bool copy_to_texture(BackBufferData& bb, const RectI& area, TextureData& t, PointI at) override;
    // The storage of a texture made empty, from its pixels.
    void make_storage(TextureData& t);
    void target_changed() override;

    // One linked variant per stage set-up: stage on (2), colour stage (6), alpha stage (6),
    // coordinate set (2), alpha function.
    using StageKey = std::array<GLint, 17>;
    struct Program {
        GLuint name = 0;
        GLint transform = -1, pixel = -1, factor = -1, alpha_ref = -1;
        // What its uniforms hold, so that a draw sets only what changed (a set uniform makes the
        // driver validate and upload the constants again).
        bool set = false;
        Matrix4 transform_value;
        float pixel_value[2] = {};
        std::uint32_t factor_value = 0;
        GLint alpha_ref_value = 0;
    };
    // The parameters the stages' samplers hold; set only when they change.
    struct SamplerParams {
        bool set = false;
        GLint wrap_s = 0, wrap_t = 0, mag = 0, min = 0;
        std::uint32_t border = 0;
    };
    // The blend and cull state last set, likewise.
    struct RasterState {
        bool set = false;
        bool blend = false;
        GLenum src = 0, dst = 0, op = 0;
        std::uint32_t cull = 0;
    };
    // The viewport (also the scissor box), colour mask and stage textures the draws last set:
    // a draw sets only what differs. Whatever else sets them (clears, texture uploads) forgets
    // what it touched.
    struct DrawBindings {
        bool view_set = false;
        GLint view[4] = {};
        bool mask_set = false;
        GLint active = -1;
        GLuint texture[kStageCount] = {};
        bool texture_set[kStageCount] = {};
    };
    void forget_texture_bindings()
    {
        m_bound.active = -1;
        std::fill(std::begin(m_bound.texture_set), std::end(m_bound.texture_set), false);
    }
    // The variant for the key, compiled and linked on first use; null when that fails.
    Program* program_for(const StageKey& key);

    // The parts of a draw, in its order (gldraw.cpp). Each sets only what differs from the last.
    // Where the vertices are read from: streamed, the copy's first vertex.
    struct VertexSource {
        bool streamed = false;
        std::uint64_t base = 0;
    };
    void apply_viewport(const Viewport& vp);
    void apply_raster(const StateBlock& s);
    // Each stage's texture and sampler bound; the key of the stages' shader variant.
    StageKey bind_stages(const StateBlock& s);
    void bind_stage_texture(int stage, GLuint name);
    void apply_sampler(int stage, const StateBlock& s);
    void set_uniforms(Program& p, const StateBlock& s);
    VertexSource point_vertices(const DrawCall& call);
    void draw_indexed(const DrawCall& call, GLenum mode, const VertexSource& v);

    std::shared_ptr<GlLink> m_gl;
    GLuint m_vertex_shader = 0;
    std::map<StageKey, Program> m_programs;
    // The variant the last draw used: most draws of a frame share one, and the map's nodes are
    // out of the caches by the next frame. Map nodes stay put, so the pointer stays good.
    StageKey m_last_key{};
    Program* m_last_program = nullptr;
    GLuint m_current_program = 0;
    GLuint m_vao = 0;
    GLuint m_samplers[kStageCount] = {};
    SamplerParams m_sampler_params[kStageCount];
    RasterState m_raster;
    DrawBindings m_bound;
    std::uint32_t m_max_side = 0;
    GLint m_max_renderbuffer = 0;
    bool m_sync = false;
    // Dynamic buffers are drawn from these; static ones keep storage of their own.
    Stream m_vertex_stream{GL_ARRAY_BUFFER};
    Stream m_index_stream{GL_ELEMENT_ARRAY_BUFFER};
};

} // namespace tev::gfx::detail
