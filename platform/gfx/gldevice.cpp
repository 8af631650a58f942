#include "platform/gfx/gldevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/devicecore.h"

namespace tev::gfx {
namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv0;
layout(location = 3) in vec2 a_uv1;
uniform mat4 u_transform;
uniform vec2 u_pixel;
out vec4 v_color;
out vec2 v_uv0;
out vec2 v_uv1;
void main()
{
    vec4 p = u_transform * vec4(a_position, 1.0);
    // Direct3D's pixel centres sit on whole coordinates, GL's half a pixel further right and,
    // counted from the top, half a pixel further down. Depth 0..1 becomes GL's -1..1.
    p.x += u_pixel.x * p.w;
    p.y -= u_pixel.y * p.w;
    p.z = 2.0 * p.z - p.w;
    gl_Position = p;
    v_color = a_color.bgra; // the bytes of a little-endian ARGB word are B, G, R, A
    v_uv0 = a_uv0;
    v_uv1 = a_uv1;
}
)";

// The fragment shader comes in variants: the stage set-up (which stages run, their operations and
// arguments, the coordinate sets, the alpha test's function) is written into each variant as
// straight-line code (fragment_main). A shader that chose among the operations at run time, from
// uniforms or even from constant arrays in a loop, costs llvmpipe every choice for every fragment:
// five times the blending itself.
const char* const kFragmentHead = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv0;
in vec2 v_uv1;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform vec4 u_factor;
uniform int u_alpha_ref;
out vec4 o_color;
)";

constexpr std::uint32_t kDefaultStreamBytes = 1u << 20;
std::uint32_t g_stream_bytes = kDefaultStreamBytes;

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

