#include "engine/base/stream.h"

#include <cstring>

#include "engine/base/exception.h"

namespace tev {

u32 Stream::tell()
{
    const u32 origin = SO_CURRENT;
    return seek(0, origin);
}

void Stream::error(const char* text)
{
    throw Exception("Stream " + m_buffer->name() + ": " + (text ? text : ""));
}

u32 Stream::remaining_slow()
{
    const u32 total = size();
    const u32 pos = tell();
    return pos < total ? total - pos : 0;
}

void Stream::read_exact_slow(void* data, u32 size)
{
    if (read(data, size) != size)
        error("unexpected end of buffer.");
}

namespace {

// How far past the dense ids a new id may land and still be kept densely.
constexpr std::size_t k_dense_gap = 64;

} // namespace

void AutoStream::DenseIds::grow(std::size_t n)
{
    // Blocks are left unset: every id below the size is set before it is read.
    while (m_blocks.size() * block_size < n)
        m_blocks.push_back(std::unique_ptr<Block>(new Block));
    while (m_size < n)
        set(m_size++, Bound{});
}

void AutoStream::DenseIds::clear()
{
    m_blocks.clear();
    m_size = 0;
}

void AutoStream::sync_ids() const
{
    for (std::size_t i = m_synced; i < m_dense.size(); ++i)
        if (const void* address = m_dense.get(i).address)
            m_ids[address] = static_cast<int>(i);
    m_synced = m_dense.size();
}

int AutoStream::find_id(const void* address) const
{
    if (m_synced != m_dense.size())
        sync_ids();
    auto it = m_ids.find(address);
    return it == m_ids.end() ? -1 : it->second;
}

AutoStream::Bound AutoStream::find_sparse(int id) const
{
    auto it = m_sparse.find(id);
    return it == m_sparse.end() ? Bound{} : it->second;
}

void AutoStream::bind_other(const void* address, int id, IdKind kind)
{
    const std::size_t index = static_cast<std::size_t>(id);
    const std::size_t size = m_dense.size();
    // A gap may leave as many unbound ids as there are bound ones (and a little more): a damaged
    // file whose ids leap ahead by the allowed gap each time goes to the map instead of making the
    // reader hold dozens of empty slots for every byte read.
    if (address && id >= 0 && index >= size && index - size <= k_dense_gap &&
        m_holes + (index - size) <= (size - m_holes) + 1 + k_dense_gap) {
        // A new id at the end: it reaches the address map when find_id next needs it.
        if (!m_sparse.empty()) {
            // Ids that went to the map while they were too far ahead move into the dense ids;
            // their addresses are in the address map already.
            sync_ids();
            m_dense.grow(index + 1);
            m_holes += index - size;
            for (std::size_t i = m_synced; i < index; ++i) {
                auto it = m_sparse.find(static_cast<int>(i));
                if (it != m_sparse.end()) {
                    m_dense.set(i, it->second);
                    m_sparse.erase(it);
                    if (m_dense.get(i).address)
                        --m_holes;
                }
            }
            m_sparse.erase(id);
            m_synced = index;
        } else {
            m_dense.grow(index + 1);
            m_holes += index - size;
        }
        m_dense.set(index, Bound{address, kind});
        return;
    }
    // Any other binding reaches the address map at once, after those made before it.
    sync_ids();
    m_ids[address] = id;
    if (id >= 0 && index < size) {
        const bool was_bound = m_dense.get(index).address != nullptr;
        m_dense.set(index, Bound{address, kind});
        if (!was_bound && address)
            --m_holes;
        else if (was_bound && !address)
            ++m_holes;
    } else {
        m_sparse[id] = Bound{address, kind};
    }
}

void AutoStream::reset()
{
    m_ids.clear();
    m_synced = 0;
    m_dense.clear();
    m_holes = 0;
    m_sparse.clear();
    m_next_id = 0;
}

bool AutoStream::write_id(const void* address)
{
    auto& self = *this;
    if (!address) {
        self << i32(-1);
        return false;
    }
    // A bound id is written as it is, also one the writer bound below 0 (a level map binds its
    // field to -100 before writing).
    int id = find_id(address);
    if (id != -1) {
        self << i32(id);
        return false;
    }
    id = take_id();
    bind(address, id);
    self << i32(id);
    return true;
}

namespace {

void put_u32(AutoStream& s, u32 v)
{
    const u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
    s.write(b, 4);
}

u32 get_u32(AutoStream& s)
{
    u8 b[4];
    s.read_exact(b, 4);
    return le_u32(b);
}

} // namespace

AutoStream& operator<<(AutoStream& s, i32 v) { put_u32(s, static_cast<u32>(v)); return s; }
AutoStream& operator<<(AutoStream& s, u32 v) { put_u32(s, v); return s; }
AutoStream& operator<<(AutoStream& s, u8 v) { s.write(&v, 1); return s; }
AutoStream& operator<<(AutoStream& s, bool v) { const u8 b = v ? 1 : 0; s.write(&b, 1); return s; }

AutoStream& operator<<(AutoStream& s, float v)
{
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put_u32(s, bits);
    return s;
}

AutoStream& operator<<(AutoStream& s, const std::string& v)
{
    put_u32(s, static_cast<u32>(v.size()));
    if (!v.empty())
        s.write(v.data(), static_cast<u32>(v.size()));
    return s;
}

AutoStream& operator>>(AutoStream& s, i32& v) { v = static_cast<i32>(get_u32(s)); return s; }
AutoStream& operator>>(AutoStream& s, u32& v) { v = get_u32(s); return s; }
AutoStream& operator>>(AutoStream& s, u8& v) { s.read_exact(&v, 1); return s; }

AutoStream& operator>>(AutoStream& s, bool& v)
{
    u8 b;
    s.read_exact(&b, 1);
    v = b != 0;
    return s;
}

AutoStream& operator>>(AutoStream& s, float& v)
{
    const u32 bits = get_u32(s);
    std::memcpy(&v, &bits, 4);
    return s;
}

AutoStream& operator>>(AutoStream& s, std::string& v)
{
    const u32 n = get_u32(s);
    if (n > s.remaining())
        s.error("unexpected end of buffer.");
    if (const char* bytes = s.read_in_place(n)) {
        v = std::string(bytes, n);
        return s;
    }
    std::string text(n, '\0');
    if (n)
        s.read_exact(text.data(), n);
    v.swap(text);
    return s;
}

} // namespace tev
