#include "engine/skin/skinio.h"


namespace tev::detail {

namespace {

constexpr std::size_t k_chunk_align = alignof(std::max_align_t);
constexpr std::size_t k_block_bytes = std::size_t(64) << 10;

constexpr std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

} // namespace

ChunkPool::ChunkPool(std::size_t size) : m_size(round_up(std::max<std::size_t>(size, 1), k_chunk_align))
{
    // At least 64 chunks a block, so the header stays a small part of it.
    m_block_bytes = k_block_bytes;
    while (m_block_bytes < 64 * m_size + 4096)
        m_block_bytes *= 2;
    // The bitmap is sized for the most chunks the block could hold without a header.
    const std::size_t words = (m_block_bytes / m_size + 63) / 64;
    m_offset = round_up(sizeof(Header) + words * sizeof(u64), k_chunk_align);
    m_chunks = (m_block_bytes - m_offset) / m_size;
}

ChunkPool::~ChunkPool()
{
    for (void* slab : m_slabs)
        ::operator delete(slab);
}

void* ChunkPool::allocate_block()
{
    if (m_slab_next == m_slab_end) {
        // Blocks are cut from large slabs: one aligned allocation per block would leave a hole
        // beside each in the heap, scattering every other allocation of the program.
        const std::size_t blocks = m_slabs.empty() ? 4 : 32;
        // Room first, so that recording the slab cannot fail once it is allocated.
        if (m_slabs.size() == m_slabs.capacity())
            m_slabs.reserve(m_slabs.size() * 2 + 4);
        char* slab = static_cast<char*>(::operator new(blocks * m_block_bytes + m_block_bytes));
        m_slabs.push_back(slab);
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(slab);
        m_slab_next = slab + (round_up(at, m_block_bytes) - at);
        m_slab_end = m_slab_next + blocks * m_block_bytes;
    }
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(m_blocks.size() * 2 + 16);
    Header* h = reinterpret_cast<Header*>(m_slab_next);
    m_slab_next += m_block_bytes;
    h->index = static_cast<u32>(m_blocks.size());
    h->free = static_cast<u32>(m_chunks);
    h->hint = 0;
    h->unused = 0;
    const std::size_t words = (m_offset - sizeof(Header)) / sizeof(u64);
    u64* bits = bits_of(h);
    for (std::size_t w = 0; w < words; ++w) {
        const std::size_t first = w * 64;
        if (first + 64 <= m_chunks)
            bits[w] = ~u64(0);
        else if (first < m_chunks)
            bits[w] = (u64(1) << (m_chunks - first)) - 1;
        else
            bits[w] = 0;
    }
    m_blocks.push_back(h);
    m_cursor = h->index;
    return take(h);
}

void read_identity(BStream& s, SharedObject& object)
{
    // The id is looked at first and read again by the object.
    int id;
    if (const char* p = s.peek_in_place(4)) {
        id = static_cast<i32>(le_u32(p));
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
