/*
 * Decodes cursor and icon files held in memory into one RGBA image with a hot spot.
 * decode_any_cursor sends RIFF data to the animated decoder, which walks the chunks to the first
 * frame and hands its bytes to decode_cursor; that picks one directory entry and passes it to the
 * PNG or the bitmap decoder. Lengths and offsets come from the file, so they are compared with the
 * bytes left before they are used. A failure returns false, with a text if the caller gave a place
 * for it, and the caller's image is replaced only on success.
 */
#include "engine/window/cursorfile.h"

#include "engine/base/types.h"
#include "platform/gfx/image.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tev {

namespace {

bool fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

// Low byte first: the bytes 0x34 0x12 give 0x1234. Reading byte by byte needs no alignment of the
// data.
std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t u32_at(const std::uint8_t* p) { return tev::le_u32(p); }

std::int32_t i32_at(const std::uint8_t* p) { return static_cast<std::int32_t>(u32_at(p)); }

constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Sizes in bytes as laid out in the file; fields are read at fixed offsets and not by overlaying
// structs.
constexpr std::size_t dir_header = 6;
constexpr std::size_t dir_entry = 16;
constexpr std::size_t info_header = 40;

struct Entry {
    int width; // as the directory says; 0 stands for 256
    int height;
    int hot_x; // cursors only
    int hot_y;
    std::size_t offset;
    std::size_t size;
};

bool decode_png(const std::uint8_t* data, std::size_t size, CursorImage& out, std::string* error)
{
    // The image decoder checks the sides and every chunk against the bytes there before it
    // allocates anything.
    gfx::Image image;
    if (gfx::image_type(data, size) != gfx::ImageType::png || !gfx::decode_image(data, size, image))
        return fail(error, "unreadable PNG image");
    const std::uint32_t side = max_cursor_side;
    if (image.width == 0 || image.height == 0 || image.width > side || image.height > side)
        return fail(error, "PNG image side out of range");
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(image.pixels.size() * 4);
    // Reorders each pixel from packed ARGB to R, G, B, A bytes: 0x80FF2010 becomes FF 20 10 80.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t argb = image.pixels[i];
        out.rgba[i * 4] = static_cast<std::uint8_t>(argb >> 16);
        out.rgba[i * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
        out.rgba[i * 4 + 2] = static_cast<std::uint8_t>(argb);
        out.rgba[i * 4 + 3] = static_cast<std::uint8_t>(argb >> 24);
    }
    return true;
}

// A device-independent bitmap as cursor and icon files hold it: the header, a palette for up to
// 8 bits per pixel, the colour rows bottom-up, then the 1-bit mask rows (1 = transparent).
bool decode_dib(const std::uint8_t* data, std::size_t size, CursorImage& out, std::string* error)
{
    if (size < info_header)
        return fail(error, "bitmap header cut short");
    const std::uint32_t header = u32_at(data);
    const std::int32_t width = i32_at(data + 4);
    const std::int32_t double_height = i32_at(data + 8);
    const std::uint16_t bits = u16_at(data + 14);
    const std::uint32_t compression = u32_at(data + 16);
    std::uint32_t colours_used = u32_at(data + 32);
    if (header < info_header || header > size)
        return fail(error, "bad bitmap header size");
    // The height counts the colour rows and the mask rows.
    if (width <= 0 || width > max_cursor_side || double_height <= 0 || double_height > 2 * max_cursor_side ||
        double_height % 2 != 0)
        return fail(error, "bitmap side out of range");
    // 32-bit images may name their channel masks; the masks of such files are the usual ones.
    if (compression != 0 && !(compression == 3 && bits == 32))
        return fail(error, "compressed bitmaps are not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return fail(error, "unsupported bit count");

    const int w = width;
    // A picture 32 high states a height of 64; the check above has made sure it is even.
    const int h = double_height / 2;
    std::size_t pos = header;
    if (compression == 3 && header == info_header)
        pos += 12; // the three channel masks follow a short header

    std::uint32_t palette_size = 0;
    if (bits <= 8) {
        // With 4 bits per pixel the full palette is 16 entries: a stated count of 0 or 20 gives
        // 16, and 10 gives 10.
        const std::uint32_t full = 1u << bits;
        palette_size = colours_used == 0 || colours_used > full ? full : colours_used;
    }
    const std::uint8_t* palette = data + pos;
    // The first test must stay first: the 12 mask bytes may have taken pos past the end, and size
    // - pos would then wrap to a huge number. Dividing the bytes left avoids a product that could
    // overflow.
    if (pos > size || (size - pos) / 4 < palette_size)
        return fail(error, "bitmap palette cut short");
    pos += static_cast<std::size_t>(palette_size) * 4;

    // Rows are padded to 4 bytes. For 33 pixels at 4 bits, (132 + 31) / 32 = 5 words make 20
    // colour bytes, and (33 + 31) / 32 = 2 words make 8 mask bytes.
    const std::size_t colour_stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    const std::size_t mask_stride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    if (pos > size || (size - pos) / colour_stride < static_cast<std::size_t>(h))
        return fail(error, "bitmap rows cut short");
    const std::uint8_t* colour = data + pos;
    pos += colour_stride * h;
    // 32-bit images with their own alpha may come without a mask.
    const bool has_mask = pos <= size && (size - pos) / mask_stride >= static_cast<std::size_t>(h);
    const std::uint8_t* mask = has_mask ? data + pos : nullptr;
    if (!has_mask && bits != 32)
        return fail(error, "bitmap mask cut short");

    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    bool any_alpha = false;
    for (int y = 0; y < h; ++y) {
        // File rows run bottom-up and the output top-down, so output row 0 reads file row h - 1.
        const std::uint8_t* row = colour + colour_stride * static_cast<std::size_t>(h - 1 - y);
        std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, dst += 4) {
            std::uint8_t b = 0, g = 0, r = 0, a = 255;
            if (bits == 32) {
                const std::uint8_t* p = row + x * 4;
                b = p[0];
                g = p[1];
                r = p[2];
                a = p[3];
                // If alpha is 0 in every pixel, the channel is taken as unused and the mask
                // decides below.
                any_alpha = any_alpha || a != 0;
            } else if (bits == 24) {
                const std::uint8_t* p = row + x * 3;
                b = p[0];
                g = p[1];
                r = p[2];
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1 with
                // shift 4, and x = 3 reads the same byte with shift 0.
                const int per_byte = 8 / bits;
                const std::uint8_t byte = row[x / per_byte];
                const int shift = (per_byte - 1 - x % per_byte) * bits;
                const std::uint32_t index = (byte >> shift) & ((1u << bits) - 1);
                // A short palette may not cover every index; a pixel beyond it stays black and
                // nothing is read past the table.
                if (index < palette_size) {
                    b = palette[index * 4];
                    g = palette[index * 4 + 1];
                    r = palette[index * 4 + 2];
                }
            }
            dst[0] = r;
            dst[1] = g;
            dst[2] = b;
            dst[3] = a;
        }
    }
    // Without alpha of its own the mask decides: a masked pixel is transparent, except where the
    // colour would invert the screen, which a colour cursor cannot do; black keeps it visible.
    if (bits != 32 || !any_alpha) {
        // Reached by a 32-bit image without a mask whose alpha is all 0; nothing would say which
        // of its pixels show.
        if (!mask)
            return fail(error, "bitmap mask cut short");
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = mask + mask_stride * static_cast<std::size_t>(h - 1 - y);
            std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x, dst += 4) {
                // One bit per pixel, highest bit first: x = 10 reads byte 1 with shift 5.
                const bool masked = (row[x / 8] >> (7 - x % 8)) & 1;
                if (!masked) {
                    dst[3] = 255;
                } else if (dst[0] | dst[1] | dst[2]) {
                    dst[0] = dst[1] = dst[2] = 0;
                    dst[3] = 255;
                } else {
                    dst[3] = 0;
                }
            }
        }
    }
    return true;
}

} // namespace

