// What a player sees: the Artist on the OpenGL device, offscreen through Mesa, with exact pixels
// read back from flat regions. Colours are whole numbers of 255ths, so no rounding is argued about.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/window/apiwindow.h"
#include "platform/sdl/window.h"
#include "tests/engine/render/gltest.h"

namespace tev::test {
namespace {

// Worked on the red channel, with alpha 51/255 = 0.2. Mode 0 mixes: 85 × 0.8 + 255 × 0.2 = 119.
// Mode 1 adds: 85 + 51 = 136. Mode 2 multiplies and mode 3 replaces, ignoring alpha. Mode 4 is 170
// + 51 - 170 × 51/255 = 187, and mode 5 is twice the product, 2 × 34 = 68. Modes 6 and 7 give the
// same as mode 0.
TEST_F(GlTest, BlendModesThroughTheArtist)
{
    struct Case {
        int mode;
        u32 dest;
        u32 src;
        u32 expected;
    };
    const Case cases[] = {
        {0, rgb(85, 150, 255), argb(51, 255, 0, 85), rgb(119, 120, 221)},
        {1, rgb(85, 150, 100), argb(51, 255, 0, 85), rgb(136, 150, 117)},
        {2, rgb(85, 85, 153), argb(255, 255, 51, 85), rgb(85, 17, 51)},
        {3, rgb(85, 85, 153), argb(51, 255, 51, 85), rgb(255, 51, 85)},
        {4, rgb(170, 0, 85), argb(255, 51, 85, 153), rgb(187, 85, 187)},
        {5, rgb(170, 0, 85), argb(255, 51, 85, 153), rgb(68, 0, 102)},
        {6, rgb(85, 150, 255), argb(51, 255, 0, 85), rgb(119, 120, 221)},
        {7, rgb(85, 150, 255), argb(51, 255, 0, 85), rgb(119, 120, 221)},
    };
    DXArtist& artist = start_draw(make_window("win"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(artist.begin_scene());
        artist.clear(color_of(c.dest));
        artist.set_render_state(u32(c.mode));
        artist.fill_rect(Rect<float>(4, 4, 20, 12), color_of(c.src));
        artist.flush();
        // Rect is given as x, y, width, height, but the checked region as left, top, right, bottom
        // with the last two outside. So 20 by 12 at (4, 4) ends at (24, 16), and the pixels at 3
        // and 24 must keep the background.
        expect_flat({4, 4, 24, 16}, c.expected);
        EXPECT_EQ(pixel(3, 4), c.dest);
        EXPECT_EQ(pixel(24, 15), c.dest);
        artist.end_scene();
    }
}

TEST_F(GlTest, TheAlphaTestDropsOnlyAlphaZero)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(color_of(rgb(40, 40, 40)));
    artist.set_render_state(render_state::blend_opaque); // any pixel that passed would show
    artist.fill_rect(Rect<float>(2, 2, 6, 6), color_of(argb(0, 255, 0, 0)));
    artist.fill_rect(Rect<float>(10, 2, 6, 6), color_of(argb(1, 0, 255, 0)));
    // A texel of alpha 0 is dropped even under an opaque vertex.
    SharedPtr<DXTexture> t = texture(2, 1, {0x00FFFFFFu, 0xFFFFFFFFu});
    // Texel alpha times vertex alpha decides: 0 × 1 drops the left pixel, and the right one shows
    // white times blue.
    artist.draw_texture(t.get(), Rect<float>(20, 2, 2, 1), color_of(rgb(0, 0, 255)));
    artist.flush();
    expect_flat({2, 2, 8, 8}, rgb(40, 40, 40));
    // Alpha 1 of 255 is the smallest that passes, and with opaque blending it shows at full
    // strength.
    expect_flat({10, 2, 16, 8}, rgb(0, 255, 0));
    EXPECT_EQ(pixel(20, 2), rgb(40, 40, 40));
    EXPECT_EQ(pixel(21, 2), rgb(0, 0, 255));
    artist.end_scene();
}

TEST_F(GlTest, ATextureAtAWholePositionShowsExactlyItsTexels)
{
    DXArtist& artist = start_draw(make_window("win"));
    // 5 × 3 texels in an 8 × 4 texture; filtering is linear, so only exact alignment keeps them.
    std::vector<u32> px;
    // Neighbouring texels differ in at least one channel by 40 or more, so a shift or a blend
    // between texels can't go unnoticed.
    for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 5; ++x)
            px.push_back(rgb(x * 50, y * 100, 255 - x * 40));
    SharedPtr<DXTexture> t = texture(5, 3, px);
    // The sides are raised to powers of two, 5 to 8 and 3 to 4. Drawing must show the 5 by 3
    // picture and none of the filling.
    ASSERT_EQ(t->size(), Vector2<int>(8, 4));
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(Color(0, 0, 0, 1));
    artist.draw_texture(t.get(), Rect<float>(11, 7, 5, 3), Color(1, 1, 1, 1));
    artist.flush();
    // Reads one pixel more on each side than the picture covers, 7 by 5 in all, to catch bleeding
    // at the edges. Pixel (12, 8), for example, is got[2 * 7 + 2] and must equal px[1 * 5 + 1].
    const std::vector<u32> got = read({10, 6, 17, 11});
    for (int y = 6; y < 11; ++y)
        for (int x = 10; x < 17; ++x) {
            const bool in = x >= 11 && x < 16 && y >= 7 && y < 10;
            EXPECT_EQ(got[std::size_t(y - 6) * 7 + std::size_t(x - 10)],
                      in ? px[std::size_t(y - 7) * 5 + std::size_t(x - 11)] : rgb(0, 0, 0))
                << x << "," << y;
        }
    artist.end_scene();
}

TEST_F(GlTest, TheSecondTextureModulatesOrBlendsByTheFactorAlpha)
{
    DXArtist& artist = start_draw(make_window("win"));
    SharedPtr<DXTexture> first = texture(1, 1, {rgb(85, 255, 255)});
    // Texel 1 of the second texture is sampled with the second coordinates.
    SharedPtr<DXTexture> second = texture(2, 1, {rgb(255, 255, 255), rgb(255, 51, 0)});
    const Color white(1, 1, 1, 1);
    // The last two numbers are the second coordinates. In a texture two texels wide, 0.75 is the
    // centre of texel 1, so linear filtering returns that texel alone.
    const Vertex q[4] = {{0, 0, white, 0, 0, 0.75f, 0.5f},
                         {8, 0, white, 1, 0, 0.75f, 0.5f},
                         {8, 8, white, 1, 1, 0.75f, 0.5f},
                         {0, 8, white, 0, 1, 0.75f, 0.5f}};
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(Color(0, 0, 0, 1));
    artist.set_render_state(render_state::blend_opaque);
    artist.set_textures(first.get(), second.get());
    artist.draw_quad(q);
    artist.flush();
    // The product of both textures: 85 × 255, 255 × 51 and 255 × 0, each over 255.
    expect_flat({0, 0, 8, 8}, rgb(85, 51, 0));

    // second × factor alpha + first × (1 − factor alpha), factor alpha 0.2.
    artist.set_render_state(render_state::blend_opaque | render_state::second_blend);
    artist.set_texture_factor(Color(1, 1, 1, 0.2f));
    artist.push_transform(Vector2<float>(10, 0));
    artist.draw_quad(q);
    artist.flush();
    // Red is 255 × 0.2 + 85 × 0.8 = 119, green 51 × 0.2 + 255 × 0.8 = 214.2, blue 255 × 0.8 = 204.
    expect_flat({10, 0, 18, 8}, rgb(119, 214, 204));

    // Without a second texture the first stage's result passes on.
    artist.clear_second_texture();
    // The earlier shift is still on the stack and the two add up, so this quad lands at x 20.
    artist.push_transform(Vector2<float>(10, 0));
    artist.draw_quad(q);
    artist.flush();
    expect_flat({20, 0, 28, 8}, rgb(85, 255, 255));
    artist.end_scene();
}

TEST_F(GlTest, LinesRunThroughPixelCentres)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(Color(0, 0, 0, 1));
    artist.set_render_state(render_state::blend_opaque);
    // No colour is passed, and the line comes out red. The checks stay two pixels inside its ends,
    // so they say nothing about the end pixels themselves.
    artist.draw_line(Vector2<float>(2, 10), Vector2<float>(20, 10));
    artist.draw_frame(Rect<float>(30, 20, 10, 6), Color(0, 1, 0, 1));
    artist.flush();
    expect_flat({4, 10, 18, 11}, rgb(255, 0, 0));
    expect_flat({4, 9, 18, 10}, rgb(0, 0, 0));
    expect_flat({4, 11, 18, 12}, rgb(0, 0, 0));
    // The frame's rows and columns are the rectangle's outermost pixels.
    expect_flat({32, 20, 38, 21}, rgb(0, 255, 0));
    expect_flat({32, 25, 38, 26}, rgb(0, 255, 0));
    expect_flat({30, 22, 31, 24}, rgb(0, 255, 0));
    expect_flat({39, 22, 40, 24}, rgb(0, 255, 0));
    // The frame covers columns 30 to 39 and rows 20 to 25, so everything from 31 to 38 and 21 to
    // 24 must stay black.
    expect_flat({31, 21, 39, 25}, rgb(0, 0, 0));
    artist.end_scene();
}

