// The draw service, its screens and the Direct3D-style artist on the recording device: what reaches
// the device, the cooperative-level sequences, format changes and the start and stop.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>

#include "platform/gfx/devicecore.h"
#include "tests/engine/render/rendertest.h"

namespace tev::test {
namespace {

using gfx::Call;
using gfx::DrawRecord;
using gfx::PrimitiveType;
using gfx::RenderState;
using gfx::StageState;
using testing::HasSubstr;

// Counts occurrences that do not overlap, since each search resumes after the last match. The
// piece must not be empty: the position would then never advance. Tests use this where a log line
// must appear an exact number of times, which a substring match cannot show.
int count_of(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

// A device texture of the given pixels (ARGB rows), padded as the textures are.
SharedPtr<DXTexture> make_texture(int w, int h, const std::vector<u32>& px, u32 request = 0)
{
    // Needs a running draw service, because the texture is created on its device. The pixel vector
    // must hold at least w * h values, and nothing here checks that.
    SharedPtr<DXTexture> t(new DXTexture(request));
    EXPECT_TRUE(t->create_empty(*DXDraw::instance()->device(), {w, h}, gfx::Format::a8r8g8b8));
    gfx::LockedRect lr;
    EXPECT_TRUE(t->lock(lr, false));
    // Copies row by row because the locked surface has its own pitch, which may be wider than w *
    // 4 bytes. The source rows are packed without gaps.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<u8*>(lr.bits) + y * lr.pitch, px.data() + y * w, std::size_t(w) * 4);
    t->unlock();
    return t;
}

// A rectangle of a page, as atlas entries are: the page's handle, coordinates inside the page.
class PageRegion : public Texture {
public:
    // Keeps a reference to the page, so the page must outlive the region. The texture size is the
    // page's while the image size is the rectangle's, as the coordinates refer to the whole page
    // but the picture is only the part.
    PageRegion(DXTexture& page, Rect<int> r) : m_page(page), m_rect(r)
    {
        m_width = page.width();
        m_height = page.height();
        m_image_width = r.width;
        m_image_height = r.height;
    }
    // Handing out the page's own handle lets two regions of one page count as the same device
    // texture, so their quads can go into one batch.
    gfx::Texture* native_handle() const override { return m_page.native_handle(); }
    void mix(Texture*) override {}
    u32 pixel(Vector2<int> t) override { return m_page.pixel(t + Vector2<int>(m_rect.x, m_rect.y)); }
    u32 pixel_at(Vector2<float>) override { return 0; }
    // Ignores placement, offsets and sizes and gives the fixed rectangle of the page. For {8, 0,
    // 8, 8} on a page 16 wide, u runs from 8 / 16 = 0.5 to 16 / 16 = 1.
    void uv_rect(Rect<float>& uv, Vector2<float>, ArtTexturePlacement, Vector2<int>, Vector2<int>) const override
    {
        uv = uv_of_rect(m_rect);
    }

private:
    DXTexture& m_page;
    Rect<int> m_rect;
};

// A batch holds 1000 quads, or 4000 vertices. The 1001st quad does not fit, so the full batch is
// drawn and that quad starts a new one, which end_scene draws with its 4 vertices.
TEST_F(RecTest, ThousandAndOneQuadsAreDrawnAs4000Then4Vertices)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    for (int i = 0; i < 1001; ++i)
        quad(artist, float(i % 60), 1, 2, 2, Color(1, 0.5f, 0, 1));
    artist.end_scene();

    const std::vector<DrawRecord>& draws = device().draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].indexed);
    EXPECT_EQ(draws[0].type, PrimitiveType::triangle_list);
    EXPECT_EQ(draws[0].num_vertices, 4000u);
    EXPECT_EQ(draws[0].primitive_count, 2000u);
    EXPECT_EQ(draws[1].num_vertices, 4u);
    EXPECT_EQ(draws[1].primitive_count, 2u);
    // Two triangles per quad from the static indices: (0, 1, 2) and (2, 3, 0).
    const std::vector<gfx::DeviceVertex> tri = draws[1].primitive_vertices();
    // The list is expanded through the indices, so entries 0 to 5 are corners 0, 1, 2, 2, 3, 0.
    // Entry 4 is therefore corner 3, the lower left one at (40, 3), and entry 3 repeats corner 2.
    ASSERT_EQ(tri.size(), 6u);
    EXPECT_EQ(tri[0].x, 40.0f); // quad 1000 at 1000 % 60
    EXPECT_EQ(tri[1].x, 42.0f);
    EXPECT_EQ(tri[2].y, 3.0f);
    EXPECT_EQ(tri[3].y, 3.0f);
    EXPECT_EQ(tri[4].x, 40.0f);
    EXPECT_EQ(tri[4].y, 3.0f);
    EXPECT_EQ(tri[0].z, 0.5f);
    // The green of 0.5 becomes 127, as 0.5 * 255 = 127.5 is cut down and not rounded up.
    EXPECT_EQ(tri[0].color, rgb(255, 127, 0));
    EXPECT_EQ(device().present_count(), 1u);
}

