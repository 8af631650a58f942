// Real pixels from the OpenGL device, offscreen through Mesa: each test draws the way the renderer
// does (its states, its half-pixel projection) and reads back exact values in flat regions.

#include "platform/gfx/gldevice.h"

#include <gtest/gtest.h>

// Must come before the GL headers: it makes glext.h declare functions such as glBindFramebuffer,
// which the present test calls directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gfx/image.h"

namespace tev::gfx {
namespace {

// The size is small enough to read back whole, and both sides halve evenly, which the present test
// needs for its 32 x 24 back buffer.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

// Packs a colour as ARGB, the layout of vertex colours, texels and read-back pixels here: rgb(255,
// 128, 1) is 0xFFFF8001. Nothing masks the arguments, so each must lie in 0..255 or it spills into
// the channel above.
std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The renderer's blend-mode table: (source, destination); 6 and 7 act as 0.
std::pair<Blend, Blend> blend_of_mode(int mode)
{
    // The device adds source × first factor and destination × second factor. Mode 3 is therefore a
    // plain copy, mode 4 gives source × (1 − destination) + destination, and mode 5 gives twice
    // the product of the two colours.
    switch (mode) {
    case 1: return {Blend::src_alpha, Blend::one};
    case 2: return {Blend::dest_color, Blend::zero};
    case 3: return {Blend::one, Blend::zero};
    case 4: return {Blend::inv_dest_color, Blend::one};
    case 5: return {Blend::dest_color, Blend::src_color};
    default: return {Blend::src_alpha, Blend::inv_src_alpha};
    }
}

// Writes one texel of a texture through a lock of that texel alone.
void write_texel(Texture& t, PointI at, std::uint32_t colour)
{
    LockedRect lr;
    const RectI r{at.x, at.y, at.x + 1, at.y + 1};
    // A rectangle leaves out its right and bottom edges, so for {1, 1} it runs to (2, 2) and
    // lr.bits points at that one texel. A failing ASSERT returns from this helper only; the
    // calling test goes on.
    ASSERT_EQ(Result::ok, t.lock_rect(lr, &r, 0));
    *static_cast<std::uint32_t*>(lr.bits) = colour;
    ASSERT_EQ(Result::ok, t.unlock_rect());
}

// One corner of a quad: its position in design units, its ARGB colour and a pair of texture
// coordinates for each of the two stages. draw_quad adds the depth.
struct Corner {
    float x, y;
    std::uint32_t color;
    float u0, v0, u1, v1;
};

// Gives each test a new 64 x 48 device in the state the renderer would leave it: alpha blending,
// alpha test, linear filtering, clamped coordinates and design units equal to pixels. Tests change
// just the states they are about and mostly go through rect, then pixel or expect_flat. Those that
// compare exact colours tend to call blend_mode(3) first, so that the clear colour cannot mix in.
class GlDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before any driver exists, because SDL reads its variable when video starts and Mesa
        // reads the other when it loads a GL driver. Software rendering keeps the exact pixel
        // values independent of the machine's graphics card.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }

    void SetUp() override
    {
        m_driver = create_gl_driver();
        ASSERT_TRUE(m_driver);
        m_dev = m_driver->create_device(params(kWidth, kHeight));
        ASSERT_TRUE(m_dev);
        setup_renderer_states(kWidth, kHeight);
    }

    void TearDown() override
    {
        // Released in the reverse order of creation: the buffers belong to the device, and the
        // device came from the driver.
        m_vb.reset();
        m_ib.reset();
        m_dev.reset();
        m_driver.reset();
    }

    static PresentParameters params(std::uint32_t w, std::uint32_t h)
    {
        PresentParameters p;
        p.back_buffer_width = w;
        p.back_buffer_height = h;
        p.back_buffer_format = Format::x8r8g8b8;
        p.windowed = true;
        return p;
    }

    // What the renderer sets once per device: buffers, the quad indices and the fixed states.
    void setup_renderer_states(std::uint32_t w, std::uint32_t h)
    {
        Device& d = *m_dev;
        // Room for 4000 vertices of 32 bytes, that is 1000 quads. The buffer is dynamic because
        // draw_quad discards and rewrites it for each quad.
        m_vb = d.create_vertex_buffer(4000 * 32, usage::write_only | usage::dynamic, kVertexFormat, Pool::default_pool);
        ASSERT_TRUE(m_vb);
        ASSERT_EQ(Result::ok, d.set_vertex_shader(kVertexFormat));
        // 1000 quads × 6 indices × 2 bytes = 12000 bytes.
        m_ib = d.create_index_buffer(12000, usage::write_only, Format::index16, Pool::default_pool);
        ASSERT_TRUE(m_ib);
        void* p = nullptr;
        ASSERT_EQ(Result::ok, m_ib->lock(0, 0, &p, 0));
        auto* idx = static_cast<std::uint16_t*>(p);
        // Each quad becomes two triangles that share the diagonal from its first to its third
        // corner. Quad 2 starts at vertex 8 and gets 8, 9, 10, 10, 11, 8. Quad q thus owns
        // vertices from 4q and indices from 6q, which the stream tests use to draw from the middle
        // of the buffer. The last index, 3999, fits 16 bits.
        for (std::uint16_t q = 0; q < 1000; ++q) {
            const std::uint16_t b = std::uint16_t(q * 4);
            const std::uint16_t six[6] = {b, std::uint16_t(b + 1), std::uint16_t(b + 2), std::uint16_t(b + 2),
                                          std::uint16_t(b + 3), b};
            std::memcpy(idx + q * 6, six, sizeof six);
        }
        ASSERT_EQ(Result::ok, m_ib->unlock());
        ASSERT_EQ(Result::ok, d.set_indices(m_ib.get(), 0));
        // The stride is the size of a DeviceVertex: three position floats, a colour and four
        // texture coordinates, 8 × 4 bytes.
        ASSERT_EQ(Result::ok, d.set_stream_source(0, m_vb.get(), 32));
        d.set_render_state(RenderState::cull_mode, Cull::none);
        d.set_render_state(RenderState::lighting, 0);
        d.set_render_state(RenderState::alpha_blend_enable, 1);
        // With the reference 1 and greater_equal, the test drops a pixel of alpha 0 and keeps one
        // of alpha 1 or more.
        d.set_render_state(RenderState::alpha_test_enable, 1);
        d.set_render_state(RenderState::alpha_ref, 1);
        d.set_render_state(RenderState::alpha_func, Cmp::greater_equal);
        // Stage 0 multiplies the texture by the vertex colour, in colour and in alpha alike.
        d.set_texture_stage_state(0, StageState::color_op, TextureOp::modulate);
        d.set_texture_stage_state(0, StageState::color_arg1, TextureArg::texture);
        d.set_texture_stage_state(0, StageState::color_arg2, TextureArg::diffuse);
        d.set_texture_stage_state(0, StageState::alpha_op, TextureOp::modulate);
        d.set_texture_stage_state(0, StageState::alpha_arg1, TextureArg::texture);
        d.set_texture_stage_state(0, StageState::alpha_arg2, TextureArg::diffuse);
        // Only the arguments of stage 1 are fixed here; second_texture chooses its operations,
        // which depend on whether a texture is bound.
        d.set_texture_stage_state(1, StageState::color_arg1, TextureArg::texture);
        d.set_texture_stage_state(1, StageState::color_arg2, TextureArg::current);
        d.set_texture_stage_state(1, StageState::alpha_arg1, TextureArg::texture);
        d.set_texture_stage_state(1, StageState::alpha_arg2, TextureArg::current);
        for (std::uint32_t s = 0; s < 2; ++s) {
            d.set_texture_stage_state(s, StageState::mag_filter, TextureFilter::linear);
            d.set_texture_stage_state(s, StageState::min_filter, TextureFilter::linear);
            d.set_texture_stage_state(s, StageState::mip_filter, TextureFilter::linear);
        }
        // Without a depth test the quads simply cover one another in the order they are drawn, so
        // the constant depth in draw_quad decides nothing.
        d.set_render_state(RenderState::z_enable, 0);
        d.set_render_state(RenderState::z_write_enable, 0);
        // These helpers finish the setup, so it must be run again as a whole after a device reset,
        // which puts the states back to their defaults.
        second_texture(nullptr, false);
        blend_mode(0);
        addressing(false);
        scissor(0, 0, float(w), float(h), Viewport{0, 0, w, h, 0.0f, 1.0f});
    }

    void blend_mode(int mode)
    {
        const auto [src, dst] = blend_of_mode(mode);
        m_dev->set_render_state(RenderState::src_blend, src);
        m_dev->set_render_state(RenderState::dest_blend, dst);
    }

    void addressing(bool wrap)
    {
        // Both stages change together, so a second texture wraps or clamps like the first.
        for (std::uint32_t s = 0; s < 2; ++s) {
            m_dev->set_texture_stage_state(s, StageState::address_u, wrap ? TextureAddress::wrap : TextureAddress::clamp);
            m_dev->set_texture_stage_state(s, StageState::address_v, wrap ? TextureAddress::wrap : TextureAddress::clamp);
        }
    }

    // Stage 1 as the renderer binds it: modulate, or blend by the texture factor's alpha; with no
    // texture both ops select the first argument.
    void second_texture(Texture* t, bool blend_by_factor)
    {
        m_dev->set_texture(1, t);
        // Argument 1 of stage 1 is the texture. With none bound, the selection is expected to hand
        // on the result of stage 0, which the end of SecondStageModulatesOrBlendsByTheFactorAlpha
        // checks.
        const TextureOp op = !t ? TextureOp::select_arg1
                             : blend_by_factor ? TextureOp::blend_factor_alpha
                                               : TextureOp::modulate;
        m_dev->set_texture_stage_state(1, StageState::color_op, op);
        // Alpha is multiplied even when the colours are blended by the factor.
        m_dev->set_texture_stage_state(1, StageState::alpha_op, t ? TextureOp::modulate : TextureOp::select_arg1);
    }

