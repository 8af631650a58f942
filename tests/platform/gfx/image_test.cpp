// Image decoding: hand-made DXT blocks and DDS files, stb's formats written in memory, the side
// limit, damaged files, and textures made from files.

#include "platform/gfx/image.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>
#include <vector>

#include "platform/gfx/recdevice.h"

namespace tev::gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs as 0xAARRGGBB, the layout the decoder's pixels are compared in. Nothing is masked, so each
// part must lie in 0 to 255; a larger one would spill into the part above it.
std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Writes the low byte first, as DDS and DXT data are little-endian. The casts drop everything
// above bit 15, so a wider value loses its top half silently.
void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// Low half first, so 124 comes out as the bytes 124, 0, 0, 0.
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A colour block: two 5:6:5 end points and one 2-bit index per texel.
Bytes color_block(std::uint32_t c0, std::uint32_t c1, std::uint32_t indices)
{
    Bytes b;
    // The order of the end points carries meaning: in DXT1 a first value above the second selects
    // four colours, otherwise three and transparency. Callers choose the mode by swapping them.
    put16(b, c0);
    put16(b, c1);
    put32(b, indices);
    return b;
}

// 0xE4 is 11 10 01 00 in binary and the lowest bits belong to the leftmost texel, so a row reads
// 0, 1, 2, 3. The four equal bytes repeat that for the four rows.
constexpr std::uint32_t kIndexIsColumn = 0xE4E4E4E4u; // texel (x, y) takes end point / mix x

// Builds a header of 128 bytes and appends the blocks as they are. The sizes are not checked
// against the amount of block data, so the tests for damaged files can make a header that lies
// about its body.
Bytes dds(std::uint32_t width, std::uint32_t height, Format format, const Bytes& blocks)
{
    Bytes b = {'D', 'D', 'S', ' '};
    put32(b, 124);
    put32(b, 0x1007 | 0x80000);
    // Height comes before width in the header, the reverse of this function's parameters.
    put32(b, height);
    put32(b, width);
    put32(b, std::uint32_t(blocks.size()));
    put32(b, 0); // depth
    put32(b, 1); // mip levels
    // Seven words after the four magic bytes end at offset 32; eleven zero words lead to offset
    // 76, where the pixel format part begins.
    for (int i = 0; i < 11; ++i) {
        put32(b, 0);
    }
    put32(b, 32);
    put32(b, 0x4); // four-cc
    // The enumerator's value is itself the four-cc, so a caller can cast any four_cc() value to
    // Format to write a code the enum need not name.
    put32(b, static_cast<std::uint32_t>(format));
    for (int i = 0; i < 5; ++i) {
        put32(b, 0);
    }
    put32(b, 0x1000);
    for (int i = 0; i < 4; ++i) {
        put32(b, 0);
    }
    // The magic's 4 bytes plus the stated header size of 124. A word added or dropped above would
    // shift the later fields. EXPECT is used because ASSERT cannot return from a function that has
    // a result.
    EXPECT_EQ(128u, b.size());
    b.insert(b.end(), blocks.begin(), blocks.end());
    return b;
}

// Write callback for stb, which may hand over a file in several pieces; each is appended, so the
// vector must start empty for each file. The context has to be a pointer to Bytes.
void sink(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// Pixels in stb's order: bytes R, G, B(, A) per pixel.
Bytes png(int w, int h, int comp, const Bytes& px)
{
    Bytes out;
    // The stride of w * comp means rows without padding, so px must hold w * h * comp bytes.
    EXPECT_TRUE(stbi_write_png_to_func(sink, &out, w, h, comp, px.data(), w * comp));
    return out;
}

// Gives each channel its own dependence on x and y, so swapped channels, flipped rows or a wrong
// stride show up. The casts wrap: pixel (99, 59) has red 693 - 512 = 181, green 649 - 512 = 137,
// blue 158 and alpha 156.
Bytes rgba_pattern(int w, int h)
{
    Bytes px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px.insert(px.end(), {std::uint8_t(x * 7), std::uint8_t(y * 11), std::uint8_t(x + y), std::uint8_t(255 - x)});
        }
    }
    return px;
}

bool decodes(const Bytes& b, Image& img, std::string* why = nullptr)
{
    return decode_image(b.data(), b.size(), img, why);
}

