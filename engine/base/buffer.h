#pragma once

// Byte stores with a position. A stream works on one buffer it does not own.

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/types.h"

namespace tev {

// Open-mode bits, fixed at construction.
enum : u32 {
    BM_CREATE = 0x1,   // create the file, truncating an existing one
    BM_APPEND = 0x2,   // every write goes to the end
    BM_READ = 0x4,
    BM_WRITE = 0x8,
    BM_DENY_WRITE = 0x10,
    BM_DENY_READ = 0x20,
    BM_TEMPORARY = 0x40, // deleted when closed (with BM_CREATE)
};

// Seek origins (bits, passed by reference as the stream interface does).
enum : u32 {
    SO_BEGIN = 0x1,
    SO_CURRENT = 0x2,
    SO_END = 0x4, // offset counts backwards from the end
};

class MemBuffer;

class Buffer {
public:
    explicit Buffer(u32 mode) : m_mode(mode) {}
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    virtual u32 write(const void* data, u32 size) = 0;
    virtual u32 read(void* data, u32 size) = 0;
    virtual u32 seek(int offset, const u32& origin) = 0;
    virtual bool eof() = 0;
    virtual std::string name() = 0;
    virtual u32 size() = 0;
    // The buffer when its bytes sit in one memory block, so that a stream may read them in place.
    virtual MemBuffer* memory() { return nullptr; }

    u32 mode() const { return m_mode; }

private:
    u32 m_mode;
};

// Accepts and discards everything.
class NullBuffer : public Buffer {
public:
    explicit NullBuffer(u32 mode = BM_CREATE | BM_WRITE) : Buffer(mode) {}
    u32 write(const void*, u32 size) override { return size; }
    u32 read(void*, u32) override { return 0; }
    u32 seek(int, const u32&) override { return 0; }
    bool eof() override { return true; }
    std::string name() override { return "[null buffer]"; }
    u32 size() override { return 0; }
};

// A growable memory block; writes overwrite at the position. Streams read it in place through
// take(), so the reading side is final: a derived buffer may rename itself, not read differently.
class MemBuffer : public Buffer {
public:
    explicit MemBuffer(u32 mode = BM_CREATE | BM_WRITE) : Buffer(mode) {}
    u32 write(const void* data, u32 size) override;
    u32 read(void* data, u32 size) final;
    u32 seek(int offset, const u32& origin) final;
    bool eof() final { return m_pos >= m_data.size(); }
    std::string name() override { return "[memory buffer]"; }
    u32 size() final { return static_cast<u32>(m_data.size()); }
    MemBuffer* memory() final { return this; }

    // Exactly size bytes from the position; false, with nothing taken, when fewer remain.
    bool take(void* data, u32 size)
    {
        if (size > m_data.size() - m_pos)
            return false;
        if (size) {
            std::memcpy(data, m_data.data() + m_pos, size);
            m_pos += size;
        }
        return true;
    }
    // The next size bytes where they lie, stepping past them; null, with nothing taken, when
    // fewer remain. Valid until the block next changes.
    const char* take_in_place(u32 size)
    {
        const char* p = peek_in_place(size);
        if (p)
            m_pos += size;
        return p;
    }
    // The same without stepping past them.
    const char* peek_in_place(u32 size) const
    {
        if (size > m_data.size() - m_pos)
            return nullptr;
        return reinterpret_cast<const char*>(m_data.data()) + m_pos;
    }
    u32 remaining() const { return static_cast<u32>(m_data.size()) - m_pos; }

    // Exchanges the block with the caller's vector; the position goes to 0.
    void swap(std::vector<u8>& data);
    const std::vector<u8>& data() const { return m_data; }

private:
    std::vector<u8> m_data;
    u32 m_pos = 0;
};

// A text; writes always append, whatever the position.
class StringBuffer : public Buffer {
public:
    StringBuffer() : Buffer(BM_CREATE | BM_WRITE) {}
    explicit StringBuffer(const char* text);
    explicit StringBuffer(const std::string& text) : Buffer(BM_READ), m_data(text) {}

    u32 write(const void* data, u32 size) override;
    u32 read(void* data, u32 size) override;
    u32 seek(int offset, const u32& origin) override;
    bool eof() override { return m_pos >= m_data.size(); }
    // Named after its content, so a stream over a skin value names the value in its errors.
    std::string name() override { return "[" + m_data + "]"; }
    u32 size() override { return static_cast<u32>(m_data.size()); }

    const std::string& str() const { return m_data; }

private:
    std::string m_data;
    u32 m_pos = 0;
};

// Position arithmetic shared by the memory-backed buffers.
u32 seek_position(u32 pos, u32 size, int offset, u32 origin);

} // namespace tev
