#pragma once

// The front end that values are written to and read from, over a buffer it does not own.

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
    const void* find_object(int id) const;
    // The same, failing with "bad object reference." when the id stands for another kind.
    const void* find_object(int id, IdKind kind);
    void bind(const void* address, int id, IdKind kind = IdKind::any);
    int take_id() { return static_cast<int>(m_next_id++); }
    void reset() override;

    // Writes -1 for null, the bound id for a known address, or binds and writes a new id.
    // True when the id is new, so the caller writes the first-time payload.
    bool write_id(const void* address);
    // Reads a 4-byte id; fails with "unexpected end of buffer." when short.
    int read_id();

private:
    struct Bound {
        const void* address = nullptr;
        IdKind kind = IdKind::any;
    };
    const Bound* find_bound(int id) const;
    // Enters the bindings made at the end of the dense ids since the last call into m_ids.
    void sync_ids() const;

    // Write side: address to id. Readers never look addresses up, so a binding of a new id at the
    // end is entered only when find_id next runs; m_synced counts the dense ids entered so far.
    mutable std::unordered_map<const void*, int> m_ids;
    mutable std::size_t m_synced = 0;
    // Read side. Ids arrive nearly in order in every stream this system writes (a type name's id
    // comes just before its object's), so they are kept in a vector that grows over small gaps;
    // an id far ahead of it (a hand-made or damaged file) goes to the map.
    std::vector<Bound> m_dense;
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