    // The viewport in pixels and the projection of the design rectangle onto it, moved by half a
    // unit up and left first.
    void scissor(float x, float y, float w, float h, const Viewport& vp)
    {
        ASSERT_EQ(Result::ok, m_dev->set_viewport(vp));
        // Direct3D 9 and earlier put pixel centres at whole numbers. A quad from 10 to 15 is moved
        // to 9.5 to 14.5 and so covers exactly the centres 10 to 14, and a texture drawn at its
        // own size is sampled at texel centres.
        const Matrix4 t = matrix_translation(-0.5f, -0.5f, 0.0f);
        // Bottom is y + h and top is y, which makes design y grow downwards. The translation is
        // the first factor of the product because vertices are row vectors here, so it applies
        // before the projection and is measured in design units, not in pixels.
        const Matrix4 o = matrix_ortho_off_center_lh(x, x + w, y + h, y, 0.0f, 1.0f);
        m_dev->set_transform(TransformType::projection, matrix_multiply(t, o));
        m_dev->set_transform(TransformType::view, Matrix4::identity());
    }

    void draw_quad(const Corner (&c)[4])
    {
        void* p = nullptr;
        // Discarding lets the device hand out fresh storage while earlier draws may still be using
        // the old contents. Each quad goes into the first four vertices, which the first six
        // indices refer to.
        ASSERT_EQ(Result::ok, m_vb->lock(0, 0, &p, lock::discard));
        auto* v = static_cast<DeviceVertex*>(p);
        for (int i = 0; i < 4; ++i) {
            // Depth 0.5 lies in the middle of the projection's range of 0 to 1, so the quad is not
            // clipped by depth.
            v[i] = DeviceVertex{c[i].x, c[i].y, 0.5f, c[i].color, c[i].u0, c[i].v0, c[i].u1, c[i].v1};
        }
        ASSERT_EQ(Result::ok, m_vb->unlock());
        ASSERT_EQ(Result::ok, m_dev->begin_scene());
        // EXPECT rather than ASSERT, so that end_scene still runs when the draw fails.
        EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 4, 0, 2));
        ASSERT_EQ(Result::ok, m_dev->end_scene());
    }

    // A quad in the renderer's corner order: top-left, top-right, bottom-right, bottom-left.
    void rect(float x, float y, float w, float h, std::uint32_t color, float u = 0, float v = 0, float us = 1,
              float vs = 1)
    {
        // u and v are the texture coordinates at the top left, us and vs the distance added across
        // the quad: 2, 0, 1, 1 samples u from 2 to 3. Both stages get the same coordinates; a test
        // that needs them to differ fills in its own corners.
        const Corner c[4] = {{x, y, color, u, v, u, v},
                             {x + w, y, color, u + us, v, u + us, v},
                             {x + w, y + h, color, u + us, v + vs, u + us, v + vs},
                             {x, y + h, color, u, v + vs, u, v + vs}};
        draw_quad(c);
    }

    // Reaches no further than the current viewport, so a test that has narrowed it must set it
    // back before clearing everything.
    void clear(std::uint32_t argb) { ASSERT_EQ(Result::ok, m_dev->clear(clear_flags::target, argb, 1.0f, 0)); }

    // Returns the pixels of r row by row without gaps, the top row first. If the read fails the
    // result stays zero. ASSERT cannot be used here because the function returns a value.
    std::vector<std::uint32_t> read(const RectI& r)
    {
        std::vector<std::uint32_t> out(std::size_t(r.width()) * r.height());
        auto bb = m_dev->back_buffer();
        EXPECT_TRUE(bb);
        if (bb) {
            EXPECT_EQ(Result::ok, m_dev->read_pixels(*bb, r, out.data(), std::size_t(r.width()) * 4));
        }
        return out;
    }

    // Each call is a read-back of its own, so loops over many pixels use read once instead.
    std::uint32_t pixel(int x, int y) { return read(RectI{x, y, x + 1, y + 1})[0]; }

    // Every pixel of r has the colour.
    void expect_flat(const RectI& r, std::uint32_t argb)
    {
        const auto px = read(r);
        // r leaves out its right and bottom edges: {10, 6, 15, 9} is 5 x 3 pixels. The first wrong
        // pixel ends the check, which keeps a failure to one message.
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                ASSERT_EQ(argb, px[std::size_t(y - r.top) * r.width() + (x - r.left)])
                    << std::hex << "at " << std::dec << x << "," << y;
            }
        }
    }

    std::unique_ptr<Texture> texture(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& px,
                                     Format f = Format::a8r8g8b8)
    {
        // Makes a texture from w × h ARGB texels in rows; px must hold at least that many. On
        // failure the null pointer is returned, with the test already marked as failed.
        auto t = m_dev->create_texture(w, h, 0, f, Pool::managed);
        EXPECT_TRUE(t);
        if (!t) {
            return t;
        }
        LockedRect lr;
        EXPECT_EQ(Result::ok, t->lock_rect(lr, nullptr, 0));
        // Copied row by row because the locked pitch may be larger than w × 4 bytes.
        for (std::uint32_t y = 0; y < h; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch, px.data() + y * w, w * 4);
        }
        EXPECT_EQ(Result::ok, t->unlock_rect());
        return t;
    }

    // Declared in the order of creation, so that the members' own destruction also goes from the
    // buffers to the device and then to the driver.
    std::unique_ptr<Driver> m_driver;
    std::unique_ptr<Device> m_dev;
    std::unique_ptr<VertexBuffer> m_vb;
    std::unique_ptr<IndexBuffer> m_ib;
};

TEST_F(GlDeviceTest, ClearFillsTheViewportOnly)
{
    clear(rgb(10, 20, 30));
    expect_flat(RectI{0, 0, int(kWidth), int(kHeight)}, rgb(10, 20, 30));

    // This viewport covers columns 8 to 23 and rows 4 to 15. The four single pixels below lie just
    // outside its left, right, top and bottom edges.
    ASSERT_EQ(Result::ok, m_dev->set_viewport(Viewport{8, 4, 16, 12, 0.0f, 1.0f}));
    clear(rgb(200, 100, 50));
    expect_flat(RectI{8, 4, 24, 16}, rgb(200, 100, 50));
    EXPECT_EQ(rgb(10, 20, 30), pixel(7, 4));
    EXPECT_EQ(rgb(10, 20, 30), pixel(24, 4));
    EXPECT_EQ(rgb(10, 20, 30), pixel(8, 3));
    EXPECT_EQ(rgb(10, 20, 30), pixel(8, 16));
    // The back buffer keeps no alpha: a clear with alpha 0 still reads opaque.
    ASSERT_EQ(Result::ok, m_dev->set_viewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f}));
    clear(0x00336699u);
    EXPECT_EQ(0xFF336699u, pixel(30, 30));
}

TEST_F(GlDeviceTest, UntexturedQuadCoversExactlyItsPixels)
{
    // No texture is bound at stage 0, and its multiplication is expected to leave the vertex
    // colour as it is.
    clear(rgb(0, 0, 0));
    blend_mode(3);
    rect(10, 6, 5, 3, rgb(255, 128, 1));
    expect_flat(RectI{10, 6, 15, 9}, rgb(255, 128, 1));
    // These four strips form a frame one pixel wide around the quad, so an edge that is off by one
    // pixel in any direction shows up.
    expect_flat(RectI{9, 5, 16, 6}, rgb(0, 0, 0));
    expect_flat(RectI{9, 9, 16, 10}, rgb(0, 0, 0));
    expect_flat(RectI{9, 6, 10, 9}, rgb(0, 0, 0));
    expect_flat(RectI{15, 6, 16, 9}, rgb(0, 0, 0));
}

// dest is the colour cleared first, src the vertex colour drawn over it with the given mode. The
// expected value is opaque, as the back buffer keeps no alpha.
struct BlendCase {
    int mode;
    std::uint32_t dest;
    std::uint32_t src; // ARGB, the vertex colour
    std::uint32_t expected;
};

// In case 0 the source alpha of 51 is 0.2, so red is 255 × 0.2 + 85 × 0.8 = 119. In case 4 red is
// 51 × (1 − 170/255) + 170 = 187. In case 5 red is 51 × 170/255 taken twice, 68. Change the inputs
// with care: other values may need rounding, and the comparison is exact.
TEST_F(GlDeviceTest, BlendModesFollowTheRendererTable)
{
    // Values chosen so every product is a whole number of 255ths: no rounding to argue about.
    const BlendCase cases[] = {
        {0, rgb(85, 150, 255), rgb(255, 0, 85, 51), rgb(119, 120, 221)},
        {1, rgb(85, 150, 100), rgb(255, 0, 85, 51), rgb(136, 150, 117)},
        {2, rgb(85, 85, 153), rgb(255, 51, 85, 255), rgb(85, 17, 51)},
        {3, rgb(85, 85, 153), rgb(255, 51, 85, 51), rgb(255, 51, 85)},
        {4, rgb(170, 0, 85), rgb(51, 85, 153, 255), rgb(187, 85, 187)},
        {5, rgb(170, 0, 85), rgb(51, 85, 153, 255), rgb(68, 0, 102)},
        {6, rgb(85, 150, 255), rgb(255, 0, 85, 51), rgb(119, 120, 221)},
        {7, rgb(85, 150, 255), rgb(255, 0, 85, 51), rgb(119, 120, 221)},
    };
    // Modes 6 and 7 repeat the numbers of mode 0, because the table sends them to the same
    // default.
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.mode);
        clear(c.dest);
        blend_mode(c.mode);
        rect(4, 4, 20, 12, c.src);
        expect_flat(RectI{4, 4, 24, 16}, c.expected);
        // The pixel just left of the quad must keep the clear colour.
        EXPECT_EQ(c.dest | 0xFF000000u, pixel(3, 4));
    }
}

