/*
 * Turns the bytes of a TGA or DDS file into a bitmap held in one block of memory. The loader picks
 * a reader by the key's extension; the reader parses the header, settles on a format code and
 * checks that the stream still holds the pixels before it allocates and fills the block. Levels
 * must be listed in m_mips before allocate runs, since it sizes the block from them and points
 * each one into it. A refused file ends as an empty handle, while a header cut short throws out of
 * the loader.
 */
#include "engine/render/bitmap.h"

#include <algorithm>
#include <utility>

#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/stream.h"

namespace tev {

namespace {

// Largest side either reader accepts. At 8192 × 8192 and 4 bytes a pixel the main image takes
// 268435456 bytes, which still fits an i32 size.
constexpr i32 k_max_side = 8192;

// Builds a little-endian value byte by byte, whatever the host's byte order: the bytes 34 12 give
// 0x1234. Each call moves the stream on, so the order of calls is the header's layout and unused
// fields must still be read.
template <class T>
T field(BStream& s)
{
    u8 b[sizeof(T)];
    s.read_exact(b, sizeof(T));
    u64 v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= u64(b[i]) << (8 * i);
    return static_cast<T>(v);
}

// Reads exactly size bytes; false when the file has fewer.
bool read_pixels(BStream& s, u8* out, i64 size)
{
    // Tested in 64 bits, before the cast to u32 could cut a large size down to one that seems to
    // fit.
    if (size < 0 || u64(size) > s.remaining())
        return false;
    return size == 0 || s.read(out, u32(size)) == u32(size);
}

} // namespace

// Block formats give 0 because a single pixel has no address in them; flip takes that 0 as its
// sign to refuse.
i32 Bitmap::bytes_per_pixel(i32 format)
{
    switch (format) {
    case 1: return 1;
    case 2: case 3: return 3;
    case 4: case 5: return 4;
    case 6: case 7: case 8: case 9: return 0;
    case 10: case 11: case 12: return 2;
    default:
        log_error("Unknown format", __FILE__, __LINE__);
        return 0;
    }
}

i64 Bitmap::image_size(i32 format, i32 width, i32 height)
{
    // Partial 4 × 4 blocks count whole: 5 × 5 pixels make 2 × 2 blocks, 32 bytes at 8 a block, and
    // a 1 × 1 level still takes one.
    const i64 blocks = i64((width + 3) / 4) * i64((height + 3) / 4);
    switch (format) {
    case 6: case 7: return blocks * 8;
    case 8: case 9: return blocks * 16;
    default: return i64(width) * height * bytes_per_pixel(format);
    }
}

bool Bitmap::allocate(i32 format, i32 width, i32 height)
{
    m_pixels.reset();
    const i64 size = image_size(format, width, height);
    // Capped for the cast to i32; the uncapped size is tested below, so an oversized image is
    // still refused.
    m_image_size = i32(std::min<i64>(size, k_max_file_size));
    m_bpp = bytes_per_pixel(format);
    m_format = format;
    m_width = width;
    m_height = height;
    const i64 total = total_size();
    if (size > k_max_file_size || total > k_max_file_size)
        return false;
    // At least one byte, so a non-null block means success even for an empty image. The trailing
    // () zeroes it.
    m_pixels.reset(new u8[std::size_t(std::max<i64>(total, 1))]());
    for (MipLevel& m : m_mips)
        m.pixels = m_pixels.get() + m.offset;
    return true;
}

i64 Bitmap::total_size() const
{
    i64 total = m_image_size;
    for (const MipLevel& m : m_mips)
        total += m.size;
    return total;
}

void Bitmap::flip(u32 flags)
{
    flags &= 3;
    if (!flags)
        return;
    if (m_bpp == 0) {
        log_error("Невозможно перевернуть изображение", __FILE__, __LINE__);
        return;
    }
    if (!m_pixels)
        return;
    const i64 w = m_width, h = m_height, bpp = m_bpp;
    auto at = [&](i64 r, i64 c) { return m_pixels.get() + (r * w + c) * bpp; };
    auto swap_px = [&](u8* a, u8* b) { std::swap_ranges(a, a + bpp, b); };
    if (flags == 1) {
        // Each swap settles two rows, so half the height is enough; the middle row of an odd
        // height stays.
        for (i64 r = 0; r < h / 2; ++r)
            for (i64 c = 0; c < w; ++c)
                swap_px(at(r, c), at(h - 1 - r, c));
    } else if (flags == 2) {
        for (i64 r = 0; r < h; ++r)
            for (i64 c = 0; c < w / 2; ++c)
                swap_px(at(r, c), at(r, w - 1 - c));
    } else {
        // A half turn: the pixel order of the whole image reversed.
        const i64 n = w * h;
        // Pixel i trades places with n - 1 - i, both mirrors at once: in a 3 × 2 image pixel 1
        // (top middle) swaps with pixel 4 (bottom middle).
        for (i64 i = 0; i < n / 2; ++i)
            swap_px(m_pixels.get() + i * bpp, m_pixels.get() + (n - 1 - i) * bpp);
    }
}

bool Bitmap::read_tga(BStream& s)
{
    const u8 id_length = field<u8>(s);
    const u8 map_type = field<u8>(s);
    const u8 type = field<u8>(s);
    field<u16>(s); // colour map first entry
    const u16 map_length = field<u16>(s);
    const u8 map_entry_bits = field<u8>(s);
    field<u16>(s);
    field<u16>(s);
    const u16 width = field<u16>(s);
    const u16 height = field<u16>(s);
    const u8 bits = field<u8>(s);
    const u8 descriptor = field<u8>(s);
    // The identification field and any colour map stand before the pixels.
    const u32 skip = id_length + (map_type ? u32(map_length) * ((map_entry_bits + 7u) / 8u) : 0u);
    // Entry bits round up to whole bytes: 256 entries of 15 bits take 256 × 2 = 512 bytes.
    if (skip > s.remaining())
        return false;
    s.seek(int(skip), SO_CURRENT);

    i32 format = 0;
    // Only the low two bits count here, so type 10 passes as 2 and is caught by the test for 8
    // further down, which logs it.
    if ((type & 3) == 2 && bits == 24)
        format = f_b8g8r8;
    else if ((type & 3) == 2 && bits == 32)
        format = f_b8g8r8a8;
    else if ((type & 3) == 3 && bits == 8)
        format = f_l8;
    else
        return false;
    // An empty bitmap would pass for a read one.
    if (width == 0 || height == 0 || width > k_max_side || height > k_max_side)
        return false;
    if (type & 8) {
        log_error("Compressed tga not supported", __FILE__, __LINE__);
        return false;
    }
    // Pixels the file cannot hold are refused before the block is sized by the header.
    if (image_size(format, width, height) > i64(s.remaining()))
        return false;
    if (!allocate(format, width, height))
        return false;

    // With this bit set the top row comes first and the image is read in one go. Otherwise the
    // file starts with the bottom row, so the first row read lands at height - 1.
    if (descriptor & 32) {
        if (!read_pixels(s, m_pixels.get(), m_image_size))
            return false;
    } else {
        const i64 row = i64(width) * m_bpp;
        for (i64 r = height - 1; r >= 0; --r)
            if (!read_pixels(s, m_pixels.get() + r * row, row))
                return false;
    }
    if (descriptor & 16)
        flip(2);
    return true;
}

bool Bitmap::read_dds(BStream& s)
{
    // All 128 header bytes are consumed before anything is judged, which leaves the stream at the
    // first pixel.
    const u32 magic = field<u32>(s);
    field<u32>(s); // size
    const u32 flags = field<u32>(s);
    const u32 height = field<u32>(s);
    const u32 width = field<u32>(s);
    field<u32>(s); // pitch or linear size
    const u32 depth = field<u32>(s);
    const u32 mip_count = field<u32>(s);
    u8 reserved[44];
    s.read_exact(reserved, sizeof reserved);
    field<u32>(s); // pixel format size
    const u32 pf_flags = field<u32>(s);
    const u32 fourcc = field<u32>(s);
    const u32 bit_count = field<u32>(s);
    const u32 r = field<u32>(s), g = field<u32>(s), b = field<u32>(s), a = field<u32>(s);
    field<u32>(s); // caps
    const u32 caps2 = field<u32>(s);
    u8 tail[12];
    s.read_exact(tail, sizeof tail);

    if (magic != 0x20534444u)
        return false;
    if ((caps2 & 0x200) || ((caps2 & 0x200000) && depth > 0))
        return false;

    i32 format = 0;
    if (pf_flags & 0x4) {
        if (fourcc == 0x31545844u)
            format = f_dxt1;
        else if (fourcc == 0x33545844u)
            format = f_dxt3;
        else if (fourcc == 0x35545844u)
            format = f_dxt5;
    } else if ((pf_flags & 0x40) && (pf_flags & 0x1)) {
        // The masks must match exactly: bytes are kept as stored, so another channel order would
        // show wrong colours.
        if (bit_count == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF && a == 0xFF000000u)
            format = f_b8g8r8a8;
        else if (bit_count == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F && a == 0x8000)
            format = f_a1r5g5b5;
        else if (bit_count == 16 && r == 0xF00 && g == 0xF0 && b == 0xF && a == 0xF000)
            format = f_a4r4g4b4;
    } else if (pf_flags & 0x40) {
        if (bit_count == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
            format = f_b8g8r8;
        else if (bit_count == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F)
            format = f_r5g6b5;
    }
    // An empty bitmap would pass for a read one.
    if (format == 0 || width == 0 || height == 0 || width > u32(k_max_side) || height > u32(k_max_side))
        return false;

    m_mips.clear();
    if (flags & 0x20000) {
        // The count includes the main image, so levels start at 1. An 8 × 4 f_dxt1 image takes 16
        // bytes; its levels 4 × 2, 2 × 1 and 1 × 1 take 8 each, at offsets 16, 24 and 32.
        i64 offset = image_size(format, i32(width), i32(height));
        i32 w = i32(width), h = i32(height);
        // Each level halves, down to 1; a count beyond the chain's length adds nothing real.
        for (u32 level = 1; level < mip_count && (w > 1 || h > 1); ++level) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            MipLevel m;
            m.offset = u32(offset);
            m.size = i32(image_size(format, w, h));
            m.width = w;
            m.height = h;
            m_mips.push_back(m);
            offset += m.size;
        }
    }
    // Summed by hand because total_size relies on m_image_size, which allocate has yet to set.
    i64 needed = image_size(format, i32(width), i32(height));
    for (const MipLevel& m : m_mips)
        needed += m.size;
    if (needed > i64(s.remaining()))
        return false;
    if (!allocate(format, i32(width), i32(height)))
        return false;
    return read_pixels(s, m_pixels.get(), total_size());
}

SharedPtr<Resource> BitmapLoader::load_from_file(const ResKey& key, const SharedPtr<ResFile>& file)
{
    if (!file || !file->buffer)
        return {};
    const std::string ext = key_extension(key);
    SharedPtr<Bitmap> bitmap(new Bitmap);
    BStream s(file->buffer.get());
    bool ok = false;
    if (ext == "tga")
        ok = bitmap->read_tga(s);
    else if (ext == "dds")
        ok = bitmap->read_dds(s);
    if (!ok)
        return {};
    return bitmap;
}

} // namespace tev
