#pragma once

// Image files made in memory for tests and benchmarks.

#include <cstdint>
#include <vector>

namespace tev::test {

// An uncompressed 32-bit TGA, rows top-down, pixels ARGB. The decoders go by content, so it
// serves under .jpg and .png names as well.
inline std::vector<std::uint8_t> tga_file(int w, int h, const std::vector<std::uint32_t>& px)
{
    using u8 = std::uint8_t;
    std::vector<u8> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(w), u8(w >> 8), u8(h), u8(h >> 8), 32, 0x28};
    for (std::uint32_t p : px)
        for (int s = 0; s < 32; s += 8)
            out.push_back(u8(p >> s));
    return out;
}

} // namespace tev::test
