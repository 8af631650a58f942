// The link to the GL context: its end, and the release of the GL names the device's objects hold.
#include <memory>
#include <vector>

#include "platform/gfx/glprivate.h"

namespace tev::gfx::detail {

// Ends the GL context and deletes or reads back the names that device objects hold in it. Those
// calls first make the context current, because GL acts on whichever one is. Teardown runs
// context, window if owned, then SDL video.
GlLink::~GlLink()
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

void GlLink::release(BufferData& b)
{
    if (b.gl_name) {
        make_current();
        GLuint name = b.gl_name;
        glDeleteBuffers(1, &name);
        // Deleting a bound buffer also unbinds it, so a stale match here would make bind_buffer
        // skip a bind that is needed.
        for (GLuint* known : {&bound_array, &bound_element, &pointed}) {
            if (*known == name) {
                *known = kUnknown;
            }
        }
    }
}

void GlLink::release(TextureData& t)
{
    if (t.gl_name) {
        make_current();
        GLuint name = t.gl_name;
        glDeleteTextures(1, &name);
    }
}

void GlLink::fetch(TextureData& t)
{
    // While storage is pending GL has no image to read, so t.pixels stays as it is.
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
    // Only the read target was changed; this one-target bind leaves the cached framebuffer
    // unknown, so the next GL_FRAMEBUFFER bind is really issued.
    bind_framebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
    delete_framebuffer(fbo);
    t.pixels = std::move(pixels);
}

void GlLink::release(BackBufferData& bb)
{
    make_current();
    // Zero names the window's default framebuffer, which is not deleted.
    if (bb.gl_fbo) {
        delete_framebuffer(bb.gl_fbo);
    }
    if (bb.gl_renderbuffer) {
        GLuint name = bb.gl_renderbuffer;
        glDeleteRenderbuffers(1, &name);
    }
}

} // namespace tev::gfx::detail
