/*
 * Turns image files held in memory into top-down ARGB pixels, and those pixels into device
 * textures. decode_image picks the format from the leading bytes, runs a length test for that
 * format, then decodes DDS with the block code here and the other types through stb. Sides are
 * held to kMaxImageSide before the pixels are decoded. create_texture_from_memory runs that
 * decode, chooses a format the device has, pads the picture to power-of-two sides and hands the
 * pixels over. A failure sets the optional error text and leaves the caller's Image as it was.
 */
#include "platform/gfx/image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace tev::gfx {
namespace {

// Each byte is widened before it is shifted, so the result depends on neither the host's byte
// order nor the alignment of p. Bytes 34 12 give 0x1234. The caller makes sure the bytes are
// there.
std::uint32_t u16le(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t u32be(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::uint32_t u32le(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool fail(std::string* error, const char* why)
{
    if (error) {
        *error = why;
    }
    return false;
}

// Names the limit a side broke, with the sides the file claims.
bool fail_side_limit(std::string* error, std::uint64_t width, std::uint64_t height)
{
    if (error) {
        *error = "image too large: " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, past the side limit of " + std::to_string(kMaxImageSide);
    }
    return false;
}

bool starts_with(const std::uint8_t* p, std::size_t size, const char* sig, std::size_t n)
{
    return size >= n && std::memcmp(p, sig, n) == 0;
}

// Formats stb also reads but the texture path does not take.
bool other_known_format(const std::uint8_t* p, std::size_t size)
{
    if (starts_with(p, size, "GIF8", 4) || starts_with(p, size, "8BPS", 4) || starts_with(p, size, "#?", 2) ||
        starts_with(p, size, "\x53\x80\xF6\x34", 4)) {
        return true;
    }
    return size >= 3 && p[0] == 'P' && p[1] >= '1' && p[1] <= '7' &&
           (p[2] == ' ' || p[2] == '\n' || p[2] == '\r' || p[2] == '\t');
}

// Weighs the 18-byte header field by field: a known type, sides above zero, and a palette flag and
// pixel depth that fit the type. A true result also promises tga_complete its 18 readable bytes.
bool plausible_tga(const std::uint8_t* p, std::size_t size)
{
    if (size < 18) {
        return false;
    }
    const std::uint8_t cmap = p[1];
    const std::uint8_t type = p[2];
    const std::uint8_t bpp = p[16];
    if (cmap > 1 || !(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)) {
        return false;
    }
    if (u16le(p + 12) == 0 || u16le(p + 14) == 0) {
        return false;
    }
    const bool mapped = type == 1 || type == 9;
    if (mapped != (cmap == 1)) {
        return false;
    }
    return mapped ? bpp == 8 : (bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32);
}

// stb reads past the end as zeros; a TGA whose pixels are not all there is refused first.
bool tga_complete(const std::uint8_t* p, std::size_t size)
{
    const std::uint64_t w = u16le(p + 12);
    const std::uint64_t h = u16le(p + 14);
    const std::uint32_t type = p[2];
    // Bits round up to whole bytes: 15 bits take (15 + 7) / 8 = 2. The sums use 64 bits because
    // 65535 x 65535 pixels of 4 bytes pass the 32-bit range.
    const std::uint64_t pixel_bytes = (std::uint64_t(p[16]) + 7) / 8;
    std::uint64_t at = 18 + std::uint64_t(p[0]);
    if (p[1] == 1) {
        at += std::uint64_t(u16le(p + 5)) * ((std::uint64_t(p[7]) + 7) / 8);
    }
    if (type < 9) {
        return at + w * h * pixel_bytes <= size;
    }
    // Run-length packets: walk them until every pixel is covered.
    std::uint64_t left = w * h;
    while (left > 0) {
        if (at >= size) {
            return false;
        }
        const std::uint8_t head = p[at++];
        // The low seven bits hold the count less one: 0x83 is four pixels sharing one stored
        // value, 0x03 is four stored values. The cap at left keeps a last packet that runs past
        // the picture from wrapping left below zero.
        const std::uint64_t count = std::min<std::uint64_t>((head & 0x7F) + 1u, left);
        at += (head & 0x80) ? pixel_bytes : count * pixel_bytes;
        if (at > size) {
            return false;
        }
        left -= count;
    }
    return true;
}

// Works out where the last pixel row ends and compares that with the file size. The size tests
// match the last field read on each path: 26 bytes cover the depth at 24, and 34 cover the
// compression at 30.
bool bmp_complete(const std::uint8_t* p, std::size_t size)
{
    if (size < 26) {
        return false;
    }
    const std::uint64_t offset = u32le(p + 10);
    const std::uint32_t header = u32le(p + 14);
    std::uint64_t w;
    std::uint64_t h;
    std::uint32_t bpp;
    std::uint32_t compression = 0;
    if (header == 12) {
        w = u16le(p + 18);
        h = u16le(p + 20);
        bpp = u16le(p + 24);
    } else {
        if (size < 34) {
            return false;
        }
        const auto sw = std::int32_t(u32le(p + 18));
        const auto sh = std::int32_t(u32le(p + 22));
        w = std::uint64_t(sw < 0 ? -std::int64_t(sw) : sw);
        // A negative height marks rows stored top-down, so just the magnitude counts. Widening
        // before the negation keeps the most negative 32-bit value from overflowing.
        h = std::uint64_t(sh < 0 ? -std::int64_t(sh) : sh);
        bpp = u16le(p + 28);
        compression = u32le(p + 30);
    }
    if (compression != 0 && compression != 3 && compression != 6) {
        return true; // compressed rows: stb refuses or checks them itself
    }
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 = 12
    // bytes, not 9.
    const std::uint64_t row = (w * bpp + 31) / 32 * 4;
    return offset + row * h <= size;
}

// stb grows its buffer for IDAT data to the length a chunk claims before reading it, so a few
// bytes claiming a gigabyte would be allocated first: every chunk up to IEND must be there. stb
// also allocates the inflated rows the header promises before inflating them, so (once the sides
// are known to be within the limit) the image data must be able to inflate to them: deflate never
// expands more than 1032 times.
bool png_complete(const std::uint8_t* p, std::size_t size, bool check_data)
{
    // Chunks begin after the 8-byte signature. image_type has already matched it, so size - at
    // cannot wrap on the first pass.
    std::size_t at = 8;
    std::uint64_t pixel_bytes = 0;
    std::uint64_t data_bytes = 0;
    while (size - at >= 12) {
        const std::uint64_t length = u32be(p + at);
        // A chunk spends 12 bytes on length, type and checksum besides its data. Comparing with
        // what is left, instead of adding to at, avoids overflow and keeps at within size after
        // the step below.
        if (length > size - at - 12) {
            return false;
        }
        const std::uint8_t* type = p + at + 4;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            const std::uint64_t w = u32be(p + at + 8);
            const std::uint64_t h = u32be(p + at + 12);
            const std::uint64_t depth = p[at + 16];
            const std::uint8_t colour = p[at + 17];
            const std::uint64_t channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            // Each row rounds up to whole bytes. A 100 x 100 picture of depth 8 and colour 6 gives
            // 100 * 400 = 40000 bytes. As 37 * 1032 + 1024 = 39208 falls short, the test at IEND
            // asks for at least 38 IDAT bytes.
            pixel_bytes = h * ((w * channels * depth + 7) / 8);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            data_bytes += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return !check_data || pixel_bytes <= data_bytes * 1032 + 1024;
        }
        at += 12 + std::size_t(length);
    }
    return false;
}

// Searching backwards finds the marker at once in a file that ends with it, and still accepts
// extra bytes after it. Stopping at i = 4 keeps the test clear of the first two bytes and makes a
// file under four bytes fail.
bool jpeg_complete(const std::uint8_t* p, std::size_t size)
{
    // A JPEG cut short lacks its end-of-image marker; stb would fill the rest with grey.
    for (std::size_t i = size; i >= 4; --i) {
        if (p[i - 2] == 0xFF && p[i - 1] == 0xD9) {
            return true;
        }
    }
    return false;
}

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Repeats the top bits in the gap a shift leaves, so the ends of the range are exact: 31 becomes
// 248 | 7 = 255, and 0 stays 0.
void expand565(std::uint32_t c, std::uint32_t out[3])
{
    const std::uint32_t r = (c >> 11) & 31;
    const std::uint32_t g = (c >> 5) & 63;
    const std::uint32_t b = c & 31;
    out[0] = r << 3 | r >> 2;
    out[1] = g << 2 | g >> 4;
    out[2] = b << 3 | b >> 2;
}

// (wa * a + wb * b) / (wa + wb), rounded to nearest.
std::uint32_t blend(std::uint32_t a, std::uint32_t wa, std::uint32_t b, std::uint32_t wb)
{
    // Adding half the divisor does the rounding: blend(0, 1, 1, 2) is (2 + 1) / 3 = 1, where 2 / 3
    // would cut to 0. The weights must not both be zero.
    const std::uint32_t d = wa + wb;
    return (wa * a + wb * b + d / 2) / d;
}

// Builds a palette of four from two stored 565 colours, then lets 2 bits per texel pick an entry,
// texel 0 from the lowest bits. p must hold 8 bytes.
void decode_color_block(const std::uint8_t* p, bool dxt1, std::uint32_t out[16])
{
    const std::uint32_t c0 = u16le(p);
    const std::uint32_t c1 = u16le(p + 2);
    std::uint32_t e0[3];
    std::uint32_t e1[3];
    expand565(c0, e0);
    expand565(c1, e1);
    std::uint32_t pal[4];
    pal[0] = argb(255, e0[0], e0[1], e0[2]);
    pal[1] = argb(255, e1[0], e1[1], e1[2]);
    // In DXT1 the order of the two colours is the switch: c0 > c1 gives two blends at thirds,
    // otherwise one midpoint and a transparent entry. DXT3 and DXT5 carry their own alpha, so they
    // take the first form whatever the order.
    if (!dxt1 || c0 > c1) {
        pal[2] = argb(255, blend(e0[0], 2, e1[0], 1), blend(e0[1], 2, e1[1], 1), blend(e0[2], 2, e1[2], 1));
        pal[3] = argb(255, blend(e0[0], 1, e1[0], 2), blend(e0[1], 1, e1[1], 2), blend(e0[2], 1, e1[2], 2));
    } else {
        pal[2] = argb(255, blend(e0[0], 1, e1[0], 1), blend(e0[1], 1, e1[1], 1), blend(e0[2], 1, e1[2], 1));
        pal[3] = 0; // transparent black
    }
    const std::uint32_t bits = u32le(p + 4);
    for (int i = 0; i < 16; ++i) {
        out[i] = pal[(bits >> (2 * i)) & 3];
    }
}

} // namespace

ImageType image_type(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p) {
        return ImageType::unknown;
    }
    if (starts_with(p, size, "DDS ", 4)) {
        return ImageType::dds;
    }
    if (starts_with(p, size, "\x89PNG\r\n\x1A\n", 8)) {
        return ImageType::png;
    }
    if (starts_with(p, size, "\xFF\xD8\xFF", 3)) {
        return ImageType::jpeg;
    }
    if (starts_with(p, size, "BM", 2)) {
        return ImageType::bmp;
    }
    if (!other_known_format(p, size) && plausible_tga(p, size)) {
        return ImageType::tga;
    }
    return ImageType::unknown;
}

// DXT3 and DXT5 take two passes: the colour half at block + 8, then the alpha from the first 8
// bytes. The passes cannot be swapped, because decode_color_block writes whole pixels and would
// wipe the alpha. A format other than dxt1 and dxt3 is read as dxt5.
void decode_dxt_block(Format format, const std::uint8_t* block, std::uint32_t out[16])
{
    if (format == Format::dxt1) {
        decode_color_block(block, true, out);
        return;
    }
    decode_color_block(block + 8, false, out);
    if (format == Format::dxt3) {
        for (int i = 0; i < 16; ++i) {
            // Even texels use the low half of a byte and odd ones the high half, so texel 5 is the
            // high half of block[2]. Times 17 stretches 0 to 15 over 0 to 255.
            const std::uint32_t a4 = (block[i / 2] >> ((i & 1) * 4)) & 15;
            out[i] = (out[i] & 0x00FFFFFFu) | (a4 * 17) << 24;
        }
        return;
    }
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::uint32_t pal[8] = {a0, a1};
    // a0 > a1 gives six steps between the ends; otherwise there are four, and the last two entries
    // are fixed at 0 and 255. With a0 = 255 and a1 = 0, pal[2] is (6 * 255 + 3) / 7 = 219.
    if (a0 > a1) {
        for (std::uint32_t i = 1; i < 7; ++i) {
            pal[i + 1] = blend(a0, 7 - i, a1, i);
        }
    } else {
        for (std::uint32_t i = 1; i < 5; ++i) {
            pal[i + 1] = blend(a0, 5 - i, a1, i);
        }
        pal[6] = 0;
        pal[7] = 255;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        // The sixteen 3-bit indices fill these 48 bits and some cross a byte edge, so the bytes
        // are joined first.
        bits |= std::uint64_t(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < 16; ++i) {
        out[i] = (out[i] & 0x00FFFFFFu) | pal[(bits >> (3 * i)) & 7] << 24;
    }
}

bool decode_dds(const void* data, std::size_t size, Image& out, std::string* error)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || !starts_with(p, size, "DDS ", 4)) {
        return fail(error, "not a DDS file");
    }
    if (size < 128) {
        return fail(error, "truncated DDS header");
    }
    if (u32le(p + 4) != 124) {
        return fail(error, "bad DDS header size");
    }
    const std::uint32_t height = u32le(p + 12);
    const std::uint32_t width = u32le(p + 16);
    const std::uint32_t pf_flags = u32le(p + 80);
    const std::uint32_t fourcc = u32le(p + 84);
    Format format = Format::unknown;
    std::uint32_t block_bytes = 16;
    if (pf_flags & 0x4) {
        if (fourcc == static_cast<std::uint32_t>(Format::dxt1)) {
            format = Format::dxt1;
            block_bytes = 8;
        } else if (fourcc == static_cast<std::uint32_t>(Format::dxt3)) {
            format = Format::dxt3;
        } else if (fourcc == static_cast<std::uint32_t>(Format::dxt5)) {
            format = Format::dxt5;
        }
    }
    if (format == Format::unknown) {
        return fail(error, "unsupported DDS pixel format");
    }
    if (width == 0 || height == 0) {
        return fail(error, "bad image size");
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return fail_side_limit(error, width, height);
    }
    // Sides round up to whole blocks: 5 x 5 is 2 x 2 blocks, so DXT1 needs 128 + 4 * 8 = 160
    // bytes. Passing this test is what lets the loop below advance block without a check of its
    // own.
    const std::uint32_t bw = (width + 3) / 4;
    const std::uint32_t bh = (height + 3) / 4;
    if (128 + std::uint64_t(bw) * bh * block_bytes > size) {
        return fail(error, "truncated DDS data");
    }
    Image img;
    img.width = width;
    img.height = height;
    img.type = ImageType::dds;
    img.source_format = format;
    img.has_alpha = true; // DXT1 may hold transparent texels too
    img.pixels.assign(std::size_t(width) * height, 0);
    const std::uint8_t* block = p + 128;
    std::uint32_t texels[16];
    for (std::uint32_t by = 0; by < bh; ++by) {
        for (std::uint32_t bx = 0; bx < bw; ++bx, block += block_bytes) {
            decode_dxt_block(format, block, texels);
            // The edge tests drop texels that hang past the picture, such as columns 1 to 3 of the
            // second block when width is 5.
            for (std::uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                for (std::uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x) {
                    img.pixels[std::size_t(by * 4 + y) * width + bx * 4 + x] = texels[y * 4 + x];
                }
            }
        }
    }
    out = std::move(img);
    return true;
}

