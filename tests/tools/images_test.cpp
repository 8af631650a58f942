// The generated images: every picture decodes the way the texture loader decodes it, the gems are
// distinct tokens with alpha, the nine-piece frame and the cursor have the sizes their users
// assume, the split pair can be merged, and the bitmaps suit the engine's own TGA and DDS readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

std::uint32_t u32le(const std::vector<unsigned char>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
unsigned u16le(const std::vector<unsigned char>& b, std::size_t at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8; }

TEST(GeneratedImages, EveryPictureDecodes)
{
    int count = 0;
    // The pictures packed into atlas pages are counted where they keep their files.
    for (const std::filesystem::path& root : {program_dir(), packed_dir()}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            const std::string name = std::filesystem::relative(e.path(), root).string();
            const std::string ext = e.path().extension().string();
            const bool generated = std::any_of(std::begin(kGeneratedFolders), std::end(kGeneratedFolders),
                                               [&](const char* f) { return name.rfind(std::string(f) + "/", 0) == 0; });
            if (!generated || (ext != ".png" && ext != ".jpg" && ext != ".tga" && ext != ".dds"))
                continue;
            SCOPED_TRACE(name);
            const Pixels p = decode_resource(name);
            EXPECT_GT(p.width, 0);
            EXPECT_LE(p.width, 2048);
            EXPECT_LE(p.height, 2048);
            ++count;
        }
    }
    EXPECT_GE(count, 30);
}

// The basic and reward kinds' gems, then the story's kinds, each the thing it is named after.
const char* const kGems[] = {"red",     "green",   "blue",  "yellow", "purple",  "orange", "white",
                             "crimson", "pink",    "cyan",  "violet", "crystal", "purse",  "hammer",
                             "cross",   "pendant", "plate", "ring",   "shield",  "sparkle"};

TEST(GeneratedImages, GemsAreDistinctTokensWithAlpha)
{
    std::vector<std::vector<double>> colours;
    for (const char* gem : kGems) {
        SCOPED_TRACE(gem);
        const Pixels p = decode_resource(std::string("data/images/gems/") + gem + ".png");
        ASSERT_EQ(64, p.width);
        ASSERT_EQ(64, p.height);
        EXPECT_EQ(0, p.alpha(0, 0));
        EXPECT_EQ(0, p.alpha(63, 0));
        EXPECT_EQ(0, p.alpha(0, 63));
        // Solid round the middle (a ring's middle is its hole).
        int middle = 0;
        for (int y = 16; y < 48; ++y)
            for (int x = 16; x < 48; ++x)
                middle += p.alpha(x, y) == 255;
        EXPECT_GT(middle, 32 * 32 / 4);
        // Soft edges: some pixels partly covered.
        int partial = 0;
        std::vector<double> mean(3, 0);
        int opaque = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int a = p.alpha(x, y);
                partial += a > 0 && a < 255;
                if (a == 255) {
                    ++opaque;
                    for (int c = 0; c < 3; ++c)
                        mean[std::size_t(c)] += p.at(x, y)[c];
                }
            }
        EXPECT_GT(partial, 20);
        EXPECT_GT(opaque, 64 * 64 / 5);
        for (double& m : mean)
            m /= opaque;
        colours.push_back(mean);
    }
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t j = i + 1; j < colours.size(); ++j) {
            const double d = std::hypot(colours[i][0] - colours[j][0], colours[i][1] - colours[j][1],
                                        colours[i][2] - colours[j][2]);
            EXPECT_GT(d, 40) << kGems[i] << " and " << kGems[j] << " look alike";
        }
}

TEST(GeneratedImages, PanelsAreOpaqueOrTranslucentAsNamed)
{
    for (const char* name : {"solid", "checker", "stripes", "gradient", "parchment"}) {
        const Pixels p = decode_resource(std::string("data/images/panel_") + name + ".png");
        for (std::size_t i = 3; i < p.rgba.size(); i += 4)
            ASSERT_EQ(255, p.rgba[i]) << name;
    }
    const Pixels glass = decode_resource("data/images/panel_glass.png");
    ASSERT_EQ(64, glass.width);
    EXPECT_GT(glass.alpha(32, 32), 0);
    EXPECT_LT(glass.alpha(32, 32), 255);
}