TEST_F(GlDeviceTest, AlphaTestDropsOnlyAlphaZero)
{
    clear(rgb(40, 40, 40));
    blend_mode(3); // an opaque copy would show any pixel that passed
    rect(2, 2, 6, 6, rgb(255, 0, 0, 0));
    expect_flat(RectI{2, 2, 8, 8}, rgb(40, 40, 40));
    // Alpha 1 is the smallest that passes. The copy mode ignores it, so the green arrives at full
    // strength.
    rect(10, 2, 6, 6, rgb(0, 255, 0, 1));
    expect_flat(RectI{10, 2, 16, 8}, rgb(0, 255, 0));

    // Texels of alpha 0 are dropped even where the vertex is opaque.
    auto t = texture(2, 1, {0x00FFFFFFu, 0xFFFFFFFFu});
    // The two texels fall on one pixel each. Texel 0 has alpha 0, and 0 × 255 is still 0, so pixel
    // 20 keeps the grey; texel 1 is white and lets the blue of the vertices through.
    m_dev->set_texture(0, t.get());
    rect(20, 2, 2, 1, rgb(0, 0, 255));
    EXPECT_EQ(rgb(40, 40, 40), pixel(20, 2));
    EXPECT_EQ(rgb(0, 0, 255), pixel(21, 2));
}

TEST_F(GlDeviceTest, TextureAtAWholePositionShowsExactlyItsTexels)
{
    // A 5 x 3 image in an 8 x 4 texture, as padding leaves it; linear filtering as the renderer has.
    std::vector<std::uint32_t> px(8 * 4, 0xFFFF00FFu);
    // The texels of the image differ from one another, and the padding is magenta, so a shift by
    // one texel or filtering that reaches the padding gives a wrong colour.
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            px[y * 8 + x] = rgb(x * 50, y * 100, 255 - x * 40);
        }
    }
    auto t = texture(8, 4, px);
    clear(rgb(0, 0, 0));
    m_dev->set_texture(0, t.get());
    // The coordinates end at 5/8 and 3/4, the edge of the image within the padded texture, so one
    // texel covers one pixel. Samples then fall on texel centres, where linear filtering returns
    // the texel unchanged.
    rect(11, 7, 5, 3, rgb(255, 255, 255), 0, 0, 5.0f / 8, 3.0f / 4);
    // Reads the quad with a border one pixel wide, 7 x 5 pixels in all; the border must stay
    // black.
    const auto got = read(RectI{10, 6, 17, 11});
    for (int y = 6; y < 11; ++y) {
        for (int x = 10; x < 17; ++x) {
            const bool in = x >= 11 && x < 16 && y >= 7 && y < 10;
            const std::uint32_t want = in ? px[std::size_t(y - 7) * 8 + (x - 11)] : rgb(0, 0, 0);
            EXPECT_EQ(want, got[std::size_t(y - 6) * 7 + (x - 10)]) << x << "," << y;
        }
    }
}

TEST_F(GlDeviceTest, StageZeroModulatesTheTextureByTheVertexColour)
{
    auto t = texture(1, 1, {rgb(153, 255, 85, 255)});
    clear(rgb(0, 0, 0));
    blend_mode(3);
    m_dev->set_texture(0, t.get());
    rect(0, 0, 8, 8, rgb(85, 102, 255));
    // Per channel: 153 × 85 / 255 = 51, 255 × 102 / 255 = 102 and 85 × 255 / 255 = 85.
    expect_flat(RectI{0, 0, 8, 8}, rgb(51, 102, 85));
}

TEST_F(GlDeviceTest, OpaqueFormatTexturesIgnoreTheirAlpha)
{
    // The texel's stored alpha is 0, but the x8 format must make it count as 255.
    auto t = texture(1, 1, {0x00336699u}, Format::x8r8g8b8);
    clear(rgb(0, 0, 0));
    m_dev->set_texture(0, t.get());
    rect(0, 0, 4, 4, rgb(255, 255, 255)); // blend mode 0: an alpha of 0 would show nothing
    expect_flat(RectI{0, 0, 4, 4}, 0xFF336699u);
}

TEST_F(GlDeviceTest, SecondStageModulatesOrBlendsByTheFactorAlpha)
{
    auto first = texture(1, 1, {rgb(85, 255, 255)});
    // The second texture's texel 0 is white, texel 1 a colour; the stage samples with (u1, v1).
    auto second = texture(2, 1, {rgb(255, 255, 255), rgb(255, 51, 0)});
    // The first texture stays bound through all three parts, so the differences between them come
    // from stage 1 alone.
    m_dev->set_texture(0, first.get());
    blend_mode(3);

    clear(rgb(0, 0, 0));
    second_texture(second.get(), false);
    // The second pair of coordinates is the same at each corner: 0.75 × 2 = 1.5 is the centre of
    // texel 1, so the whole quad takes that texel and filtering adds no white from texel 0.
    const Corner quad[4] = {{0, 0, rgb(255, 255, 255), 0, 0, 0.75f, 0.5f},
                            {8, 0, rgb(255, 255, 255), 1, 0, 0.75f, 0.5f},
                            {8, 8, rgb(255, 255, 255), 1, 1, 0.75f, 0.5f},
                            {0, 8, rgb(255, 255, 255), 0, 1, 0.75f, 0.5f}};
    draw_quad(quad);
    // 85 × 255 / 255 = 85, 255 × 51 / 255 = 51, and blue is multiplied by 0.
    expect_flat(RectI{0, 0, 8, 8}, rgb(85, 51, 0));

    // Blend: second × factor alpha + first × (1 − factor alpha), factor alpha 0.2.
    clear(rgb(0, 0, 0));
    second_texture(second.get(), true);
    // Only the top byte matters for this operation: 0x33 is 51, and 51 / 255 = 0.2.
    m_dev->set_render_state(RenderState::texture_factor, 0x33FFFFFFu);
    draw_quad(quad);
    // Red is 255 × 0.2 + 85 × 0.8 = 119, green 51 × 0.2 + 255 × 0.8 = 214.2, stored as 214, and
    // blue 0 + 204.
    expect_flat(RectI{0, 0, 8, 8}, rgb(119, 214, 204));

    // No second texture: the second stage passes the first stage's result on.
    clear(rgb(0, 0, 0));
    second_texture(nullptr, false);
    draw_quad(quad);
    expect_flat(RectI{0, 0, 8, 8}, rgb(85, 255, 255));
}

TEST_F(GlDeviceTest, WrapRepeatsAndClampHoldsTheEdgeTexel)
{
    const std::vector<std::uint32_t> px = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 0)};
    auto t = texture(4, 1, px);
    m_dev->set_texture(0, t.get());
    blend_mode(3);
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap);
        clear(rgb(0, 0, 0));
        addressing(wrap);
        // u runs from 0 to 2 across 8 pixels, one texel per pixel. Pixels 0 to 3 show the texture
        // once; pixels 4 to 7 lie beyond u = 1 and show either the same four texels again or the
        // last one, yellow, held.
        rect(0, 0, 8, 1, rgb(255, 255, 255), 0, 0, 2, 1);
        const auto got = read(RectI{0, 0, 8, 1});
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(x < 4 ? px[x] : wrap ? px[x - 4] : px[3], got[x]) << x;
        }
    }
}

