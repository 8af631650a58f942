#pragma once

// Reading shared handles of skin objects from a binary stream, with the checks a damaged file
// needs beyond the stream's own id kinds. Used by the node and atom readers only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/rtti.h"
#include "engine/base/sharedptr.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"

namespace tev::detail {

// Fixed-size chunks for the skin's nodes and atoms: a document holds hundreds of thousands of them,
// and a pool is far cheaper than the general heap. Free chunks are marked in a bitmap at the head of
// their block and handed out from the first block that has any, in address order within it. So a
// tree read in one go lies close together even when it reuses the chunks of documents freed before
// it (a free list would hand those out in the order they were freed, scattered over the pool, and a
// large read would spend its time waiting on memory). Blocks are returned only with the pool.
class ChunkPool {
public:
    explicit ChunkPool(std::size_t size);
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    void* allocate()
    {
        while (m_cursor < m_blocks.size()) {
            Header* h = m_blocks[m_cursor];
            if (h->free)
                return take(h);
            ++m_cursor;
        }
        return allocate_block();
    }
    void release(void* p) noexcept
    {
        Header* h = header_of(p);
        const std::size_t i = static_cast<std::size_t>(static_cast<char*>(p) - chunks_of(h)) / m_size;
        const std::size_t word = i >> 6;
        bits_of(h)[word] |= u64(1) << (i & 63);
        ++h->free;
        if (word < h->hint)
            h->hint = static_cast<u32>(word);
        if (h->index < m_cursor)
            m_cursor = h->index;
    }

private:
    // At the start of every block; the chunks follow at m_offset.
    struct Header {
        u32 index; // in m_blocks
        u32 free;  // chunks free in the block
        u32 hint;  // no free chunk in the bit words before this one
        u32 unused;
        // Followed by the bitmap: one bit per chunk, set when the chunk is free.
    };
    static u64* bits_of(Header* h) { return reinterpret_cast<u64*>(h + 1); }

    Header* header_of(void* p) const
    {
        return reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(p) & ~(m_block_bytes - 1));
    }
    char* chunks_of(Header* h) const { return reinterpret_cast<char*>(h) + m_offset; }
    void* take(Header* h)
    {
        u64* words = bits_of(h);
        u32 w = h->hint;
        while (!words[w])
            ++w;
        const u64 bits = words[w];
        words[w] = bits & (bits - 1);
        h->hint = w;
        --h->free;
        char* chunk = chunks_of(h) + (std::size_t(w) * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))) * m_size;
        // The chunk after it, which the next allocation most likely takes: a large read finds its
        // chunks long out of the cache, and objects of one class come too far apart in time for the
        // processor to see a stream.
        for (std::size_t off = 0; off < m_size; off += 64)
            __builtin_prefetch(chunk + m_size + off, 1);
        return chunk;
    }
    void* allocate_block();

    std::size_t m_size;        // chunk size, a multiple of the chunk alignment
    std::size_t m_block_bytes; // block size and alignment, a power of two
    std::size_t m_offset;      // header size, rounded up to the chunk alignment
    std::size_t m_chunks;      // chunks per block
    std::size_t m_cursor = 0;  // no block before this one has a free chunk
    std::vector<Header*> m_blocks;
    // Blocks not yet in use in the newest slab, and every slab allocated.
    char* m_slab_next = nullptr;
    char* m_slab_end = nullptr;
    std::vector<void*> m_slabs;
};

// The pool of one class's objects, made on first use and never destroyed, so objects released
// during static destruction still find it.
template <class T>
ChunkPool& pool_of()
{
    static ChunkPool* pool = new ChunkPool(sizeof(T));
    return *pool;
}

// The version byte that opens every skin record. Any value is accepted, so it is only stepped
// over; a missing byte fails with "unexpected end of buffer.".
inline void skip_version(BStream& s)
{
    if (!s.read_in_place(1)) {
        u8 version;
        s.read_exact(&version, 1);
    }
}

// read_count with its common case, a count in a memory buffer, inline: a document has millions.
inline u32 read_skin_count(BStream& s, u32 element_size)
{
    if (const char* p = s.read_in_place(4)) {
        const u32 count = le_u32(p);
        if (u64(count) * element_size > s.remaining())
            s.error("unexpected end of buffer.");
        return count;
    }
    return read_count(s, element_size);
}

// The object's own count block from its record. Its id appears first there in a sound file; one
// seen before belongs to another object, and sharing it would let one object's handles destroy
// the other.
void read_identity(BStream& s, SharedObject& object);

// The descriptor each of the skin's own classes was registered with; null before registration.
template <class K>
const rtti::TypeDesc*& registered_desc()
{
    static const rtti::TypeDesc* desc = nullptr;
    return desc;
}

// The type names met by the outermost handle read under way, with the descriptors the registry
// gave for them: the registry does not change while a document is read, and a document names a
// few types for hundreds of thousands of objects.
class TypeMemo {
public:
    struct Type {
        StrCache name;
        const rtti::TypeDesc* desc;
    };

    const rtti::TypeDesc* find(const StrCache& name)
    {
        for (u32 i = 0; i < m_count; ++i)
            if (m_names[i] == name)
                return m_descs[i];
        const rtti::TypeDesc* desc = rtti::Registry::instance().find_type(name);
        if (m_count < capacity) {
            m_names[m_count] = name;
            m_descs[m_count++] = desc;
        }
        return desc;
    }