// The canvas sprite reads a 49 x 49 block with borders of 16 and never shows the last column and
// row, which repeat their neighbours.
TEST(GeneratedImages, NinePieceFrame)
{
    const Pixels p = decode_resource("data/images/frame9.png");
    ASSERT_EQ(49, p.width);
    ASSERT_EQ(49, p.height);
    for (int i = 0; i < 49; ++i) {
        EXPECT_EQ(0, std::memcmp(p.at(48, i), p.at(47, i), 4)) << i;
        EXPECT_EQ(0, std::memcmp(p.at(i, 48), p.at(i, 47), 4)) << i;
    }
    EXPECT_EQ(0, p.alpha(0, 0)); // round corner
    EXPECT_EQ(255, p.alpha(24, 0)); // edge
    EXPECT_GT(p.alpha(24, 24), 0);   // the middle is a translucent fill
    EXPECT_LT(p.alpha(24, 24), 255);
    // The middle piece (texels 16..31) is uniform, so stretching it shows no seams.
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            ASSERT_EQ(0, std::memcmp(p.at(x, y), p.at(16, 16), 4)) << x << "," << y;
    // The talk's balloon: the same frame, its middle opaque.
    const Pixels b = decode_resource("data/images/balloon9.png");
    ASSERT_EQ(49, b.width);
    EXPECT_EQ(255, b.alpha(24, 24));
    EXPECT_EQ(0, std::memcmp(b.at(24, 0), p.at(24, 0), 4));
    EXPECT_EQ(0, b.alpha(0, 0));
}

TEST(GeneratedImages, CursorImageAndFile)
{
    const Pixels p = decode_resource("data/images/cursor_arrow.png");
    ASSERT_EQ(32, p.width);
    ASSERT_EQ(32, p.height);
    EXPECT_EQ(255, p.alpha(1, 1)); // the hot spot
    EXPECT_EQ(0, p.alpha(31, 0));
    EXPECT_EQ(0, p.alpha(31, 31));

    // A Windows cursor file: header, one entry with the hot spot, a 32-bit image and its mask.
    const std::vector<unsigned char> cur = read_resource("data/cursors/arrow.cur");
    ASSERT_GE(cur.size(), 22u + 40u);
    EXPECT_EQ(0u, u16le(cur, 0));
    EXPECT_EQ(2u, u16le(cur, 2));
    EXPECT_EQ(1u, u16le(cur, 4));
    EXPECT_EQ(32, cur[6]);
    EXPECT_EQ(32, cur[7]);
    EXPECT_EQ(1u, u16le(cur, 10));
    EXPECT_EQ(1u, u16le(cur, 12));
    const std::uint32_t bytes = u32le(cur, 14), offset = u32le(cur, 18);
    EXPECT_EQ(22u, offset);
    EXPECT_EQ(cur.size(), std::size_t(offset) + bytes);
    EXPECT_EQ(40u, u32le(cur, offset));
    EXPECT_EQ(32u, u32le(cur, offset + 4));
    EXPECT_EQ(64u, u32le(cur, offset + 8));
    EXPECT_EQ(32u, u16le(cur, offset + 14));
    EXPECT_EQ(40u + 32 * 32 * 4 + 32 * 4, bytes);
    // Rows are stored bottom-up: the hot spot pixel (1, 1) is in the second row from the end.
    const std::size_t hot = offset + 40 + (std::size_t(30) * 32 + 1) * 4;
    EXPECT_EQ(255, cur[hot + 3]);
}