// Batches break on a change of the device texture, not of the Texture object. The two regions
// differ as objects but share the page's handle, so 2 quads make 8 vertices in the first draw, and
// the separate texture forces the second.
TEST_F(RecTest, SubTexturesOfOnePageShareABatch)
{
    DXArtist& artist = start_draw(make_window("win"));
    std::vector<u32> px(16 * 8, rgb(0, 0, 255));
    SharedPtr<DXTexture> page = make_texture(16, 8, px);
    SharedPtr<DXTexture> other = make_texture(4, 4, std::vector<u32>(16, rgb(255, 0, 0)));
    PageRegion left(*page, {0, 0, 8, 8});
    PageRegion right(*page, {8, 0, 8, 8});

    ASSERT_TRUE(artist.begin_scene());
    artist.draw_texture(&left, Rect<float>(0, 0, 8, 8), Color(1, 1, 1, 1));
    artist.draw_texture(&right, Rect<float>(8, 0, 8, 8), Color(1, 1, 1, 1));
    artist.draw_texture(other.get(), Rect<float>(16, 0, 4, 4), Color(1, 1, 1, 1));
    artist.end_scene();

    const std::vector<DrawRecord>& draws = device().draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].num_vertices, 8u);
    ASSERT_TRUE(draws[0].textures[0]);
    EXPECT_EQ(draws[0].textures[0]->handle, page->native_handle());
    // Vertex 4 is the first corner of the second quad, so this also shows that each region kept
    // its own coordinates inside the shared batch.
    EXPECT_EQ(draws[0].vertices[4].u0, 0.5f); // the right half of the page
    EXPECT_EQ(draws[0].vertices[5].u0, 1.0f);
    EXPECT_EQ(draws[1].textures[0]->handle, other->native_handle());
    EXPECT_EQ(draws[1].textures[0]->pixel(0, 0), rgb(255, 0, 0));
}

// The first quad is drawn with clamped addressing. Setting the wrap bit must draw that batch
// before the device state changes, or the waiting quad would be drawn wrapped as well.
TEST_F(RecTest, OnlyTheWrapBitChangedStillFlushesAndSwitchesAddressing)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    quad(artist, 0, 0, 4, 4);
    artist.set_render_state(render_state::wrap);
    quad(artist, 4, 0, 4, 4);
    // Setting an unchanged word must not break the batch: quads two and three stay together, which
    // gives the 8 vertices expected of the second draw.
    artist.set_render_state(render_state::wrap); // the same word again
    quad(artist, 8, 0, 4, 4);
    artist.end_scene();

    const std::vector<DrawRecord>& draws = device().draws();
    ASSERT_EQ(draws.size(), 2u);
    const u32 clamp = u32(gfx::TextureAddress::clamp);
    const u32 wrap = u32(gfx::TextureAddress::wrap);
    for (int stage : {0, 1}) {
        EXPECT_EQ(draws[0].stage_state(stage, StageState::address_u), clamp);
        EXPECT_EQ(draws[1].stage_state(stage, StageState::address_u), wrap);
        EXPECT_EQ(draws[1].stage_state(stage, StageState::address_v), wrap);
    }
    EXPECT_EQ(draws[1].num_vertices, 8u);
    // Nothing else moved.
    EXPECT_EQ(draws[0].render_state(RenderState::src_blend), draws[1].render_state(RenderState::src_blend));
    EXPECT_EQ(draws[0].render_state(RenderState::dest_blend), draws[1].render_state(RenderState::dest_blend));
}

TEST_F(RecTest, DeviceStatesFollowTheArtist)
{
    DXArtist& artist = start_draw(make_window("win"));
    SharedPtr<DXTexture> first = make_texture(2, 2, std::vector<u32>(4, rgb(1, 2, 3)));
    SharedPtr<DXTexture> second = make_texture(2, 2, std::vector<u32>(4, rgb(4, 5, 6)));
    ASSERT_TRUE(artist.begin_scene());
    struct Mode {
        int mode;
        gfx::Blend src;
        gfx::Blend dst;
    };
    using gfx::Blend;
    // Modes 6 and 7 expect the same blend pair as mode 0, so they pin down what the artist does
    // with the values past the five special modes.
    const Mode modes[] = {{0, Blend::src_alpha, Blend::inv_src_alpha}, {1, Blend::src_alpha, Blend::one},
                          {2, Blend::dest_color, Blend::zero},        {3, Blend::one, Blend::zero},
                          {4, Blend::inv_dest_color, Blend::one},     {5, Blend::dest_color, Blend::src_color},
                          {6, Blend::src_alpha, Blend::inv_src_alpha}, {7, Blend::src_alpha, Blend::inv_src_alpha}};
    for (const Mode& m : modes) {
        // Mode 0 goes in with the additional bit 0x20 set. The blend pair must still be that of
        // mode 0, so the mode has to be taken from the word without that bit.
        artist.set_render_state(u32(m.mode) | (m.mode == 0 ? 0x20u : 0u));
        quad(artist, 0, 0, 1, 1);
        // Without the flush the quad would still wait in the batch, and back() would give the
        // record of an earlier mode or none at all.
        artist.flush();
        const DrawRecord& d = device().draws().back();
        EXPECT_EQ(d.render_state(RenderState::src_blend), u32(m.src)) << m.mode;
        EXPECT_EQ(d.render_state(RenderState::dest_blend), u32(m.dst)) << m.mode;
    }

    // Both textures and the factor are set before the quad, so record 8 shows the plain
    // two-texture case. Only the second_blend state differs for record 9, which isolates the
    // switch of stage 1 from modulate to blending by the factor's alpha.
    artist.set_textures(first.get(), second.get());
    artist.set_texture_factor(Color(1, 1, 1, 0.2f));
    quad(artist, 0, 0, 1, 1);
    artist.set_render_state(render_state::second_blend);
    quad(artist, 0, 0, 1, 1);
    artist.clear_second_texture();
    // The first texture is still set here, yet the fill must reach the device with both stages
    // empty, so fill_rect has to do without the current texture by itself.
    artist.fill_rect(Rect<float>(0, 0, 2, 2), Color(1, 1, 1, 1));
    artist.end_scene();

    const std::vector<DrawRecord>& d = device().draws();
    // Eight flushed modes take records 0 to 7, then come the modulated quad, the second_blend quad
    // and the fill, at indices 8, 9 and 10.
    ASSERT_EQ(d.size(), 11u);
    const DrawRecord& modulate = d[8];
    EXPECT_EQ(modulate.textures[0]->handle, first->native_handle());
    EXPECT_EQ(modulate.textures[1]->handle, second->native_handle());
    EXPECT_EQ(modulate.stage_state(1, StageState::color_op), u32(gfx::TextureOp::modulate));
    EXPECT_EQ(modulate.stage_state(1, StageState::alpha_op), u32(gfx::TextureOp::modulate));
    // The factor's alpha of 0.2 becomes 0.2 * 255 = 51, and it stands in the top byte of the ARGB
    // word.
    EXPECT_EQ(modulate.render_state(RenderState::texture_factor), argb(51, 255, 255, 255));
    EXPECT_EQ(d[9].stage_state(1, StageState::color_op), u32(gfx::TextureOp::blend_factor_alpha));
    const DrawRecord& fill = d[10];
    EXPECT_FALSE(fill.textures[0]);
    EXPECT_FALSE(fill.textures[1]);
    EXPECT_EQ(fill.stage_state(1, StageState::color_op), u32(gfx::TextureOp::select_arg1));

    // The fixed states of the device objects.
    EXPECT_EQ(fill.render_state(RenderState::alpha_test_enable), 1u);
    EXPECT_EQ(fill.render_state(RenderState::alpha_ref), 1u);
    EXPECT_EQ(fill.render_state(RenderState::alpha_func), u32(gfx::Cmp::greater_equal));
    EXPECT_EQ(fill.render_state(RenderState::alpha_blend_enable), 1u);
    EXPECT_EQ(fill.render_state(RenderState::cull_mode), u32(gfx::Cull::none));
    EXPECT_EQ(fill.stage_state(0, StageState::color_op), u32(gfx::TextureOp::modulate));
    EXPECT_EQ(fill.stage_state(1, StageState::color_arg2), u32(gfx::TextureArg::current));
    EXPECT_EQ(fill.stage_state(0, StageState::min_filter), u32(gfx::TextureFilter::linear));
}