TEST_F(GlTest, TheLetterboxKeepsTheDesignAreaBetweenBars)
{
    // A 32 × 16 design on a 64 × 48 screen in full screen: shown twice as large at rows 8 to 39.
    attach("wide { name wide\n fullscreen true\n color_depth 32\n size \"(32,16)\"\n fixed true }\n");
    // The scale is the smaller of 64/32 = 2 and 48/16 = 3. The design becomes 64 by 32, and the 16
    // rows left over make two bars of 8.
    SharedPtr<TestWindow> window = make_window("wide", {64, 48, 32, 60});
    ASSERT_TRUE(window->fullscreen());
    DXArtist& artist = start_draw(window);
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(color_of(rgb(0, 0, 255))); // the whole target, bars included
    artist.set_render_state(render_state::blend_opaque);
    // The order matters: the clear before this line paints the bars, and the one after it is held
    // to the design area.
    artist.push_scissor(Rect<float>(0, 0, 32, 16));
    artist.clear(Color(0, 0, 0, 1)); // the design area only
    artist.fill_rect(Rect<float>(-10, -10, 60, 40), color_of(rgb(0, 255, 0))); // clipped to the area
    artist.fill_rect(Rect<float>(8, 4, 8, 4), color_of(rgb(255, 0, 0)));
    artist.flush();
    expect_flat({0, 0, 64, 8}, rgb(0, 0, 255));
    expect_flat({0, 40, 64, 48}, rgb(0, 0, 255));
    expect_flat({0, 9, 64, 15}, rgb(0, 255, 0));
    expect_flat({0, 25, 64, 39}, rgb(0, 255, 0));
    // The 8 by 4 rectangle at (8, 4) doubles to columns 16 to 31 and rows 16 to 23, the 8 rows of
    // the bar included. Checks keep a pixel away from such edges.
    expect_flat({17, 17, 31, 23}, rgb(255, 0, 0));
    expect_flat({0, 17, 15, 23}, rgb(0, 255, 0));
    expect_flat({33, 17, 64, 23}, rgb(0, 255, 0));

    // A snapshot holds the picture without the bars.
    SharedPtr<Texture> shot = artist.snapshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->image_size(), Vector2<int>(64, 32));
    // Snapshot rows count from the top of the design, so row 12 here is screen row 20. The mask
    // leaves out the alpha byte.
    EXPECT_EQ(shot->pixel({2, 2}) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(shot->pixel({20, 12}) & 0xFFFFFFu, 0xFF0000u);
    artist.pop_scissor();
    artist.end_scene();
}

