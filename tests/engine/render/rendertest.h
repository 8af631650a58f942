#pragma once

// The draw service over a device of the test's choice: a Mainframe on a fake clock, the resource
// manager and the skin in a temporary folder, skin nodes attached from text, and a window service
// that opens no platform window (its desktop is the test's), so the device draws offscreen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/window/window.h"
#include "engine/render/artist.h"
#include "engine/render/dxartist.h"
#include "engine/render/dxdraw.h"
#include "engine/render/dxscreen.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "platform/gfx/device.h"
#include "platform/gfx/recdevice.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/blocks.h"
#include "tests/support/enginetest.h"
#include "tests/support/fakeclock.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"
#include "tests/support/testwindow.h"
#include "tests/support/thrown.h"

namespace tev::test {

inline constexpr u32 argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }
inline constexpr u32 rgb(u32 r, u32 g, u32 b) { return argb(255, r, g, b); }
inline Color color_of(u32 c)
{
    return Color(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
                 float(c >> 24) / 255.0f);
}

// Snapshots of three pictures in turn: one still held keeps its picture; the texture of one let go
// (its pixels read first) takes the next picture, which reads back as the new one.
inline void expect_snapshots_take_only_free_textures(DXArtist& artist)
{
    const auto shot_of = [&artist](u32 colour) {
        EXPECT_TRUE(artist.begin_scene());
        artist.clear(color_of(colour));
        SharedPtr<Texture> shot = artist.snapshot();
        artist.end_scene();
        EXPECT_TRUE(shot);
        return shot;
    };
    const SharedPtr<Texture> held = shot_of(rgb(255, 0, 0));
    SharedPtr<Texture> dropped = shot_of(rgb(0, 255, 0));
    ASSERT_TRUE(held && dropped);
    EXPECT_NE(dropped, held);
    EXPECT_EQ(dropped->pixel({3, 3}) & 0xFFFFFFu, 0x00FF00u);
    const Texture* const was = dropped.get();
    dropped = nullptr;
    const SharedPtr<Texture> next = shot_of(rgb(0, 0, 255));
    ASSERT_TRUE(next);
    EXPECT_EQ(next.get(), was);
    EXPECT_EQ(next->pixel({3, 3}) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(next->pixel({60, 40}) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(held->pixel({3, 3}) & 0xFFFFFFu, 0xFF0000u);
    // Outside the picture the texture still reads zero.
    EXPECT_EQ(next->pixel({3, 50}), 0u);
}

class DrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::register_blocks();
        m_saved_actions = Skin::startup_actions();
        Skin::startup_actions().clear();
        auto clock = std::make_unique<FakeClock>();
        clock_ = clock.get();
        Mainframe::create(std::move(clock));
        Res::start_service();
        Skin::start_service();
        attach("dxdraw { name dxdraw\n default_window { name default_window } }\n"
               "win { name win\n fullscreen false\n color_depth 32\n size \"(64,48)\"\n fixed true }\n"
               "other { name other\n fullscreen false\n color_depth 32\n size \"(32,16)\"\n fixed true }\n");
    }

    void TearDown() override
    {
        teardown_singletons();
        gfx::set_driver_factory({});
        Skin::startup_actions() = m_saved_actions;
    }

    void attach(const std::string& text) { Skin::instance()->root().merge(*parse_skin(text)); }

    // A window from a node, its mode fixed against the desktop.
    SharedPtr<TestWindow> make_window(const char* node, VideoMode desktop = {1024, 768, 32, 60})
    {
        SharedPtr<TestWindow> w(new TestWindow(SkinPath(node), desktop));
        w->initialize();
        return w;
    }

    // The draw service for the window, its main screen's artist.
    DXArtist& start_draw(const SharedPtr<Window>& window)
    {
        DXDraw::start_service(SkinPath("dxdraw"), window);
        return *static_cast<DXArtist*>(DXDraw::instance()->get_screen(window));
    }

    DXDraw& draw() { return *DXDraw::instance(); }
    Mainframe& mainframe() { return *Mainframe::instance(); }

    TempDir dir{"render"};
    CurrentDirGuard cwd{dir.path()};
    FakeClock* clock_ = nullptr;

private:
    std::vector<Skin::Action> m_saved_actions;
};

// The draw service over the recording device.
class RecTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        gfx::set_driver_factory([this] { return gfx::create_rec_driver(adapter); });
    }

    gfx::RecDevice& device()
    {
        EXPECT_NE(adapter.device, nullptr);
        return *adapter.device;
    }

    // One quad of the colour at (x, y), size w × h, through the artist.
    static void quad(Artist& a, float x, float y, float w, float h, const Color& c = Color(1, 1, 1, 1))
    {
        const Vertex v[4] = {{x, y, c, 0, 0}, {x + w, y, c, 1, 0}, {x + w, y + h, c, 1, 1}, {x, y + h, c, 0, 1}};
        a.draw_quad(v);
    }

    gfx::RecAdapter adapter;
};

// The draw service over the OpenGL device, offscreen through Mesa, with pixels read back.
class GlDrawTest : public DrawTest {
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
};

} // namespace tev::test
