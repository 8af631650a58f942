// Textures: their names and storage, uploads of what the CPU wrote, and copies from a back buffer.
#include "platform/gfx/glprivate.h"

namespace tev::gfx::detail {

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

} // namespace tev::gfx::detail