TEST(Dxt, Dxt1FourColourAndThreeColourBlocks)
{
    std::uint32_t t[16];
    // Red over blue: the two thirds between them, opaque.
    const Bytes four = color_block(0xF800, 0x001F, kIndexIsColumn);
    decode_dxt_block(Format::dxt1, four.data(), t);
    // Index 2 takes two thirds of the first end point and one third of the second: red 255 * 2 / 3
    // = 170, blue 255 / 3 = 85. Index 3 is the mirror of that.
    const std::uint32_t row4[4] = {argb(255, 255, 0, 0), argb(255, 0, 0, 255), argb(255, 170, 0, 85),
                                   argb(255, 85, 0, 170)};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(row4[i % 4], t[i]) << i;
    }
    // End points in the other order: the half-way colour and transparent black.
    const Bytes three = color_block(0x001F, 0xF800, kIndexIsColumn);
    // 0x001F is below 0xF800 as a number, which is what switches the block to three colours.
    decode_dxt_block(Format::dxt1, three.data(), t);
    // Half of 255 is 127.5 and the expected 128 fixes the rounding upwards. Index 3 is 0 in all
    // channels, alpha included.
    const std::uint32_t row3[4] = {argb(255, 0, 0, 255), argb(255, 255, 0, 0), argb(255, 128, 0, 128), 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(row3[i % 4], t[i]) << i;
    }
}

TEST(Dxt, Dxt3TakesExplicitAlphaAndAlwaysFourColours)
{
    Bytes block;
    for (int k = 0; k < 8; ++k) {
        // The even texel sits in the low nibble and the odd one in the high nibble: k = 3 gives
        // 0x76, alpha 6 for texel 6 and 7 for texel 7.
        block.push_back(std::uint8_t((2 * k) | (2 * k + 1) << 4)); // texel i has alpha nibble i
    }
    // In DXT1 this order of end points would make index 3 transparent black. Here it must still be
    // a mix: one third black and two thirds full green, so green 170.
    const Bytes colors = color_block(0x0000, 0x07E0, 0xFFFFFFFFu); // c0 < c1, every texel index 3
    block.insert(block.end(), colors.begin(), colors.end());
    std::uint32_t t[16];
    decode_dxt_block(Format::dxt3, block.data(), t);
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Multiplying by 17 repeats the nibble in both halves of the byte, so 0 stays 0, 9 becomes
        // 153 and 15 reaches 255.
        EXPECT_EQ(argb(i * 17, 0, 170, 0), t[i]) << i;
    }
}

TEST(Dxt, Dxt5InterpolatesEightOrSixAlphas)
{
    struct Case {
        std::uint8_t a0, a1;
        std::uint32_t expected[8];
    };
    // With a0 above a1, indices 2 to 7 are sevenths: index 2 is 6 * 255 / 7 = 218.6, rounded to
    // 219. Otherwise indices 2 to 5 are fifths, so index 2 is 255 / 5 = 51, and indices 6 and 7
    // are fixed at 0 and 255.
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const Case& c : cases) {
        Bytes block = {c.a0, c.a1};
        std::uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) {
            // Sixteen 3-bit indices fill 48 bits, texel 0 lowest. Some cross a byte boundary, such
            // as texel 2 in bits 6 to 8, so they are gathered in one integer before being cut into
            // six bytes.
            bits |= std::uint64_t(i % 8) << (3 * i);
        }
        for (int i = 0; i < 6; ++i) {
            block.push_back(std::uint8_t(bits >> (8 * i)));
        }
        // Both end points are white, so the colour half cannot vary and a mismatch below points to
        // the alpha half.
        const Bytes colors = color_block(0xFFFF, 0xFFFF, 0);
        block.insert(block.end(), colors.begin(), colors.end());
        std::uint32_t t[16];
        decode_dxt_block(Format::dxt5, block.data(), t);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(argb(c.expected[i % 8], 255, 255, 255), t[i]) << int(c.a0) << " texel " << i;
        }
    }
}