TEST_F(GlDeviceTest, StatesSetBackAndForthBetweenDrawsTakeEffectEachTime)
{
    // Each case draws three quads side by side under states A, B and A again; each must show its
    // own state, whatever the device kept from the draw before or what ran between the draws.
    auto ramp = texture(2, 1, {rgb(0, 0, 0), rgb(255, 255, 255)});
    // With a single texel the texture gives one colour wherever it is sampled, so the later cases
    // depend only on which texture is bound.
    auto flat = texture(1, 1, {rgb(10, 20, 30)});
    auto other = texture(1, 1, {rgb(200, 100, 0)});
    // Keeps a texture created between two draws alive until the test ends; otherwise the lambda
    // would release it before the next draw.
    std::vector<std::unique_ptr<Texture>> made;
    // set puts the device into state A or B and draw then places a quad 4 pixels wide at the given
    // x. The lambdas hold references to the locals above, so they are usable only within this
    // test.
    struct Case {
        const char* name;
        std::uint32_t dest;
        std::function<void(bool)> set; // false: state A, true: state B
        std::function<void(float)> draw;
        int probe; // the column, within the quad, that tells the states apart
        std::uint32_t want_a, want_b;
        int slack_b; // each channel of B may be this far off (filtering rounds)
    };
    const Case cases[] = {
        {"blend on and off", rgb(85, 150, 100),
         [&](bool b) {
             // State A blends with alpha 0.2: red is 255 × 0.2 + 85 × 0.8 = 119. State B ignores
             // alpha and stores the vertex colour.
             m_dev->set_texture(0, nullptr);
             blend_mode(0);
             m_dev->set_render_state(RenderState::alpha_blend_enable, b ? 0 : 1);
         },
         [&](float x) { rect(x, 0, 4, 4, rgb(255, 0, 0, 51)); }, 1, rgb(119, 120, 80), rgb(255, 0, 0), 0},
        {"blend functions", rgb(85, 150, 100),
         [&](bool b) {
             m_dev->set_texture(0, nullptr);
             blend_mode(b ? 1 : 3);
         },
         [&](float x) { rect(x, 0, 4, 4, rgb(255, 0, 85, 51)); }, 1, rgb(255, 0, 85), rgb(136, 150, 117), 0},
        {"point and linear filtering", rgb(40, 40, 40),
         [&](bool b) {
             // Two texels are stretched over four pixels. The centre of column 2 is at u = 2.5 / 4
             // = 0.625, which point sampling gives to the white texel, while linear filtering
             // mixes 0.75 × 255 = 191.25.
             m_dev->set_texture(0, ramp.get());
             blend_mode(3);
             const TextureFilter f = b ? TextureFilter::linear : TextureFilter::point;
             m_dev->set_texture_stage_state(0, StageState::mag_filter, f);
             m_dev->set_texture_stage_state(0, StageState::min_filter, f);
         },
         // Column 2 samples three quarters of the way from the black texel to the white one.
         [&](float x) { rect(x, 0, 4, 4, rgb(255, 255, 255)); }, 2, rgb(255, 255, 255), rgb(191, 191, 191), 1},
        {"border colours", rgb(40, 40, 40),
         [&](bool b) {
             // States carry over from case to case. The last quad of the case before leaves point
             // filtering on, and this one leaves border addressing on. The later cases that draw a
             // one-texel texture rely on the point filter: linear filtering would mix the border
             // colour into column 1. Keep that in mind when reordering the cases.
             m_dev->set_texture(0, flat.get());
             blend_mode(3);
             m_dev->set_texture_stage_state(0, StageState::address_u, TextureAddress::border);
             // The quad samples u from 2 to 3, wholly outside the texture, so it shows the border
             // colour alone.
             m_dev->set_texture_stage_state(0, StageState::border_color, b ? rgb(0, 0, 255) : rgb(255, 0, 0));
         },
         [&](float x) { rect(x, 0, 4, 4, rgb(255, 255, 255), 2, 0, 1, 1); }, 1, rgb(255, 0, 0), rgb(0, 0, 255), 0},
        {"alpha reference", rgb(40, 40, 40),
         [&](bool b) {
             m_dev->set_texture(0, nullptr);
             blend_mode(3);
             // The quad's alpha is 100, which passes a reference of 1 and fails one of 200, where
             // the grey behind it stays. The third quad leaves the reference at 1 again for the
             // cases that follow.
             m_dev->set_render_state(RenderState::alpha_ref, b ? 200 : 1);
         },
         [&](float x) { rect(x, 0, 4, 4, rgb(0, 255, 0, 100)); }, 1, rgb(0, 255, 0), rgb(40, 40, 40), 0},
        {"textures", rgb(40, 40, 40),
         [&](bool b) {
             m_dev->set_texture(0, b ? other.get() : flat.get());
             blend_mode(3);
         },
         [&](float x) { rect(x, 0, 4, 4, rgb(255, 255, 255)); }, 1, rgb(10, 20, 30), rgb(200, 100, 0), 0},
        // Making a texture binds it on the way; the next draw still samples the one set.
        {"a texture made between draws", rgb(40, 40, 40),
         [&](bool b) {
             // The new blue texture must not show: both states bind flat right afterwards, so a
             // device that skips a binding it believes unchanged would reveal it here.
             if (b)
                 made.push_back(texture(1, 1, {rgb(0, 0, 255)}));
             m_dev->set_texture(0, flat.get());
             blend_mode(3);
         },
         [&](float x) { rect(x, 0, 4, 4, rgb(255, 255, 255)); }, 1, rgb(10, 20, 30), rgb(10, 20, 30), 0},
        // A clear through a small viewport elsewhere; the draw after it fills its whole viewport.
        {"a clear between draws", rgb(40, 40, 40),
         [&](bool b) {
             m_dev->set_texture(0, nullptr);
             blend_mode(3);
             if (b) {
                 // This small viewport covers pixels 24 to 25 across and 8 to 9 down, away from
                 // all three quads. The full viewport must be set again before the draw, or the
                 // quad would be squeezed into the small one.
                 ASSERT_EQ(Result::ok, m_dev->set_viewport(Viewport{24, 8, 2, 2, 0.0f, 1.0f}));
                 clear(rgb(0, 0, 255));
                 ASSERT_EQ(Result::ok, m_dev->set_viewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f}));
             }
         },
         [&](float x) { rect(x, 0, 4, 4, rgb(255, 0, 0)); }, 1, rgb(255, 0, 0), rgb(255, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear(c.dest);
        // Quads 0 and 2 use state A and quad 1 state B, at x = 0, 8 and 16. Going back to A
        // catches a state that is applied the first time but not when it returns.
        for (int i = 0; i < 3; ++i) {
            c.set(i == 1);
            c.draw(float(i * 8));
        }
        // Read only after all three draws, so that no read-back comes between them and disturbs
        // the sequence under test.
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t got = pixel(i * 8 + c.probe, 1);
            const std::uint32_t want = i == 1 ? c.want_b : c.want_a;
            const int slack = i == 1 ? c.slack_b : 0;
            // Channels are compared one at a time because the slack applies to each; alpha is left
            // out.
            for (int shift : {0, 8, 16}) {
                EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), slack)
                    << "quad " << i << std::hex << " got " << got;
            }
        }
    }
}

TEST_F(GlDeviceTest, ViewportAndProjectionClipToTheScissor)
{
    clear(rgb(0, 0, 0));
    blend_mode(3);
    // A scissor in design units equal to pixels: design (8, 4, 32, 24).
    scissor(8, 4, 32, 24, Viewport{8, 4, 32, 24, 0.0f, 1.0f});
    // The quad is as large as the back buffer, yet only columns 8 to 39 and rows 4 to 27 may
    // change. The four checks after the white one cover everything outside them.
    rect(0, 0, float(kWidth), float(kHeight), rgb(255, 255, 255));
    expect_flat(RectI{8, 4, 40, 28}, rgb(255, 255, 255));
    expect_flat(RectI{0, 0, 64, 4}, rgb(0, 0, 0));
    expect_flat(RectI{0, 28, 64, 48}, rgb(0, 0, 0));
    expect_flat(RectI{0, 4, 8, 28}, rgb(0, 0, 0));
    expect_flat(RectI{40, 4, 64, 28}, rgb(0, 0, 0));

    // Inside the scissor a quad lands at its own design position.
    rect(10, 6, 2, 3, rgb(0, 0, 255));
    expect_flat(RectI{10, 6, 12, 9}, rgb(0, 0, 255));
    EXPECT_EQ(rgb(255, 255, 255), pixel(9, 6));
    EXPECT_EQ(rgb(255, 255, 255), pixel(12, 8));
}

TEST_F(GlDeviceTest, LetterboxedDesignAreaScalesIntoItsViewport)
{
    clear(rgb(0, 0, 0));
    blend_mode(3);
    // A 16 x 12 design area shown twice as large, with bars of 16 and 12 pixels.
    scissor(0, 0, 16, 12, Viewport{16, 12, 32, 24, 0.0f, 1.0f});
    // The design area is 16 units wide in a viewport of 32 pixels, so the green quad fills about x
    // 16 to 48 and y 12 to 36.
    rect(0, 0, 16, 12, rgb(0, 255, 0));
    // Design x 4 to 8 becomes 16 + 8 = 24 to 32, and y 3 to 6 becomes 12 + 6 = 18 to 24. The
    // checks stay inside by a pixel or more.
    rect(4, 3, 4, 3, rgb(255, 0, 0));
    // Flat regions away from the edges, which a scaled half-unit offset moves by a pixel.
    expect_flat(RectI{0, 0, 64, 11}, rgb(0, 0, 0));
    expect_flat(RectI{0, 37, 64, 48}, rgb(0, 0, 0));
    expect_flat(RectI{0, 0, 15, 48}, rgb(0, 0, 0));
    expect_flat(RectI{49, 0, 64, 48}, rgb(0, 0, 0));
    expect_flat(RectI{25, 19, 30, 23}, rgb(255, 0, 0));
    expect_flat(RectI{18, 14, 22, 17}, rgb(0, 255, 0));
    expect_flat(RectI{34, 26, 46, 34}, rgb(0, 255, 0));
}

TEST_F(GlDeviceTest, CullingFollowsDirect3DWinding)
{
    clear(rgb(0, 0, 0));
    blend_mode(3);
    // The fixture turns culling off, so it has to be enabled here. This value is also the one a
    // reset restores.
    m_dev->set_render_state(RenderState::cull_mode, Cull::ccw);
    // The renderer's order goes clockwise on a y-down screen: kept under the default culling.
    rect(0, 0, 4, 4, rgb(255, 0, 0));
    EXPECT_EQ(rgb(255, 0, 0), pixel(1, 1));
    // Top-left, bottom-left, bottom-right, top-right: the same kind of square walked the other way
    // round, which the ccw setting drops and the cw setting keeps.
    const Corner reversed[4] = {{10, 0, rgb(0, 255, 0), 0, 0, 0, 0},
                                {10, 4, rgb(0, 255, 0), 0, 0, 0, 0},
                                {14, 4, rgb(0, 255, 0), 0, 0, 0, 0},
                                {14, 0, rgb(0, 255, 0), 0, 0, 0, 0}};
    draw_quad(reversed);
    EXPECT_EQ(rgb(0, 0, 0), pixel(11, 1));
    m_dev->set_render_state(RenderState::cull_mode, Cull::cw);
    draw_quad(reversed);
    EXPECT_EQ(rgb(0, 255, 0), pixel(11, 1));
}

TEST_F(GlDeviceTest, LinesOffsetByHalfAPixelLandOnTheirRow)
{
    clear(rgb(0, 0, 0));
    blend_mode(3);
    void* p = nullptr;
    ASSERT_EQ(Result::ok, m_vb->lock(0, 0, &p, lock::discard));
    auto* v = static_cast<DeviceVertex*>(p);
    // The renderer adds half a unit to line vertices, so the line runs through pixel centres.
    v[0] = DeviceVertex{2.5f, 10.5f, 0.5f, rgb(255, 255, 0), 0, 0, 0, 0};
    // Vertices 0 and 1 make a horizontal line in row 10, vertices 2 and 3 a vertical one in column
    // 30. The projection takes the half unit off again, so 10.5 becomes 10, the centre of that
    // row.
    v[1] = DeviceVertex{20.5f, 10.5f, 0.5f, rgb(255, 255, 0), 0, 0, 0, 0};
    v[2] = DeviceVertex{30.5f, 2.5f, 0.5f, rgb(0, 255, 255), 0, 0, 0, 0};
    v[3] = DeviceVertex{30.5f, 20.5f, 0.5f, rgb(0, 255, 255), 0, 0, 0, 0};
    ASSERT_EQ(Result::ok, m_vb->unlock());
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    ASSERT_EQ(Result::ok, m_dev->draw_primitive(PrimitiveType::line_list, 0, 2));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    // The checks keep two pixels away from the ends, since whether a line's last pixel is drawn is
    // a matter of its own.
    expect_flat(RectI{4, 10, 18, 11}, rgb(255, 255, 0));
    expect_flat(RectI{4, 9, 18, 10}, rgb(0, 0, 0));
    expect_flat(RectI{4, 11, 18, 12}, rgb(0, 0, 0));
    expect_flat(RectI{30, 4, 31, 18}, rgb(0, 255, 255));
    expect_flat(RectI{29, 4, 30, 18}, rgb(0, 0, 0));
    expect_flat(RectI{31, 4, 32, 18}, rgb(0, 0, 0));
}