TEST_F(GlTest, ASnapshotLetGoLendsItsTextureToTheNext)
{
    expect_snapshots_take_only_free_textures(start_draw(make_window("win")));
}

TEST_F(GlTest, AForcedClientSizeShowsTheWholeDesignAreaLetterboxed)
{
    APIWindow* api = start_main_window();
    ASSERT_NE(api, nullptr);
    SharedPtr<Window> window(api);
    DXArtist& artist = start_draw(window);

    // Another client sizes the window to 32 × 36: the design shows at half size, rows 6 to 29.
    api->platform_window()->set_client_size(32, 36);
    // The new size is asserted only after the window's events have been pumped.
    api->pump();
    ASSERT_EQ(api->size(), Vector2<int>(32, 36));
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(Color(0, 0, 0, 1));
    artist.set_render_state(render_state::blend_opaque);
    artist.fill_rect(Rect<float>(0, 0, 64, 48), color_of(rgb(0, 255, 0)));
    artist.fill_rect(Rect<float>(0, 0, 8, 8), color_of(rgb(255, 0, 0)));
    artist.fill_rect(Rect<float>(56, 40, 8, 8), color_of(rgb(0, 0, 255)));
    artist.flush();
    expect_flat({0, 0, 32, 6}, rgb(0, 0, 0));
    expect_flat({0, 30, 32, 36}, rgb(0, 0, 0));
    expect_flat({0, 6, 4, 10}, rgb(255, 0, 0));
    // The far corner (56, 40) maps to (28, 20 + 6), which checks scale and offset together.
    expect_flat({28, 26, 32, 30}, rgb(0, 0, 255));
    expect_flat({4, 10, 28, 26}, rgb(0, 255, 0));
    artist.end_scene();
    // The draw service stops before the window it draws into.
    DXDraw::stop_service();
    APIWindow::stop_service(api);
}