// A line and a triangle differ in primitive type, so they cannot share a batch, and neither uses
// the quad indices. Line ends are moved by half a pixel, (2, 3) to (2.5, 3.5), while the
// triangle's corners stay where they were given.
TEST_F(RecTest, LinesAndTrianglesAreDrawnAsLists)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    artist.draw_line(Vector2<float>(2, 3), Vector2<float>(10, 3));
    const Vertex tri[3] = {{1, 1, Color(1, 1, 1, 1)}, {5, 1, Color(1, 1, 1, 1)}, {1, 5, Color(1, 1, 1, 1)}};
    artist.draw_triangle(tri);
    artist.end_scene();
    const std::vector<DrawRecord>& d = device().draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].type, PrimitiveType::line_list);
    EXPECT_FALSE(d[0].indexed);
    EXPECT_EQ(d[0].primitive_count, 1u);
    EXPECT_EQ(d[0].vertices[0].x, 2.5f);
    EXPECT_EQ(d[0].vertices[0].y, 3.5f);
    EXPECT_EQ(d[0].vertices[1].x, 10.5f);
    EXPECT_EQ(d[1].type, PrimitiveType::triangle_list);
    EXPECT_FALSE(d[1].indexed);
    EXPECT_EQ(d[1].vertices[2].y, 5.0f);
}

// Pushing a scissor must draw the waiting quad under the old viewport first, hence two records.
// The second viewport equals the scissor because design and window have the same scale here.
TEST_F(RecTest, ScissorBecomesViewportAndProjection)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    quad(artist, 0, 0, 1, 1);
    artist.push_scissor(Rect<float>(8, 4, 32, 24));
    quad(artist, 10, 10, 1, 1);
    artist.end_scene();
    const std::vector<DrawRecord>& d = device().draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].viewport, (gfx::Viewport{0, 0, 64, 48, 0.0f, 1.0f}));
    EXPECT_EQ(d[1].viewport, (gfx::Viewport{8, 4, 32, 24, 0.0f, 1.0f}));
    // Design (8, 4) lands on the corner of the clip space, after the half-pixel shift.
    gfx::Vec4 corner = gfx::transform_point(d[1].projection, 8.5f, 4.5f, 0.5f);
    EXPECT_FLOAT_EQ(corner.x, -1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    // The far corner is 8 + 32 = 40 and 4 + 24 = 28, each with the half pixel added. Together with
    // the near corner it fixes both scale and offset of the projection; y is turned over, so the
    // bottom is -1.
    gfx::Vec4 far = gfx::transform_point(d[1].projection, 40.5f, 28.5f, 0.5f);
    EXPECT_FLOAT_EQ(far.x, 1.0f);
    EXPECT_FLOAT_EQ(far.y, -1.0f);
    EXPECT_EQ(d[1].view, gfx::Matrix4::identity());
}

// A scissor of width 0 would mean a division by zero in the projection. The viewport becomes empty
// but the projection stays as it was, and the quad drawn inside never becomes a draw call.
TEST_F(RecTest, AnEmptyScissorReachesTheDeviceAsAnEmptyViewport)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    quad(artist, 0, 0, 1, 1);
    artist.flush();
    // Taken by value after a flush, so it holds the projection really used by the first quad and
    // can be compared after the push.
    const gfx::Matrix4 before = device().transform(gfx::TransformType::projection);
    artist.push_scissor(Rect<float>(10, 10, 0, 20));
    EXPECT_EQ(device().viewport().width, 0u);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(std::isfinite(device().transform(gfx::TransformType::projection).m[r][c]));
    EXPECT_EQ(device().transform(gfx::TransformType::projection), before);
    quad(artist, 10, 10, 5, 5);
    artist.pop_scissor();
    artist.end_scene();
    EXPECT_EQ(device().draws().size(), 1u);
}

