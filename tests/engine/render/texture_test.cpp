// Textures: sizes and padding, texture coordinates by placement, creation from image files held in
// memory, pixel reads and the merge of a separate alpha image, on the recording device.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "engine/base/buffer.h"
#include "platform/gfx/devicecore.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/render/rendertest.h"
#include "tests/support/imagefiles.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

// A texture with sizes only.
class SizedTexture : public Texture {
public:
    // Writes the base's size fields directly, so the coordinate arithmetic can be tested without a
    // device or any pixels.
    SizedTexture(int w, int h, int iw, int ih)
    {
        m_width = w;
        m_height = h;
        m_image_width = iw;
        m_image_height = ih;
    }
    gfx::Texture* native_handle() const override { return nullptr; }
    void mix(Texture*) override {}
    u32 pixel(Vector2<int>) override { return 0; }
    u32 pixel_at(Vector2<float>) override { return 0; }
};

TEST(TextureCoordinates, ByPlacement)
{
    const SizedTexture t(128, 64, 100, 60);
    struct Case {
        ArtTexturePlacement placement;
        Rect<float> uv;
    };
    // Offsets and texel areas are divided by the padded size, 128 × 64. The full placement spans
    // the image: 100 / 128 = 0.78125 and 60 / 64 = 0.9375. Tiling divides the area by the tile
    // instead, so 50 / 16 gives 3.125 repeats across. The two rows of nines expect no write at
    // all.
    const Case cases[] = {
        {atp_texel, {8.0f / 128, 4.0f / 64, 50.0f / 128, 30.0f / 64}},
        {atp_full, {0, 0, 0.78125f, 0.9375f}},
        {atp_stretch, {8.0f / 128, 4.0f / 64, 16.0f / 128, 32.0f / 64}},
        {atp_tile, {8.0f / 128, 4.0f / 64, 50.0f / 16, 30.0f / 32}},
        {atp_projective, {9, 9, 9, 9}},
        {ArtTexturePlacement(7), {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.placement));
        // Nine is a marker that no computed case yields, so a placement that leaves the rectangle
        // alone can be told from one that writes zeros.
        Rect<float> uv(9, 9, 9, 9);
        t.uv_rect(uv, {50, 30}, c.placement, {8, 4}, {16, 32});
        EXPECT_FLOAT_EQ(uv.x, c.uv.x);
        EXPECT_FLOAT_EQ(uv.y, c.uv.y);
        EXPECT_FLOAT_EQ(uv.width, c.uv.width);
        EXPECT_FLOAT_EQ(uv.height, c.uv.height);
    }
    // The divisor is the padded texture, not the image: 32 / 128 and 16 / 64 are both 0.25.
    EXPECT_EQ(t.uv_of_point({32, 16}), Vector2<float>(0.25f, 0.25f));
    EXPECT_EQ(t.uv_of_rect(Rect<int>(64, 32, 32, 16)), Rect<float>(0.5f, 0.5f, 0.25f, 0.25f));
}

TEST(TextureCoordinates, ClampedToTheImage)
{
    const SizedTexture t(128, 64, 100, 60);
    // An area of 50 × 30 spans the image: (10, 6) is a fifth of the way in, plus the offset.
    EXPECT_EQ(t.uv_clamped({50, 30}, {2, 3}, {10, 6}), t.uv_of_point({22, 15}));
    // Here 80 / 50 of the width is 160 and 40 / 30 of the height is 80, both cut to the image's
    // far corner (100, 60). In the next check the offset gives 20 - 50 and 12 - 50, both raised to
    // 0.
    EXPECT_EQ(t.uv_clamped({50, 30}, {0, 0}, {80, 40}), t.uv_of_point({100, 60}));
    EXPECT_EQ(t.uv_clamped({50, 30}, {-50, -50}, {10, 6}), t.uv_of_point({0, 0}));
}

class TextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        driver = gfx::create_rec_driver(adapter);
        gfx::PresentParameters p;
        p.back_buffer_width = 16;
        p.back_buffer_height = 16;
        dev = driver->create_device(p);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use dev and
        // rec() without checking them.
        ASSERT_TRUE(dev);
    }

    gfx::RecDevice& rec() { return *adapter.device; }

    // Goes through the same image decoding as a real file. A failed creation is reported but the
    // texture is still returned, so the calling test carries on.
    SharedPtr<DXTexture> filled(int w, int h, u32 request, const std::vector<u32>& px)
    {
        SharedPtr<DXTexture> t(new DXTexture(request));
        const std::vector<u8> file = tga_file(w, h, px);
        EXPECT_TRUE(t->create_from_memory(*dev, file.data(), file.size()));
        return t;
    }

    // Declared before the driver and the device, so it is destroyed after both of them.
    gfx::RecAdapter adapter;
    std::unique_ptr<gfx::Driver> driver;
    std::unique_ptr<gfx::Device> dev;
};

TEST_F(TextureTest, EmptyTexturesArePaddedToPowersOfTwo)
{
    DXTexture t(15);
    EXPECT_EQ(t.native_handle(), nullptr);
    ASSERT_TRUE(t.create_empty(*dev, {300, 200}, gfx::Format::x8r8g8b8));
    // Each side grows on its own to the next power of two: 300 to 512 and 200 to 256.
    EXPECT_EQ(t.size(), Vector2<int>(512, 256));
    EXPECT_EQ(t.image_size(), Vector2<int>(300, 200));
    EXPECT_NE(t.native_handle(), nullptr);

    DXTexture none;
    EXPECT_FALSE(none.create_empty(*dev, {0, 10}, gfx::Format::x8r8g8b8));
    // The size is valid this time, so the refusal comes from the device; the texture must then
    // still have no handle.
    rec().fail_next(gfx::Call::create_texture);
    EXPECT_FALSE(none.create_empty(*dev, {4, 4}, gfx::Format::x8r8g8b8));
    EXPECT_EQ(none.native_handle(), nullptr);
}

TEST_F(TextureTest, ImageFilesKeepTheirImageSizeInsideThePadding)
{
    std::vector<u32> px;
    // Alpha and red change with i, so a slip of one column or row changes the value read. Texel
    // (4, 2) is entry 2 * 5 + 4 = 14.
    for (u32 i = 0; i < 15; ++i)
        px.push_back(argb(255 - i, i * 10, 100, 200));
    SharedPtr<DXTexture> t = filled(5, 3, 0, px);
    EXPECT_EQ(t->size(), Vector2<int>(8, 4));
    EXPECT_EQ(t->image_size(), Vector2<int>(5, 3));
    EXPECT_EQ(t->pixel({0, 0}), px[0]);
    EXPECT_EQ(t->pixel({4, 2}), px[14]);
    EXPECT_EQ(t->pixel({6, 1}), 0u); // padding: transparent black
    // Coordinates are scaled by the padded size and truncated: 0.99 falls in texel 0, and (4.5,
    // 2.5) in texel (4, 2).
    EXPECT_EQ(t->pixel_at({0.99f / 8, 0.0f}), px[0]);
    EXPECT_EQ(t->pixel_at({4.5f / 8, 2.5f / 4}), px[14]);
    Rect<float> uv;
    // The full placement ignores the 10 × 10 area and covers just the image part, 5 of 8 columns
    // and 3 of 4 rows.
    t->uv_rect(uv, {10, 10}, atp_full, {}, {});
    EXPECT_EQ(uv, Rect<float>(0, 0, 5.0f / 8, 3.0f / 4));
}

TEST_F(TextureTest, AFormatOtherThanTheRequestedOneIsLoggedAndKept)
{
    // The device is left with one format, so request 8, which asks for x8r8g8b8, has to settle for
    // a8r8g8b8.
    rec().set_texture_formats({gfx::Format::a8r8g8b8});
    LogCapture dxtex("dxtex");
    SharedPtr<DXTexture> t = filled(2, 2, 8, std::vector<u32>(4, 0x80112233u));
    EXPECT_EQ(dxtex.text(), "22 - 21\r\n");
    EXPECT_NE(t->native_handle(), nullptr);
    EXPECT_EQ(t->pixel({1, 1}) & 0xFFFFFFu, 0x112233u);

    // The request's low four bits count; 7 asks for the same.
    DXTexture seven(0x37);
    // 0x37 & 15 is 7 and 0x1F & 15 is 15, so the higher bits do not change the format. A value
    // such as 3 names no format and gives unknown.
    EXPECT_EQ(seven.requested_format(), gfx::Format::x8r8g8b8);
    EXPECT_EQ(DXTexture(0x1F).requested_format(), gfx::Format::a8r8g8b8);
    EXPECT_EQ(DXTexture(3).requested_format(), gfx::Format::unknown);
}