TEST_F(GlDeviceTest, BackBufferCopiesIntoATextureOfItsFormat)
{
    clear(rgb(1, 2, 3));
    blend_mode(3);
    rect(5, 5, 3, 2, rgb(200, 100, 0));
    auto t = m_dev->create_texture(16, 8, 0, Format::x8r8g8b8, Pool::managed);
    ASSERT_TRUE(t);
    auto bb = m_dev->back_buffer();
    auto surface = t->surface_level();
    ASSERT_TRUE(bb && surface);
    // An 8 x 4 piece that starts one pixel above and left of the quad, so the quad lies at texels
    // (1, 1) to (3, 2) of the copy and has background on all sides.
    const RectI from{4, 4, 12, 8};
    const PointI to{0, 0};
    ASSERT_EQ(Result::ok, m_dev->copy_rects(*bb, &from, 1, *surface, &to));
    LockedRect lr;
    ASSERT_EQ(Result::ok, t->lock_rect(lr, nullptr, lock::read_only));
    // The pitch is in bytes, hence the division by 4 to step in texels.
    auto at = [&](int x, int y) { return static_cast<const std::uint32_t*>(lr.bits)[y * (lr.pitch / 4) + x]; };
    EXPECT_EQ(rgb(1, 2, 3), at(0, 0));
    EXPECT_EQ(rgb(200, 100, 0), at(1, 1));
    EXPECT_EQ(rgb(200, 100, 0), at(3, 2));
    EXPECT_EQ(rgb(1, 2, 3), at(4, 2));
    EXPECT_EQ(Result::ok, t->unlock_rect());

    // The copy is drawable: shown at (40, 20) it gives the same picture.
    m_dev->set_texture(0, t.get());
    // Half of the 16 x 8 texture in each direction is the copied 8 x 4 piece, drawn at one texel
    // per pixel, so (41, 21) shows texel (1, 1).
    rect(40, 20, 8, 4, rgb(255, 255, 255), 0, 0, 0.5f, 0.5f);
    EXPECT_EQ(rgb(200, 100, 0), pixel(41, 21));
    EXPECT_EQ(rgb(1, 2, 3), pixel(40, 20));

    // Copied at an offset and drawn before anything reads it back: the right way up, with the
    // zeros of a new texture around it; a texel written afterwards joins it, and a read sees both.
    m_dev->set_texture(0, nullptr);
    clear(rgb(1, 2, 3));
    rect(5, 5, 3, 2, rgb(200, 100, 0));
    auto offset = m_dev->create_texture(16, 8, 0, Format::x8r8g8b8, Pool::managed);
    auto offset_surface = offset->surface_level();
    const PointI inside{2, 1};
    // The copy now fills texels 2 to 9 across and 1 to 4 down. On screen, with the texture drawn
    // at (40, 20), that is x 42 to 49 and y 21 to 24.
    ASSERT_EQ(Result::ok, m_dev->copy_rects(*bb, &from, 1, *offset_surface, &inside));
    m_dev->set_texture(0, offset.get());
    rect(40, 20, 16, 8, rgb(255, 255, 255));
    // These pixels sit at the edges of the copied area: (42, 21) is its first texel, (42, 24) its
    // last row, and (50, 21) and (42, 25) lie just beyond it. A picture turned upside down would
    // put the orange quad in other rows.
    EXPECT_EQ(rgb(0, 0, 0), pixel(40, 20));
    EXPECT_EQ(rgb(0, 0, 0), pixel(50, 21));
    EXPECT_EQ(rgb(1, 2, 3), pixel(42, 21));
    EXPECT_EQ(rgb(200, 100, 0), pixel(43, 22));
    EXPECT_EQ(rgb(200, 100, 0), pixel(45, 23));
    EXPECT_EQ(rgb(1, 2, 3), pixel(46, 23));
    EXPECT_EQ(rgb(1, 2, 3), pixel(42, 24));
    EXPECT_EQ(rgb(0, 0, 0), pixel(42, 25));
    // One texel is written by the CPU after the GPU copy. The next draw must show both, with no
    // new call to set_texture.
    write_texel(*offset, {0, 0}, rgb(0, 255, 0));
    rect(40, 20, 16, 8, rgb(255, 255, 255));
    EXPECT_EQ(rgb(0, 255, 0), pixel(40, 20));
    EXPECT_EQ(rgb(200, 100, 0), pixel(43, 22));
    std::vector<std::uint32_t> read(16 * 8, 0u);
    // Texels that nothing wrote read back as 0 with alpha 0, while the copied and written ones
    // read opaque.
    ASSERT_EQ(Result::ok, m_dev->read_pixels(*offset_surface, RectI{0, 0, 16, 8}, read.data(), 16 * 4));
    EXPECT_EQ(rgb(0, 255, 0), read[0]);
    EXPECT_EQ(0u, read[1 * 16 + 1]);
    EXPECT_EQ(rgb(1, 2, 3), read[1 * 16 + 2]);
    EXPECT_EQ(rgb(200, 100, 0), read[2 * 16 + 3]);
    EXPECT_EQ(0u, read[5 * 16 + 2]);
    // A copy over contents the CPU wrote keeps them where it does not reach.
    ASSERT_EQ(Result::ok, m_dev->copy_rects(*bb, &from, 1, *offset_surface, &inside));
    rect(40, 20, 16, 8, rgb(255, 255, 255));
    EXPECT_EQ(rgb(0, 255, 0), pixel(40, 20));
    EXPECT_EQ(rgb(200, 100, 0), pixel(43, 22));

    auto other = m_dev->create_texture(16, 8, 0, Format::a8r8g8b8, Pool::managed);
    auto other_surface = other->surface_level();
    // Both formats have 32 bits per texel, yet a copy between them is refused: the formats must
    // match, not just the sizes.
    EXPECT_EQ(Result::invalid_call, m_dev->copy_rects(*bb, &from, 1, *other_surface, &to));
    const RectI outside{60, 40, 70, 48};
    // The rectangle's right edge, 70, lies beyond the 64 pixels of the back buffer.
    EXPECT_EQ(Result::invalid_call, m_dev->copy_rects(*bb, &outside, 1, *surface, &to));
}

TEST_F(GlDeviceTest, PartialTextureLockUpdatesOnlyThatRectangle)
{
    auto t = texture(4, 4, std::vector<std::uint32_t>(16, rgb(0, 0, 255)));
    LockedRect lr;
    // Two texels of row 2, at x 1 and 2. The locked pointer starts at the rectangle's corner, so
    // index 0 is texel (1, 2). The last two checks look at neighbours that must keep their blue.
    const RectI r{1, 2, 3, 3};
    ASSERT_EQ(Result::ok, t->lock_rect(lr, &r, 0));
    static_cast<std::uint32_t*>(lr.bits)[0] = rgb(255, 0, 0);
    static_cast<std::uint32_t*>(lr.bits)[1] = rgb(0, 255, 0);
    ASSERT_EQ(Result::ok, t->unlock_rect());
    clear(rgb(0, 0, 0));
    blend_mode(3);
    m_dev->set_texture(0, t.get());
    rect(0, 0, 4, 4, rgb(255, 255, 255));
    EXPECT_EQ(rgb(255, 0, 0), pixel(1, 2));
    EXPECT_EQ(rgb(0, 255, 0), pixel(2, 2));
    EXPECT_EQ(rgb(0, 0, 255), pixel(1, 1));
    EXPECT_EQ(rgb(0, 0, 255), pixel(3, 2));
}