TEST_F(RecTest, ScreenRectCoversTheLetterboxBars)
{
    // A 32 × 16 design shown on a 64 × 48 desktop in full screen: 64 × 32 at y 8.
    attach("wide { name wide\n fullscreen true\n color_depth 32\n size \"(32,16)\"\n fixed true }\n");
    SharedPtr<TestWindow> window = make_window("wide", {64, 48, 32, 60});
    ASSERT_TRUE(window->fullscreen());
    DXArtist& artist = start_draw(window);
    // The scale is the smaller of 64 / 32 = 2 and 48 / 16 = 3, so the picture takes 64 x 32
    // pixels. That leaves 8 pixels above and below, or 4 design units each: y starts at -4 and the
    // height is 48 / 2 = 24.
    EXPECT_EQ(artist.screen_rect(), Rect<float>(0, -4, 32, 24));
    ASSERT_TRUE(artist.begin_scene());
    // With no scissor the viewport is the whole target, bars included. Only the scissor of the
    // design's size narrows it to the picture at y 8.
    EXPECT_EQ(device().viewport(), (gfx::Viewport{0, 0, 64, 48, 0.0f, 1.0f}));
    artist.push_scissor(Rect<float>(0, 0, 32, 16));
    EXPECT_EQ(device().viewport(), (gfx::Viewport{0, 8, 64, 32, 0.0f, 1.0f}));
    artist.end_scene();
}