TEST(Dds, PartialBlocksAtTheEdgesAreCut)
{
    Bytes blocks = color_block(0xF800, 0x001F, 0x00000000u); // all red
    const Bytes blue = color_block(0xF800, 0x001F, 0x55555555u);
    blocks.insert(blocks.end(), blue.begin(), blue.end());
    // 5 x 3 texels round up to 2 x 1 blocks, the 16 bytes given. Only the left column of the
    // second block and the top three rows of both are inside the image.
    const Bytes file = dds(5, 3, Format::dxt1, blocks);
    Image img;
    ASSERT_TRUE(decodes(file, img));
    EXPECT_EQ(5u, img.width);
    EXPECT_EQ(3u, img.height);
    EXPECT_EQ(ImageType::dds, img.type);
    EXPECT_EQ(Format::dxt1, img.source_format);
    ASSERT_EQ(15u, img.pixels.size());
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            // Rows are 5 pixels apart, not the 8 that the blocks cover. Column 4 is the first one
            // from the blue block.
            EXPECT_EQ(x < 4 ? argb(255, 255, 0, 0) : argb(255, 0, 0, 255), img.pixels[y * 5 + x]);
        }
    }
}

TEST(Dds, DamagedFilesAreRefused)
{
    const Bytes block = color_block(0xF800, 0x001F, 0);
    // One DXT5 block of 16 bytes is exactly what 4 x 4 needs. It has to decode first, so that the
    // refusals of its altered copies below come from the alteration.
    const Bytes good = dds(4, 4, Format::dxt5, Bytes(16, 0));
    Image img;
    ASSERT_TRUE(decodes(good, img));

    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    cases.push_back({"data cut", Bytes(good.begin(), good.end() - 1)});
    cases.push_back({"header cut", Bytes(good.begin(), good.begin() + 100)});
    cases.push_back({"no four-cc", dds(4, 4, Format::unknown, Bytes(16, 0))});
    // A real DDS code whose blocks are as large as DXT5's, so the data length gives no reason to
    // refuse it; the code itself must.
    cases.push_back({"DXT2", dds(4, 4, static_cast<Format>(four_cc('D', 'X', 'T', '2')), Bytes(16, 0))});
    cases.push_back({"too wide", dds(8193, 4, Format::dxt1, block)});
    cases.push_back({"zero high", dds(4, 0, Format::dxt1, block)});
    // Sizes whose block count would need gigabytes: refused before anything is allocated.
    cases.push_back({"huge", dds(0xFFFFFFFFu, 0xFFFFFFFFu, Format::dxt1, block)});
    Bytes bad_size = good;
    // Byte 4 is the low byte of the header size that follows the magic, so the size reads 100
    // instead of 124 while the file keeps its length.
    bad_size[4] = 100;
    cases.push_back({"header size", bad_size});
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(decodes(c.file, img, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(StbImages, PngBmpAndTgaDecodeToExactPixels)
{
    const Bytes px = rgba_pattern(5, 3);
    Bytes rgb_px;
    // Copies three of each four bytes, so the RGB files show the same colours as the RGBA ones and
    // can be checked against the same px.
    for (std::size_t i = 0; i < px.size(); i += 4) {
        rgb_px.insert(rgb_px.end(), {px[i], px[i + 1], px[i + 2]});
    }
    Bytes bmp;
    ASSERT_TRUE(stbi_write_bmp_to_func(sink, &bmp, 5, 3, 3, rgb_px.data()));
    Bytes tga_raw;
    Bytes tga_rle;
    // The switch is a global of stb's, shared with the other tests here, so its value is kept and
    // put back once both files are written.
    const int saved = stbi_write_tga_with_rle;
    stbi_write_tga_with_rle = 0;
    ASSERT_TRUE(stbi_write_tga_to_func(sink, &tga_raw, 5, 3, 4, px.data()));
    stbi_write_tga_with_rle = 1;
    ASSERT_TRUE(stbi_write_tga_to_func(sink, &tga_rle, 5, 3, 4, px.data()));
    stbi_write_tga_with_rle = saved;

    struct Case {
        const char* what;
        Bytes file;
        ImageType type;
        bool alpha;
    };
    const Case cases[] = {
        {"png rgba", png(5, 3, 4, px), ImageType::png, true},
        {"png rgb", png(5, 3, 3, rgb_px), ImageType::png, false},
        {"bmp", bmp, ImageType::bmp, false},
        {"tga", tga_raw, ImageType::tga, true},
        {"tga rle", tga_rle, ImageType::tga, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The type found from the bytes alone must agree with the one the full decode reports
        // below.
        EXPECT_EQ(c.type, image_type(c.file.data(), c.file.size()));
        Image img;
        ASSERT_TRUE(decodes(c.file, img));
        EXPECT_EQ(c.type, img.type);
        EXPECT_EQ(c.alpha, img.has_alpha);
        EXPECT_EQ(c.alpha ? Format::a8r8g8b8 : Format::x8r8g8b8, img.source_format);
        ASSERT_EQ(5u, img.width);
        ASSERT_EQ(3u, img.height);
        for (std::size_t i = 0; i < 15; ++i) {
            // px has four bytes per pixel whatever the file had. For files without alpha the
            // fourth is ignored and 255 expected.
            const std::uint8_t* q = px.data() + i * 4;
            EXPECT_EQ(argb(c.alpha ? q[3] : 255, q[0], q[1], q[2]), img.pixels[i]) << i;
        }
    }
}

TEST(StbImages, JpegDecodesCloseToItsColour)
{
    Bytes px;
    // JPEG is lossy, so a flat colour is used, which leaves little but rounding and colour
    // conversion to differ. The colours may be off by 3, while the alpha added on decoding must be
    // exactly 255.
    for (int i = 0; i < 16 * 16; ++i) {
        px.insert(px.end(), {200, 100, 50});
    }
    Bytes jpg;
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpg, 16, 16, 3, px.data(), 100));
    EXPECT_EQ(ImageType::jpeg, image_type(jpg.data(), jpg.size()));
    Image img;
    ASSERT_TRUE(decodes(jpg, img));
    EXPECT_FALSE(img.has_alpha);
    ASSERT_EQ(256u, img.pixels.size());
    for (std::uint32_t p : img.pixels) {
        EXPECT_EQ(0xFFu, p >> 24);
        EXPECT_NEAR(200, int((p >> 16) & 0xFF), 3);
        EXPECT_NEAR(100, int((p >> 8) & 0xFF), 3);
        EXPECT_NEAR(50, int(p & 0xFF), 3);
    }
}

TEST(StbImages, SidesAboveTheLimitAreRefusedBeforeDecoding)
{
    Image img;
    // Exactly at the limit is still accepted; the files after it are one pixel over, first in
    // width and then in height.
    EXPECT_TRUE(decodes(png(8192, 1, 1, Bytes(8192, 7)), img));
    EXPECT_EQ(8192u, img.width);
    std::string why;
    EXPECT_FALSE(decodes(png(8193, 1, 1, Bytes(8193, 7)), img, &why));
    EXPECT_EQ("image too large: 8193 x 1 pixels, past the side limit of 8192", why);
    EXPECT_FALSE(decodes(png(1, 8193, 1, Bytes(8193, 7)), img));
    // Headers claiming more over a one-pixel body: refused from the header alone, also past the
    // larger limit of stb's, where stb itself would call the file of an unknown type.
    for (const std::uint32_t claimed : {20000u, 20000000u}) {
        Bytes forged = png(1, 1, 1, Bytes(1, 7));
        // PNG stores its sizes with the high byte first, the opposite of put32.
        const std::uint8_t side[4] = {std::uint8_t(claimed >> 24), std::uint8_t(claimed >> 16),
                                      std::uint8_t(claimed >> 8), std::uint8_t(claimed)};
        // Width is at offset 16, after the 8-byte signature and the chunk's length and type of 4
        // bytes each; height follows at 20. The chunk's checksum is left as it was, so the message
        // expected below must be about the size and not about the checksum.
        std::memcpy(forged.data() + 16, side, 4);
        std::memcpy(forged.data() + 20, side, 4);
        EXPECT_FALSE(decodes(forged, img, &why));
        const std::string n = std::to_string(claimed);
        EXPECT_EQ("image too large: " + n + " x " + n + " pixels, past the side limit of 8192", why);
    }
}

TEST(StbImages, GarbageAndTruncatedFilesAreRefused)
{
    const Bytes px = rgba_pattern(16, 16);
    Bytes rgb_px;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        rgb_px.insert(rgb_px.end(), {px[i], px[i + 1], px[i + 2]});
    }
    const Bytes good_png = png(16, 16, 4, px);
    Bytes bmp;
    ASSERT_TRUE(stbi_write_bmp_to_func(sink, &bmp, 16, 16, 3, rgb_px.data()));
    Bytes tga_raw;
    Bytes tga_rle;
    const int saved = stbi_write_tga_with_rle;
    stbi_write_tga_with_rle = 0;
    ASSERT_TRUE(stbi_write_tga_to_func(sink, &tga_raw, 16, 16, 4, px.data()));
    stbi_write_tga_with_rle = 1;
    ASSERT_TRUE(stbi_write_tga_to_func(sink, &tga_rle, 16, 16, 4, px.data()));
    stbi_write_tga_with_rle = saved;
    Bytes jpg;
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpg, 16, 16, 3, rgb_px.data(), 90));

    // Keeps the first half, so the signature or header is intact and the decoder fails only once
    // it is into the data.
    auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(b.size() / 2)); };
    Bytes noise(300);
    // A fixed seed gives the same bytes on every run. The unsigned arithmetic wraps by definition,
    // and bits 16 to 23 are taken because the low bits of such a generator repeat quickly.
    std::uint32_t state = 1;
    for (auto& b : noise) {
        state = state * 214013 + 2531011;
        b = std::uint8_t(state >> 16);
    }
    const std::string text = "this is not a picture at all";
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    gif.resize(64, 0);

    struct Case {
        const char* what;
        Bytes file;
    };
    // A chunk claiming more bytes than follow: stb would grow its buffer to the claim first.
    Bytes png_long_chunk = good_png;
    // This is the top byte of a big-endian length, so the chunk claims more than 0x7F000000 bytes,
    // about 2 GB.
    png_long_chunk[33] = 0x7F; // the IDAT length after the 8-byte signature and 25-byte IHDR chunk
    // An IEND chunk is 12 bytes: length, type and checksum of 4 bytes each, with no data.
    Bytes png_without_iend = Bytes(good_png.begin(), good_png.end() - 12);
    // A header promising 8192 x 8192 over the data of 16 x 16: more than the data can inflate to,
    // refused before stb allocates the promised rows.
    Bytes png_promising_more = good_png;
    for (int at : {16, 20}) {
        // The low two bytes of a big-endian size become 0x2000, which is 8192; the upper two are
        // already 0, as the size was 16. A side of 8192 passes the side limit, so another check
        // has to refuse the file.
        png_promising_more[at + 2] = 0x20;
        png_promising_more[at + 3] = 0x00;
    }
    const Case cases[] = {
        {"png promising more rows than its data holds", png_promising_more},
        {"empty", {}},
        {"png chunk longer than the file", png_long_chunk},
        {"png without IEND", png_without_iend},
        {"noise", noise},
        {"text", Bytes(text.begin(), text.end())},
        {"gif", gif},
        {"png cut", half(good_png)},
        {"png signature only", Bytes(good_png.begin(), good_png.begin() + 8)},
        {"bmp cut", Bytes(bmp.begin(), bmp.end() - 10)},
        {"tga cut", Bytes(tga_raw.begin(), tga_raw.end() - 1)},
        {"tga rle cut", half(tga_rle)},
        {"jpeg cut", half(jpg)},
    };
    for (const Case& c : cases) {
        Image img;
        std::string why;
        EXPECT_FALSE(decodes(c.file, img, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    Image img;
    EXPECT_FALSE(decode_image(nullptr, 0, img));

    // A flat image compresses far, but never beyond what deflate can give: it still decodes.
    const Bytes flat_px(std::size_t(1024) * 1024 * 4, 0x80);
    Image flat;
    std::string why;
    EXPECT_TRUE(decodes(png(1024, 1024, 4, flat_px), flat, &why)) << why;
    EXPECT_EQ(flat.width, 1024u);
}

class TextureFromFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_driver = create_rec_driver(m_adapter);
        PresentParameters p;
        p.back_buffer_width = 64;
        p.back_buffer_height = 64;
        m_dev = m_driver->create_device(p);
        ASSERT_TRUE(m_dev);
    }

    // Locks just the one texel, so the returned bits point straight at it and no pitch is needed.
    // The value is copied out before unlocking, after which the pointer may no longer be used.
    // Texels must be 4 bytes wide.
    std::uint32_t texel(Texture& t, int x, int y)
    {
        LockedRect lr;
        const RectI r{x, y, x + 1, y + 1};
        EXPECT_EQ(Result::ok, t.lock_rect(lr, &r, lock::read_only));
        const std::uint32_t v = *static_cast<const std::uint32_t*>(lr.bits);
        t.unlock_rect();
        return v;
    }

    // Members are destroyed in reverse order, so the device goes first, then the driver, and last
    // the adapter that the driver was made from.
    RecAdapter m_adapter;
    std::unique_ptr<Driver> m_driver;
    std::unique_ptr<Device> m_dev;
};

