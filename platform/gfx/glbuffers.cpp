// Vertex and index buffers: a static buffer's own storage, and the streams dynamic ones are
// drawn from.
#include <algorithm>
#include <cstring>

#include "platform/gfx/glprivate.h"

namespace tev::gfx::detail {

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

} // namespace tev::gfx::detail