// A texture made with its pixels draws them at once; one made empty draws its zeros whether it is
// first drawn or first written, and a later partial write shows beside them.
TEST_F(GlDeviceTest, TexturesMadeWithPixelsOrEmptyDrawWhatTheyHold)
{
    std::vector<std::uint32_t> px(16, rgb(0, 0, 255));
    // Index 2 × 4 + 1 is the texel at x 1, y 2, so a picture with its rows or axes swapped puts
    // the red elsewhere.
    px[2 * 4 + 1] = rgb(255, 0, 0);
    auto filled = m_dev->create_texture_from_pixels(4, 4, 0, Format::a8r8g8b8, Pool::managed, px);
    ASSERT_TRUE(filled);
    // 15 texels are too few for 4 x 4, and the call must refuse them by returning null.
    EXPECT_EQ(nullptr, m_dev->create_texture_from_pixels(4, 4, 0, Format::a8r8g8b8, Pool::managed,
                                                         std::vector<std::uint32_t>(15)));
    // Opaque, so their zeros show black.
    auto empty = m_dev->create_texture(4, 4, 0, Format::x8r8g8b8, Pool::managed);
    ASSERT_TRUE(empty);
    clear(rgb(10, 20, 30));
    blend_mode(3);
    m_dev->set_texture(0, filled.get());
    rect(0, 0, 4, 4, rgb(255, 255, 255));
    m_dev->set_texture(0, empty.get());
    rect(8, 0, 4, 4, rgb(255, 255, 255));
    EXPECT_EQ(rgb(255, 0, 0), pixel(1, 2));
    EXPECT_EQ(rgb(0, 0, 255), pixel(3, 3));
    EXPECT_EQ(rgb(0, 0, 0), pixel(9, 2));

    // This texture has already been drawn, so the write has to reach a copy the device has used;
    // written_first below is written before its first draw.
    write_texel(*empty, {1, 1}, rgb(0, 255, 0));
    auto written_first = m_dev->create_texture(4, 4, 0, Format::x8r8g8b8, Pool::managed);
    write_texel(*written_first, {1, 1}, rgb(255, 255, 0));
    // empty is still bound from above, so the redraw shows the new texel without binding it again.
    rect(8, 0, 4, 4, rgb(255, 255, 255));
    m_dev->set_texture(0, written_first.get());
    rect(16, 0, 4, 4, rgb(255, 255, 255));
    EXPECT_EQ(rgb(0, 255, 0), pixel(9, 1));
    EXPECT_EQ(rgb(0, 0, 0), pixel(10, 1));
    EXPECT_EQ(rgb(255, 255, 0), pixel(17, 1));
    EXPECT_EQ(rgb(0, 0, 0), pixel(16, 0));
    EXPECT_EQ(rgb(0, 0, 0), pixel(18, 2));

    // Reading into rows wider than the rectangle leaves the rest of each row alone.
    std::vector<std::uint32_t> rows(3 * 5, 0x12345678u);
    auto bb = m_dev->back_buffer();
    // The last argument is the distance between rows in bytes, 20, not the 12 bytes of one row's
    // pixels.
    ASSERT_EQ(Result::ok, m_dev->read_pixels(*bb, RectI{0, 1, 3, 4}, rows.data(), 5 * 4));
    EXPECT_EQ(rgb(0, 0, 255), rows[0]);
    EXPECT_EQ(rgb(255, 0, 0), rows[1 * 5 + 1]);
    EXPECT_EQ(rgb(0, 0, 255), rows[2 * 5 + 2]);
    EXPECT_EQ(0x12345678u, rows[3]);
    EXPECT_EQ(0x12345678u, rows[2 * 5 + 4]);
}

TEST_F(GlDeviceTest, ManyBatchesThroughOneDiscardedBuffer)
{
    // Each batch rewrites the buffer from the start, as the renderer's flushes do.
    clear(rgb(0, 0, 0));
    blend_mode(3);
    // Each call to rect overwrites the same four vertices. If a draw read the buffer only after a
    // later batch had replaced it, quads would be missing or repeated. The colours differ by i:
    // quad 3 is (120, 135, 7).
    for (int i = 0; i < 6; ++i) {
        rect(float(i * 10), 30, 5, 5, rgb(40 * i, 255 - 40 * i, 7));
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rgb(40 * i, 255 - 40 * i, 7), pixel(i * 10 + 2, 32)) << i;
    }
    EXPECT_EQ(Result::ok, m_dev->present());
}

TEST_F(GlDeviceTest, DrawsFromStaticAndStreamedBuffersInTurnEachReadTheirOwnVertices)
{
    // Static buffers keep storage of their own, the dynamic one streams: each switch of buffer
    // must send the vertices to where the draw reads them, a buffer made after another was released
    // (which may get its GL name back) included.
    const auto fill = [](VertexBuffer& b, float x, std::uint32_t color) {
        void* p = nullptr;
        ASSERT_EQ(Result::ok, b.lock(0, 0, &p, 0));
        // The texture coordinates are left out and so become 0; nothing is textured in this test.
        auto* v = static_cast<DeviceVertex*>(p);
        v[0] = DeviceVertex{x, 10, 0.5f, color};
        v[1] = DeviceVertex{x + 8, 10, 0.5f, color};
        v[2] = DeviceVertex{x + 8, 18, 0.5f, color};
        v[3] = DeviceVertex{x, 18, 0.5f, color};
        ASSERT_EQ(Result::ok, b.unlock());
    };
    const auto draw_from = [this](VertexBuffer* b) {
        // The index buffer set up by the fixture stays bound, so whichever buffer is the source,
        // its first four vertices make the quad.
        ASSERT_EQ(Result::ok, m_dev->set_stream_source(0, b, 32));
        ASSERT_EQ(Result::ok, m_dev->begin_scene());
        EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 4, 0, 2));
        ASSERT_EQ(Result::ok, m_dev->end_scene());
    };
    const auto make_static = [this] {
        // Exactly one quad, without the dynamic flag that the fixture's buffer has.
        return m_dev->create_vertex_buffer(4 * 32, usage::write_only, kVertexFormat, Pool::managed);
    };
    clear(rgb(0, 0, 0));
    blend_mode(3);
    auto first = make_static();
    ASSERT_TRUE(first);
    fill(*first, 0, rgb(255, 0, 0));
    draw_from(first.get());
    fill(*m_vb, 12, rgb(0, 255, 0));
    draw_from(m_vb.get());
    // The source is m_vb at this point, so the buffer is released while it is not bound. The one
    // made next is the case of a name used again.
    first.reset();
    auto second = make_static();
    ASSERT_TRUE(second);
    fill(*second, 24, rgb(0, 0, 255));
    draw_from(second.get());
    fill(*m_vb, 36, rgb(255, 255, 0));
    draw_from(m_vb.get());
    // Goes back to a static buffer that has not been written since its last draw, after the
    // streamed one was used in between.
    draw_from(second.get());
    // The squares are 8 wide and start 12 apart. The two black strips at the end show that no draw
    // strayed into a gap or beyond the last square.
    expect_flat(RectI{0, 10, 8, 18}, rgb(255, 0, 0));
    expect_flat(RectI{12, 10, 20, 18}, rgb(0, 255, 0));
    expect_flat(RectI{24, 10, 32, 18}, rgb(0, 0, 255));
    expect_flat(RectI{36, 10, 44, 18}, rgb(255, 255, 0));
    expect_flat(RectI{8, 10, 12, 18}, rgb(0, 0, 0));
    expect_flat(RectI{44, 10, 64, 18}, rgb(0, 0, 0));
}

// What present shows is read from the window's own framebuffer; the device's back buffer is drawn
// there in place at the window's size and blitted (scaled by two here) at another.
TEST_F(GlDeviceTest, PresentShowsThePictureInTheWindowAndTheBackBufferStillHoldsIt)
{
    // Reads one pixel of the window with plain GL calls, past the device. GL counts rows from the
    // bottom, so y = 8 is row 48 − 1 − 8 = 39. The format and type together give the ARGB layout
    // of rgb.
    auto window_pixel = [](int x, int y) {
        GLint was = 0;
        // The device may rely on the read framebuffer it bound, so the binding is put back after
        // the read.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &was);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        std::uint32_t px = 0;
        glReadPixels(x, int(kHeight) - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &px);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(was));
        // The window's alpha is of no interest here and is forced to opaque.
        return px | 0xFF000000u;
    };
    for (const std::uint32_t scale : {1u, 2u}) {
        SCOPED_TRACE(scale);
        const std::uint32_t w = kWidth / scale;
        const std::uint32_t h = kHeight / scale;
        if (scale != 1) {
            // The vertex and index buffers are in the default pool, which Direct3D wants released
            // before a reset. setup_renderer_states makes them again and restores the states the
            // reset has cleared.
            m_vb.reset();
            m_ib.reset();
            ASSERT_EQ(Result::ok, m_dev->reset(params(w, h)));
            setup_renderer_states(w, h);
        }
        // Two frames with different reds, so that a present which keeps showing the first picture
        // fails on the second.
        for (const std::uint32_t red : {200u, 90u}) {
            clear(rgb(0, 0, 0));
            blend_mode(3);
            // Red fills the left half, blue the top right quarter, and the bottom right stays
            // black. The picture is different when flipped or mirrored, so either mistake is
            // caught.
            rect(0, 0, float(w / 2), float(h), rgb(red, 0, 0));
            rect(float(w / 2), 0, float(w / 2), float(h / 2), rgb(0, 0, 200));
            ASSERT_EQ(Result::ok, m_dev->present());
            // Window positions are the same at both scales: at scale 2 the back buffer is 32 x 24,
            // and window pixel (56, 8) shows its pixel (28, 4).
            EXPECT_EQ(rgb(red, 0, 0), window_pixel(8, 24));
            EXPECT_EQ(rgb(0, 0, 200), window_pixel(56, 8));
            EXPECT_EQ(rgb(0, 0, 0), window_pixel(56, 40));
            // A snapshot taken after present copies the picture presented.
            EXPECT_EQ(rgb(red, 0, 0), pixel(0, int(h) - 1));
            EXPECT_EQ(rgb(0, 0, 200), pixel(int(w) - 1, 0));
            EXPECT_EQ(rgb(0, 0, 0), pixel(int(w) - 1, int(h) - 1));
        }
    }
}

// A small stream (16 KiB: 128 quads) so that one frame of many batches wraps it several times.
class GlStreamTest : public GlDeviceTest {
protected:
    static constexpr std::uint32_t kStreamBytes = 16 * 1024;
    // Cells of 2 x 2 pixels tile the whole back buffer: 32 columns × 24 rows = 768 cells, each
    // drawn as one quad of 128 bytes.
    static constexpr int kCell = 2;
    static constexpr int kColumns = int(kWidth) / kCell;
    static constexpr int kCells = kColumns * (int(kHeight) / kCell);

    void SetUp() override
    {
        // The size must be set before the base class creates the device.
        set_gl_stream_bytes(kStreamBytes);
        GlDeviceTest::SetUp();
    }
    void TearDown() override
    {
        // The device goes first; then the size is set back, so that the small stream does not
        // carry over into other tests.
        GlDeviceTest::TearDown();
        set_gl_stream_bytes(0);
    }

    // Gives each cell a colour of its own: red counts to 250 and green steps by 60 for each 251
    // cells, so cell 700 has red 198 and green 2 × 60 + 20 = 140. The salt changes blue alone,
    // which marks a cell that was rewritten.
    static std::uint32_t cell_color(int cell, std::uint32_t salt = 0)
    {
        return rgb(std::uint32_t(cell % 251), std::uint32_t(cell / 251 * 60 + 20), 100 + salt);
    }

