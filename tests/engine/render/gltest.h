#pragma once

// The draw service on the OpenGL device, offscreen through Mesa, with exact pixels read back from
// the back buffer before the frame is presented.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/render/texture.h"
#include "tests/engine/render/rendertest.h"

namespace tev::test {

// An uncompressed 32-bit TGA file of the pixels (ARGB), top row first.
inline std::vector<u8> tga(int w, int h, const std::vector<u32>& px)
{
    std::vector<u8> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(w), u8(w >> 8), u8(h), u8(h >> 8), 32, 0x28};
    for (u32 p : px) {
        out.push_back(u8(p));
        out.push_back(u8(p >> 8));
        out.push_back(u8(p >> 16));
        out.push_back(u8(p >> 24));
    }
    return out;
}

class GlTest : public DrawTest {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }

    void SetUp() override
    {
        DrawTest::SetUp();
        gfx::set_driver_factory({});
    }

    gfx::Device& device() { return *draw().device(); }

    SharedPtr<DXTexture> texture(int w, int h, const std::vector<u32>& px)
    {
        SharedPtr<DXTexture> t(new DXTexture);
        const std::vector<u8> file = tga(w, h, px);
        EXPECT_TRUE(t->create_from_memory(device(), file.data(), file.size()));
        return t;
    }

    std::vector<u32> read(const gfx::RectI& r)
    {
        std::vector<u32> out(std::size_t(r.width()) * std::size_t(r.height()));
        std::unique_ptr<gfx::Surface> bb = device().back_buffer();
        EXPECT_TRUE(bb);
        if (bb) {
            EXPECT_EQ(gfx::Result::ok, device().read_pixels(*bb, r, out.data(), std::size_t(r.width()) * 4));
        }
        return out;
    }

    u32 pixel(int x, int y) { return read({x, y, x + 1, y + 1})[0]; }

    void expect_flat(const gfx::RectI& r, u32 want)
    {
        const std::vector<u32> px = read(r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ASSERT_EQ(want, px[std::size_t(y - r.top) * std::size_t(r.width()) + std::size_t(x - r.left)])
                    << std::hex << want << std::dec << " at " << x << "," << y;
    }
};

} // namespace tev::test