bool start_video()
{
    // As the window layer does: the OS layer owns the termination signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

Format format_of(Uint32 f)
{
    switch (f) {
    case SDL_PIXELFORMAT_ARGB8888: return Format::a8r8g8b8;
    case SDL_PIXELFORMAT_RGB565: return Format::r5g6b5;
    case SDL_PIXELFORMAT_RGB555: return Format::x1r5g5b5;
    case SDL_PIXELFORMAT_ARGB1555: return Format::a1r5g5b5;
    case SDL_PIXELFORMAT_ARGB4444: return Format::a4r4g4b4;
    default: break;
    }
    switch (SDL_BYTESPERPIXEL(f)) {
    case 4: return Format::x8r8g8b8;
    case 3: return Format::r8g8b8;
    case 2: return Format::r5g6b5;
    default: return Format::unknown;
    }
}

DisplayMode mode_of(const SDL_DisplayMode& m)
{
    return DisplayMode{std::uint32_t(std::max(m.w, 0)), std::uint32_t(std::max(m.h, 0)),
                       std::uint32_t(std::max(m.refresh_rate, 0)), format_of(m.format)};
}

// Mesa unloads its driver (and LLVM with it) when the display closes and loads it again for the
// next device. It stays loaded to the end of the process: a later device does not pay for the load
// again, and a leak checker at exit can still name the driver's frames.
void keep_gl_driver_loaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) {
                static_cast<std::vector<std::string>*>(out)->emplace_back(name);
            }
            return 0;
        },
        &drivers);
    // Not opened inside the walk, which holds the loader's lock. The handle is never closed.
    for (const std::string& d : drivers) {
        dlopen(d.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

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

    ~GlLink() override
    {
        if (context) {
            SDL_GL_DeleteContext(context);
        }
        if (own_window && window) {
            SDL_DestroyWindow(window);
        }
        if (video) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    void make_current(SDL_Window* on = nullptr)
    {
        if (!on) {
            on = window;
        }
        if (SDL_GL_GetCurrentContext() != context || SDL_GL_GetCurrentWindow() != on) {
            SDL_GL_MakeCurrent(on, context);
        }
    }

    void release(BufferData& b) override
    {
        if (b.gl_name) {
            make_current();
            GLuint name = b.gl_name;
            glDeleteBuffers(1, &name);
            for (GLuint* known : {&bound_array, &bound_element, &pointed}) {
                if (*known == name) {
                    *known = kUnknown;
                }
            }
        }
    }
    void release(TextureData& t) override
    {
        if (t.gl_name) {
            make_current();
            GLuint name = t.gl_name;
            glDeleteTextures(1, &name);
        }
    }
    void fetch(TextureData& t) override
    {
        if (!t.gl_name || t.gl_storage_pending) {
            return;
        }
        make_current();
        GLint bound = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        bind_framebuffer(GL_READ_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.gl_name, 0);
        auto pixels = std::make_shared<std::vector<std::uint32_t>>(std::size_t(t.width) * t.height);
        // Texture row 0 is pixel row 0 (top-down, as the uploads send it): no turning over.
        glReadPixels(0, 0, GLsizei(t.width), GLsizei(t.height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels->data());
        bind_framebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
        delete_framebuffer(fbo);
        t.pixels = std::move(pixels);
    }
    void release(BackBufferData& bb) override
    {
        make_current();
        if (bb.gl_fbo) {
            delete_framebuffer(bb.gl_fbo);
        }
        if (bb.gl_renderbuffer) {
            GLuint name = bb.gl_renderbuffer;
            glDeleteRenderbuffers(1, &name);
        }
    }
};

GLenum blend_factor(std::uint32_t b)
{
    switch (static_cast<Blend>(b)) {
    case Blend::zero: return GL_ZERO;
    case Blend::one: return GL_ONE;
    case Blend::src_color: return GL_SRC_COLOR;
    case Blend::inv_src_color: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::src_alpha: return GL_SRC_ALPHA;
    case Blend::inv_src_alpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::dest_alpha: return GL_DST_ALPHA;
    case Blend::inv_dest_alpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::dest_color: return GL_DST_COLOR;
    case Blend::inv_dest_color: return GL_ONE_MINUS_DST_COLOR;
    case Blend::src_alpha_sat: return GL_SRC_ALPHA_SATURATE;
    }
    return GL_ONE;
}

GLenum blend_equation(std::uint32_t op)
{
    switch (static_cast<BlendOp>(op)) {
    case BlendOp::subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::rev_subtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::min: return GL_MIN;
    case BlendOp::max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLint wrap_mode(std::uint32_t a)
{
    switch (static_cast<TextureAddress>(a)) {
    case TextureAddress::mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLint filter_mode(std::uint32_t f)
{
    return static_cast<TextureFilter>(f) == TextureFilter::point || static_cast<TextureFilter>(f) == TextureFilter::none
               ? GL_NEAREST
               : GL_LINEAR;
}

GLenum primitive_mode(PrimitiveType t)
{
    switch (t) {
    case PrimitiveType::point_list: return GL_POINTS;
    case PrimitiveType::line_list: return GL_LINES;
    case PrimitiveType::line_strip: return GL_LINE_STRIP;
    case PrimitiveType::triangle_list: return GL_TRIANGLES;
    case PrimitiveType::triangle_strip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::triangle_fan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

void unpack_argb(std::uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

bool reads_texture(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2)
{
    const auto o = static_cast<TextureOp>(op);
    if (o == TextureOp::blend_texture_alpha || o == TextureOp::blend_texture_alpha_pm) {
        return true;
    }
    const auto sel = [](std::uint32_t a) { return static_cast<TextureArg>(a & 15) == TextureArg::texture; };
    switch (o) {
    case TextureOp::disable: return false;
    case TextureOp::select_arg1: return sel(arg1);
    case TextureOp::select_arg2: return sel(arg2);
    default: return sel(arg1) || sel(arg2);
    }
}

GLuint compile(GLenum kind, const char* source)
{
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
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

// The main function of the fragment shader for a stage set-up, in the fixed-function model: each
// enabled stage combines two arguments (diffuse, current, its texture, the factor; optionally
// complemented or replicated from alpha) into the current colour, then the alpha test.
std::string fragment_main(const std::array<GLint, 17>& k)
{
    auto arg = [](GLint a) {
        const int sel = a & 15;
        std::string v = sel == 0 ? "v_color" : sel == 1 ? "current" : sel == 2 ? "tex" : sel == 3 ? "u_factor" : "vec4(0.0)";
        if ((a & 16) != 0) {
            v = "(vec4(1.0) - " + v + ")";
        }
        if ((a & 32) != 0) {
            v = "vec4(" + v + ".a)";
        }
        return v;
    };
    auto combine = [&arg](GLint op, GLint x, GLint y) -> std::string {
        const std::string a1 = arg(x);
        const std::string a2 = arg(y);
        switch (op) {
        case 2: return a1;
        case 3: return a2;
        case 4: return a1 + " * " + a2;
        case 5: return a1 + " * " + a2 + " * 2.0";
        case 6: return a1 + " * " + a2 + " * 4.0";
        case 7: return a1 + " + " + a2;
        case 8: return a1 + " + " + a2 + " - 0.5";
        case 9: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
        case 10: return a1 + " - " + a2;
        case 11: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case 12: return "mix(" + a2 + ", " + a1 + ", v_color.a)";
        case 13: return "mix(" + a2 + ", " + a1 + ", tex.a)";
        case 14: return "mix(" + a2 + ", " + a1 + ", u_factor.a)";
        case 15: return a1 + " + " + a2 + " * (1.0 - tex.a)";
        case 16: return "mix(" + a2 + ", " + a1 + ", current.a)";
        default: return "current";
        }
    };
    std::string out = "void main()\n{\n    vec4 current = v_color;\n";
    for (int i = 0; i < 2; ++i) {
        if (k[std::size_t(i)] == 0) {
            continue;
        }
        const GLint* c = &k[std::size_t(2 + 3 * i)];
        const GLint* a = &k[std::size_t(8 + 3 * i)];
        const std::string unit = std::to_string(i);
        out += "    {\n        vec4 tex = texture(u_texture" + unit + ", " + (k[std::size_t(14 + i)] == 0 ? "v_uv0" : "v_uv1") +
               ");\n";
        out += "        vec3 rgb = (" + combine(c[0], c[1], c[2]) + ").rgb;\n";
        out += "        float alpha = " + (a[0] == 1 ? std::string("current.a") : "(" + combine(a[0], a[1], a[2]) + ").a") +
               ";\n";
        out += "        current = clamp(vec4(rgb, alpha), 0.0, 1.0);\n    }\n";
    }
    static const char* const compare[] = {nullptr, "false", "<", "==", "<=", ">", "!=", ">="};
    const GLint func = k[16];
    if (func == 1) {
        out += "    discard;\n";
    } else if (func >= 2 && func <= 7) {
        out += "    if (!(int(current.a * 255.0 + 0.5) " + std::string(compare[func]) + " u_alpha_ref))\n        discard;\n";
    }
    out += "    o_color = current;\n}\n";
    return out;
}

std::unique_ptr<Device> GlDevice::create(const PresentParameters& params)
{
    auto link = std::make_shared<GlLink>();
    link->video = start_video();
    if (!link->video || params.enable_auto_depth_stencil) {
        return nullptr;
    }
    SDL_Window* window = static_cast<SDL_Window*>(params.device_window);
    if (!window) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        const int w = int(std::clamp<std::uint32_t>(params.back_buffer_width, 1, 16384));
        const int h = int(std::clamp<std::uint32_t>(params.back_buffer_height, 1, 16384));
        window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            return nullptr;
        }
        link->own_window = true;
    } else if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        return nullptr;
    }
    link->window = window;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    link->context = SDL_GL_CreateContext(window);
    if (!link->context) {
        return nullptr;
    }
    keep_gl_driver_loaded();
    link->make_current();
    std::unique_ptr<GlDevice> dev(new GlDevice(link));
    if (!dev->init()) {
        return nullptr;
    }
    auto bb = dev->make_buffer(window, params, true);
    if (!bb) {
        return nullptr;
    }
    dev->start(params, std::move(bb));
    dev->apply_interval(params);
    return dev;
}

GlDevice::~GlDevice()
{
    m_gl->make_current();
    m_gl->bind_framebuffer(GL_FRAMEBUFFER, 0);
    glDeleteSamplers(kStageCount, m_samplers);
    glDeleteVertexArrays(1, &m_vao);
    for (Stream* st : {&m_vertex_stream, &m_index_stream}) {
        for (int i = 0; i < Stream::kRing; ++i) {
            if (st->fences[i]) {
                glDeleteSync(st->fences[i]);
            }
        }
        glDeleteBuffers(Stream::kRing, st->names);
    }
    m_gl->bound_array = m_gl->bound_element = m_gl->pointed = GlLink::kUnknown;
    for (const auto& entry : m_programs) {
        glDeleteProgram(entry.second.name);
    }
    glDeleteShader(m_vertex_shader);
}

GlDevice::Program* GlDevice::program_for(const StageKey& key)
{
    if (m_last_program && key == m_last_key) {
        return m_last_program;
    }
    const auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        if (!found->second.name) {
            return nullptr;
        }
        m_last_key = key;
        m_last_program = &found->second;
        return m_last_program;
    }
    Program& p = m_programs[key];
    const std::string text = std::string(kFragmentHead) + fragment_main(key);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, text.c_str());
    if (!fs) {
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, m_vertex_shader);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDetachShader(program, m_vertex_shader);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return nullptr;
    }
    p.name = program;
    p.transform = glGetUniformLocation(program, "u_transform");
    p.pixel = glGetUniformLocation(program, "u_pixel");
    p.factor = glGetUniformLocation(program, "u_factor");
    p.alpha_ref = glGetUniformLocation(program, "u_alpha_ref");
    glUseProgram(program);
    m_current_program = program;
    glUniform1i(glGetUniformLocation(program, "u_texture0"), 0);
    glUniform1i(glGetUniformLocation(program, "u_texture1"), 1);
    return &p;
}

bool GlDevice::init()
{
    m_vertex_shader = compile(GL_VERTEX_SHADER, kVertexShader);
    if (!m_vertex_shader || !program_for(StageKey{})) {
        return false;
    }

    m_vertex_stream.capacity = g_stream_bytes;
    m_index_stream.capacity = g_stream_bytes;
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
    }
    glGenSamplers(kStageCount, m_samplers);
    for (int i = 0; i < kStageCount; ++i) {
        glBindSampler(GLuint(i), m_samplers[i]);
    }
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    m_max_side = std::uint32_t(std::max(side, 0));
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &m_max_renderbuffer);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return glGetError() == GL_NO_ERROR;
}

std::shared_ptr<BackBufferData> GlDevice::make_buffer(SDL_Window* window, const PresentParameters& params, bool main)
{
    if (!window) {
        return nullptr;
    }
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    std::uint32_t w = params.back_buffer_width;
    std::uint32_t h = params.back_buffer_height;
    if ((w == 0 || h == 0) && params.windowed) {
        w = w ? w : std::uint32_t(std::max(dw, 1));
        h = h ? h : std::uint32_t(std::max(dh, 1));
    }
    if (w == 0 || h == 0 || w > std::uint32_t(m_max_renderbuffer) || h > std::uint32_t(m_max_renderbuffer)) {
        return nullptr;
    }
    if (!params.windowed && params.back_buffer_format == Format::unknown) {
        return nullptr;
    }
    m_gl->make_current();
    auto bb = std::make_shared<BackBufferData>();
    bb->link = m_gl;
    bb->serial = m_gl->next_serial++;
    bb->width = w;
    bb->height = h;
    bb->format = params.back_buffer_format == Format::a8r8g8b8 ? Format::a8r8g8b8 : Format::x8r8g8b8;
    bb->window = window;
    // The window's own framebuffer saves the blit on every present.
    const bool direct = main && window == m_gl->window && std::uint32_t(dw) == w && std::uint32_t(dh) == h &&
                        window_keeps_back_buffer();
    if (direct) {
        m_gl->bind_framebuffer(GL_FRAMEBUFFER, 0);
    } else {
        GLuint fbo = 0;
        GLuint rb = 0;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &rb);
        bb->gl_fbo = fbo;
        bb->gl_renderbuffer = rb;
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        // No alpha channel: destination alpha reads as one, as on an X8R8G8B8 back buffer.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, GLsizei(w), GLsizei(h));
        m_gl->bind_framebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete || glGetError() != GL_NO_ERROR) {
            return nullptr; // the data's release deletes the names
        }
    }
    // Fresh contents are black, not whatever the driver had.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    if (target()) {
        bind_target();
    }
    return bb;
}