TEST_F(GlTest, TheDrawServiceDrawsIntoTheMainWindow)
{
    APIWindow* api = start_main_window();
    ASSERT_NE(api, nullptr);
    SharedPtr<Window> window(api);
    ASSERT_NE(DXDraw::native_window(api), nullptr);
    DXArtist& artist = start_draw(window);
    EXPECT_EQ(draw().screens()[0]->present_parameters().device_window, DXDraw::native_window(api));
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(Color(0, 0, 0, 1));
    // Three different channel values, so swapped channels would show.
    artist.fill_rect(Rect<float>(10, 10, 20, 10), color_of(rgb(255, 128, 1)));
    artist.flush();
    expect_flat({10, 10, 30, 20}, rgb(255, 128, 1));
    EXPECT_EQ(pixel(9, 10), rgb(0, 0, 0));
    artist.end_scene();
    DXDraw::stop_service();
    APIWindow::stop_service(api);
}

TEST_F(GlTest, WithoutAWindowTheServiceOpensAHiddenOneAndClosesIt)
{
    attach("hidden { name dxdraw\n default_window { name hidden_window\n fullscreen false\n color_depth 32\n"
           " size \"(32,32)\"\n fixed true\n caption \"\"\n max_display_frequency 60 } }\n");
    // With an empty window pointer the service builds its own window from the default_window entry
    // of this skin. No screen is made for it, though the device exists.
    DXDraw::start_service(SkinPath("hidden"), SharedPtr<Window>());
    ASSERT_NE(DXDraw::instance(), nullptr);
    EXPECT_FALSE(draw().window_given());
    ASSERT_TRUE(draw().window());
    EXPECT_EQ(draw().window()->name(), "hidden_window");
    EXPECT_FALSE(draw().window()->is_visible());
    EXPECT_NE(draw().device(), nullptr);
    EXPECT_TRUE(draw().screens().empty());
    // Counted while the service runs, so the difference after the stop is exactly what it took
    // down.
    const std::size_t services = mainframe().services().size();
    DXDraw::stop_service();
    // Both the draw service and its window are gone.
    EXPECT_EQ(mainframe().services().size(), services - 2);
}

} // namespace
} // namespace tev::test
