#pragma once

// The front end that values are written to and read from, over a buffer it does not own.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/types.h"

namespace tev {

class Stream {
public:
    explicit Stream(Buffer* buffer) : m_buffer(buffer), m_memory(buffer ? buffer->memory() : nullptr) {}
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual u32 write(const void* data, u32 size) { return m_buffer->write(data, size); }
    // read_exact and remaining take the bytes of an in-memory buffer in place, past this call.
    virtual u32 read(void* data, u32 size) { return m_buffer->read(data, size); }
    virtual bool eof() { return m_buffer->eof(); }
    virtual u32 seek(int offset, const u32& origin) { return m_buffer->seek(offset, origin); }
    virtual u32 tell();
    virtual u32 size() { return m_buffer->size(); }
    // Throws Exception("Stream <buffer name>: <text>"); not logged.
    [[noreturn]] virtual void error(const char* text);
    virtual void reset() {}

    Buffer* buffer() const { return m_buffer; }
    // Bytes between the position and the end: the most any length read from here may claim.
    u32 remaining() { return m_memory ? m_memory->remaining() : remaining_slow(); }

    // Reads exactly size bytes or fails with "unexpected end of buffer.".
    void read_exact(void* data, u32 size)
    {
        if (!m_memory || !m_memory->take(data, size))
            read_exact_slow(data, size);
    }
    // The next size bytes where they lie, stepping past them, when the buffer is in memory and
    // holds them; null (nothing taken) otherwise.
    const char* read_in_place(u32 size) { return m_memory ? m_memory->take_in_place(size) : nullptr; }
    // The same without stepping past them.
    const char* peek_in_place(u32 size) { return m_memory ? m_memory->peek_in_place(size) : nullptr; }

private:
    u32 remaining_slow();
    void read_exact_slow(void* data, u32 size);

    Buffer* m_buffer;
    // The buffer again when its bytes sit in memory: fixed-size fields are copied straight out.
    MemBuffer* m_memory;
};

// A stream with identity tables: shared objects, count blocks and interned strings are each written
// once per stream and referred to by id afterwards, all numbered from one counter.
class AutoStream : public Stream {
public:
    // What an id stands for. A reader asks for the kind it expects, so a damaged file can never
    // make an interned string's text pass for an object, or an object for a count block.
    enum class IdKind : u8 { any, text, counter, object };

    explicit AutoStream(Buffer* buffer) : Stream(buffer) {}

    int find_id(const void* address) const;
    // The address bound to the id, or null.
    const void* find_object(int id) const { return find_bound(id).address; }
    // The same, failing with "bad object reference." when the id stands for another kind.
    const void* find_object(int id, IdKind kind)
    {
        const Bound b = find_bound(id);
        if (b.address && kind != IdKind::any && b.kind != IdKind::any && b.kind != kind)
            error("bad object reference.");
        return b.address;
    }
    void bind(const void* address, int id, IdKind kind = IdKind::any)
    {
        // The common case, the next id in order, is taken here; the rest in bind_other.
        if (address && static_cast<std::size_t>(id) == m_dense.size() && m_sparse.empty() &&
            m_dense.append(Bound{address, kind}))
            return;
        bind_other(address, id, kind);
    }
    int take_id() { return static_cast<int>(m_next_id++); }
    void reset() override;

    // Writes -1 for null, the bound id for a known address, or binds and writes a new id.
    // True when the id is new, so the caller writes the first-time payload.
    bool write_id(const void* address);
    // Reads a 4-byte id; fails with "unexpected end of buffer." when short.
    int read_id()
    {
        u8 b[4];
        read_exact(b, 4);
        return static_cast<i32>(le_u32(b));
    }

private:
    struct Bound {
        const void* address = nullptr;
        IdKind kind = IdKind::any;
    };

    // Ids 0 to size - 1 in blocks that never move, so that growing copies nothing: a long file
    // binds millions of ids, and each id costs the reader nine bytes of fresh memory.
    class DenseIds {
    public:
        std::size_t size() const { return m_size; }
        Bound get(std::size_t id) const
        {
            const Block& b = *m_blocks[id >> block_bits];
            return Bound{b.address[id & block_mask], b.kind[id & block_mask]};
        }
        void set(std::size_t id, const Bound& bound)
        {
            Block& b = *m_blocks[id >> block_bits];
            b.address[id & block_mask] = bound.address;
            b.kind[id & block_mask] = bound.kind;
        }
        // One id more, when the last block has room for it.
        bool append(const Bound& bound)
        {
            if (m_size == m_blocks.size() * block_size)
                return false;
            set(m_size++, bound);
            return true;
        }
        // Grows to n ids; the new ones are unbound.
        void grow(std::size_t n);
        void clear();

    private:
        static constexpr std::size_t block_bits = 13;
        static constexpr std::size_t block_size = std::size_t(1) << block_bits;
        static constexpr std::size_t block_mask = block_size - 1;
        struct Block {
            const void* address[block_size];
            IdKind kind[block_size];
        };
        std::vector<std::unique_ptr<Block>> m_blocks;
        std::size_t m_size = 0;
    };

    // The binding of the id; no address when it is unbound.
    Bound find_bound(int id) const
    {
        if (static_cast<std::size_t>(id) < m_dense.size())
            return m_dense.get(static_cast<std::size_t>(id));
        return m_sparse.empty() ? Bound{} : find_sparse(id);
    }
    Bound find_sparse(int id) const;
    void bind_other(const void* address, int id, IdKind kind);
    // Enters the bindings made at the end of the dense ids since the last call into m_ids.
    void sync_ids() const;

    // Write side: address to id. Readers never look addresses up, so a binding of a new id at the
    // end is entered only when find_id next runs; m_synced counts the dense ids entered so far.
    mutable std::unordered_map<const void*, int> m_ids;
    mutable std::size_t m_synced = 0;
    // Read side. Ids arrive nearly in order in every stream this system writes (a type name's id
    // comes just before its object's), so they are kept densely, growing over small gaps; an id
    // far ahead (a hand-made or damaged file) goes to the map.
    DenseIds m_dense;
    // Dense ids below the size that are not bound.
    std::size_t m_holes = 0;
    std::unordered_map<int, Bound> m_sparse;
    u32 m_next_id = 0;
};

class BStream : public AutoStream {
public:
    explicit BStream(Buffer* buffer) : AutoStream(buffer) {}
};

// Plain values in binary (every identity stream is a BStream): little-endian, no padding. Short reads fail with "unexpected end of buffer.".
AutoStream& operator<<(AutoStream& s, i32 v);
AutoStream& operator<<(AutoStream& s, u32 v);
AutoStream& operator<<(AutoStream& s, u8 v);
AutoStream& operator<<(AutoStream& s, bool v);
AutoStream& operator<<(AutoStream& s, float v);
AutoStream& operator<<(AutoStream& s, const std::string& v);
AutoStream& operator>>(AutoStream& s, i32& v);
AutoStream& operator>>(AutoStream& s, u32& v);
AutoStream& operator>>(AutoStream& s, u8& v);
AutoStream& operator>>(AutoStream& s, bool& v);
AutoStream& operator>>(AutoStream& s, float& v);
// The length is checked against the bytes left before anything is allocated.
AutoStream& operator>>(AutoStream& s, std::string& v);

} // namespace tev