TEST_F(TextureTest, DamagedFilesMakeNoTexture)
{
    struct Case {
        const char* name;
        std::vector<u8> data;
    };
    std::vector<u8> truncated = tga_file(4, 4, std::vector<u32>(16, 1));
    // Sixteen 32-bit pixels need 64 bytes, more than the 40 left for header and pixels together.
    truncated.resize(40);
    std::vector<u8> huge = tga_file(1, 1, {1});
    // Bytes 12 to 15 of a TGA header hold width and height, low byte first, so this file claims
    // 65535 × 65535 pixels while carrying one.
    huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0xFF, huge[15] = 0xFF;
    const Case cases[] = {{"empty", {}}, {"garbage", {'n', 'o', 't', 0, 1, 2}}, {"truncated", truncated}, {"huge", huge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXTexture t;
        std::string error;
        // Failure has to show in three ways: a false result, no handle, and a message in error.
        EXPECT_FALSE(t.create_from_memory(*dev, c.data.data(), c.data.size(), &error));
        EXPECT_EQ(t.native_handle(), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(TextureTest, FilesAreReadWholeFromTheirBuffer)
{
    std::vector<u8> file = tga_file(3, 2, {1, 2, 3, 4, 5, 6});
    MemBuffer buffer;
    buffer.swap(file);
    // Moves the read position off the start to show that creation does not depend on it.
    buffer.seek(4, SO_BEGIN);
    DXTexture t;
    ASSERT_TRUE(t.create_from_file(*dev, buffer));
    EXPECT_EQ(t.image_size(), Vector2<int>(3, 2));
    // Entry 1 * 3 + 2 = 5 of the list, value 6. The mask leaves the top byte out of the
    // comparison.
    EXPECT_EQ(t.pixel({2, 1}) & 0xFFFFFF, 6u);

    // Without a device of the draw service there is nothing to make it on.
    DXTexture orphan;
    MemBuffer again;
    std::vector<u8> copy = tga_file(1, 1, {1});
    again.swap(copy);
    EXPECT_FALSE(orphan.create_from_file(again));
    EXPECT_FALSE(orphan.create_empty({4, 4}, gfx::Format::x8r8g8b8));
}

TEST_F(TextureTest, UnreadablePixelsAreOpaqueBlack)
{
    LogCapture errors("error");
    SharedPtr<DXTexture> t = filled(2, 2, 0, std::vector<u32>(4, 0x12345678u));
    // The texture is 2 × 2 with no padding, so these points lie past the right edge, past the
    // bottom and before the left edge.
    for (Vector2<int> p : {Vector2<int>(2, 0), Vector2<int>(0, 4), Vector2<int>(-1, 0)})
        EXPECT_EQ(t->pixel(p), 0xFF000000u) << p.x << "," << p.y;
    EXPECT_THAT(errors.text(), HasSubstr("DXTexture::lock failed."));
    EXPECT_EQ(t->pixel_at({-0.1f, 0.5f}), 0x12345678u); // truncated toward zero: texel 0
    // -0.6 * 2 = -1.2 truncates to -1, which is outside, whereas -0.1 * 2 = -0.2 above still lands
    // on 0.
    EXPECT_EQ(t->pixel_at({-0.6f, 0.5f}), 0xFF000000u);
    // A NaN coordinate answers like a point outside the texture.
    EXPECT_EQ(t->pixel_at({std::nanf(""), 0}), 0xFF000000u);
    // The failure applies to one lock; the second read of the same texel succeeds, so the texture
    // itself is unharmed.
    rec().fail_next(gfx::Call::lock_texture);
    EXPECT_EQ(t->pixel({0, 0}), 0xFF000000u);
    EXPECT_EQ(t->pixel({0, 0}), 0x12345678u);

    DXTexture empty;
    EXPECT_EQ(empty.pixel({0, 0}), 0xFF000000u);
}

TEST_F(TextureTest, MixTakesTheOtherBlueAsAlpha)
{
    SharedPtr<DXTexture> colour = filled(3, 2, 15, std::vector<u32>(6, 0xFF102030u));
    // The blue bytes are 00, 40, 80, FF, 00 and FF. The fifth entry is pure green and must give
    // alpha 0, which shows that the other channels do not count.
    std::vector<u32> mask = {0x000000u, 0x000040u, 0x000080u, 0x0000FFu, 0x00FF00u, 0xFFFFFFu};
    SharedPtr<DXTexture> alpha = filled(3, 2, 8, mask);
    colour->mix(alpha.get());
    EXPECT_EQ(colour->pixel({0, 0}), 0x00102030u);
    EXPECT_EQ(colour->pixel({1, 0}), 0x40102030u);
    EXPECT_EQ(colour->pixel({2, 0}), 0x80102030u);
    EXPECT_EQ(colour->pixel({0, 1}), 0xFF102030u);
    EXPECT_EQ(colour->pixel({1, 1}), 0x00102030u);
    EXPECT_EQ(colour->pixel({2, 1}), 0xFF102030u);
    // The mask entry had a zero top byte, yet alpha reads FF, because request 8 makes a format
    // without an alpha channel.
    EXPECT_EQ(alpha->pixel({1, 0}), 0xFF000040u); // the source is untouched
}

TEST_F(TextureTest, MixFailuresThrowAndLeaveBothUnlocked)
{
    // Request 15 gives the destination its alpha channel and request 8 gives a source without one.
    // Each remaining texture breaks one condition: small by its size, plain by its format, and
    // foreign by not being a DXTexture although its size matches.
    SharedPtr<DXTexture> colour = filled(2, 2, 15, std::vector<u32>(4, 0xFF102030u));
    SharedPtr<DXTexture> alpha = filled(2, 2, 8, std::vector<u32>(4, 0xFF0000FFu));
    SharedPtr<DXTexture> small = filled(1, 2, 8, std::vector<u32>(2, 0xFF0000FFu));
    SharedPtr<DXTexture> plain = filled(2, 2, 0, std::vector<u32>(4, 0xFF0000FFu));
    SizedTexture foreign(2, 2, 2, 2);

    // Forgets the calls made while the textures were filled, so the search for LockRect below sees
    // the refused mixes alone.
    rec().clear_calls();
    EXPECT_EQ(thrown_text([&] { colour->mix(small.get()); }), "Texture mix error: sizes not equal.");
    EXPECT_EQ(thrown_text([&] { colour->mix(&foreign); }), "Texture mix error: sizes not equal.");
    EXPECT_EQ(thrown_text([&] { colour->mix(nullptr); }), "Texture mix error: sizes not equal.");
    EXPECT_EQ(thrown_text([&] { colour->mix(plain.get()); }), "Texture mix error: not suitable formats.");
    // The same pair fails with the roles swapped, so the format check depends on which texture is
    // the destination.
    EXPECT_EQ(thrown_text([&] { alpha->mix(colour.get()); }), "Texture mix error: not suitable formats.");
    EXPECT_EQ(rec().call_names().find("LockRect"), std::string::npos); // nothing was locked

    // The destination is locked first, so a single failing lock is reported against it.
    rec().fail_next(gfx::Call::lock_texture);
    EXPECT_EQ(thrown_text([&] { colour->mix(alpha.get()); }), "Texture mix error: can't lock dst.");
    // The destination locks, the source is held elsewhere.
    gfx::LockedRect lr;
    // Holding this lock makes the mix fail at its second step, when the destination is already
    // locked and has to be released again.
    ASSERT_TRUE(alpha->lock(lr, true));
    EXPECT_EQ(thrown_text([&] { colour->mix(alpha.get()); }), "Texture mix error: can't lock src.");
    alpha->unlock();
    // Both can be locked again: nothing was left locked.
    ASSERT_TRUE(colour->lock(lr, false));
    colour->unlock();
    ASSERT_TRUE(alpha->lock(lr, true));
    alpha->unlock();
}

} // namespace
} // namespace tev::test