    // Quad `at` of the vertex buffer becomes the cell's square, by a lock of the given flags.
    void write_cells(std::uint32_t at, int first_cell, int count, std::uint32_t flags, std::uint32_t salt = 0)
    {
        void* p = nullptr;
        // Offsets and sizes are in bytes, 4 vertices of 32 bytes per quad. Quads from `at` on are
        // replaced, and at + count may not go beyond the 1000 quads of the buffer.
        ASSERT_EQ(Result::ok, m_vb->lock(at * 4 * 32, std::uint32_t(count) * 4 * 32, &p, flags));
        auto* v = static_cast<DeviceVertex*>(p);
        for (int i = 0; i < count; ++i) {
            const int cell = first_cell + i;
            // Cell 33 is column 1 of row 1, so its square starts at (2, 2).
            const float x = float(cell % kColumns * kCell);
            const float y = float(cell / kColumns * kCell);
            const std::uint32_t c = cell_color(cell, salt);
            const float s = float(kCell);
            // The corners follow the order that the fixture's indices expect, clockwise from the
            // top left.
            v[i * 4 + 0] = DeviceVertex{x, y, 0.5f, c};
            v[i * 4 + 1] = DeviceVertex{x + s, y, 0.5f, c};
            v[i * 4 + 2] = DeviceVertex{x + s, y + s, 0.5f, c};
            v[i * 4 + 3] = DeviceVertex{x, y + s, 0.5f, c};
        }
        ASSERT_EQ(Result::ok, m_vb->unlock());
    }

    void expect_cell(const std::vector<std::uint32_t>& px, int cell, std::uint32_t color)
    {
        // px must be a read of the whole back buffer, because the index below uses its full width.
        const int x = cell % kColumns * kCell;
        const int y = cell / kColumns * kCell;
        for (int dy = 0; dy < kCell; ++dy) {
            for (int dx = 0; dx < kCell; ++dx) {
                ASSERT_EQ(color, px[std::size_t(y + dy) * kWidth + std::size_t(x + dx)])
                    << std::hex << "cell " << std::dec << cell;
            }
        }
    }
};

TEST_F(GlStreamTest, BatchesThatWrapTheStreamEachLandWhereTheyBelong)
{
    clear(rgb(0, 0, 0));
    blend_mode(3);
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    // Batches of 1 to 40 quads, each discarding and rewriting the buffer from the start as the
    // renderer's flushes do, every cell drawn once: six times the stream's size in all.
    int cell = 0;
    for (int k = 0; cell < kCells; ++k) {
        // The remainder is taken before the 1 is added: k = 0, 1, 2 give 1, 8 and 15 quads, and k
        // = 6 gives 42 % 40 + 1 = 3. The uneven sizes make batches meet the end of the stream at
        // different places. The minimum cuts the last batch to the cells left.
        const int n = std::min(1 + k * 7 % 40, kCells - cell);
        write_cells(0, cell, n, lock::discard);
        ASSERT_EQ(Result::ok,
                  m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, std::uint32_t(n) * 4, 0,
                                                std::uint32_t(n) * 2));
        cell += n;
    }
    // Guards the test's premise: 768 × 128 = 98304 bytes against a stream of 16384. If someone
    // changes the constants so that it hardly wraps, this fails.
    ASSERT_GE(std::uint64_t(kCells) * 4 * 32, 3ull * kStreamBytes);
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    // A single read after all batches, so a batch that overwrote vertices still waiting to be
    // drawn shows up as a wrong or missing cell.
    const auto px = read(RectI{0, 0, int(kWidth), int(kHeight)});
    for (int c = 0; c < kCells; ++c) {
        expect_cell(px, c, cell_color(c));
    }
}

TEST_F(GlStreamTest, LocksWithoutDiscardKeepWhatWasWrittenBeforeTheWrap)
{
    // Quads 0..39 of the buffer hold cells 0..39, drawn; many batches of other cells from the
    // buffer's far end then wrap the stream; a lock without discard changes quad 10 only, and a
    // draw of quads 5..14 from their middle of the buffer shows the kept cells and the new one.
    clear(rgb(0, 0, 0));
    blend_mode(3);
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    // Forty quads take 5120 bytes, less than a third of the stream.
    write_cells(0, 0, 40, lock::discard);
    ASSERT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 160, 0, 80));
    for (int k = 0; k < 30; ++k) {
        // Thirty batches of 20 quads are 76800 bytes, more than four times the stream.
        // no_overwrite promises not to touch vertices in use, and these writes stay in quads 500
        // to 519, so quads 0 to 39 keep their contents.
        write_cells(500, 100 + k * 20, 20, lock::no_overwrite);
        // Quad 500 starts at vertex 500 × 4 = 2000 and index 500 × 6 = 3000; 20 quads are 80
        // vertices and 40 triangles.
        ASSERT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 2000, 80, 3000, 40));
    }
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    // Wipes what the first draws left, so the cells seen at the end can only come from the last
    // draw.
    clear(rgb(0, 0, 0));
    // The flags are 0 and the salt is 55, which gives cell 10 a blue of 155 instead of 100.
    write_cells(10, 10, 1, 0, 55);
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    // Quads 5 to 14: vertices from 20, indices from 30, 20 triangles.
    ASSERT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 20, 40, 30, 20));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    const auto px = read(RectI{0, 0, int(kWidth), int(kHeight)});
    for (int c = 0; c < 40; ++c) {
        // Cells 0 to 4 and 15 to 39 were not drawn again and must be black, though their vertices
        // are still in the buffer.
        expect_cell(px, c, c < 5 || c >= 15 ? rgb(0, 0, 0) : cell_color(c, c == 10 ? 55 : 0));
    }
}

TEST_F(GlDeviceTest, ResetResizesAndRestoresDefaultStates)
{
    {
        // A reference to the back buffer makes the reset fail. The block ends its life, so that
        // the reset below can succeed.
        auto held = m_dev->back_buffer();
        EXPECT_EQ(Result::invalid_call, m_dev->reset(params(32, 16)));
    }
    // A failed reset leaves the device waiting for a good one; the status returns to ok only after
    // that.
    EXPECT_EQ(Result::device_not_reset, m_dev->test_cooperative_level());
    m_vb.reset();
    m_ib.reset();
    ASSERT_EQ(Result::ok, m_dev->reset(params(32, 16)));
    EXPECT_EQ(Result::ok, m_dev->test_cooperative_level());
    // The fixture had set culling to none and blending to 1, so these values show that the reset
    // restored the defaults.
    EXPECT_EQ(std::uint32_t(Cull::ccw), m_dev->render_state(RenderState::cull_mode));
    EXPECT_EQ(0u, m_dev->render_state(RenderState::alpha_blend_enable));
    EXPECT_EQ(nullptr, m_dev->texture(0));
    EXPECT_EQ((Viewport{0, 0, 32, 16, 0.0f, 1.0f}), m_dev->viewport());
    auto bb = m_dev->back_buffer();
    ASSERT_TRUE(bb);
    EXPECT_EQ(32u, bb->desc().width);
    EXPECT_EQ(16u, bb->desc().height);
    bb.reset();
    // Everything made again, as the renderer's restore does.
    setup_renderer_states(32, 16);
    clear(rgb(0, 0, 0));
    blend_mode(3);
    // The last 2 x 2 pixels of the new 32 x 16 buffer, which a projection or viewport of the old
    // size would miss.
    rect(30, 14, 2, 2, rgb(9, 8, 7));
    EXPECT_EQ(rgb(9, 8, 7), pixel(31, 15));
}

TEST_F(GlDeviceTest, SwapChainOfASecondWindowIsItsOwnRenderTarget)
{
    // The window needs the OpenGL flag, because the swap chain draws into it through GL.
    SDL_Window* w = SDL_CreateWindow("second", 0, 0, 20, 10, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(w);
    {
        PresentParameters p = params(20, 10);
        p.device_window = w;
        auto chain = m_dev->create_additional_swap_chain(p);
        ASSERT_TRUE(chain);
        auto chain_bb = chain->back_buffer();
        auto main_bb = m_dev->back_buffer();
        clear(rgb(0, 0, 0));
        // Changing the target also sets the viewport to the size of the new one. The projection is
        // not tied to it, hence the call to scissor two lines on.
        ASSERT_EQ(Result::ok, m_dev->set_render_target(chain_bb.get(), nullptr));
        EXPECT_EQ((Viewport{0, 0, 20, 10, 0.0f, 1.0f}), m_dev->viewport());
        scissor(0, 0, 20, 10, Viewport{0, 0, 20, 10, 0.0f, 1.0f});
        clear(rgb(0, 0, 128));
        blend_mode(3);
        rect(2, 2, 3, 3, rgb(255, 0, 0));
        std::uint32_t px[2] = {};
        // Two pixels side by side in row 4: x 4 is the last column of the red quad, x 5 is
        // background.
        ASSERT_EQ(Result::ok, m_dev->read_pixels(*chain_bb, RectI{4, 4, 6, 5}, px, 8));
        EXPECT_EQ(rgb(255, 0, 0), px[0]);
        EXPECT_EQ(rgb(0, 0, 128), px[1]);
        // A copy of the chain's buffer into a texture reads back the right way up.
        auto copy = m_dev->create_texture(8, 8, 0, Format::x8r8g8b8, Pool::managed);
        auto copy_surface = copy->surface_level();
        const RectI from{1, 1, 6, 5};
        // With no destination points the piece keeps its source position, so pixel (2, 2) becomes
        // texel (2, 2). Row 5 lies below the piece and stays 0.
        ASSERT_EQ(Result::ok, m_dev->copy_rects(*chain_bb, &from, 1, *copy_surface, nullptr));
        std::uint32_t texels[8 * 8] = {};
        ASSERT_EQ(Result::ok, m_dev->read_pixels(*copy_surface, RectI{0, 0, 8, 8}, texels, 8 * 4));
        EXPECT_EQ(rgb(0, 0, 128), texels[1 * 8 + 1]);
        EXPECT_EQ(rgb(255, 0, 0), texels[2 * 8 + 2]);
        EXPECT_EQ(rgb(255, 0, 0), texels[4 * 8 + 4]);
        EXPECT_EQ(rgb(0, 0, 128), texels[4 * 8 + 5]);
        EXPECT_EQ(0u, texels[5 * 8 + 1]);
        EXPECT_EQ(Result::ok, chain->present());
        EXPECT_EQ(rgb(0, 0, 0), pixel(3, 3)); // the main back buffer is untouched
        // The main back buffer becomes the target again before the block ends and releases the
        // swap chain's surfaces.
        ASSERT_EQ(Result::ok, m_dev->set_render_target(main_bb.get(), nullptr));
        EXPECT_EQ((Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f}), m_dev->viewport());
    }
    // By now the block has released the chain and its back buffer, so the window outlives what
    // draws into it.
    SDL_DestroyWindow(w);
}

