#pragma once

// Cursor, icon and animated-cursor files decoded in memory into one RGBA image with its hot spot,
// for the platform to make a hardware cursor of. Every size and offset in a file is checked
// against the bytes there are; nothing is allocated beyond what the image needs. Layer: engine/window.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tev {

struct CursorImage {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    // width × height pixels of R, G, B, A bytes, rows top-down.
    std::vector<std::uint8_t> rgba;
};

// The largest side an entry of a cursor or icon file may have.
inline constexpr int max_cursor_side = 256;

// A cursor (".cur") or icon (".ico") file: the entry nearest 32 × 32, as a device-independent
// bitmap with its mask or as PNG. A cursor's entry gives its hot spot; an icon's is its centre.
bool decode_cursor(const std::uint8_t* data, std::size_t size, CursorImage& out, std::string* error = nullptr);
// An animated cursor (".ani"): its first frame.
bool decode_animated_cursor(const std::uint8_t* data, std::size_t size, CursorImage& out,
                            std::string* error = nullptr);
// By the file's signature: RIFF data as an animated cursor, anything else as a cursor or icon.
bool decode_any_cursor(const std::uint8_t* data, std::size_t size, CursorImage& out, std::string* error = nullptr);

} // namespace tev
