// Cursor files decoded in memory, the cursor loader, and the window showing and hiding hardware
// cursors.
#include "engine/window/uicursor.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "engine/window/apiwindow.h"
#include "engine/window/cursorfile.h"
#include "platform/sdl/window.h"
#include "tests/engine/window/windowtest.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as cursor files store numbers: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so 40 becomes 28 00 00 00.
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Writes exactly four characters with no terminator, so the tag must have at least four.
void put_tag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// The image as the test means it, rows top-down: colour (x, y).
using Painter = Rgba (*)(int x, int y);

// Four different corners of a 16 by 16 image, so a flipped or mirrored decode shows up in the
// corner pixels. The alpha values cover full, half and none.
Rgba quadrants(int x, int y)
{
    if (y < 8)
        return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 128};
    return x < 8 ? Rgba{0, 0, 255, 255} : Rgba{0, 0, 0, 0};
}

// A device-independent bitmap of w × h pixels in the given bit count, with its mask (set where
// the painter gives alpha 0). Palettes hold black, white, red, green, blue.
Bytes dib(int w, int h, int bits, Painter paint, bool with_mask = true)
{
    const std::vector<Rgba> palette = {
        {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    Bytes b;
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(w));
    // The header counts the colour rows and the mask rows together, so 16 pixels of height are
    // written as 32. This holds without a mask too, which makes that file promise rows it does not
    // have.
    put32(b, static_cast<std::uint32_t>(h * 2));
    put16(b, 1);
    put16(b, static_cast<unsigned>(bits));
    // Compression, at byte 16 of the header; zero means plain pixels.
    put32(b, 0);
    // Five more fields bring the header to its stated 40 bytes: 4 + 4 + 4 + 2 + 2 + 4 + 20.
    for (int i = 0; i < 5; ++i)
        put32(b, 0);
    if (bits <= 8) {
        // Takes back the last two zero fields to write the palette's size in the first of them.
        // The header stays 40 bytes long.
        b.resize(b.size() - 8);
        put32(b, bits == 1 ? 2 : 5); // colours used
        put32(b, 0);
        const int n = bits == 1 ? 2 : 5;
        for (int i = 0; i < n; ++i) {
            // Palette entries are stored blue, green, red and an unused byte.
            b.push_back(palette[i].b);
            b.push_back(palette[i].g);
            b.push_back(palette[i].r);
            b.push_back(0);
        }
    }
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits, so (120 +
    // 31) / 32 = 4 words, or 16 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    // The bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const Rgba c = paint(x, y);
            if (bits == 32) {
                row[x * 4] = c.b;
                row[x * 4 + 1] = c.g;
                row[x * 4 + 2] = c.r;
                row[x * 4 + 3] = c.a;
            } else if (bits == 24) {
                row[x * 3] = c.b;
                row[x * 3 + 1] = c.g;
                row[x * 3 + 2] = c.r;
            } else {
                // A colour missing from the palette becomes entry 0, black. Alpha is not compared,
                // so a clear black pixel also gets entry 0 and is told apart by the mask alone.
                int index = 0;
                for (int i = 0; i < (bits == 1 ? 2 : 5); ++i)
                    if (palette[i].r == c.r && palette[i].g == c.g && palette[i].b == c.b)
                        index = i;
                const int per_byte = 8 / bits;
                // The leftmost pixel takes the highest bits. With 4 bits there are two pixels to a
                // byte: x = 0 is shifted by 4, x = 1 by 0.
                row[x / per_byte] |= static_cast<std::uint8_t>(index << ((per_byte - 1 - x % per_byte) * bits));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    if (with_mask) {
        // The mask has one bit per pixel and the same padding, so 16 pixels take 4 bytes, not 2.
        // Pixel 9 is bit 0x40 of the second byte.
        const std::size_t mask_stride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
        for (int y = h - 1; y >= 0; --y) {
            Bytes row(mask_stride, 0);
            for (int x = 0; x < w; ++x)
                if (paint(x, y).a == 0)
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            b.insert(b.end(), row.begin(), row.end());
        }
    }
    return b;
}

struct Image {
    int w, h;
    int hot_x, hot_y;
    Bytes data;
};

// A cursor (type 2) or icon (type 1) file of the images.
Bytes cursor_file(const std::vector<Image>& images, unsigned type = 2)
{
    Bytes b;
    put16(b, 0);
    put16(b, type);
    put16(b, static_cast<unsigned>(images.size()));
    // The first image follows the 6-byte header and one 16-byte entry per image: at byte 22 for
    // one image, at 38 for two.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Image& i : images) {
        // The size has one byte only, and the format writes 256 as 0.
        b.push_back(static_cast<std::uint8_t>(i.w == 256 ? 0 : i.w));
        b.push_back(static_cast<std::uint8_t>(i.h == 256 ? 0 : i.h));
        b.push_back(0);
        b.push_back(0);
        // In an icon these two fields hold colour planes and bit count instead of a hot spot, so
        // the tests pass zeros for icons.
        put16(b, static_cast<unsigned>(i.hot_x));
        put16(b, static_cast<unsigned>(i.hot_y));
        put32(b, static_cast<std::uint32_t>(i.data.size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(i.data.size());
    }
    for (const Image& i : images)
        b.insert(b.end(), i.data.begin(), i.data.end());
    return b;
}

// The size written is that of the body alone. A body of odd length gets one more byte that the
// size does not count: 3 bytes give size 3 and a chunk of 12 bytes.
Bytes chunk(const char* tag, const Bytes& body)
{
    Bytes b;
    put_tag(b, tag);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// An animated cursor of the frames (each a whole cursor file).
Bytes ani_file(const std::vector<Bytes>& frames, std::uint32_t flags = 1)
{
    // Nine fields of four bytes make the 36 that the first one states. The frame count is written
    // twice, as the number of frames and the number of steps.
    Bytes header;
    put32(header, 36);
    put32(header, static_cast<std::uint32_t>(frames.size()));
    put32(header, static_cast<std::uint32_t>(frames.size()));
    for (int i = 0; i < 4; ++i)
        put32(header, 0);
    put32(header, 10);
    put32(header, flags);
    Bytes list;
    put_tag(list, "fram");
    for (const Bytes& f : frames) {
        const Bytes c = chunk("icon", f);
        list.insert(list.end(), c.begin(), c.end());
    }
    Bytes body;
    put_tag(body, "ACON");
    // Three bytes long on purpose: a reader that forgets the padding byte would look for the next
    // chunk one byte too early.
    const Bytes name = chunk("INAM", Bytes{'x', 0, 'y'});
    body.insert(body.end(), name.begin(), name.end());
    const Bytes h = chunk("anih", header);
    body.insert(body.end(), h.begin(), h.end());
    const Bytes l = chunk("LIST", list);
    body.insert(body.end(), l.begin(), l.end());
    Bytes b;
    put_tag(b, "RIFF");
    // Counts everything after the first eight bytes, the "ACON" tag included.
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A PNG file of w × h RGBA pixels.
Bytes png_file(const std::vector<std::uint8_t>& rgba, int w, int h)
{
    Bytes out;
    // The writer hands its output to a callback, so the bytes are appended, not assigned. The
    // lambda captures nothing because it must convert to a plain function pointer; the vector
    // travels as the context.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* b = static_cast<Bytes*>(context);
            b->insert(b->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

Rgba pixel(const CursorImage& image, int x, int y)
{
    // Four bytes per pixel, row by row: in an image 16 wide, pixel (15, 0) starts at byte 60.
    // There is no bounds check, so the tests check the size first.
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Also demands that each failed decode gives an error text, so the tests that ignore the result
// still check something.
bool decode(const Bytes& b, CursorImage& out)
{
    std::string error;
    const bool ok = decode_any_cursor(b.data(), b.size(), out, &error);
    EXPECT_TRUE(ok || !error.empty());
    return ok;
}

TEST(CursorFile, ThirtyTwoBitsWithAlphaAndTheHotSpot)
{
    // The hot spot's two numbers differ, so swapping them would be noticed.
    const Bytes file = cursor_file({{16, 16, 3, 12, dib(16, 16, 32, quadrants)}});
    CursorImage image;
    ASSERT_TRUE(decode(file, image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 16);
    EXPECT_EQ(image.hot_x, 3);
    EXPECT_EQ(image.hot_y, 12);
    // Rows come top-down, whatever order the file keeps them in.
    EXPECT_EQ(pixel(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 15, 0), (Rgba{0, 255, 0, 128}));
    EXPECT_EQ(pixel(image, 0, 15), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 15, 15), (Rgba{0, 0, 0, 0}));
}

// Uses only black and white, the two palette entries a 1-bit image has. The first row is clear,
// the second alternates so that single bits count.
Rgba mono(int x, int y)
{
    if (y == 0)
        return {0, 0, 0, 0}; // screen shows through
    if (y == 1)
        return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    return {255, 255, 255, 255};
}

// Colours run along the diagonals, so neighbours always differ. The one clear pixel, at (3, 3), is
// away from the edges of a row 5 wide.
Rgba colours(int x, int y)
{
    static const Rgba c[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    return y == 3 && x == 3 ? Rgba{0, 0, 0, 0} : c[(x + y) % 4];
}

TEST(CursorFile, PaletteAndTrueColourImagesTakeAlphaFromTheMask)
{
    // A width of 5 makes each of these depths need row padding, and at 1 and 4 bits the row ends
    // inside a byte.
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        Painter paint = bits == 1 ? mono : colours;
        CursorImage image;
        ASSERT_TRUE(decode(cursor_file({{5, 4, 0, 0, dib(5, 4, bits, paint)}}), image));
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(pixel(image, x, y), paint(x, y)) << x << "," << y;
    }
}

TEST(CursorFile, AMaskedPixelThatWouldInvertShowsBlack)
{
    // Colour white under a set mask bit inverts the screen on the original platform.
    Bytes image = dib(8, 1, 1, [](int, int) { return Rgba{255, 255, 255, 255}; });
    image[image.size() - 4] = 0xF0; // the mask row (padded to 4 bytes): the first four pixels masked
    CursorImage out;
    ASSERT_TRUE(decode(cursor_file({{8, 1, 0, 0, image}}), out));
    EXPECT_EQ(pixel(out, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(out, 7, 0), (Rgba{255, 255, 255, 255}));
}

TEST(CursorFile, IconsTakeTheCentreAndTheEntryNearestThirtyTwo)
{
    auto solid = [](int, int) { return Rgba{1, 2, 3, 255}; };
    // 16 and 48 are equally far from 32, and the exact match stands last with fewer bits per
    // pixel. So neither the order, the largest size nor the depth explains the choice.
    const Bytes file = cursor_file({{16, 16, 0, 0, dib(16, 16, 32, solid)},
                                    {48, 48, 0, 0, dib(48, 48, 32, solid)},
                                    {32, 32, 0, 0, dib(32, 32, 24, solid)}},
                                   1);
    CursorImage image;
    ASSERT_TRUE(decode(file, image));
    EXPECT_EQ(image.width, 32);
    // An icon has no hot spot of its own, so half the size is used: 32 / 2 = 16.
    EXPECT_EQ(image.hot_x, 16);
    EXPECT_EQ(image.hot_y, 16);
}

TEST(CursorFile, PngEntries)
{
    std::vector<std::uint8_t> rgba(4 * 3 * 4);
    // The last byte is 47 * 5 = 235, so no value wraps and each one is different. Alpha varies as
    // well and must come through unchanged.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 5);
    const Bytes data = png_file(rgba, 4, 3);
    ASSERT_FALSE(data.empty());
    CursorImage image;
    ASSERT_TRUE(decode(cursor_file({{4, 3, 1, 2, data}}), image));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.rgba, rgba);
    // A PNG has no hot spot; it comes from the file's entry.
    EXPECT_EQ(image.hot_x, 1);

    // An image too large for a cursor is refused before it is decoded.
    const Bytes big_png = png_file(std::vector<std::uint8_t>(300 * 2 * 4, 0), 300, 2);
    // The entry's width of 0 stands for 256, so only the PNG's own header tells that the image is
    // 300 wide.
    EXPECT_FALSE(decode(cursor_file({{0, 2, 0, 0, big_png}}), image));
}

TEST(CursorFile, AnimatedCursorsGiveTheirFirstFrame)
{
    auto red = [](int, int) { return Rgba{255, 0, 0, 255}; };
    auto blue = [](int, int) { return Rgba{0, 0, 255, 255}; };
    // The two frames differ in colour and in hot spot, so both values show which frame was taken.
    const Bytes ani =
        ani_file({cursor_file({{8, 8, 2, 3, dib(8, 8, 32, red)}}), cursor_file({{8, 8, 0, 0, dib(8, 8, 32, blue)}})});
    CursorImage image;
    ASSERT_TRUE(decode(ani, image));
    EXPECT_EQ(pixel(image, 4, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(image.hot_x, 2);
    EXPECT_EQ(image.hot_y, 3);

    // Frames that are raw bitmaps, not cursor images, are not taken.
    EXPECT_FALSE(decode(ani_file({cursor_file({{8, 8, 0, 0, dib(8, 8, 32, red)}})}, 0), image));
    // An animation with a valid header but no frame has nothing to show and fails.
    EXPECT_FALSE(decode(ani_file({}), image));
}

TEST(CursorFile, DamagedFilesFailWithoutHarm)
{
    auto paint = [](int x, int y) { return Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255}; };
    // The 32 by 32 image is chosen and its data stands first. A cut inside the second image can
    // therefore still decode.
    const Bytes cur = cursor_file({{32, 32, 1, 1, dib(32, 32, 8, colours)}, {16, 16, 0, 0, dib(16, 16, 32, paint)}});
    const Bytes ani = ani_file({cur});
    CursorImage image;
    // The whole files have to decode first, or the failures below would prove nothing about the
    // damage.
    ASSERT_TRUE(decode(cur, image));
    ASSERT_TRUE(decode(ani, image));

    // Every cut of either file fails cleanly (or, past the chosen image, still decodes).
    for (const Bytes* file : {&cur, &ani})
        for (std::size_t n = 0; n < file->size(); ++n)
            decode(Bytes(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(n)), image);

    // Bytes changed at random, many times over: never a crash, a hang or an overrun.
    crt_srand(7);
    // The fixed seed repeats the same changes on each run. Even rounds bend the animation in 1 or
    // 3 places, odd rounds the cursor in 2 or 4.
    for (int round = 0; round < 3000; ++round) {
        Bytes bent = round % 2 ? cur : ani;
        for (int k = 0; k < 1 + round % 4; ++k)
            bent[static_cast<std::size_t>(rand_below(static_cast<int>(bent.size())))] =
                static_cast<std::uint8_t>(crt_rand());
        // The result is left open, since a changed pixel byte still gives a valid image.
        decode(bent, image);
    }

    struct Case {
        const char* what;
        Bytes data;
    };
    Bytes huge_count = cur;
    // Bytes 4 and 5 are the image count, now 65535, which would need far more entries than the
    // file has room for.
    huge_count[4] = 0xFF;
    huge_count[5] = 0xFF;
    Bytes far_offset = cursor_file({{16, 16, 0, 0, dib(16, 16, 32, paint)}});
    // The entry's data offset is at bytes 18 to 21. It becomes 0x007F00FF, more than eight
    // million, in a file of little over a thousand bytes.
    far_offset[18] = 0xFF;
    far_offset[20] = 0x7F;
    Bytes wide = cursor_file({{16, 16, 0, 0, dib(16, 16, 32, paint)}});
    // The only image starts at byte 22 and its width field 4 bytes further on; the two bytes make
    // it 0x1000.
    wide[22 + 4] = 0x00;
    wide[22 + 5] = 0x10; // 4096 pixels wide
    Bytes odd_height = cursor_file({{16, 16, 0, 0, dib(16, 16, 32, paint)}});
    // The stored height goes from 32 to 33, which cannot be split evenly into colour rows and mask
    // rows.
    odd_height[22 + 8] = 33;
    Bytes riff_lie = ani;
    // Bytes 4 to 7 are the RIFF size, now 0x7FFFFFFF. Unlike the cases in the table, this file
    // must still decode.
    riff_lie[4] = 0xFF;
    riff_lie[5] = 0xFF;
    riff_lie[6] = 0xFF;
    riff_lie[7] = 0x7F;
    const Case cases[] = {
        {"empty", {}},
        {"icon type 3", cursor_file({{16, 16, 0, 0, dib(16, 16, 32, paint)}}, 3)},
        {"no entries", cursor_file({})},
        {"more entries than bytes", huge_count},
        {"image beyond the end", far_offset},
        {"too wide", wide},
        {"odd height", odd_height},
        {"compressed",
         [&] {
             Bytes b = cursor_file({{16, 16, 0, 0, dib(16, 16, 8, colours)}});
             // Sets the compression field, 16 bytes into the bitmap header, to a value other than
             // plain pixels.
             b[22 + 16] = 1;
             return b;
         }()},
        {"no mask", cursor_file({{16, 16, 0, 0, dib(16, 16, 8, colours, false)}})},
        {"plain RIFF",
         [] {
             Bytes b;
             put_tag(b, "RIFF");
             put32(b, 4);
             put_tag(b, "WAVE");
             return b;
         }()},
    };
    // The trace names the case in a failure, since all of them share the same check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode(c.data, image));
    }
    // A RIFF size beyond the file reads what is there.
    EXPECT_TRUE(decode(riff_lie, image));
}

// The loader and the window's cursors open windows: they run under the X server of scripts/test.
class CursorServices : public test::WindowServicesTest {
protected:
    // The base teardown runs only if the fixture is marked as started; video must be down in
    // either case.
    void TearDown() override
    {
        if (started)
            test::WindowServicesTest::TearDown();
        EXPECT_FALSE(sdl::video_running());
    }

    void write(const std::string& name, const Bytes& data)
    {
        // Binary mode keeps each byte as it is. The stream is a temporary, so the file is closed,
        // and complete, before the caller goes on to load it.
        std::ofstream(tmp.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

    // For tests that load cursors without starting the window, which brings its own loader.
    void add_loader()
    {
        Res::instance()->add_loader(rtti::TypeName<Cursor>::get(), SharedPtr<ResLoader>(new CursorLoader));
    }

};

TEST_F(CursorServices, TheLoaderMakesPlatformCursorsOfCursorFiles)
{
    add_loader();
    write("arrow.cur", cursor_file({{16, 16, 1, 1, dib(16, 16, 32, quadrants)}}));
    write("busy.ani", ani_file({cursor_file({{16, 16, 1, 1, dib(16, 16, 32, quadrants)}})}));
    write("hand.ico", cursor_file({{16, 16, 0, 0, dib(16, 16, 4, colours)}}, 1));
    write("broken.cur", Bytes{1, 2, 3});
    // The content is a valid cursor under a foreign extension, so the failure below can come only
    // from the name.
    write("arrow.png", cursor_file({{16, 16, 1, 1, dib(16, 16, 32, quadrants)}}));

    for (const char* name : {"arrow.cur", "busy.ani", "hand.ico"}) {
        ResHandle<Cursor> cursor(name);
        // The cast shows that the loader made the platform's kind of cursor and not a plain one.
        auto* platform = dynamic_cast<WinCursor*>(cursor.get());
        ASSERT_NE(platform, nullptr) << name;
        EXPECT_NE(platform->handle(), nullptr) << name;
    }
    // A file that cannot be read as a cursor still gives one, which hides the mouse.
    ResHandle<Cursor> broken("broken.cur");
    ASSERT_NE(dynamic_cast<WinCursor*>(broken.get()), nullptr);
    EXPECT_EQ(static_cast<WinCursor*>(broken.get())->handle(), nullptr);
    // Other extensions are not the loader's.
    EXPECT_THROW(ResHandle<Cursor>("arrow.png").get(), ResException);
    // Unlike a broken file, a missing one throws.
    EXPECT_THROW(ResHandle<Cursor>("missing.cur").get(), ResException);
}

TEST_F(CursorServices, TheWindowShowsAndHidesTheMouse)
{
    test::attach_skin("win { name api_window fullscreen false color_depth 32 size \"(640, 480)\" fixed true\n"
                      "  caption \"\" max_display_frequency 60 }\n");
    // Takes its settings from the skin node of that name, so the node has to be attached before.
    APIWindow* w = APIWindow::start_service("win");
    EXPECT_TRUE(sdl::cursor_shown()); // the arrow from the start

    // The test writes no file of this name or of the default one: both are there once the window
    // has started.
    w->set_cursor(ResHandle<Cursor>("empty.cur").get());
    EXPECT_FALSE(sdl::cursor_shown());
    w->set_cursor(ResHandle<Cursor>("default.cur").get());
    EXPECT_TRUE(sdl::cursor_shown());
    // A plain cursor without a platform handle has nothing to show, so the mouse is hidden.
    Cursor other;
    w->set_cursor(&other);
    EXPECT_FALSE(sdl::cursor_shown());
    // Shows the mouse again first, so that the check after the null cursor sees a real change.
    w->set_cursor(ResHandle<Cursor>("default.cur").get());
    w->set_cursor(nullptr);
    EXPECT_FALSE(sdl::cursor_shown());

    // The window's loader serves files too.
    write("arrow.cur", cursor_file({{16, 16, 1, 1, dib(16, 16, 32, quadrants)}}));
    w->set_cursor(ResHandle<Cursor>("arrow.cur").get());
    EXPECT_TRUE(sdl::cursor_shown());
}

} // namespace
} // namespace tev