TEST(GlDriver, DrawsIntoAGivenWindowAndRefusesOneWithoutGl)
{
    // These tests don't use the fixture, so they choose the offscreen driver themselves.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto driver = create_gl_driver();
    ASSERT_TRUE(driver);
    SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    SDL_Window* gl = SDL_CreateWindow("gl", 0, 0, 40, 30, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(plain && gl);
    PresentParameters p;
    p.windowed = true; // size 0: the window's own
    p.device_window = plain;
    // The window was created without SDL_WINDOW_OPENGL, and the driver must return null rather
    // than a device.
    EXPECT_EQ(nullptr, driver->create_device(p));
    p.device_window = gl;
    {
        // The device lives in a block of its own, so that it is gone before its window is
        // destroyed.
        auto dev = driver->create_device(p);
        ASSERT_TRUE(dev);
        auto bb = dev->back_buffer();
        EXPECT_EQ(40u, bb->desc().width);
        EXPECT_EQ(30u, bb->desc().height);
        EXPECT_EQ(Result::ok, dev->clear(clear_flags::target, 0xFF00FF00u, 1.0f, 0));
        std::uint32_t px = 0;
        // The last pixel of a 40 x 30 buffer, which shows that the clear covers the size taken
        // from the window.
        EXPECT_EQ(Result::ok, dev->read_pixels(*bb, RectI{39, 29, 40, 30}, &px, 4));
        EXPECT_EQ(0xFF00FF00u, px);
        EXPECT_EQ(Result::ok, dev->present());
    }
    SDL_DestroyWindow(gl);
    SDL_DestroyWindow(plain);
}

TEST(GlDriver, ReportsTheAdapterAndItsModes)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto driver = create_gl_driver();
    ASSERT_TRUE(driver);
    AdapterIdentifier id;
    EXPECT_EQ(Result::ok, driver->adapter_identifier(id));
    // The name reported is that of the SDL video driver chosen above.
    EXPECT_EQ("offscreen", id.driver);
    DisplayMode desktop;
    ASSERT_EQ(Result::ok, driver->adapter_display_mode(desktop));
    EXPECT_GT(desktop.width, 0u);
    EXPECT_GT(desktop.height, 0u);
    EXPECT_NE(Format::unknown, desktop.format);
    const std::uint32_t n = driver->adapter_mode_count();
    ASSERT_GT(n, 0u);
    DisplayMode m;
    EXPECT_EQ(Result::ok, driver->enum_adapter_mode(0, m));
    // Valid mode numbers run from 0 to n − 1, so n itself is the first to be refused.
    EXPECT_EQ(Result::invalid_call, driver->enum_adapter_mode(n, m));
}


// Every stage operation and argument modifier against the fixed-function formula, one shader
// variant each: texture T, diffuse D, factor F, stage 0 only, drawn opaque.
TEST_F(GlDeviceTest, EachStageOperationCombinesItsArgumentsAsTheFixedFunctionStageDoes)
{
    // A colour in fractions of 1. The inputs below are fifths, and a fifth is 51 / 255, so they
    // become whole bytes without rounding.
    struct C4 {
        float r, g, b, a;
    };
    const C4 T{0.2f, 0.6f, 1.0f, 0.4f}, D{0.8f, 0.4f, 0.2f, 0.6f}, F{1.0f, 1.0f, 1.0f, 0.2f};
    // Rounds each channel to the nearest byte and packs it as ARGB: 0.6 becomes 153.
    auto pack = [](const C4& c) {
        auto b = [](float v) { return std::uint32_t(v * 255.0f + 0.5f); };
        return b(c.a) << 24 | b(c.r) << 16 | b(c.g) << 8 | b(c.b);
    };
    // Applies one formula to red, green and blue and clamps the result to 0..1 as the stage does:
    // red 0.2 − 0.8 becomes 0. Alpha is set to 1 because it is not compared. f is a plain function
    // pointer, so the lambdas passed in cannot capture; they write T's alpha as 0.4, D's as 0.6
    // and F's as 0.2.
    auto each = [](const C4& a, const C4& b, float (*f)(float, float)) {
        auto cl = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
        return C4{cl(f(a.r, b.r)), cl(f(a.g, b.g)), cl(f(a.b, b.b)), 1.0f};
    };
    // arg1 is a plain number so that a modifier bit can be combined with the argument; argument 2
    // is the vertex colour in each case.
    struct Case {
        const char* name;
        TextureOp op;
        std::uint32_t arg1;
        C4 want;
    };
    const std::uint32_t tex = std::uint32_t(TextureArg::texture);
    // Traced for red, T 0.2 and D 0.8: modulate gives 0.16, add_signed 0.2 + 0.8 − 0.5 = 0.5, and
    // blend_diffuse_alpha 0.2 × 0.6 + 0.8 × 0.4 = 0.44. blend_current_alpha expects the same as
    // blend_diffuse_alpha, because at stage 0 the current colour is the vertex colour. A disabled
    // stage 0 lets the vertex colour through.
    const Case cases[] = {
        {"select_arg1", TextureOp::select_arg1, tex, T},
        {"select_arg2", TextureOp::select_arg2, tex, D},
        {"modulate", TextureOp::modulate, tex, each(T, D, [](float a, float b) { return a * b; })},
        {"modulate2x", TextureOp::modulate2x, tex, each(T, D, [](float a, float b) { return a * b * 2; })},
        {"modulate4x", TextureOp::modulate4x, tex, each(T, D, [](float a, float b) { return a * b * 4; })},
        {"add", TextureOp::add, tex, each(T, D, [](float a, float b) { return a + b; })},
        {"add_signed", TextureOp::add_signed, tex, each(T, D, [](float a, float b) { return a + b - 0.5f; })},
        {"add_signed2x", TextureOp::add_signed2x, tex,
         each(T, D, [](float a, float b) { return (a + b - 0.5f) * 2; })},
        {"subtract", TextureOp::subtract, tex, each(T, D, [](float a, float b) { return a - b; })},
        {"add_smooth", TextureOp::add_smooth, tex, each(T, D, [](float a, float b) { return a + b - a * b; })},
        {"blend_diffuse_alpha", TextureOp::blend_diffuse_alpha, tex,
         each(T, D, [](float a, float b) { return a * 0.6f + b * 0.4f; })},
        {"blend_texture_alpha", TextureOp::blend_texture_alpha, tex,
         each(T, D, [](float a, float b) { return a * 0.4f + b * 0.6f; })},
        {"blend_factor_alpha", TextureOp::blend_factor_alpha, tex,
         each(T, D, [](float a, float b) { return a * 0.2f + b * 0.8f; })},
        {"blend_texture_alpha_pm", TextureOp::blend_texture_alpha_pm, tex,
         each(T, D, [](float a, float b) { return a + b * 0.6f; })},
        {"blend_current_alpha", TextureOp::blend_current_alpha, tex,
         each(T, D, [](float a, float b) { return a * 0.6f + b * 0.4f; })},
        {"disable", TextureOp::disable, tex, D},
        {"complement", TextureOp::modulate, tex | texture_arg_modifier::complement,
         each(T, D, [](float a, float b) { return (1 - a) * b; })},
        {"alpha_replicate", TextureOp::modulate, tex | texture_arg_modifier::alpha_replicate,
         each(T, D, [](float, float b) { return 0.4f * b; })},
        {"factor", TextureOp::select_arg1, std::uint32_t(TextureArg::tfactor), F},
    };
    auto t = texture(1, 1, {pack(T)});
    m_dev->set_texture(0, t.get());
    m_dev->set_render_state(RenderState::texture_factor, pack(F));
    // Only the colour operations are under test, so alpha must not be able to drop a pixel; the
    // copy mode set next keeps it out of the blend as well.
    m_dev->set_render_state(RenderState::alpha_test_enable, 0);
    blend_mode(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The operation and both arguments are set for each case, so nothing is left over from the
        // one before.
        m_dev->set_texture_stage_state(0, StageState::color_op, c.op);
        m_dev->set_texture_stage_state(0, StageState::color_arg1, c.arg1);
        m_dev->set_texture_stage_state(0, StageState::color_arg2, TextureArg::diffuse);
        clear(rgb(0, 0, 0));
        rect(0, 0, 4, 4, pack(D));
        const std::uint32_t got = read(RectI{1, 1, 2, 2})[0];
        const std::uint32_t want = pack(c.want);
        // Alpha is skipped: the cases that select T, D or F keep an alpha below 1, while the back
        // buffer reads opaque.
        for (int shift : {16, 8, 0}) {
            const int g = int((got >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
            // Two steps of 255 are allowed for rounding in the shader and on storing.
            EXPECT_NEAR(g, w, 2) << "channel at bit " << shift;
        }
    }
}

} // namespace
} // namespace tev::gfx