// While the device is lost and cannot be reset yet, begin_scene returns false, leaves no current
// screen and writes no log, so a long loss does not fill the log with a line per frame.
TEST_F(RecTest, LostDeviceSkipsFramesSilentlyThenRestoresOnce)
{
    DXArtist& artist = start_draw(make_window("win"));
    LogCapture log("dxdraw");
    device().lose();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(artist.begin_scene());
        EXPECT_EQ(draw().current_screen(), nullptr);
    }
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(device().present_count(), 0u);

    device().make_resettable();
    // Forgets the calls made so far, so that a Reset found below can only come from the restoring
    // frame.
    device().clear_calls();
    ASSERT_TRUE(artist.begin_scene());
    EXPECT_EQ(count_of(log.text(), "Restoring begin."), 1);
    EXPECT_EQ(count_of(log.text(), "Restoring success."), 1);
    EXPECT_THAT(device().call_names(), HasSubstr("Reset"));
    quad(artist, 0, 0, 1, 1);
    quad(artist, 1, 0, 1, 1);
    artist.end_scene();

    // The buffers were made again: the indices of both quads, drawn as 4 triangles from 8 vertices.
    const DrawRecord& d = device().draws().back();
    EXPECT_EQ(d.num_vertices, 8u);
    EXPECT_EQ(d.primitive_count, 4u);
    // The second quad repeats the pattern of the first with 4 added to each index. The index
    // buffer is filled once and not per frame, so its content has to be written again after a
    // reset.
    EXPECT_EQ(d.indices, (std::vector<u32>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(d.render_state(RenderState::alpha_test_enable), 1u);
    EXPECT_TRUE(draw().screens()[0]->valid());

    // The last quad's indices were written again too.
    ASSERT_TRUE(artist.begin_scene());
    // Exactly 1000 quads fill the batch and use the whole index buffer: 1000 * 6 = 6000 indices,
    // the last quad starting at vertex 999 * 4 = 3996.
    for (int i = 0; i < 1000; ++i)
        quad(artist, 0, 0, 1, 1);
    artist.end_scene();
    const std::vector<u32>& full = device().draws().back().indices;
    ASSERT_EQ(full.size(), 6000u);
    EXPECT_EQ(std::vector<u32>(full.end() - 6, full.end()), (std::vector<u32>{3996, 3997, 3998, 3998, 3999, 3996}));
}

// Covers a device that was already resettable when the frame began, with no skipped frame before
// it. One begin_scene call must both reset it and open the scene.
TEST_F(RecTest, ADeviceAwaitingResetIsResetBeforeTheFrame)
{
    DXArtist& artist = start_draw(make_window("win"));
    LogCapture log("dxdraw");
    device().lose();
    device().make_resettable();
    EXPECT_TRUE(device().awaits_reset());
    ASSERT_TRUE(artist.begin_scene());
    artist.end_scene();
    EXPECT_FALSE(device().awaits_reset());
    EXPECT_EQ(count_of(log.text(), "Restoring success."), 1);
    EXPECT_EQ(device().present_count(), 1u);
}

TEST_F(RecTest, AFailedResetIsLoggedAndTriedAgainNextFrame)
{
    DXArtist& artist = start_draw(make_window("win"));
    LogCapture log("dxdraw");
    device().lose();
    device().make_resettable();
    // The failure is armed for one call, so the first reset fails and the next frame's succeeds.
    // The code in the log is the result printed as a signed 32-bit number.
    device().fail_next(Call::reset, gfx::Result::out_of_video_memory);
    EXPECT_FALSE(artist.begin_scene());
    EXPECT_THAT(log.text(), HasSubstr("Reset error, code: -2005532292"));
    EXPECT_FALSE(draw().screens()[0]->valid());
    EXPECT_TRUE(device().awaits_reset());

    ASSERT_TRUE(artist.begin_scene());
    // Each attempt logs its own beginning, so two frames give two, but only the second gets as far
    // as success.
    EXPECT_EQ(count_of(log.text(), "Restoring begin."), 2);
    EXPECT_EQ(count_of(log.text(), "Restoring success."), 1);
    quad(artist, 0, 0, 1, 1);
    artist.end_scene();
    EXPECT_EQ(device().draws().size(), 1u);
}

// Here the reset itself works and a later step fails: the artist cannot create its index buffer
// again. begin_scene must still return false, since a scene without buffers could not draw, and
// the failure has to leave the screen in a state from which the next frame can retry.
TEST_F(RecTest, ScreensThatCannotBeRestoredSkipTheFrameUntilTheyCan)
{
    DXArtist& artist = start_draw(make_window("win"));
    LogCapture log("dxdraw");
    LogCapture errors("error");
    device().lose();
    device().make_resettable();
    device().fail_next(Call::create_index_buffer);
    EXPECT_FALSE(artist.begin_scene());
    EXPECT_THAT(log.text(), HasSubstr("ERROR: Can't reinit DXArtist."));
    EXPECT_THAT(log.text(), HasSubstr("Scenes init failed."));
    EXPECT_THAT(errors.text(), HasSubstr("Can't create D3D index buffer"));

    // The device is usable now; the screen resets it once more and comes back.
    ASSERT_TRUE(artist.begin_scene());
    EXPECT_THAT(log.text(), HasSubstr("Restoring success."));
    quad(artist, 0, 0, 1, 1);
    artist.end_scene();
    EXPECT_EQ(device().draws().size(), 1u);
}

// The vertex buffer is locked as the scene begins, so the armed failure hits begin_scene. The
// scene still opens and is presented; only the quads are lost, and filling more than a whole batch
// checks that running over its end without a locked buffer is harmless.
TEST_F(RecTest, AFailedVertexLockDropsTheBatch)
{
    DXArtist& artist = start_draw(make_window("win"));
    LogCapture errors("error");
    device().fail_next(Call::lock_vertex_buffer);
    ASSERT_TRUE(artist.begin_scene());
    EXPECT_THAT(errors.text(), HasSubstr("Can't lock vertex buffer"));
    for (int i = 0; i < 1500; ++i)
        quad(artist, 0, 0, 1, 1);
    artist.end_scene();
    EXPECT_TRUE(device().draws().empty());
    EXPECT_EQ(device().present_count(), 1u);

    // A lock failing in the middle of a frame drops the rest of that frame only.
    ASSERT_TRUE(artist.begin_scene());
    // Armed after begin_scene has taken its lock, so the first 1000 quads are drawn as 4000
    // vertices. The lock for the next batch then fails, and the other 500 quads are dropped.
    device().fail_next(Call::lock_vertex_buffer);
    for (int i = 0; i < 1500; ++i)
        quad(artist, 0, 0, 1, 1);
    artist.end_scene();
    ASSERT_EQ(device().draws().size(), 1u);
    EXPECT_EQ(device().draws()[0].num_vertices, 4000u);

    ASSERT_TRUE(artist.begin_scene());
    quad(artist, 0, 0, 1, 1);
    artist.end_scene();
    // The record list runs on across frames: one draw from the broken frame and one from this,
    // which shows that the lock is tried afresh with each scene.
    EXPECT_EQ(device().draws().size(), 2u);
}

// A change of size resets within the signal, as the back buffer must fit the window. A change of
// activation is only posted as a task and takes effect when the mainframe steps.
TEST_F(RecTest, ResizeResetsAtOnceActivationOnTheNextStep)
{
    SharedPtr<TestWindow> window = make_window("win");
    DXArtist& artist = start_draw(window);
    LogCapture log("dxdraw");
    device().clear_calls();

    window->resize_client({80, 60});
    EXPECT_THAT(device().call_names(), HasSubstr("Reset"));
    EXPECT_EQ(device().present_parameters().back_buffer_width, 80u);
    EXPECT_EQ(device().present_parameters().back_buffer_height, 60u);
    EXPECT_THAT(log.text(), HasSubstr("Window_format_changed."));
    EXPECT_TRUE(draw().screens()[0]->valid());

    // Cleared again, or the Reset of the resize would be found and the check that activation alone
    // does not reset would fail.
    device().clear_calls();
    window->activate_signal.emit(false);
    EXPECT_EQ(device().call_names().find("Reset"), std::string::npos);
    mainframe().step();
    EXPECT_THAT(device().call_names(), HasSubstr("Reset"));

    ASSERT_TRUE(artist.begin_scene());
    quad(artist, 0, 0, 1, 1);
    artist.end_scene();
    EXPECT_EQ(device().draws().size(), 1u);
}

// The posted task outlives the service, so it must cope with the screen and the service being gone
// by the time it runs.
TEST_F(RecTest, AnActivationPostedBeforeTheServiceStopsDoesNothingLater)
{
    SharedPtr<TestWindow> window = make_window("win");
    start_draw(window);
    window->activate_signal.emit(true);
    DXDraw::stop_service();
    EXPECT_EQ(DXDraw::instance(), nullptr);
    // Steps until no task is left, so the posted one has surely run before the connections are
    // counted.
    while (mainframe().task_count() > 0)
        mainframe().step();
    // The screen's connections went with it.
    EXPECT_EQ(window->resize_signal.connection_count(), 0u);
    EXPECT_EQ(window->activate_signal.connection_count(), 0u);
}

TEST_F(RecTest, ClearReachesTheBackBufferAndSnapshotCopiesThePicture)
{
    DXArtist& artist = start_draw(make_window("win"));
    EXPECT_EQ(device().back_buffer_pixel(3, 3), rgb(0, 0, 0)); // the service's first clear
    ASSERT_TRUE(artist.begin_scene());
    artist.clear(Color(0.2f, 0.4f, 0.6f, 1));
    SharedPtr<Texture> shot = artist.snapshot();
    artist.end_scene();
    ASSERT_TRUE(shot);
    // The back buffer is 64 x 48 but the texture is padded to 64 x 64. The image size keeps the
    // real extent, and users of the snapshot need it to leave out the 16 padding rows.
    EXPECT_EQ(shot->width(), 64);
    EXPECT_EQ(shot->height(), 64);
    EXPECT_EQ(shot->image_width(), 64);
    EXPECT_EQ(shot->image_height(), 48);
    // Alpha is masked off and only the colour compared: 0.2, 0.4 and 0.6 of 255 are 51, 102 and
    // 153, or 0x33, 0x66 and 0x99.
    EXPECT_EQ(shot->pixel({10, 20}) & 0xFFFFFFu, 0x336699u);
}

TEST_F(RecTest, ASnapshotLetGoLendsItsTextureToTheNext)
{
    expect_snapshots_take_only_free_textures(start_draw(make_window("win")));
}

// Either step may fail, creating the texture or copying the back buffer into it, and both must
// give a null pointer and leave the scene open, so that end_scene still follows.
TEST_F(RecTest, SnapshotFailuresGiveNothing)
{
    DXArtist& artist = start_draw(make_window("win"));
    ASSERT_TRUE(artist.begin_scene());
    device().fail_next(Call::copy_rects);
    EXPECT_FALSE(artist.snapshot());
    device().fail_next(Call::create_texture);
    EXPECT_FALSE(artist.snapshot());
    artist.end_scene();

    // A window without a screen has nothing to copy.
    SharedPtr<TestWindow> stray = make_window("other");
    // This artist is made directly and not by get_screen, so the service has no screen for its
    // window.
    DXArtist loose(stray.get());
    EXPECT_FALSE(loose.snapshot());
}

// The window is the key: asking again for a known one returns the same artist and adds no screen.
// A new window gets a further screen with its own swap chain on the same device.
TEST_F(RecTest, GetScreenGivesTheMainArtistOrMakesAFurtherScreenOnce)
{
    SharedPtr<TestWindow> window = make_window("win");
    DXArtist& main_artist = start_draw(window);
    EXPECT_EQ(draw().get_screen(window), &main_artist);
    ASSERT_EQ(draw().screens().size(), 1u);

    SharedPtr<TestWindow> second = make_window("other");
    Artist* other = draw().get_screen(second);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, &main_artist);
    EXPECT_EQ(draw().get_screen(second), other);
    ASSERT_EQ(draw().screens().size(), 2u);
    EXPECT_NE(dynamic_cast<DXMultiScreen*>(draw().screens()[1].get()), nullptr);
    EXPECT_TRUE(draw().screens()[1]->valid());

    // Each screen draws into its own target, whatever was drawn before.
    ASSERT_TRUE(other->begin_scene());
    // The second window is drawn first, so record 0 is off the main target and record 1 is back on
    // it. Each begin_scene must therefore set its own target and viewport and not rely on what the
    // other left.
    quad(*other, 0, 0, 1, 1);
    other->end_scene();
    ASSERT_TRUE(main_artist.begin_scene());
    quad(main_artist, 0, 0, 1, 1);
    main_artist.end_scene();
    const std::vector<DrawRecord>& d = device().draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0].main_target);
    EXPECT_TRUE(d[1].main_target);
    EXPECT_EQ(d[0].viewport, (gfx::Viewport{0, 0, 32, 16, 0.0f, 1.0f}));

    // A reset for one window brings every screen back.
    window->resize_client({70, 50});
    EXPECT_TRUE(draw().screens()[0]->valid());
    EXPECT_TRUE(draw().screens()[1]->valid());
    ASSERT_TRUE(other->begin_scene());
    quad(*other, 0, 0, 1, 1);
    other->end_scene();
    EXPECT_EQ(device().draws().size(), 3u);
}

