#pragma once

// The OpenGL draw fixture with what the read-back tests share: textures from pixels, flat areas
// checked, and the main window service on a small design.

#include <gtest/gtest.h>

#include <vector>

#include "engine/window/apiwindow.h"
#include "engine/render/texture.h"
#include "tests/engine/render/rendertest.h"
#include "tests/support/imagefiles.h"

namespace tev::test {

// An uncompressed 32-bit TGA file of the pixels (ARGB), top row first.
inline std::vector<u8> tga(int w, int h, const std::vector<u32>& px) { return tga_file(w, h, px); }

class GlTest : public GlDrawTest {
protected:
    SharedPtr<DXTexture> texture(int w, int h, const std::vector<u32>& px)
    {
        SharedPtr<DXTexture> t(new DXTexture);
        const std::vector<u8> file = tga_file(w, h, px);
        EXPECT_TRUE(t->create_from_memory(device(), file.data(), file.size()));
        return t;
    }

    // The main window service on a 64 × 48 design, windowed.
    APIWindow* start_main_window()
    {
        attach("mainwin { name api_window\n fullscreen false\n color_depth 32\n size \"(64,48)\"\n fixed true\n"
               " caption \"test\"\n max_display_frequency 60 }\n");
        return APIWindow::start_service(SkinPath("mainwin"));
    }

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
