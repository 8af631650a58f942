/*
 * Moves bytes in and out of a vector or a string through two shared helpers: seek_position clamps
 * the target to the size, and read_span copies from the position and advances it. The in-place
 * reads of MemBuffer subtract the position from the size unsigned, so it must not pass the end.
 */
#include "engine/base/buffer.h"

#include <algorithm>
#include <cstring>

namespace tev {

// With pos 4, size 10 and offset 2, SO_BEGIN gives 2, SO_END 8 and SO_CURRENT 6.
u32 seek_position(u32 pos, u32 size, int offset, u32 origin)
{
    if (origin & SO_BEGIN)
        pos = static_cast<u32>(offset);
    if (origin & SO_END)
        pos = size - static_cast<u32>(offset);
    if (origin & SO_CURRENT)
        pos += static_cast<u32>(offset);
    // Unsigned compare: a position that went below 0 also lands at the end.
    if (pos > size)
        pos = size;
    return pos;
}

namespace {

// Copies what is left from pos, up to size bytes, and advances pos.
u32 read_span(const void* base, std::size_t total, u32& pos, void* out, u32 size)
{
    // Also keeps the subtraction below from wrapping. With 10 bytes, pos 8 and size 5, n is 2.
    if (pos >= total)
        return 0;
    const u32 n = std::min<u32>(size, static_cast<u32>(total) - pos);
    std::memcpy(out, static_cast<const u8*>(base) + pos, n);
    pos += n;
    return n;
}

} // namespace

u32 MemBuffer::write(const void* data, u32 size)
{
    if (size == 0)
        return 0;
    const std::size_t end = static_cast<std::size_t>(m_pos) + size;
    const u8* bytes = static_cast<const u8*>(data);
    if (m_pos == m_data.size()) {
        // Composing appends: no zero fill before the copy.
        m_data.insert(m_data.end(), bytes, bytes + size);
    } else {
        // Grows only by what passes the old end: 10 bytes, position 8 and 4 written give 12.
        if (end > m_data.size())
            m_data.resize(end);
        std::memcpy(m_data.data() + m_pos, bytes, size);
    }
    m_pos += size;
    return size;
}

u32 MemBuffer::read(void* data, u32 size) { return read_span(m_data.data(), m_data.size(), m_pos, data, size); }

u32 MemBuffer::seek(int offset, const u32& origin)
{
    return m_pos = seek_position(m_pos, static_cast<u32>(m_data.size()), offset, origin);
}

void MemBuffer::swap(std::vector<u8>& data)
{
    m_data.swap(data);
    // The old position could lie past the end of the new block.
    m_pos = 0;
}

StringBuffer::StringBuffer(const char* text) : Buffer(BM_READ), m_data(text ? text : "") {}

u32 StringBuffer::write(const void* data, u32 size)
{
    m_data.append(static_cast<const char*>(data), size);
    m_pos += size;
    return size;
}

u32 StringBuffer::read(void* data, u32 size) { return read_span(m_data.data(), m_data.size(), m_pos, data, size); }

u32 StringBuffer::seek(int offset, const u32& origin)
{
    return m_pos = seek_position(m_pos, static_cast<u32>(m_data.size()), offset, origin);
}

} // namespace tev