TEST_F(RecTest, AFurtherScreenWithoutASwapChainStaysInvalid)
{
    start_draw(make_window("win"));
    // Armed before get_screen, which is where the swap chain is made. The caller still gets an
    // artist and not null, so only valid() tells that the screen cannot be drawn to.
    device().fail_next(Call::create_swap_chain);
    SharedPtr<TestWindow> second = make_window("other");
    Artist* other = draw().get_screen(second);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(draw().screens()[1]->valid());
}

TEST_F(RecTest, RestoreWithoutARenderTargetLeavesTheArtistAlone)
{
    start_draw(make_window("win"));
    DXScreen& screen = *draw().screens()[0];
    // Released first so that the artist has no vertex buffer; whether it has one afterwards shows
    // if restore reached it.
    screen.release();
    device().fail_next(Call::render_target);
    EXPECT_FALSE(screen.restore());
    // The render target is fetched before the artist is set up again. When that fails, restore
    // stops early and the artist keeps no half-made buffers, so a second call can start from the
    // same state.
    EXPECT_EQ(screen.artist()->vertex_buffer(), nullptr);
    EXPECT_TRUE(screen.restore());
    EXPECT_NE(screen.artist()->vertex_buffer(), nullptr);
}

TEST_F(RecTest, PresentAndEndSceneFailuresAreLogged)
{
    DXArtist& artist = start_draw(make_window("win"));
    LogCapture log("dxdraw");
    ASSERT_TRUE(artist.begin_scene());
    // Both failures are armed for the same end_scene call and both must be logged, so a failed
    // EndScene does not keep the frame from being presented.
    device().fail_next(Call::present, gfx::Result::fail);
    device().fail_next(Call::end_scene, gfx::Result::fail);
    artist.end_scene();
    EXPECT_THAT(log.text(), HasSubstr("D3D::EndScene failed."));
    EXPECT_THAT(log.text(), HasSubstr("Present failed, code: -2147467259"));
}

// Presentation parameters ------------------------------------------------------------------------