// The window's framebuffer stands for the device's back buffer only where, like the offscreen one,
// it has no alpha (destination alpha reads as one) and still holds the presented picture after the
// swap (a snapshot taken after present copies it). Whether a swap keeps the back buffer is up to
// the platform (a copying swap does, a flip among buffers does not), so it is tried once: two
// near-black colours, each swapped and then read back.
bool GlDevice::window_keeps_back_buffer()
{
    GlLink& gl = *m_gl;
    if (gl.direct_probed) {
        return gl.direct_ok;
    }
    gl.direct_probed = true;
    gl.make_current();
    while (glGetError() != GL_NO_ERROR) {
    }
    m_gl->bind_framebuffer(GL_FRAMEBUFFER, 0);
    GLint doubled = 0;
    GLint alpha = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubled);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, doubled ? GL_BACK_LEFT : GL_FRONT_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    if (glGetError() != GL_NO_ERROR || alpha != 0) {
        return false;
    }
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Not paced: the probe waits for no display. The interval asked for is set after the buffer.
    SDL_GL_SetSwapInterval(0);
    bool kept = true;
    for (const std::uint32_t probe : {0x000001u, 0x010000u}) {
        float c[4];
        unpack_argb(probe | 0xFF000000u, c);
        glClearColor(c[0], c[1], c[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(gl.window);
        std::uint32_t px = 0;
        glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &px);
        kept = kept && (px & 0xFFFFFFu) == probe;
    }
    glEnable(GL_SCISSOR_TEST);
    gl.direct_ok = kept && glGetError() == GL_NO_ERROR;
    return gl.direct_ok;
}