bool decode_image(const void* data, std::size_t size, Image& out, std::string* error)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    const ImageType type = image_type(data, size);
    switch (type) {
    case ImageType::unknown: return fail(error, "unknown image format");
    case ImageType::dds: return decode_dds(data, size, out, error);
    case ImageType::tga:
        if (!tga_complete(p, size)) {
            return fail(error, "truncated TGA data");
        }
        break;
    case ImageType::bmp:
        if (!bmp_complete(p, size)) {
            return fail(error, "truncated BMP data");
        }
        break;
    case ImageType::jpeg:
        if (!jpeg_complete(p, size)) {
            return fail(error, "truncated JPEG data");
        }
        break;
    case ImageType::png:
        if (!png_complete(p, size, false)) {
            return fail(error, "truncated PNG data");
        }
        // stb refuses sides past its own larger limit as an unknown type: the header tells first.
        if (size >= 24 && std::memcmp(p + 12, "IHDR", 4) == 0 &&
            (u32be(p + 16) > kMaxImageSide || u32be(p + 20) > kMaxImageSide)) {
            return fail_side_limit(error, u32be(p + 16), u32be(p + 20));
        }
        break;
    }
    // stb takes the length as an int, so a larger size would not survive the casts below.
    if (size > std::size_t(INT_MAX)) {
        return fail(error, "image file too large");
    }
    int w = 0;
    int h = 0;
    int comp = 0;
    if (!stbi_info_from_memory(p, int(size), &w, &h, &comp)) {
        return fail(error, stbi_failure_reason() ? stbi_failure_reason() : "bad image");
    }
    if (w <= 0 || h <= 0) {
        return fail(error, "bad image size");
    }
    if (std::uint32_t(w) > kMaxImageSide || std::uint32_t(h) > kMaxImageSide) {
        return fail_side_limit(error, std::uint32_t(w), std::uint32_t(h));
    }
    // The first pass skipped the data test because the sides were not yet known to be within the
    // limit; now they are.
    if (type == ImageType::png && !png_complete(p, size, true)) {
        return fail(error, "truncated PNG data");
    }
    int dw = 0;
    int dh = 0;
    stbi_uc* rgba = stbi_load_from_memory(p, int(size), &dw, &dh, &comp, 4);
    if (!rgba) {
        return fail(error, stbi_failure_reason() ? stbi_failure_reason() : "bad image");
    }
    // The copy below indexes rgba by w and h, so a decode of another size could be read out of
    // step or past its end. The buffer has to be freed on this exit too.
    if (dw != w || dh != h) {
        stbi_image_free(rgba);
        return fail(error, "bad image size");
    }
    Image img;
    img.width = std::uint32_t(w);
    img.height = std::uint32_t(h);
    img.type = type;
    // comp is the channel count of the file, not the four asked for: 2 is grey with alpha, 4 is
    // colour with alpha.
    img.has_alpha = comp == 2 || comp == 4;
    img.source_format = img.has_alpha ? Format::a8r8g8b8 : Format::x8r8g8b8;
    img.pixels.resize(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        const stbi_uc* q = rgba + i * 4;
        img.pixels[i] = argb(q[3], q[0], q[1], q[2]);
    }
    stbi_image_free(rgba);
    out = std::move(img);
    return true;
}

