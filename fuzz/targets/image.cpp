// Image files to ARGB pixels: PNG, JPEG, BMP and TGA through stb_image, DDS (DXT1/3/5) by our own
// decoder; sides above 8192 are refused before decoding.

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz.h"
#include "platform/gfx/image.h"

namespace {

using namespace tev;
using gfx::Format;
using gfx::Image;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "image check failed: %s\n", what);
        std::abort();
    }
}

bool run(const std::uint8_t* data, std::size_t size)
{
    (void)gfx::image_type(data, size);
    // The DDS decoder runs by itself first, on whatever bytes came in. Its result is only checked
    // for size and does not affect the return value, which decode_image alone decides.
    Image dds;
    std::string why;
    if (gfx::decode_dds(data, size, dds, &why))
        check(dds.pixels.size() == std::size_t(dds.width) * dds.height, "DDS pixels match the sides");
    Image image;
    if (!gfx::decode_image(data, size, image, &why))
        return false;
    // The decoder must uphold these limits for each image it accepts, so a zero side or one above
    // kMaxImageSide aborts the run instead of counting as a refusal.
    check(image.width >= 1 && image.height >= 1 && image.width <= gfx::kMaxImageSide &&
              image.height <= gfx::kMaxImageSide,
          "sides within the limit");
    // One pixel is one element here, whatever number of channels the file had. The cast comes
    // before the product so that it is computed in size_t.
    check(image.pixels.size() == std::size_t(image.width) * image.height, "pixels match the sides");
    return true;
}

// Appends the low byte first, so 0x1234 becomes 34 12. Bits above the sixteenth are dropped by the
// casts.
void put16(fuzz::Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

void put32(fuzz::Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Builds a DDS file: 4 magic bytes and a 124-byte header, 128 bytes in all, then the blocks of a
// single level. The order of the fields matters: height lands at offset 12, width at 16 and the
// format code at 84, which is where prefix_may_pass reads them.
fuzz::Bytes dds(std::uint32_t width, std::uint32_t height, Format format)
{
    fuzz::Bytes b = {'D', 'D', 'S', ' '};
    put32(b, 124);
    put32(b, 0x1007 | 0x80000);
    put32(b, height);
    put32(b, width);
    const std::uint32_t block = format == Format::dxt1 ? 8 : 16;
    // Sides round up to whole 4x4 blocks, so 6x5 takes 2 * 2 = 4 blocks, or 32 bytes in DXT1, and
    // 5x9 takes 2 * 3 = 6 blocks, or 96 bytes in DXT5.
    const std::uint32_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    put32(b, blocks * block);
    put32(b, 0);
    put32(b, 1);
    for (int i = 0; i < 11; ++i)
        put32(b, 0);
    put32(b, 32);
    put32(b, 0x4);
    put32(b, static_cast<std::uint32_t>(format));
    for (int i = 0; i < 5; ++i)
        put32(b, 0);
    put32(b, 0x1000);
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    // Any bytes form a valid block, so a fixed arithmetic pattern, wrapping at 256, will do and
    // gives the same seed each time.
    for (std::uint32_t i = 0; i < blocks * block; ++i)
        b.push_back(std::uint8_t(i * 37 + 11));
    return b;
}

// The stb writers may hand over one file in several pieces, so each call appends to the Bytes
// passed as context and must not replace them.
void sink(void* context, void* data, int size)
{
    auto* out = static_cast<fuzz::Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// Rows follow each other without padding and channels are interleaved, which is why the PNG writer
// is given a stride of w * comp.
fuzz::Bytes pattern(int w, int h, int comp)
{
    fuzz::Bytes px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < comp; ++c)
                px.push_back(std::uint8_t(x * 7 + y * 11 + c * 50));
    return px;
}

void seeds(fuzz::SeedSink& out)
{
    out.add("dxt1.dds", dds(6, 5, Format::dxt1));
    out.add("dxt3.dds", dds(4, 4, Format::dxt3));
    out.add("dxt5.dds", dds(5, 9, Format::dxt5));
    struct Shape {
        const char* name;
        int w, h, comp;
    } shapes[] = {{"grey", 5, 3, 1}, {"grey_alpha", 3, 4, 2}, {"rgb", 7, 2, 3}, {"rgba", 4, 4, 4}};
    for (const Shape& s : shapes) {
        const fuzz::Bytes px = pattern(s.w, s.h, s.comp);
        fuzz::Bytes png, bmp, tga, jpg;
        stbi_write_png_to_func(sink, &png, s.w, s.h, s.comp, px.data(), s.w * s.comp);
        stbi_write_bmp_to_func(sink, &bmp, s.w, s.h, s.comp, px.data());
        // This flag is a global of the stb writer, so it has to be set before each TGA write: 1
        // for the run-length form, then 0 for the raw one.
        stbi_write_tga_with_rle = 1;
        stbi_write_tga_to_func(sink, &tga, s.w, s.h, s.comp, px.data());
        fuzz::Bytes tga_raw;
        stbi_write_tga_with_rle = 0;
        stbi_write_tga_to_func(sink, &tga_raw, s.w, s.h, s.comp, px.data());
        stbi_write_jpg_to_func(sink, &jpg, s.w, s.h, s.comp, px.data(), 80);
        const std::string stem = s.name;
        out.add(stem + ".png", png);
        out.add(stem + ".bmp", bmp);
        out.add(stem + "_rle.tga", tga);
        out.add(stem + ".tga", tga_raw);
        out.add(stem + ".jpg", jpg);
    }
}

// Cuts that leave every byte the decoder uses: a DDS decodes its top level only, so its smaller mip
// levels may be missing.
bool prefix_may_pass(const std::uint8_t* whole, std::size_t size, std::size_t prefix)
{
    // The type and sides are taken from the whole file, as a short prefix may not hold them.
    switch (gfx::image_type(whole, size)) {
    case gfx::ImageType::dds: {
        // Without a full header there is nothing to measure, and the reads below, up to offset 87,
        // need these bytes.
        if (size < 128)
            return false;
        auto u32le = [&](std::size_t at) {
            return std::uint32_t(whole[at]) | std::uint32_t(whole[at + 1]) << 8 | std::uint32_t(whole[at + 2]) << 16 |
                   std::uint32_t(whole[at + 3]) << 24;
        };
        // The same rounding as in dds(): the 6x5 DXT1 seed needs 128 + 4 * 8 = 160 bytes, so a cut
        // to 160 or more may still decode.
        const std::uint64_t blocks = std::uint64_t((u32le(16) + 3) / 4) * ((u32le(12) + 3) / 4);
        const std::uint64_t block_bytes = u32le(84) == static_cast<std::uint32_t>(Format::dxt1) ? 8 : 16;
        return prefix >= 128 + blocks * block_bytes;
    }
    default: return false;
    }
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return {}; } // engine/base's alone
TEV_FUZZ_TARGET_INFO("image", true, seeds, prefix_may_pass)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::set_outcome(run(data, size) ? fuzz::Outcome::accepted : fuzz::Outcome::refused);
    return 0;
}