TEST_F(TextureFromFile, ImageSitsTopLeftInAPowerOfTwoTexture)
{
    const Bytes px = rgba_pattern(100, 60);
    const Bytes file = png(100, 60, 4, px);
    SourceInfo info;
    // Format::unknown leaves the choice of format to the call, and the alpha in this file leads to
    // a8r8g8b8. The info reports the file's own 100 x 60, while the level description gives the
    // enlarged 128 x 64.
    auto t = create_texture_from_memory(*m_dev, file.data(), file.size(), Format::unknown, &info);
    ASSERT_TRUE(t);
    EXPECT_EQ(100u, info.width);
    EXPECT_EQ(60u, info.height);
    EXPECT_EQ(ImageType::png, info.type);
    const SurfaceDesc d = t->level_desc();
    EXPECT_EQ(128u, d.width);
    EXPECT_EQ(64u, d.height);
    EXPECT_EQ(Format::a8r8g8b8, d.format);
    EXPECT_EQ(Pool::managed, d.pool);
    // The last pixel of the image, next to the padding on both sides. A copy that mixed up the
    // file's row length of 100 with the texture's 128 would put another pixel here.
    const std::uint8_t* q = px.data() + (59 * 100 + 99) * 4;
    EXPECT_EQ(argb(q[3], q[0], q[1], q[2]), texel(*t, 99, 59));
    EXPECT_EQ(0u, texel(*t, 100, 0)); // transparent black beyond the image
    EXPECT_EQ(0u, texel(*t, 0, 60));
}