void GlDevice::apply_interval(const PresentParameters& params)
{
    m_gl->make_current();
    const bool asked = params.windowed ? params.swap_effect == SwapEffect::copy_vsync
                                       : params.full_screen_presentation_interval == present_interval::one;
    // Adaptive first: a late frame is shown at once instead of waiting a whole refresh.
    m_sync = asked && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (!m_sync) {
        SDL_GL_SetSwapInterval(0);
    }
}

std::shared_ptr<BackBufferData> GlDevice::remake_back_buffer(const PresentParameters& params)
{
    auto bb = make_buffer(m_gl->window, params, true);
    if (bb) {
        apply_interval(params);
    }
    return bb;
}

std::shared_ptr<BackBufferData> GlDevice::make_chain_buffer(const PresentParameters& params)
{
    auto* window = static_cast<SDL_Window*>(params.device_window);
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        return nullptr;
    }
    return make_buffer(window, params, false);
}

void GlDevice::bind_target()
{
    m_gl->bind_framebuffer(GL_FRAMEBUFFER, target()->gl_fbo);
}

void GlDevice::target_changed()
{
    m_gl->make_current();
    bind_target();
}

Result GlDevice::show(BackBufferData& bb)
{
    auto* window = static_cast<SDL_Window*>(bb.window);
    m_gl->make_current(window);
    if (!bb.gl_fbo) {
        SDL_GL_SwapWindow(window); // drawn in place
        return Result::ok;
    }
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    m_gl->bind_framebuffer(GL_READ_FRAMEBUFFER, bb.gl_fbo);
    m_gl->bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    const bool same = std::uint32_t(dw) == bb.width && std::uint32_t(dh) == bb.height;
    glBlitFramebuffer(0, 0, GLint(bb.width), GLint(bb.height), 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glEnable(GL_SCISSOR_TEST);
    m_gl->make_current();
    bind_target();
    return Result::ok;
}

void GlDevice::fill(BackBufferData& bb, const RectI& area, std::uint32_t argb)
{
    m_gl->make_current();
    float c[4];
    unpack_argb(argb, c);
    m_gl->bind_framebuffer(GL_FRAMEBUFFER, bb.gl_fbo);
    glScissor(area.left, GLint(bb.height) - area.bottom, area.width(), area.height());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_bound.view_set = false;
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    bind_target();
}

Result GlDevice::read(BackBufferData& bb, const RectI& area, std::uint32_t* out, std::size_t pitch)
{
    const std::size_t w = std::size_t(area.width());
    const std::size_t h = std::size_t(area.height());
    if (pitch % 4 != 0) {
        // Rows GL cannot step to in whole pixels: read them packed, then copy them across.
        std::vector<std::uint32_t> rows(w * h);
        const Result r = read(bb, area, rows.data(), w * 4);
        if (r == Result::ok) {
            for (std::size_t y = 0; y < h; ++y) {
                std::memcpy(reinterpret_cast<std::uint8_t*>(out) + y * pitch, rows.data() + y * w, w * 4);
            }
        }
        return r;
    }
    m_gl->make_current();
    // Straight into the caller's rows, then turned top-down in place: no second copy.
    m_gl->bind_framebuffer(GL_READ_FRAMEBUFFER, bb.gl_fbo);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / 4));
    glReadPixels(area.left, GLint(bb.height) - area.bottom, GLsizei(w), GLsizei(h), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    bind_target();
    if (glGetError() != GL_NO_ERROR) {
        return Result::fail;
    }
    const auto row = [&](std::size_t y) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) + y * pitch);
    };
    for (std::size_t y = 0; y < h / 2; ++y) {
        std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
    }
    for (std::size_t y = 0; y < h; ++y) {
        std::uint32_t* r = row(y);
        for (std::size_t x = 0; x < w; ++x) {
            r[x] |= 0xFF000000u;
        }
    }
    return Result::ok;
}

