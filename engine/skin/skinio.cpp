#include "engine/skin/skinio.h"

namespace tev::detail {

namespace {

constexpr std::size_t k_chunk_align = alignof(std::max_align_t);
constexpr std::size_t k_block_bytes = std::size_t(64) << 10;

} // namespace

ChunkPool::ChunkPool(std::size_t size)
    : m_size((std::max(size, sizeof(Free)) + k_chunk_align - 1) / k_chunk_align * k_chunk_align)
{
}

ChunkPool::~ChunkPool()
{
    for (void* block : m_blocks)
        ::operator delete(block);
}

void* ChunkPool::allocate_block()
{
    const std::size_t count = std::max<std::size_t>(1, k_block_bytes / m_size);
    m_blocks.reserve(m_blocks.size() + 1);
    m_next = static_cast<char*>(::operator new(count * m_size));
    m_blocks.push_back(m_next);
    m_end = m_next + count * m_size;
    void* p = m_next;
    m_next += m_size;
    return p;
}

void read_identity(BStream& s, SharedObject& object)
{
    // The id is looked at first and read again by the object.
    int id;
    if (const char* p = s.peek_in_place(4)) {
        id = static_cast<i32>(u32(u8(p[0])) | u32(u8(p[1])) << 8 | u32(u8(p[2])) << 16 | u32(u8(p[3])) << 24);
    } else {
        id = s.read_id();
        const u32 origin = SO_CURRENT;
        s.seek(-4, origin);
    }
    if (id >= 0 && s.find_object(id))
        s.error("count block of another object.");
    object.SharedObject::read(s);
}

} // namespace tev::detail