    // The type name that comes next in the stream, with its descriptor. An id once bound keeps its
    // name for the rest of the stream, so a name id met before in this stream is taken as it was
    // read then, without reading and checking the name again.
    // The slot the id was last seen in is tried inline; the rest is read_other.
    [[gnu::always_inline]] Type read(AutoStream& s)
    {
        if (const char* p = s.peek_in_place(4)) {
            const int id = static_cast<i32>(le_u32(p));
            const IdEntry& last = m_ids[m_slot[static_cast<u32>(id) & slot_mask]];
            if (last.id == id && last.stream == &s) {
                s.read_in_place(4);
                return last.type;
            }
        }
        return read_other(s);
    }

    [[gnu::noinline]] Type read_other(AutoStream& s)
    {
        const char* p = s.peek_in_place(4);
        const int id = p ? static_cast<i32>(le_u32(p)) : -1;
        if (p) {
            for (u32 i = 0; i < m_id_count; ++i) {
                if (m_ids[i].id == id && m_ids[i].stream == &s) {
                    m_slot[static_cast<u32>(id) & slot_mask] = static_cast<u8>(i);
                    s.read_in_place(4);
                    return m_ids[i].type;
                }
            }
        }
        Type type;
        s >> type.name;
        type.desc = find(type.name);
        if (p && m_id_count < capacity) {
            m_slot[static_cast<u32>(id) & slot_mask] = static_cast<u8>(m_id_count);
            m_ids[m_id_count++] = IdEntry{&s, id, type};
        }
        return type;
    }

    // Counts the handle reads inside one another; the outermost starts with an empty memo.
    class Scope {
    public:
        explicit Scope(TypeMemo& memo) : m_memo(memo)
        {
            if (m_memo.m_depth++ == 0) {
                m_memo.m_count = 0;
                m_memo.m_id_count = 0;
                m_memo.m_ids[0] = IdEntry{};
                std::fill(std::begin(m_memo.m_slot), std::end(m_memo.m_slot), u8(0));
            }
        }
        ~Scope() { --m_memo.m_depth; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TypeMemo& m_memo;
    };

private:
    struct IdEntry {
        const AutoStream* stream;
        int id;
        Type type;
    };

    static constexpr u32 capacity = 8;
    StrCache m_names[capacity];
    const rtti::TypeDesc* m_descs[capacity] = {};
    u32 m_count = 0;
    IdEntry m_ids[capacity] = {};
    u32 m_id_count = 0;
    // Per low bits of an id, the entry that id was last found in (0 until then: the first
    // entry, or an empty one that matches no stream).
    static constexpr u32 slot_mask = 15;
    u8 m_slot[slot_mask + 1] = {};
    u32 m_depth = 0;
};

inline TypeMemo g_type_memo;

// A new object of the named class. The skin's own classes (Own) are made here while the registry
// still names the descriptors they were registered with, which gives the same object as
// rtti::create without its checked cast (a fifth of a document's load); any other name goes
// through rtti::create, with its failures.
template <class T, class... Own>
T* create_skin_object(const TypeMemo::Type& type)
{
    const StrCache& name = type.name;
    if (const rtti::TypeDesc* desc = type.desc) {
        T* made = nullptr;
        ((desc == registered_desc<Own>() && (made = new Own) != nullptr) || ...);
        if (made)
            return made;
    }
    return rtti::create<T>(name);
}

// The handle's object (type name and record the first time), then its count block, as
// rtti::read_shared reads them. An object whose own record is still being read (one of open) is
// refused before any handle takes it: the tree would hold itself, and a handle released on the
// failure would destroy the object under its own reader.
template <class T, class... Own>
void read_skin_handle(BStream& s, SharedPtr<T>& p, const std::vector<const T*>& open, const char* cycle_text)
{
    const int id = s.read_id();
    if (id == -1) {
        p = nullptr;
        return;
    }
    if (id < 0)
        rtti::detail::bad_object_reference(s);
    TypeMemo::Scope scope(g_type_memo);
    T* object;
    if (const void* known = s.find_object(id, AutoStream::IdKind::object)) {
        // Objects are bound by their BinaryIO part, from which any of their bases can be reached.
        object = dynamic_cast<T*>(static_cast<BinaryIO*>(const_cast<void*>(known)));
        if (!object)
            rtti::detail::bad_object_reference(s);
        if (std::find(open.begin(), open.end(), object) != open.end())
            s.error(cycle_text);
    } else {
        // Owned here until its record is read whole: a failing read destroys it.
        std::unique_ptr<T> made(create_skin_object<T, Own...>(g_type_memo.read(s)));
        BinaryIO* io = made.get();
        s.bind(io, id, AutoStream::IdKind::object);
        io->read(s);
        object = made.release();
    }
    SharedPtr<T> handle(object);
    const int counter = s.read_id();
    if (counter >= 0 && !s.find_object(counter, AutoStream::IdKind::counter))
        s.bind(object->counter(), counter, AutoStream::IdKind::counter);
    p = std::move(handle);
}

} // namespace tev::detail