bool decode_cursor(const std::uint8_t* data, std::size_t size, CursorImage& out, std::string* error)
{
    if (!data || size < dir_header)
        return fail(error, "cursor file cut short");
    const std::uint16_t reserved = u16_at(data);
    const std::uint16_t type = u16_at(data + 2);
    const std::uint16_t count = u16_at(data + 4);
    if (reserved != 0 || (type != 1 && type != 2))
        return fail(error, "not a cursor or icon file");
    if (count == 0)
        return fail(error, "cursor file holds no image");
    // Checks the whole directory at once, so the loop below can read each entry without a test of
    // its own.
    if ((size - dir_header) / dir_entry < count)
        return fail(error, "cursor directory cut short");

    // The entry nearest the usual 32 × 32; the first of equals.
    bool found = false;
    Entry best{};
    int best_distance = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + dir_header + static_cast<std::size_t>(i) * dir_entry;
        Entry entry;
        // One byte cannot hold 256, so the file writes 0 for it; Entry gets the real number.
        entry.width = e[0] == 0 ? 256 : e[0];
        entry.height = e[1] == 0 ? 256 : e[1];
        entry.hot_x = u16_at(e + 4);
        entry.hot_y = u16_at(e + 6);
        entry.size = u32_at(e + 8);
        entry.offset = u32_at(e + 12);
        // An entry that points outside the file is skipped and does not fail the decoding, so
        // another can still be chosen. The offset is tested first, so that size - entry.offset
        // cannot wrap.
        if (entry.offset > size || entry.size > size - entry.offset || entry.size == 0)
            continue;
        // 48 × 48 and 16 × 16 both score 32 and the earlier one is kept, while 32 × 32 scores 0
        // and beats both.
        const int distance = std::abs(entry.width - 32) + std::abs(entry.height - 32);
        if (!found || distance < best_distance) {
            found = true;
            best = entry;
            best_distance = distance;
        }
    }
    if (!found)
        return fail(error, "cursor image lies outside the file");

    CursorImage image;
    const std::uint8_t* bytes = data + best.offset;
    // The directory does not say how an image is stored, so its first bytes decide. The size test
    // keeps the comparison inside the entry.
    const bool png = best.size >= sizeof png_signature && std::memcmp(bytes, png_signature, sizeof png_signature) == 0;
    if (!(png ? decode_png(bytes, best.size, image, error) : decode_dib(bytes, best.size, image, error)))
        return false;
    // Only cursors, type 2, carry a hot spot in the directory; an icon gets its centre, (16, 16)
    // for 32 × 32.
    if (type == 2) {
        image.hot_x = best.hot_x;
        image.hot_y = best.hot_y;
    } else {
        image.hot_x = image.width / 2;
        image.hot_y = image.height / 2;
    }
    // A hot spot off the image is taken to its nearest edge.
    image.hot_x = std::min(image.hot_x, image.width - 1);
    // Only the upper side needs a limit, since hot spots come from unsigned values or from half a
    // side.
    image.hot_y = std::min(image.hot_y, image.height - 1);
    out = std::move(image);
    return true;
}

