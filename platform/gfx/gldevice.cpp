// Making the GL device and its driver: the context on the device window (or a hidden one of its
// own), the fixed GL state, and the end of both.
#include "platform/gfx/gldevice.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/glprivate.h"

namespace tev::gfx::detail {

// Sets up SDL video, a 3.3 core context and the GL state that later draws take for granted, and
// takes the device's GL objects down again. The driver answers adapter questions from SDL's
// display 0 and hands device creation to GlDevice::create, which keeps a fixed order: link and
// window, context, init(), back buffer, start, swap interval. A step that fails returns null and
// leaves the release to the smart pointers made so far.
std::uint32_t g_stream_bytes = kDefaultStreamBytes;

namespace {

bool start_video()
{
    // As the window layer does: the OS layer owns the termination signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts these starts, so each one that succeeds needs its own SDL_QuitSubSystem.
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
    // Layouts not named above are judged by size alone: SDL's RGB888 takes 4 bytes and becomes
    // x8r8g8b8, while a one-byte palette format ends as unknown.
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
        // RTLD_NOLOAD brings in nothing new; it only finds the library already mapped, and
        // RTLD_NODELETE then marks that one to stay.
        dlopen(d.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace

std::unique_ptr<Device> GlDevice::create(const PresentParameters& params)
{
    auto link = std::make_shared<GlLink>();
    link->video = start_video();
    if (!link->video || params.enable_auto_depth_stencil) {
        return nullptr;
    }
    SDL_Window* window = static_cast<SDL_Window*>(params.device_window);
    if (!window) {
        // SDL picks the window's pixel format while creating it, so these must come first. No
        // alpha is asked for because window_keeps_back_buffer() turns down a framebuffer that has
        // it.
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // A size left at 0 still gives a window of at least 1 by 1, and the upper bound keeps the
        // cast to int in range.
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
    // After init(), which reads the renderbuffer limit that make_buffer() checks the size against.
    auto bb = dev->make_buffer(window, params, true);
    if (!bb) {
        return nullptr;
    }
    dev->start(params, std::move(bb));
    // Last, as the probe in make_buffer() may leave the interval at 0; remake_back_buffer() keeps
    // the same order.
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
    // GL may hand the deleted names out again. A link kept alive by a back buffer would then take
    // a new buffer for one already bound or pointed at, so its records are cleared.
    m_gl->bound_array = m_gl->bound_element = m_gl->pointed = GlLink::kUnknown;
    for (const auto& entry : m_programs) {
        glDeleteProgram(entry.second.name);
    }
    glDeleteShader(m_vertex_shader);
}

bool GlDevice::init()
{
    if (!make_shaders()) {
        return false;
    }

    m_vertex_stream.capacity = g_stream_bytes;
    m_index_stream.capacity = g_stream_bytes;
    glGenVertexArrays(1, &m_vao);
    // A core context draws only with a vertex array bound. This one stays bound, and the four
    // attributes enabled in it are those point_vertices() sets.
    glBindVertexArray(m_vao);
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
    }
    glGenSamplers(kStageCount, m_samplers);
    for (int i = 0; i < kStageCount; ++i) {
        // A bound sampler object overrides the texture's own parameters, so apply_sampler() only
        // has to edit it.
        glBindSampler(GLuint(i), m_samplers[i]);
    }
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    m_max_side = std::uint32_t(std::max(side, 0));
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &m_max_renderbuffer);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    // Left on between calls: draws clip to the viewport through it, and code that needs the whole
    // buffer turns it off and back on.
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return glGetError() == GL_NO_ERROR;
}

namespace {

// Holds one SDL video start for its lifetime. GlDevice::create takes another for the link, so
// destroying the driver does not end video under a device.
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
        // Sixteen bits each from the top, the lowest sixteen left 0: 2, 3 and 4 pack to
        // 0x0002000300040000.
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
        // Tested before the cast: 0x80000000 would turn into a negative int.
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

} // namespace tev::gfx::detail

namespace tev::gfx {

void set_gl_stream_bytes(std::uint32_t bytes)
{
    // The size need not hold the largest batch: stream_range() doubles it until the batch fits, so
    // 1000 goes to 4000 for 3000 bytes.
    detail::g_stream_bytes = bytes ? bytes : detail::kDefaultStreamBytes;
}

std::unique_ptr<Driver> create_gl_driver()
{
    auto d = std::make_unique<detail::GlDriver>();
    if (!d->ok()) {
        return nullptr;
    }
    return d;
}

} // namespace tev::gfx