TEST_F(TextureFromFile, RequestedOpaqueFormatDropsAlpha)
{
    const Bytes file = png(3, 3, 4, rgba_pattern(3, 3));
    auto t = create_texture_from_memory(*m_dev, file.data(), file.size(), Format::x8r8g8b8);
    ASSERT_TRUE(t);
    EXPECT_EQ(Format::x8r8g8b8, t->level_desc().format);
    EXPECT_EQ(4u, t->level_desc().width);
    // The file has alpha 253 at x = 2, so 255 here shows that it was dropped. The padding at (3,
    // 3) is likewise opaque black instead of 0.
    EXPECT_EQ(0xFFu, texel(*t, 2, 0) >> 24);
    EXPECT_EQ(0xFF000000u, texel(*t, 3, 3));

    // An opaque file asks for no alpha of its own; a DDS keeps it.
    Bytes rgb_px(3 * 3 * 3, 9);
    const Bytes opaque = png(3, 3, 3, rgb_px);
    t = create_texture_from_memory(*m_dev, opaque.data(), opaque.size(), Format::unknown);
    ASSERT_TRUE(t);
    EXPECT_EQ(Format::x8r8g8b8, t->level_desc().format);
    // The end points are in three-colour order and each index is 3, so the block is all
    // transparent black. The texture must therefore have alpha although none was asked for.
    const Bytes d = dds(4, 4, Format::dxt1, color_block(0x001F, 0xF800, 0xFFFFFFFFu));
    SourceInfo info;
    t = create_texture_from_memory(*m_dev, d.data(), d.size(), Format::unknown, &info);
    ASSERT_TRUE(t);
    EXPECT_EQ(Format::a8r8g8b8, t->level_desc().format);
    EXPECT_EQ(Format::dxt1, info.format);
    EXPECT_EQ(0u, texel(*t, 1, 1));
}

