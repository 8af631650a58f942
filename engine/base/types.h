#pragma once

#include <cstdint>

namespace tev {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// The little-endian 32-bit value at p, as the binary forms store counts and ids.
inline u32 le_u32(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
}

} // namespace tev