TEST_F(RecTest, WindowedParametersTakeTheClientSizeAndDesktopFormat)
{
    // The desktop mode is changed before the service starts, because the parameters of the first
    // screen are filled during the start.
    adapter.desktop = {1280, 1024, 75, gfx::Format::x8r8g8b8};
    start_draw(make_window("win"));
    const gfx::PresentParameters& p = draw().screens()[0]->present_parameters();
    EXPECT_TRUE(p.windowed);
    EXPECT_EQ(p.back_buffer_width, 64u);
    EXPECT_EQ(p.back_buffer_height, 48u);
    EXPECT_EQ(p.back_buffer_format, gfx::Format::x8r8g8b8);
    EXPECT_EQ(p.back_buffer_count, 1u);
    EXPECT_EQ(p.swap_effect, gfx::SwapEffect::copy_vsync) << "vertical sync is on by default";
    EXPECT_FALSE(p.enable_auto_depth_stencil);

    // A client area of nothing gets a one-pixel back buffer.
    SharedPtr<TestWindow> window = make_window("other");
    // A windowed back buffer size of 0 has a special meaning in Direct3D, so an empty client area
    // is raised to 1 x 1 and not passed on as it is.
    window->resize_client({0, 0});
    gfx::PresentParameters q;
    draw().fill_present_parameters(window.get(), q);
    EXPECT_EQ(q.back_buffer_width, 1u);
    EXPECT_EQ(q.back_buffer_height, 1u);
}

// Either presenting waits for the display and the frame period is 0, or it does not and the period
// has to hold the frame rate back. The two must not both apply.
TEST_F(RecTest, VerticalSyncSwitchGovernsBothModesAndTheFramePeriod)
{
    adapter.desktop = {1280, 1024, 75, gfx::Format::x8r8g8b8};
    start_draw(make_window("win"));
    EXPECT_TRUE(device().vertical_sync());
    EXPECT_EQ(draw().frame_period_ms(), 0.0f) << "presenting waits for the display itself";

    SharedPtr<TestWindow> window = make_window("other");
    gfx::PresentParameters q;
    // The switch shows in newly filled parameters at once: copy_vsync gives way to discard,
    // without a restart of the service.
    draw().set_vertical_sync(false);
    draw().fill_present_parameters(window.get(), q);
    EXPECT_EQ(q.swap_effect, gfx::SwapEffect::discard);
    draw().set_vertical_sync(true);
    DXDraw::stop_service();

    // A driver that gives no sync: drawing keeps to the desktop's refresh rate, or 60 Hz.
    adapter.vertical_sync = false;
    start_draw(make_window("win"));
    EXPECT_FALSE(device().vertical_sync());
    // At 75 Hz the period is 1000 / 75, about 13.3 ms. A desktop that reports a rate of 0 would
    // mean a division by zero, so 60 Hz stands in below, about 16.7 ms.
    EXPECT_FLOAT_EQ(draw().frame_period_ms(), 1000.0f / 75.0f);
    DXDraw::stop_service();
    adapter.desktop.refresh_rate = 0;
    start_draw(make_window("win"));
    EXPECT_FLOAT_EQ(draw().frame_period_ms(), 1000.0f / 60.0f);
}

// One row of the table: the modes the adapter offers, the colour depth the window asks for and the
// back buffer format that must come out.
struct ModeCase {
    const char* name;
    int depth;
    std::vector<gfx::DisplayMode> modes;
    gfx::Format chosen;
};

TEST_F(RecTest, FullScreenFormatComesFromAModeOfTheWindowSize)
{
    using F = gfx::Format;
    // A mode counts only if its size is that of the window and its format has the depth asked for;
    // among those the better format wins, whatever its place in the list. For 16 bits, x1r5g5b5 is
    // taken though r5g6b5 comes first. If nothing fits, the desktop's x8r8g8b8 is used, even when
    // 16 bits were asked for.
    const ModeCase cases[] = {
        {"32-bit prefers A8R8G8B8", 32,
         {{800, 600, 60, F::r5g6b5}, {800, 600, 60, F::x8r8g8b8}, {800, 600, 60, F::a8r8g8b8}, {640, 480, 60, F::a8r8g8b8}},
         F::a8r8g8b8},
        {"16-bit takes the best 16-bit format", 16,
         {{800, 600, 60, F::r5g6b5}, {800, 600, 60, F::x1r5g5b5}, {800, 600, 60, F::x8r8g8b8}},
         F::x1r5g5b5},
        {"refresh rates do not matter; ties keep the first", 32,
         {{800, 600, 85, F::x8r8g8b8}, {800, 600, 60, F::x8r8g8b8}},
         F::x8r8g8b8},
        {"only 32-bit modes for 16 bits: the desktop's format", 16,
         {{800, 600, 60, F::x8r8g8b8}, {800, 600, 60, F::a8r8g8b8}},
         F::x8r8g8b8},
        {"no mode of that size: the desktop's format", 32, {{1024, 768, 60, F::a8r8g8b8}}, F::x8r8g8b8},
        {"no modes at all", 32, {}, F::x8r8g8b8},
    };
    // The design size is 400 x 300 while the windows below get a mode of 800 x 600. The modes are
    // thus matched against the window's real size and not the design's.
    attach("fs { name fs\n fullscreen true\n color_depth 32\n size \"(400,300)\"\n fixed true }\n");
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        adapter.modes = c.modes;
        SharedPtr<TestWindow> window = make_window("fs", {800, 600, u32(c.depth), 60});
        ASSERT_TRUE(window->fullscreen());
        LogCapture log("dxdraw");
        start_draw(window);
        const gfx::PresentParameters& p = draw().screens()[0]->present_parameters();
        EXPECT_FALSE(p.windowed);
        EXPECT_EQ(p.back_buffer_width, 800u);
        EXPECT_EQ(p.back_buffer_height, 600u);
        EXPECT_EQ(p.back_buffer_format, c.chosen);
        // The rate is left at 0, the default, since the search does not look at refresh rates and
        // could not promise one.
        EXPECT_EQ(p.full_screen_refresh_rate_hz, 0u);
        EXPECT_EQ(p.full_screen_presentation_interval, gfx::present_interval::one);
        EXPECT_THAT(log.text(), HasSubstr("Modes count: " + std::to_string(c.modes.size())));
        // With an empty list there is no mode 0 to read here and no line for it in the log.
        if (!c.modes.empty()) {
            EXPECT_THAT(log.text(), HasSubstr("# 0 size: " + std::to_string(c.modes[0].width) + "x"));
        }
        EXPECT_THAT(log.text(), HasSubstr("Try to find format: (800,600) / " + std::to_string(c.depth) + " / FS true"));
        // Each case needs a fresh start, because the modes are listed and the format chosen when
        // the service starts.
        DXDraw::stop_service();
    }
}

