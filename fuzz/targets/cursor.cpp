// Cursor, icon and animated-cursor files decoded in memory into one RGBA image with its hot spot.

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/window/cursorfile.h"
#include "fuzz/fuzz.h"

namespace {

using namespace tev;
using fuzz::Bytes;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "cursor check failed: %s\n", what);
        std::abort();
    }
}

// The two specific decoders run on every input with their results dropped; decode_any_cursor alone
// decides acceptance. Each call has its own image, so pixels left by a failed decode cannot reach
// the checks.
bool run(const std::uint8_t* data, std::size_t size)
{
    CursorImage plain;
    std::string why;
    (void)decode_cursor(data, size, plain, &why);
    CursorImage animated;
    (void)decode_animated_cursor(data, size, animated, &why);
    CursorImage image;
    if (!decode_any_cursor(data, size, image, &why))
        return false;
    check(image.width >= 1 && image.height >= 1 && image.width <= max_cursor_side && image.height <= max_cursor_side,
          "sides within the limit");
    // Widened before multiplying, so the product is not computed in int.
    check(image.rgba.size() == std::size_t(image.width) * std::size_t(image.height) * 4, "pixels match the sides");
    return true;
}

// Low byte first, and bits above the sixteenth are dropped.
void put16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Copies exactly four characters without the terminator, so the tag must have at least four.
void put_tag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A bitmap entry of w x h pixels in the bit count, rows bottom-up, with its AND mask. Palettes hold
// black and white, then grey steps.
Bytes dib(int w, int h, int bits)
{
    Bytes b;
    put32(b, 40);
    put32(b, std::uint32_t(w));
    // The header height counts the colour rows and the mask rows together: 32 for a 16 pixel
    // image.
    put32(b, std::uint32_t(h * 2));
    put16(b, 1);
    put16(b, unsigned(bits));
    // Six zero fields complete the header: 4 + 4 + 4 + 2 + 2 + 24 = 40 bytes.
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    if (bits <= 8) {
        for (int i = 0; i < (1 << bits); ++i) {
            // Spreads the greys evenly from 0 to 255: steps of 17 at 4 bits, only black and white
            // at 1 bit.
            const std::uint8_t v = std::uint8_t(i * 255 / ((1 << bits) - 1));
            b.insert(b.end(), {v, v, v, 0});
        }
    }
    // Rows are padded to whole 32-bit units. 12 pixels of 24 bits are 288 bits, giving 9 units or
    // 36 bytes; 8 pixels of 1 bit still take 4 bytes.
    const std::size_t stride = (std::size_t(w) * bits + 31) / 32 * 4;
    for (int y = 0; y < h; ++y)
        for (std::size_t x = 0; x < stride; ++x)
            b.push_back(std::uint8_t(x * 29 + y * 13));
    // The mask has one bit per pixel at every colour depth, with the same padding.
    const std::size_t mask_stride = (std::size_t(w) + 31) / 32 * 4;
    // Rows run bottom-up, so the lower half of the image has a clear mask and the upper half has
    // four of every eight pixels set.
    for (int y = 0; y < h; ++y)
        for (std::size_t x = 0; x < mask_stride; ++x)
            b.push_back(y < h / 2 ? 0x00 : 0xF0);
    return b;
}

struct Entry {
    int w, h, hot_x, hot_y;
    Bytes data;
};

// The directory comes first, then the image data in the same order. Type 1 is an icon, 2 a cursor.
Bytes cursor_file(const std::vector<Entry>& entries, unsigned type)
{
    Bytes b;
    put16(b, 0);
    put16(b, type);
    put16(b, unsigned(entries.size()));
    // Data starts after the 6 byte header and 16 bytes per entry: at 54 for three entries.
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        // A side of 256 does not fit a byte and is stored as 0.
        b.push_back(std::uint8_t(e.w == 256 ? 0 : e.w));
        b.push_back(std::uint8_t(e.h == 256 ? 0 : e.h));
        b.push_back(0);
        b.push_back(0);
        // In an icon these two fields hold planes and bit count instead of a hot spot; the icon
        // seeds leave them 0.
        put16(b, unsigned(e.hot_x));
        put16(b, unsigned(e.hot_y));
        put32(b, std::uint32_t(e.data.size()));
        put32(b, offset);
        offset += std::uint32_t(e.data.size());
    }
    for (const Entry& e : entries)
        b.insert(b.end(), e.data.begin(), e.data.end());
    return b;
}

// The stored size leaves out the tag, the size field and the padding. A 3 byte body is stored with
// size 3 but takes 4 + 4 + 3 + 1 = 12 bytes.
Bytes chunk(const char* tag, const Bytes& body)
{
    Bytes b;
    put_tag(b, tag);
    put32(b, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

Bytes ani_file(const std::vector<Bytes>& frames)
{
    Bytes header;
    // Nine fields of 4 bytes make up the 36 stated here.
    put32(header, 36);
    put32(header, std::uint32_t(frames.size()));
    put32(header, std::uint32_t(frames.size()));
    for (int i = 0; i < 4; ++i)
        put32(header, 0);
    put32(header, 10);
    put32(header, 1);
    Bytes list;
    put_tag(list, "fram");
    for (const Bytes& f : frames) {
        const Bytes c = chunk("icon", f);
        list.insert(list.end(), c.begin(), c.end());
    }
    Bytes body;
    put_tag(body, "ACON");
    // The INAM body has an odd length and stands first, so a reader that misses its padding byte
    // loses the chunks after it.
    for (const Bytes& c : {chunk("INAM", Bytes{'x', 0, 'y'}), chunk("anih", header), chunk("LIST", list)})
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    put_tag(b, "RIFF");
    // Counts the form type and the chunks, but not the 8 bytes of tag and size before them.
    put32(b, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes png_file(int w, int h)
{
    Bytes rgba;
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i * 3), std::uint8_t(i * 5), std::uint8_t(i * 7), std::uint8_t(255 - i)});
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // Appends, because the writer may hand over its output in several pieces.
            auto* b = static_cast<Bytes*>(context);
            b->insert(b->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

void seeds(fuzz::SeedSink& out)
{
    const Bytes cur32 = cursor_file({{16, 16, 3, 4, dib(16, 16, 32)}}, 2);
    out.add("true_colour.cur", cur32);
    out.add("palettes.ico", cursor_file({{16, 16, 0, 0, dib(16, 16, 4)}, {32, 32, 0, 0, dib(32, 32, 8)},
                                         {8, 8, 0, 0, dib(8, 8, 1)}},
                                        1));
    // The hot spot 11, 9 is the last pixel of a 12 x 10 image, the furthest one still inside.
    out.add("rgb.cur", cursor_file({{12, 10, 11, 9, dib(12, 10, 24)}}, 2));
    out.add("png.ico", cursor_file({{6, 5, 0, 0, png_file(6, 5)}}, 1));
    // The two frames differ in size, depth and hot spot.
    out.add("frames.ani", ani_file({cur32, cursor_file({{8, 8, 1, 1, dib(8, 8, 1)}}, 2)}));
}

} // namespace

// Not strict: an icon cut after a complete entry still gives that entry (the entries whose data
// lie past the end are passed over), so prefixes of a good file may decode.
std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return {}; } // engine/base's alone
TEV_FUZZ_TARGET_INFO("cursor", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::set_outcome(run(data, size) ? fuzz::Outcome::accepted : fuzz::Outcome::refused);
    return 0;
}