bool decode_animated_cursor(const std::uint8_t* data, std::size_t size, CursorImage& out, std::string* error)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0)
        return fail(error, "not an animated cursor");
    // The RIFF size may overstate the file; what is there is read.
    std::size_t end = 8 + static_cast<std::size_t>(u32_at(data + 4));
    // A stated size of 0 would give an end of 8, before the first chunk, so the real size is used
    // then too.
    if (end > size || end < 12)
        end = size;

    bool icon_frames = false;
    bool have_header = false;
    std::size_t pos = 12;
    // pos never passes end, which keeps the subtraction from wrapping; the check before pos moves
    // on keeps this true.
    while (end - pos >= 8) {
        const std::uint8_t* chunk = data + pos;
        const std::size_t length = u32_at(chunk + 4);
        const std::size_t body = pos + 8;
        if (length > end - body)
            return fail(error, "animated cursor chunk cut short");
        if (std::memcmp(chunk, "anih", 4) == 0) {
            if (length < 36)
                return fail(error, "animated cursor header cut short");
            have_header = true;
            // The lowest bit of the flags at byte 32 says whether frames are stored as whole
            // cursor images. The frame list depends on it, so the header has to come first.
            icon_frames = (u32_at(data + body + 32) & 1) != 0;
        } else if (std::memcmp(chunk, "LIST", 4) == 0 && length >= 4 && std::memcmp(data + body, "fram", 4) == 0) {
            if (!have_header)
                return fail(error, "animated cursor frames before their header");
            if (!icon_frames)
                return fail(error, "animated cursor frames are not cursor images");
            // Skips the four bytes of the list's type, so p stands on the first frame's chunk
            // head.
            std::size_t p = body + 4;
            const std::size_t list_end = body + length;
            while (list_end - p >= 8) {
                const std::size_t frame_length = u32_at(data + p + 4);
                if (frame_length > list_end - (p + 8))
                    return fail(error, "animated cursor frame cut short");
                // The first icon chunk settles the result, even when it fails to decode; later
                // frames are not tried.
                if (std::memcmp(data + p, "icon", 4) == 0)
                    return decode_cursor(data + p + 8, frame_length, out, error);
                // A frame of 7 bytes takes up 8. If the last one lacks its padding byte, next lies
                // past the list and the walk stops before list_end - p could wrap.
                const std::size_t next = p + 8 + frame_length + (frame_length & 1);
                if (next > list_end)
                    break;
                p = next;
            }
            return fail(error, "animated cursor holds no frame");
        }
        // Chunks are padded to an even length.
        const std::size_t next = body + length + (length & 1);
        if (next > end)
            break;
        pos = next;
    }
    return fail(error, "animated cursor holds no frame");
}

bool decode_any_cursor(const std::uint8_t* data, std::size_t size, CursorImage& out, std::string* error)
{
    // The tag alone decides: RIFF data of another kind fails in the animated decoder and is not
    // tried as a plain cursor.
    if (data && size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return decode_animated_cursor(data, size, out, error);
    return decode_cursor(data, size, out, error);
}

} // namespace tev