// A name whose file is missing falls back to name_rgb.jpg with name_a.png; the two are merged only
// when their sizes agree, and the alpha is taken from the blue channel.
TEST(GeneratedImages, SplitPairMerges)
{
    EXPECT_FALSE(resource_exists("data/images/backdrop.png"));
    const std::vector<unsigned char> jpg = read_resource("data/images/backdrop_rgb.jpg");
    EXPECT_EQ(gfx::ImageType::jpeg, gfx::image_type(jpg.data(), jpg.size()));
    const Pixels rgb = decode_resource("data/images/backdrop_rgb.jpg");
    const Pixels alpha = decode_resource("data/images/backdrop_a.png");
    ASSERT_GT(rgb.width, 0);
    EXPECT_EQ(rgb.width, alpha.width);
    EXPECT_EQ(rgb.height, alpha.height);
    EXPECT_EQ(0, alpha.at(0, 0)[2]);
    EXPECT_EQ(255, alpha.at(alpha.width / 2, alpha.height / 2)[2]);
    for (std::size_t i = 0; i < alpha.rgba.size(); i += 4)
        ASSERT_TRUE(alpha.rgba[i] == alpha.rgba[i + 2] && alpha.rgba[i + 1] == alpha.rgba[i + 2]);
}

// The engine's TGA reader takes uncompressed true colour (24 or 32 bits) or 8-bit grey only.
TEST(GeneratedImages, TgaBitmapsAreUncompressed)
{
    struct Case {
        const char* name;
        int type, bits, width, height;
    };
    for (const Case& c : {Case{"data/bitmaps/tile.tga", 2, 32, 64, 64}, Case{"data/bitmaps/mask.tga", 3, 8, 64, 64}}) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> b = read_resource(c.name);
        ASSERT_GE(b.size(), 18u);
        EXPECT_EQ(0, b[0]); // no identification field
        EXPECT_EQ(0, b[1]); // no colour map
        EXPECT_EQ(c.type, b[2]);
        EXPECT_EQ(unsigned(c.width), u16le(b, 12));
        EXPECT_EQ(unsigned(c.height), u16le(b, 14));
        EXPECT_EQ(c.bits, b[16]);
        EXPECT_GE(b.size(), 18u + std::size_t(c.width) * std::size_t(c.height) * std::size_t(c.bits / 8));
    }
    // Rows are stored bottom-up, which the reader turns around: the mask is brightest in the middle.
    const Pixels mask = decode_resource("data/bitmaps/mask.tga");
    EXPECT_GT(mask.at(32, 32)[0], 240);
    EXPECT_EQ(0, mask.at(0, 0)[0]);
}

// A bitmap reads the main image and every listed mip level in one go, each level's size being
// ((w + 3) / 4) x ((h + 3) / 4) blocks: the file must hold exactly that much after the header.
TEST(GeneratedImages, DdsBitmapsHoldTheirMipLevels)
{
    struct Case {
        const char* name;
        const char* four_cc;
        std::uint32_t block_bytes, levels;
    };
    for (const Case& c : {Case{"data/bitmaps/tile_dxt1.dds", "DXT1", 8, 7}, Case{"data/bitmaps/gem_dxt5.dds", "DXT5", 16, 1}}) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> b = read_resource(c.name);
        ASSERT_GE(b.size(), 128u);
        EXPECT_EQ(0, std::memcmp(b.data(), "DDS ", 4));
        EXPECT_EQ(124u, u32le(b, 4));
        EXPECT_EQ(0, std::memcmp(b.data() + 84, c.four_cc, 4));
        EXPECT_EQ(0u, u32le(b, 112) & 0x200u); // not a cube map
        std::uint32_t h = u32le(b, 12), w = u32le(b, 16);
        const bool mips = u32le(b, 8) & 0x20000u;
        const std::uint32_t levels = mips ? u32le(b, 28) : 1u;
        EXPECT_EQ(c.levels, levels);
        std::size_t total = 0;
        for (std::uint32_t i = 0; i < levels; ++i) {
            total += std::size_t((w + 3) / 4) * ((h + 3) / 4) * c.block_bytes;
            w = (w + 1) / 2;
            h = (h + 1) / 2;
        }
        EXPECT_EQ(128 + total, b.size());
    }
    const Pixels gem = decode_resource("data/bitmaps/gem_dxt5.dds");
    ASSERT_EQ(64, gem.width);
    EXPECT_EQ(0, gem.alpha(0, 0));
    EXPECT_EQ(255, gem.alpha(32, 32));
    EXPECT_GT(gem.at(32, 40)[0], gem.at(32, 40)[2]); // still red
}

} // namespace
} // namespace tev::test