TEST_F(TextureFromFile, FailuresGiveNoTexture)
{
    const Bytes garbage(50, 0xAB);
    std::string why;
    EXPECT_EQ(nullptr, create_texture_from_memory(*m_dev, garbage.data(), garbage.size(), Format::unknown, nullptr, &why));
    EXPECT_FALSE(why.empty());
    // 100 pixels would need a side of 128, above the 64 set here. The later 10 x 10 image still
    // fits, so its failure comes from the lock.
    m_adapter.device->set_max_texture_side(64);
    const Bytes big = png(100, 10, 3, Bytes(100 * 10 * 3, 1));
    EXPECT_EQ(nullptr, create_texture_from_memory(*m_dev, big.data(), big.size(), Format::unknown));
    // The injected failure is used up by one call, so the last line repeats the same arguments and
    // succeeds.
    m_adapter.device->fail_next(Call::lock_texture);
    const Bytes small = png(10, 10, 3, Bytes(10 * 10 * 3, 1));
    EXPECT_EQ(nullptr, create_texture_from_memory(*m_dev, small.data(), small.size(), Format::unknown));
    EXPECT_NE(nullptr, create_texture_from_memory(*m_dev, small.data(), small.size(), Format::unknown));
}

} // namespace
} // namespace tev::gfx