// An asked format outside the alpha list, unknown included, falls back to x8r8g8b8 first.
// Format::unknown comes back when the device has neither 32-bit format, and callers must test for
// it.
Format nearest_texture_format(const Device& device, Format asked)
{
    if (device.supports_texture_format(asked)) {
        return asked;
    }
    const bool alpha = asked == Format::a8r8g8b8 || asked == Format::a1r5g5b5 || asked == Format::a4r4g4b4 ||
                       asked == Format::dxt1 || asked == Format::dxt3 || asked == Format::dxt5;
    const Format first = alpha ? Format::a8r8g8b8 : Format::x8r8g8b8;
    const Format second = alpha ? Format::x8r8g8b8 : Format::a8r8g8b8;
    if (device.supports_texture_format(first)) {
        return first;
    }
    if (device.supports_texture_format(second)) {
        return second;
    }
    return Format::unknown;
}

std::unique_ptr<Texture> create_texture(Device& device, std::uint32_t width, std::uint32_t height, Format format)
{
    const Format made = nearest_texture_format(device, format);
    if (made == Format::unknown) {
        return nullptr;
    }
    return device.create_texture(width, height, 0, made, Pool::managed);
}

namespace {

// Gives 128 for both 100 and 128, and 1 for 0. v must not pass 2^31, or p would wrap to 0 and the
// loop would not end; decoded sides stay far below that.
std::uint32_t pow2_at_least(std::uint32_t v)
{
    std::uint32_t p = 1;
    while (p < v) {
        p <<= 1;
    }
    return p;
}

} // namespace

