/*
 * Reads and writes the version bytes and little-endian element counts of stored data.
 */
#include "engine/base/storage.h"

namespace tev {

u8 read_version(Stream& s, u8 max, u8 min)
{
    u8 version;
    s.read_exact(&version, 1);
    if (version > max || version < min)
        s.error("unsupported version.");
    return version;
}

void write_version(Stream& s, u8 version)
{
    s.write(&version, 1);
}

u32 read_count(Stream& s, u32 element_size)
{
    u8 b[4];
    s.read_exact(b, 4);
    const u32 count = le_u32(b);
    // Widened first: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and pass.
    if (u64(count) * element_size > s.remaining())
        s.error("unexpected end of buffer.");
    return count;
}

void write_count(Stream& s, std::size_t count)
{
    const u32 n = static_cast<u32>(count);
    const u8 b[4] = {u8(n), u8(n >> 8), u8(n >> 16), u8(n >> 24)};
    s.write(b, 4);
}

namespace detail {

BStream& as_binary_stream(AutoStream& s)
{
    // A reference cast, so a stream of another kind throws std::bad_cast.
    return dynamic_cast<BStream&>(s);
}

} // namespace detail

} // namespace tev
