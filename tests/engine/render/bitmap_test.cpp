// Bitmaps: the TGA and DDS readers on fixtures built here, row orders, mip chains, flips and the
// damaged files every reader meets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/render/bitmap.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// Builds an 18-byte header with sizes low byte first, then the optional fields, then the pixels as
// given. The type is written as passed, without any encoding, so a compressed type only tests the
// refusal.
std::vector<u8> tga(u8 type, u8 bits, u8 descriptor, int w, int h, const std::vector<u8>& pixels, u8 id = 0,
                    u16 map_length = 0)
{
    std::vector<u8> out = {id, u8(map_length ? 1 : 0), type, 0, 0, u8(map_length), u8(map_length >> 8), 24,
                           0,  0,  0,    0, u8(w), u8(w >> 8), u8(h), u8(h >> 8), bits, descriptor};
    // Filler for the identification field and a colour map of three bytes per entry. With id 5 and
    // two entries it is 11 bytes; a reader that fails to skip them would return 0xEE as pixels.
    out.insert(out.end(), std::size_t(id) + map_length * 3u, 0xEE);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Readers fail in two ways, by returning false or by throwing, and the tests tell them apart.
// After a throw ok stays false and error holds the text.
struct Read {
    bool ok = false;
    std::string error;
};

// The data is a copy, so swapping it into the buffer leaves the caller's fixture usable.
Read read(Bitmap& b, std::vector<u8> data, bool dds)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(data);
    BStream s(&buffer);
    Read r;
    try {
        r.ok = dds ? b.read_dds(s) : b.read_tga(s);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

std::vector<u8> bytes(const Bitmap& b) { return std::vector<u8>(b.pixels(), b.pixels() + b.image_bytes()); }

// Without the top-origin bit, 32, the first stored row is the bottom one, so the reader puts B
// before A. With 48 the rows stay and the pixels of each row change places, 4 5 6 before 1 2 3;
// the three bytes within a pixel keep their order.
TEST(BitmapTga, RowOrdersAndTypes)
{
    const std::vector<u8> rows = {1, 2, 3, 4, 5, 6, /**/ 7, 8, 9, 10, 11, 12}; // 24-bit, 2 × 2, rows A B
    Bitmap bottom;
    ASSERT_TRUE(read(bottom, tga(2, 24, 0, 2, 2, rows), false).ok);
    EXPECT_EQ(bottom.format(), Bitmap::f_b8g8r8);
    EXPECT_EQ(bytes(bottom), (std::vector<u8>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    Bitmap top;
    ASSERT_TRUE(read(top, tga(2, 24, 32, 2, 2, rows), false).ok);
    EXPECT_EQ(bytes(top), rows);
    Bitmap mirrored; // top-left, right-to-left
    ASSERT_TRUE(read(mirrored, tga(2, 24, 48, 2, 2, rows), false).ok);
    EXPECT_EQ(bytes(mirrored), (std::vector<u8>{4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9}));

    Bitmap grey; // with an identification field and a colour map in front, both skipped
    ASSERT_TRUE(read(grey, tga(3, 8, 32, 2, 1, {40, 50}, 5, 2), false).ok);
    EXPECT_EQ(grey.format(), Bitmap::f_l8);
    EXPECT_EQ(bytes(grey), (std::vector<u8>{40, 50}));

    Bitmap rgba;
    ASSERT_TRUE(read(rgba, tga(2, 32, 32, 1, 1, {1, 2, 3, 4}), false).ok);
    EXPECT_EQ(rgba.format(), Bitmap::f_b8g8r8a8);
}

TEST(BitmapTga, RefusedAndDamagedFiles)
{
    const std::vector<u8> px(16, 7);
    LogCapture errors("error");
    Bitmap rle;
    EXPECT_FALSE(read(rle, tga(10, 32, 0, 2, 2, px), false).ok);
    EXPECT_NE(errors.text().find("Compressed tga not supported"), std::string::npos);

    struct Case {
        const char* name;
        std::vector<u8> data;
        bool throws;
    };
    std::vector<u8> cut = tga(2, 32, 0, 2, 2, px);
    // The header is whole and one of 16 pixel bytes is missing: this gives false, while a header
    // cut short throws from the stream.
    cut.resize(cut.size() - 1);
    std::vector<u8> huge = tga(2, 32, 0, 2, 2, px);
    // Bytes 12 to 15 are width and height, so both become 65535. At four bytes per pixel that is
    // about 17 GB, more than a 32-bit size can hold.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    std::vector<u8> header = tga(2, 32, 0, 2, 2, px);
    header.resize(10);
    const Case cases[] = {
        {"8-bit true colour", tga(2, 8, 0, 2, 2, px), false},
        {"16-bit", tga(2, 16, 0, 2, 2, px), false},
        {"cut pixels", cut, false},
        {"oversized", huge, false},
        {"cut header", header, true},
        {"empty", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        const Read r = read(b, c.data, false);
        EXPECT_FALSE(r.ok);
        // Checks both directions: cut headers must carry the stream's message, and the other cases
        // must not.
        EXPECT_EQ(r.error.find("unexpected end of buffer.") != std::string::npos, c.throws) << r.error;
    }
}

// Writes a 128-byte head, the four magic bytes included, with values low byte first. The sizes are
// written as given and not checked against the payload, which lets the tests describe images that
// are not there.
std::vector<u8> dds(u32 flags, u32 w, u32 h, u32 mips, u32 pf_flags, u32 fourcc, u32 bits, std::vector<u32> masks,
                    u32 payload)
{
    std::vector<u8> out;
    auto put = [&](u32 v) {
        for (int s = 0; s < 32; s += 8)
            out.push_back(u8(v >> s));
    };
    put(0x20534444u);
    for (u32 v : {124u, flags, h, w, 0u, 0u, mips})
        put(v);
    out.insert(out.end(), 44, 0);
    for (u32 v : {32u, pf_flags, fourcc, bits})
        put(v);
    // Masks left out become 0, so a format given with three masks has no alpha.
    masks.resize(4);
    for (u32 m : masks)
        put(m);
    put(0x1000);
    put(0);
    out.insert(out.end(), 12, 0);
    // Each payload byte holds its own offset modulo 256, so a pixel value shows where in the file
    // it was read.
    for (u32 i = 0; i < payload; ++i)
        out.push_back(u8(i));
    return out;
}

constexpr u32 k_dxt1 = 0x31545844u;

TEST(BitmapDds, MipChainsAndFormats)
{
    // 256 × 256 DXT1 with nine levels: eight after the main image, small ones one block each.
    const u32 total = 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8;
    Bitmap chain;
    ASSERT_TRUE(read(chain, dds(0x20000, 256, 256, 9, 4, k_dxt1, 0, {}, total), true).ok);
    ASSERT_EQ(chain.mip_levels().size(), 8u);
    EXPECT_EQ(chain.mip_levels()[0].offset, 32768u);
    EXPECT_EQ(chain.mip_levels()[7].width, 1);
    EXPECT_EQ(chain.mip_levels()[7].offset, total - 8);
    EXPECT_EQ(chain.total_size(), total);
    // The last level starts at 43704 - 8 = 43696, and 43696 modulo 256 is 176.
    EXPECT_EQ(chain.mip_levels()[7].pixels[0], u8(total - 8));

    // Uncompressed odd sizes halve downward: 5 × 3 gives 2 × 1, then 1 × 1.
    Bitmap odd;
    // Five levels are announced, but halving ends at 1 × 1 after two. The payload is 60 bytes for
    // the main image, 8 for 2 × 1 and 4 for the last pixel.
    ASSERT_TRUE(read(odd, dds(0x20000, 5, 3, 5, 0x41, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 15 * 4 + 8 + 4), true).ok);
    EXPECT_EQ(odd.format(), Bitmap::f_b8g8r8a8);
    ASSERT_EQ(odd.mip_levels().size(), 2u);
    EXPECT_EQ(odd.mip_levels()[0].width, 2);
    EXPECT_EQ(odd.mip_levels()[0].height, 1);
    EXPECT_EQ(odd.mip_levels()[1].width, 1);

    Bitmap no_flag; // a mip count without the flag: the main image only
    ASSERT_TRUE(read(no_flag, dds(0, 4, 4, 3, 0x40, 0, 16, {0xF800, 0x7E0, 0x1F}, 32), true).ok);
    EXPECT_EQ(no_flag.format(), Bitmap::f_r5g6b5);
    EXPECT_TRUE(no_flag.mip_levels().empty());

    // Flipping a block format is refused and changes nothing.
    LogCapture errors("error");
    const std::vector<u8> before = bytes(chain);
    chain.flip(1);
    EXPECT_EQ(bytes(chain), before);
    EXPECT_NE(errors.text().find("Невозможно перевернуть изображение"), std::string::npos);
}

TEST(BitmapDds, RefusedAndDamagedFiles)
{
    // An 8 × 8 image has four blocks of eight bytes, exactly the 32 given here, so dropping one
    // byte makes it too short.
    std::vector<u8> cut = dds(0, 8, 8, 0, 4, k_dxt1, 0, {}, 32);
    cut.pop_back();
    std::vector<u8> magic = dds(0, 4, 4, 0, 4, k_dxt1, 0, {}, 8);
    magic[0] = 'X';
    struct Case {
        const char* name;
        std::vector<u8> data;
        bool throws;
    };
    // The oversized case needs 25000 × 25000 blocks of eight bytes, 5,000,000,000 in all, which
    // does not fit in 32 bits. The cut header is taken from the fixture with the wrong magic and
    // must still throw, so the reader has to run into the missing bytes before it refuses the
    // magic.
    const Case cases[] = {
        {"unknown format (x8r8g8b8)", dds(0, 4, 4, 0, 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF}, 64), false},
        {"cut pixels", cut, false},
        {"other magic", magic, false},
        {"oversized", dds(0, 100000, 100000, 0, 4, k_dxt1, 0, {}, 8), false},
        {"huge mip count", dds(0x20000, 8, 8, 0xFFFFFFFFu, 4, k_dxt1, 0, {}, 8), false},
        {"cut header", std::vector<u8>(magic.begin(), magic.begin() + 60), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        const Read r = read(b, c.data, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.find("unexpected end of buffer.") != std::string::npos, c.throws) << r.error;
    }
}

} // namespace
} // namespace tev::test