bool GlDevice::make_texture(TextureData& t)
{
    m_gl->make_current();
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    t.gl_name = name;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (t.format == Format::x8r8g8b8) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    forget_texture_bindings();
    // A texture made empty is mostly written before it is drawn (a lock, a copy): its storage
    // comes with the first write or draw, so the zeros are not sent first.
    t.gl_storage_pending = true;
    if (!t.zero_filled) {
        make_storage(t);
    }
    return glGetError() == GL_NO_ERROR;
}

void GlDevice::make_storage(TextureData& t)
{
    m_gl->make_current();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.gl_name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(t.width), GLsizei(t.height), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, t.current_pixels().data());
    glBindTexture(GL_TEXTURE_2D, 0);
    forget_texture_bindings();
    t.gl_storage_pending = false;
}

void GlDevice::upload_texture(TextureData& t, const RectI& area)
{
    if (t.gl_storage_pending) {
        make_storage(t);
        return;
    }
    m_gl->make_current();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.gl_name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(t.width));
    // Row 0 of the pixels is texture row 0, the one v = 0 samples: top-down as Direct3D.
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.width(), area.height(), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV,
                    t.pixels->data() + std::size_t(area.top) * t.width + std::size_t(area.left));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    forget_texture_bindings();
}

// A snapshot of the screen stays on the GPU: the back buffer's area is blitted into the texture
// (turned top-down, as the uploads lay rows), and the CPU copy is fetched only if read. A texture
// still without storage gets it empty, cleared to the zeros it promises where the copy does not
// reach.
bool GlDevice::copy_to_texture(BackBufferData& bb, const RectI& area, TextureData& t, PointI at)
{
    m_gl->make_current();
    while (glGetError() != GL_NO_ERROR) {
    }
    const bool fresh = t.gl_storage_pending;
    if (fresh) {
        if (t.pixels) {
            make_storage(t);
        } else {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, t.gl_name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(t.width), GLsizei(t.height), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
            glBindTexture(GL_TEXTURE_2D, 0);
            forget_texture_bindings();
            t.gl_storage_pending = false;
        }
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    m_gl->bind_framebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.gl_name, 0);
    bool ok = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && fresh && !t.pixels) {
        // Only the bands the copy leaves: above, below, left and right of it.
        const GLint tw = GLint(t.width);
        const GLint th = GLint(t.height);
        const GLint bands[4][4] = {{0, 0, tw, at.y},
                                   {0, at.y + area.height(), tw, th - at.y - area.height()},
                                   {0, at.y, at.x, area.height()},
                                   {at.x + area.width(), at.y, tw - at.x - area.width(), area.height()}};
        glEnable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        for (const auto& b : bands) {
            if (b[2] > 0 && b[3] > 0) {
                glScissor(b[0], b[1], b[2], b[3]);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        }
        m_bound.view_set = false;
    }
    glDisable(GL_SCISSOR_TEST);
    if (ok) {
        m_gl->bind_framebuffer(GL_READ_FRAMEBUFFER, bb.gl_fbo);
        const GLint h = GLint(bb.height);
        glBlitFramebuffer(area.left, h - area.bottom, area.right, h - area.top, at.x, at.y + area.height(),
                          at.x + area.width(), at.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glEnable(GL_SCISSOR_TEST);
    bind_target();
    m_gl->delete_framebuffer(fbo);
    ok = ok && glGetError() == GL_NO_ERROR;
    if (ok) {
        t.backend_newer = true;
    } else if (fresh && !t.pixels) {
        // The storage holds nothing defined: the CPU path's upload makes it again.
        t.gl_storage_pending = true;
    }
    return ok;
}

// A static buffer's own storage: sends what the draw needs of what was written since the last
// upload; a discarding lock orphans the storage first, so the driver need not wait for earlier
// draws.
void GlDevice::upload(BufferData& b, GLenum target_kind, std::uint32_t need_hi)
{
    if (!b.gl_name) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        b.gl_name = name;
        m_gl->bind_buffer(target_kind, name);
        glBufferData(target_kind, GLsizeiptr(b.bytes.size()), nullptr,
                     (b.usage & usage::dynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        b.dirty_lo = 0;
        b.dirty_hi = std::uint32_t(b.bytes.size());
        b.discarded = false;
    } else {
        m_gl->bind_buffer(target_kind, b.gl_name);
    }
    if (b.discarded) {
        glBufferData(target_kind, GLsizeiptr(b.bytes.size()), nullptr,
                     (b.usage & usage::dynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        b.discarded = false;
    }
    if (b.dirty_hi > b.dirty_lo && need_hi > b.dirty_lo) {
        const std::uint32_t hi = std::min(b.dirty_hi, need_hi);
        glBufferSubData(target_kind, GLintptr(b.dirty_lo), GLsizeiptr(hi - b.dirty_lo), b.bytes.data() + b.dirty_lo);
        b.dirty_lo = hi;
    }
}

std::uint64_t GlDevice::stream_range(Stream& s, BufferData& b, std::uint32_t lo, std::uint32_t hi, std::uint32_t align)
{
    const bool written = b.dirty_hi > b.dirty_lo || b.discarded;
    if (!written && s.names[0] && b.copy_round == s.round && lo >= b.copy_lo && hi <= b.copy_hi) {
        m_gl->bind_buffer(s.kind, s.names[s.current]);
        return b.copy_at + (lo - b.copy_lo);
    }
    const std::uint64_t n = hi - lo;
    std::uint64_t at = (s.offset + align - 1) / align * align;
    if (!s.names[0]) {
        glGenBuffers(Stream::kRing, s.names);
        at = s.capacity; // start on a fresh buffer below
        s.current = Stream::kRing - 1;
    }
    if (at + n > s.capacity) {
        // The draws so far read the buffer being left; the next one is written only once the
        // draws that read it last are done.
        if (s.sizes[s.current]) {
            s.fences[s.current] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        }
        s.current = (s.current + 1) % Stream::kRing;
        bool waited = true;
        if (GLsync f = s.fences[s.current]) {
            GLenum r = GL_TIMEOUT_EXPIRED;
            while (r == GL_TIMEOUT_EXPIRED) {
                r = glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
            }
            waited = r != GL_WAIT_FAILED;
            glDeleteSync(f);
            s.fences[s.current] = nullptr;
        }
        while (s.capacity < n) {
            s.capacity *= 2;
        }
        m_gl->bind_buffer(s.kind, s.names[s.current]);
        if (s.sizes[s.current] != s.capacity || !waited) {
            glBufferData(s.kind, GLsizeiptr(s.capacity), nullptr, GL_STREAM_DRAW);
            s.sizes[s.current] = s.capacity;
        }
        ++s.round;
        at = 0;
    } else {
        m_gl->bind_buffer(s.kind, s.names[s.current]);
    }
    if (n > 0) {
        // Unsynchronised: no draw that has not finished reads this range of this buffer.
        void* dst = glMapBufferRange(s.kind, GLintptr(at), GLsizeiptr(n),
                                     GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        if (dst) {
            std::memcpy(dst, b.bytes.data() + lo, std::size_t(n));
            glUnmapBuffer(s.kind);
        } else {
            glBufferSubData(s.kind, GLintptr(at), GLsizeiptr(n), b.bytes.data() + lo);
        }
    }
    s.offset = at + n;
    b.copy_lo = lo;
    b.copy_hi = hi;
    b.copy_at = at;
    b.copy_round = s.round;
    b.dirty_lo = b.dirty_hi = 0;
    b.discarded = false;
    return at;
}

void GlDevice::draw(const DrawCall& call)
{
    m_gl->make_current();
    const StateBlock& s = m_state;
    const BackBufferData& rt = *target();

    const Viewport& vp = s.viewport;
    const GLint vy = GLint(rt.height) - GLint(vp.y + vp.height);
    const GLint view[4] = {GLint(vp.x), vy, GLint(vp.width), GLint(vp.height)};
    if (!m_bound.view_set || std::memcmp(view, m_bound.view, sizeof view) != 0) {
        glViewport(view[0], view[1], view[2], view[3]);
        glScissor(view[0], view[1], view[2], view[3]);
        std::memcpy(m_bound.view, view, sizeof view);
        m_bound.view_set = true;
    }
    if (!m_bound.mask_set) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_bound.mask_set = true;
    }

    const bool blend = s.rs(RenderState::alpha_blend_enable) != 0;
    const GLenum src = blend_factor(s.rs(RenderState::src_blend));
    const GLenum dst = blend_factor(s.rs(RenderState::dest_blend));
    const GLenum op = blend_equation(s.rs(RenderState::blend_op));
    RasterState& r = m_raster;
    if (!r.set || blend != r.blend) {
        if (blend) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (blend && (!r.set || !r.blend || src != r.src || dst != r.dst || op != r.op)) {
        glBlendFunc(src, dst);
        glBlendEquation(op);
        r.src = src;
        r.dst = dst;
        r.op = op;
    }
    r.blend = blend;
    const std::uint32_t cull = s.rs(RenderState::cull_mode);
    if (!r.set || cull != r.cull) {
        // Both name the winding as seen on screen; GL's front faces are the counter-clockwise ones.
        switch (static_cast<Cull>(cull)) {
        case Cull::cw:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        case Cull::ccw:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default: glDisable(GL_CULL_FACE); break;
        }
        glFrontFace(GL_CCW);
        r.cull = cull;
    }
    r.set = true;

    for (int i = 0; i < kStageCount; ++i) {
        if (s.textures[i] && s.textures[i]->gl_storage_pending) {
            make_storage(*s.textures[i]);
        }
    }
    GLint stage_on[kStageCount] = {};
    GLint color_stage[kStageCount * 3] = {};
    GLint alpha_stage[kStageCount * 3] = {};
    GLint coord_set[kStageCount] = {};
    bool enabled = true;
    for (int i = 0; i < kStageCount; ++i) {
        const std::uint32_t cop = s.ts(i, StageState::color_op);
        const std::uint32_t aop = s.ts(i, StageState::alpha_op);
        if (static_cast<TextureOp>(cop) == TextureOp::disable) {
            enabled = false; // this stage and every later one
        }
        const bool has_texture = s.textures[i] != nullptr;
        const bool needs_texture =
            reads_texture(cop, s.ts(i, StageState::color_arg1), s.ts(i, StageState::color_arg2)) ||
            reads_texture(aop, s.ts(i, StageState::alpha_arg1), s.ts(i, StageState::alpha_arg2));
        // A stage that samples no bound texture passes its input on (stage 0: the diffuse colour).
        stage_on[i] = enabled && (has_texture || !needs_texture) ? 1 : 0;
        color_stage[i * 3] = GLint(cop);
        color_stage[i * 3 + 1] = GLint(s.ts(i, StageState::color_arg1));
        color_stage[i * 3 + 2] = GLint(s.ts(i, StageState::color_arg2));
        alpha_stage[i * 3] = GLint(aop);
        alpha_stage[i * 3 + 1] = GLint(s.ts(i, StageState::alpha_arg1));
        alpha_stage[i * 3 + 2] = GLint(s.ts(i, StageState::alpha_arg2));
        coord_set[i] = GLint(s.ts(i, StageState::tex_coord_index) & 1);

        const GLuint name = has_texture ? GLuint(s.textures[i]->gl_name) : 0;
        if (!m_bound.texture_set[i] || m_bound.texture[i] != name) {
            if (m_bound.active != i) {
                glActiveTexture(GLenum(GL_TEXTURE0 + i));
                m_bound.active = i;
            }
            glBindTexture(GL_TEXTURE_2D, name);
            m_bound.texture[i] = name;
            m_bound.texture_set[i] = true;
        }
        const GLuint sm = m_samplers[i];
        SamplerParams& had = m_sampler_params[i];
        const GLint wrap_s = wrap_mode(s.ts(i, StageState::address_u));
        const GLint wrap_t = wrap_mode(s.ts(i, StageState::address_v));
        const GLint mag = filter_mode(s.ts(i, StageState::mag_filter));
        const GLint min = filter_mode(s.ts(i, StageState::min_filter));
        const std::uint32_t border_argb = s.ts(i, StageState::border_color);
        if (!had.set || wrap_s != had.wrap_s) {
            glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, wrap_s);
        }
        if (!had.set || wrap_t != had.wrap_t) {
            glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, wrap_t);
        }
        if (!had.set || mag != had.mag) {
            glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, mag);
        }
        if (!had.set || min != had.min) {
            glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, min);
        }
        if (!had.set || border_argb != had.border) {
            float border[4];
            unpack_argb(border_argb, border);
            glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        }
        had = SamplerParams{true, wrap_s, wrap_t, mag, min, border_argb};
    }
    StageKey key{};
    std::copy(stage_on, stage_on + kStageCount, key.begin());
    std::copy(color_stage, color_stage + kStageCount * 3, key.begin() + 2);
    std::copy(alpha_stage, alpha_stage + kStageCount * 3, key.begin() + 8);
    std::copy(coord_set, coord_set + kStageCount, key.begin() + 14);
    key[16] = s.rs(RenderState::alpha_test_enable) ? GLint(s.rs(RenderState::alpha_func)) : 0;
    Program* program = program_for(key);
    if (!program) {
        return;
    }
    if (m_current_program != program->name) {
        glUseProgram(program->name);
        m_current_program = program->name;
    }
    const Matrix4 m = matrix_multiply(matrix_multiply(s.world, s.view), s.projection);
    // Row vectors times a matrix are that matrix's transpose times columns, and GL reads the
    // rows as columns: the array goes in as it is.
    const float pixel[2] = {1.0f / float(vp.width), 1.0f / float(vp.height)};
    const std::uint32_t factor_argb = s.rs(RenderState::texture_factor);
    const GLint alpha_ref = GLint(s.rs(RenderState::alpha_ref) & 0xFF);
    const bool fresh = !program->set;
    if (fresh || std::memcmp(&m, &program->transform_value, sizeof m) != 0) {
        glUniformMatrix4fv(program->transform, 1, GL_FALSE, &m.m[0][0]);
        program->transform_value = m;
    }
    if (fresh || std::memcmp(pixel, program->pixel_value, sizeof pixel) != 0) {
        glUniform2f(program->pixel, pixel[0], pixel[1]);
        std::memcpy(program->pixel_value, pixel, sizeof pixel);
    }
    if (fresh || factor_argb != program->factor_value) {
        float factor[4];
        unpack_argb(factor_argb, factor);
        glUniform4fv(program->factor, 1, factor);
        program->factor_value = factor_argb;
    }
    if (fresh || alpha_ref != program->alpha_ref_value) {
        glUniform1i(program->alpha_ref, alpha_ref);
        program->alpha_ref_value = alpha_ref;
    }
    program->set = true;

    // The attributes point at the start of the vertex buffer and stay put while it and the stride
    // do; a streamed draw reaches its copy through the first vertex (or the index bias) instead.
    // A copy that does not start on a whole vertex is pointed at directly.
    BufferData& vb = *stream();
    const std::uint32_t first = call.indexed ? call.base_vertex + call.min_index : call.start_vertex;
    const std::uint32_t end = (first + call.num_vertices) * call.stride;
    const bool streamed = (vb.usage & usage::dynamic) != 0;
    std::uint64_t base = 0; // streamed: the copy's first vertex, counted from the pointed byte
    std::uint64_t pointed_at = 0;
    GLuint vertex_name = 0;
    if (streamed) {
        const std::uint64_t at = stream_range(m_vertex_stream, vb, first * call.stride, end, call.stride);
        vertex_name = m_vertex_stream.names[m_vertex_stream.current];
        base = at / call.stride;
        if (at % call.stride != 0) {
            pointed_at = at;
            base = 0;
        }
    } else {
        upload(vb, GL_ARRAY_BUFFER, end);
        vertex_name = vb.gl_name;
    }
    GlLink& gl = *m_gl;
    if (pointed_at != 0 || gl.pointed != vertex_name || gl.pointed_stride != call.stride) {
        gl.bind_buffer(GL_ARRAY_BUFFER, vertex_name);
        const GLsizei stride = GLsizei(call.stride);
        const auto at = [pointed_at](std::uint64_t field) {
            return reinterpret_cast<const void*>(std::uintptr_t(pointed_at + field));
        };
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(16));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(24));
        gl.pointed = pointed_at != 0 ? GlLink::kUnknown : vertex_name;
        gl.pointed_stride = call.stride;
    }
    const GLenum mode = primitive_mode(call.type);
    if (!call.indexed) {
        glDrawArrays(mode, streamed ? GLint(base) : GLint(call.start_vertex), GLsizei(call.num_vertices));
        return;
    }
    BufferData& ib = *indices();
    const bool wide = ib.index_format == Format::index32;
    const std::uint32_t isz = wide ? 4 : 2;
    const std::uint32_t index_lo = call.start_index * isz;
    const std::uint32_t index_hi = (call.start_index + call.index_count) * isz;
    std::uint64_t index_at = index_lo;
    if ((ib.usage & usage::dynamic) != 0) {
        index_at = stream_range(m_index_stream, ib, index_lo, index_hi, isz);
    } else {
        upload(ib, GL_ELEMENT_ARRAY_BUFFER, index_hi);
    }
    // Every index lies in [min_index, min_index + num_vertices) (checked), so index - min_index
    // never goes below the streamed copy's first vertex.
    const GLint bias = streamed ? GLint(base) - GLint(call.min_index) : GLint(call.base_vertex);
    glDrawElementsBaseVertex(mode, GLsizei(call.index_count), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t(index_at)), bias);
}

