// Back buffers: the window's own framebuffer or an offscreen one, swap chains' buffers, the
// present, and the fill and read of their pixels.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/glprivate.h"

namespace tev::gfx::detail {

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

} // namespace tev::gfx::detail