std::unique_ptr<Texture> create_texture_from_memory(Device& device, const void* data, std::size_t size,
                                                    Format requested, SourceInfo* info, std::string* error)
{
    Image img;
    if (!decode_image(data, size, img, error)) {
        return nullptr;
    }
    const Format asked = requested != Format::unknown ? requested
                         : img.has_alpha             ? Format::a8r8g8b8
                                                     : Format::x8r8g8b8;
    const std::uint32_t tw = pow2_at_least(img.width);
    const std::uint32_t th = pow2_at_least(img.height);
    const Format made = nearest_texture_format(device, asked);
    if (made == Format::unknown) {
        fail(error, "texture not made");
        return nullptr;
    }
    // The padding past the picture is transparent black, or opaque black where the texture keeps
    // no alpha; such a texture's pixels are opaque too.
    const bool opaque = made == Format::x8r8g8b8;
    const std::uint32_t pad = opaque ? 0xFF000000u : 0u;
    const std::uint32_t force = opaque ? 0xFF000000u : 0u;
    std::vector<std::uint32_t> pixels;
    // Rows as wide as the texture are reused whole; otherwise each is copied and padded on the
    // right. A 100 x 60 picture becomes 128 x 64: a row gains 28 pixels, and the resize below adds
    // 4 rows, from 7680 to 8192 pixels.
    if (tw == img.width) {
        pixels = std::move(img.pixels);
    } else {
        pixels.reserve(std::size_t(tw) * th);
        for (std::uint32_t y = 0; y < img.height; ++y) {
            const std::uint32_t* src = img.pixels.data() + std::size_t(y) * img.width;
            pixels.insert(pixels.end(), src, src + img.width);
            pixels.insert(pixels.end(), tw - img.width, pad);
        }
    }
    if (force) {
        for (std::uint32_t& p : pixels) {
            p |= force;
        }
    }
    pixels.resize(std::size_t(tw) * th, pad);
    std::unique_ptr<Texture> tex = device.create_texture_from_pixels(tw, th, 0, made, Pool::managed, std::move(pixels));
    if (!tex) {
        fail(error, "texture not made");
        return nullptr;
    }
    // Written once the texture exists, so a failure leaves info untouched. It reports the
    // picture's own sides, not the raised ones.
    if (info) {
        info->width = img.width;
        info->height = img.height;
        info->format = img.source_format;
        info->type = img.type;
    }
    return tex;
}

} // namespace tev::gfx