class GlDriver final : public Driver {
public:
    GlDriver() : m_video(start_video()) {}
    ~GlDriver() override
    {
        if (m_video) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    bool ok() const { return m_video; }

    Result adapter_identifier(AdapterIdentifier& out) override
    {
        SDL_version v;
        SDL_GetVersion(&v);
        const char* driver = SDL_GetCurrentVideoDriver();
        out = AdapterIdentifier{};
        out.driver = driver ? driver : "";
        out.description = "OpenGL 3.3 core through SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) +
                          "." + std::to_string(v.patch);
        out.driver_version = std::uint64_t(v.major) << 48 | std::uint64_t(v.minor) << 32 | std::uint64_t(v.patch) << 16;
        return Result::ok;
    }

    Result adapter_display_mode(DisplayMode& out) override
    {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) {
            return Result::not_available;
        }
        out = mode_of(m);
        return Result::ok;
    }

    std::uint32_t adapter_mode_count() override { return std::uint32_t(std::max(SDL_GetNumDisplayModes(0), 0)); }

    Result enum_adapter_mode(std::uint32_t index, DisplayMode& out) override
    {
        SDL_DisplayMode m;
        if (index > 0x7FFFFFFF || SDL_GetDisplayMode(0, int(index), &m) != 0) {
            return Result::invalid_call;
        }
        out = mode_of(m);
        return Result::ok;
    }

    std::unique_ptr<Device> create_device(const PresentParameters& params) override
    {
        return GlDevice::create(params);
    }

private:
    bool m_video;
};

} // namespace

void set_gl_stream_bytes(std::uint32_t bytes) { g_stream_bytes = bytes ? bytes : kDefaultStreamBytes; }

std::unique_ptr<Driver> create_gl_driver()
{
    auto d = std::make_unique<GlDriver>();
    if (!d->ok()) {
        return nullptr;
    }
    return d;
}

} // namespace tev::gfx