// Start and stop ---------------------------------------------------------------------------------

TEST_F(RecTest, StartLogsTheAdapterAndClearsToBlack)
{
    adapter.identifier.driver = "recdrv";
    // The version packs four 16-bit parts. The high half 0x0006000E gives product 6 and version
    // 14; the low half 0x000A0BB8 gives subversion 10 and build 0x0BB8 = 3000.
    adapter.identifier.driver_version = (u64(0x0006000E) << 32) | 0x000A0BB8u;
    adapter.identifier.vendor_id = 4318;
    LogCapture log("dxdraw");
    start_draw(make_window("win"));
    for (const char* line : {"Initialization started.", "D3D8 interface created successful.", "Adapter Info:",
                             "Driver: recdrv", "Description: Recording device", "  Product: 6", "  Version: 14",
                             "  SubVersion: 10", "  Build: 3000", "VendorId: 4318", "WHQLLevel: 0",
                             "Desktop video mode: 1024x768x32(22) 60 Hz", "D3D8 device created successful.",
                             "New present parameters:", "  BufferWidth 64", "  BufferFormat 32(22) ",
                             "  Windowed     true", "Initialization done."})
        EXPECT_THAT(log.text(), HasSubstr(line));
    EXPECT_EQ(draw().name(), "dxdraw");
    ASSERT_EQ(draw().screens().size(), 1u);
    EXPECT_TRUE(draw().screens()[0]->valid());
    EXPECT_THAT(device().call_names(), HasSubstr("Clear"));
}

// The test still holds the window after the stop, so its signals can show that the screen took its
// connections away. The adapter's device pointer becoming null shows that the device itself was
// destroyed.
TEST_F(RecTest, StopReleasesEverythingAndDropsTheTextures)
{
    SharedPtr<TestWindow> window = make_window("win");
    start_draw(window);
    LogCapture log("dxdraw");
    DXDraw::stop_service();
    EXPECT_EQ(DXDraw::instance(), nullptr);
    EXPECT_EQ(adapter.device, nullptr);
    EXPECT_THAT(log.text(), HasSubstr("Shutdown started."));
    EXPECT_THAT(log.text(), HasSubstr("Shutdown done."));
    EXPECT_EQ(window->resize_signal.connection_count(), 0u);
    EXPECT_TRUE(mainframe().services().size() >= 2u); // res and skin stay
    DXDraw::stop_service();                           // a second stop does nothing
}

TEST_F(RecTest, StartFailures)
{
    struct Case {
        const char* name;
        // Breaks one precondition of the start, by way of the fixture's adapter or the global
        // driver factory.
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"no driver", [] { gfx::set_driver_factory([] { return std::unique_ptr<gfx::Driver>(); }); },
         "SERVICE [dxdraw]: ERROR: Can't create D3D interface"},
        {"no desktop mode", [this] { adapter.desktop_result = gfx::Result::fail; }, "Can't determine desktop video mode"},
        {"no device", [this] { adapter.fail_create_device = true; }, "SERVICE [dxdraw]: ERROR: Can't create D3D device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes made by arrange outlast their case, so everything is put back to working
        // order first. Otherwise the missing driver of the first case would hide the errors that
        // the later ones expect.
        adapter.desktop_result = gfx::Result::ok;
        adapter.fail_create_device = false;
        gfx::set_driver_factory([this] { return gfx::create_rec_driver(adapter); });
        c.arrange();
        EXPECT_EQ(thrown_text([&] { start_draw(make_window("win")); }), c.message);
        // The stop must also cope with a service whose start broke off half way, without a driver,
        // a desktop mode or a device.
        DXDraw::stop_service(); // a failed start leaves the service registered
        EXPECT_EQ(DXDraw::instance(), nullptr);
    }

    // An adapter without its identifier is only logged.
    adapter.fail_create_device = false;
    gfx::set_driver_factory([this] { return gfx::create_rec_driver(adapter); });
    adapter.identifier_result = gfx::Result::fail;
    LogCapture log("dxdraw");
    start_draw(make_window("win"));
    EXPECT_THAT(log.text(), HasSubstr("ERROR: GetAdapterIdentifier() error."));
    EXPECT_THAT(log.text(), HasSubstr("Initialization done."));
}

// The services are taken away one after another and not put back, so the messages also show the
// order of the checks: the mainframe first, then the resource manager, then the skin. With skin
// and manager both gone, the manager is the one named.
TEST_F(RecTest, StartNeedsTheMainframeTheManagerAndTheSkin)
{
    // Made while the skin is still there, and shared by the three attempts, so that each one can
    // fail only for a missing service.
    SharedPtr<TestWindow> window = make_window("win");
    Skin::stop_service();
    EXPECT_EQ(thrown_text([&] { DXDraw::start_service(SkinPath("dxdraw"), window); }),
              "Unable to start service [dxdraw]. [skin] not initialized.");
    Res::stop_service();
    EXPECT_EQ(thrown_text([&] { DXDraw::start_service(SkinPath("dxdraw"), window); }),
              "Unable to start service [dxdraw]. [res] not initialized.");
    Mainframe::destroy();
    EXPECT_EQ(thrown_text([&] { DXDraw::start_service(SkinPath("dxdraw"), window); }),
              "Unable to start service [dxdraw]. Mainframe not initialized correctly.");
}

} // namespace
} // namespace tev::test
