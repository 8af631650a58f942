// The recording device: Direct3D's defaults and validation (shared with the GL device), what a
// draw keeps, and the simulated loss, awaited reset and failed reset.

#include "platform/gfx/recdevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/image.h"

namespace tev::gfx {
namespace {

PresentParameters params(std::uint32_t w = 800, std::uint32_t h = 600)
{
    PresentParameters p;
    p.back_buffer_width = w;
    p.back_buffer_height = h;
    p.windowed = true;
    return p;
}

// Holds a recording device of 800 x 600 in a window, with helpers that fill its buffers and
// textures with values the tests can recognise. Calls go through the public Device, while m_rec
// looks at the same object as a recorder to read draws and inject failures.
class RecDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_driver = create_rec_driver(m_adapter);
        m_dev = m_driver->create_device(params());
        ASSERT_TRUE(m_dev);
        // The adapter publishes the device it created. This is a borrowed pointer to what m_dev
        // owns, so it must not be used once m_dev is reset.
        m_rec = m_adapter.device;
        ASSERT_EQ(m_dev.get(), m_rec);
    }

    // The renderer's buffers: a dynamic vertex buffer of 4000 and indices for 1000 quads.
    void make_buffers()
    {
        m_vb = m_dev->create_vertex_buffer(4000 * 32, usage::write_only | usage::dynamic, kVertexFormat,
                                           Pool::default_pool);
        // 1000 quads of 6 indices of 2 bytes each make 12000 bytes, or 6000 indices.
        m_ib = m_dev->create_index_buffer(12000, usage::write_only, Format::index16, Pool::default_pool);
        ASSERT_TRUE(m_vb && m_ib);
        void* p = nullptr;
        ASSERT_EQ(Result::ok, m_ib->lock(0, 0, &p, 0));
        auto* idx = static_cast<std::uint16_t*>(p);
        for (std::uint16_t q = 0; q < 1000; ++q) {
            const auto b = std::uint16_t(q * 4);
            // Two triangles share the diagonal, so quad 1 becomes 4, 5, 6, 6, 7, 4. The last quad
            // starts at 3996 and ends at 3999, the last vertex of the buffer and well within 16
            // bits.
            const std::uint16_t six[6] = {b, std::uint16_t(b + 1), std::uint16_t(b + 2), std::uint16_t(b + 2),
                                          std::uint16_t(b + 3), b};
            std::memcpy(idx + q * 6, six, sizeof six);
        }
        ASSERT_EQ(Result::ok, m_ib->unlock());
        ASSERT_EQ(Result::ok, m_dev->set_vertex_shader(kVertexFormat));
        // The stride of 32 is the factor in the buffer's size of 4000 * 32, and the two must
        // change together. The bindings are made here, so a test that recreates the buffers after
        // a reset can draw at once.
        ASSERT_EQ(Result::ok, m_dev->set_stream_source(0, m_vb.get(), 32));
        ASSERT_EQ(Result::ok, m_dev->set_indices(m_ib.get(), 0));
    }

    // Makes each vertex tell its own number: vertex 7 has x 7, y 7.5 and colour 0xFF000007. Tests
    // can thus see from a record which vertices a draw took. Count must not pass the buffer's
    // 4000, and no draw should count on vertices beyond it after the discard.
    void write_vertices(std::uint32_t count)
    {
        void* p = nullptr;
        ASSERT_EQ(Result::ok, m_vb->lock(0, 0, &p, lock::discard));
        auto* v = static_cast<DeviceVertex*>(p);
        for (std::uint32_t i = 0; i < count; ++i) {
            v[i] = DeviceVertex{float(i), float(i) + 0.5f, 0.5f, 0xFF000000u | i, 0, 0, 0, 0};
        }
        ASSERT_EQ(Result::ok, m_vb->unlock());
    }

    std::unique_ptr<Texture> texture(std::uint32_t w, std::uint32_t h, std::uint32_t fill)
    {
        auto t = m_dev->create_texture(w, h, 0, Format::a8r8g8b8, Pool::managed);
        EXPECT_TRUE(t);
        LockedRect lr;
        EXPECT_EQ(Result::ok, t->lock_rect(lr, nullptr, 0));
        // Fills w * h texels in one run without stepping by the pitch, so it relies on rows that
        // follow each other without padding.
        std::fill_n(static_cast<std::uint32_t*>(lr.bits), w * h, fill);
        EXPECT_EQ(Result::ok, t->unlock_rect());
        return t;
    }

    // Both buffers are in the default pool, and a device refuses to reset while such objects are
    // held, so tests call this first.
    void release_buffers()
    {
        m_vb.reset();
        m_ib.reset();
    }

    // Destruction runs from the bottom up: buffers, device, driver, adapter. Textures that a test
    // holds as locals are gone before the fixture.
    RecAdapter m_adapter;
    std::unique_ptr<Driver> m_driver;
    std::unique_ptr<Device> m_dev;
    RecDevice* m_rec = nullptr;
    std::unique_ptr<VertexBuffer> m_vb;
    std::unique_ptr<IndexBuffer> m_ib;
};

TEST_F(RecDeviceTest, StartsWithDirect3DDefaults)
{
    const Device& d = *m_dev;
    EXPECT_EQ(std::uint32_t(Cull::ccw), d.render_state(RenderState::cull_mode));
    EXPECT_EQ(1u, d.render_state(RenderState::lighting));
    EXPECT_EQ(0u, d.render_state(RenderState::alpha_blend_enable));
    EXPECT_EQ(0u, d.render_state(RenderState::alpha_test_enable));
    EXPECT_EQ(std::uint32_t(Cmp::always), d.render_state(RenderState::alpha_func));
    EXPECT_EQ(std::uint32_t(Blend::one), d.render_state(RenderState::src_blend));
    EXPECT_EQ(std::uint32_t(Blend::zero), d.render_state(RenderState::dest_blend));
    EXPECT_EQ(0xFFFFFFFFu, d.render_state(RenderState::texture_factor));
    EXPECT_EQ(std::uint32_t(TextureOp::modulate), d.texture_stage_state(0, StageState::color_op));
    // Colour and alpha differ by default: stage 0 multiplies its colours but only selects the
    // first argument for alpha. Code that wants alpha multiplied has to set it.
    EXPECT_EQ(std::uint32_t(TextureOp::select_arg1), d.texture_stage_state(0, StageState::alpha_op));
    EXPECT_EQ(std::uint32_t(TextureOp::disable), d.texture_stage_state(1, StageState::color_op));
    EXPECT_EQ(std::uint32_t(TextureArg::current), d.texture_stage_state(1, StageState::color_arg2));
    // Stage 1 starts with coordinate set 1, not 0, so its default is its own stage number.
    EXPECT_EQ(1u, d.texture_stage_state(1, StageState::tex_coord_index));
    EXPECT_EQ(std::uint32_t(TextureAddress::wrap), d.texture_stage_state(0, StageState::address_u));
    EXPECT_EQ(std::uint32_t(TextureFilter::point), d.texture_stage_state(0, StageState::min_filter));
    EXPECT_EQ((Viewport{0, 0, 800, 600, 0.0f, 1.0f}), d.viewport());
    EXPECT_EQ(Matrix4::identity(), d.transform(TransformType::projection));
    EXPECT_EQ(nullptr, d.texture(0));
    EXPECT_EQ(Result::ok, m_dev->test_cooperative_level());
    EXPECT_EQ(Format::x8r8g8b8, m_dev->back_buffer()->desc().format); // the desktop's, in a window
}

TEST_F(RecDeviceTest, DrawKeepsStatesVerticesIndicesAndTexturePixels)
{
    make_buffers();
    write_vertices(8);
    auto t = texture(2, 2, 0x80FF0000u);
    m_dev->set_texture(0, t.get());
    m_dev->set_render_state(RenderState::src_blend, Blend::dest_color);
    m_dev->set_texture_stage_state(1, StageState::color_op, TextureOp::blend_factor_alpha);
    m_dev->set_transform(TransformType::projection, matrix_translation(-0.5f, -0.5f, 0.0f));
    ASSERT_EQ(Result::ok, m_dev->set_viewport(Viewport{10, 20, 100, 50, 0.0f, 1.0f}));
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    // The numbers are the lowest index, the vertex count, the first index and the triangle count:
    // 4 triangles read indices 0 to 11, which stay within vertices 0 to 7.
    ASSERT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 8, 0, 4));
    ASSERT_EQ(Result::ok, m_dev->end_scene());

    ASSERT_EQ(1u, m_rec->draws().size());
    const DrawRecord& d = m_rec->draws()[0];
    EXPECT_TRUE(d.indexed);
    EXPECT_EQ(PrimitiveType::triangle_list, d.type);
    EXPECT_EQ(4u, d.primitive_count);
    EXPECT_EQ(8u, d.num_vertices);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), d.indices);
    ASSERT_EQ(8u, d.vertices.size());
    EXPECT_EQ(7.0f, d.vertices[7].x);
    EXPECT_EQ(7.5f, d.vertices[7].y);
    EXPECT_EQ(0xFF000007u, d.vertices[7].color);
    // Looks the indices up in the vertices, giving one entry per corner. The last index is 4,
    // hence x = 4 in entry 11.
    const auto prims = d.primitive_vertices();
    ASSERT_EQ(12u, prims.size());
    EXPECT_EQ(4.0f, prims[11].x);
    EXPECT_EQ(std::uint32_t(Blend::dest_color), d.render_state(RenderState::src_blend));
    EXPECT_EQ(std::uint32_t(TextureOp::blend_factor_alpha), d.stage_state(1, StageState::color_op));
    EXPECT_EQ(matrix_translation(-0.5f, -0.5f, 0.0f), d.projection);
    EXPECT_EQ((Viewport{10, 20, 100, 50, 0.0f, 1.0f}), d.viewport);
    ASSERT_TRUE(d.textures[0]);
    EXPECT_FALSE(d.textures[1]);
    EXPECT_EQ(t.get(), d.textures[0]->handle);
    // The texture was filled with one value, so any texel would do; (1, 1) is the one overwritten
    // further down.
    EXPECT_EQ(0x80FF0000u, d.textures[0]->pixel(1, 1));
    EXPECT_TRUE(d.main_target);
    EXPECT_EQ(1u, m_rec->draw_count());
    // Counts the 12 corners drawn, not the 8 vertices that the draw stated.
    EXPECT_EQ(12u, m_rec->vertex_count());

    // The record keeps the pixels it saw, whatever happens to the texture afterwards.
    LockedRect lr;
    ASSERT_EQ(Result::ok, t->lock_rect(lr, nullptr, 0));
    // Texel 3 of a 2 x 2 texture is (1, 1), the one checked in the record before and after.
    static_cast<std::uint32_t*>(lr.bits)[3] = 0xFF00FF00u;
    ASSERT_EQ(Result::ok, t->unlock_rect());
    t.reset();
    // Destroying a bound texture also unbinds it, so the device is not left with a dangling
    // pointer.
    EXPECT_EQ(nullptr, m_dev->texture(0));
    EXPECT_EQ(0x80FF0000u, m_rec->draws()[0].textures[0]->pixel(1, 1));
}

TEST_F(RecDeviceTest, LineAndTriangleListsKeepTheirVerticesInOrder)
{
    make_buffers();
    write_vertices(6);
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    // Starts at vertex 2 and takes two lines of two vertices, so the record holds vertices 2 to 5.
    ASSERT_EQ(Result::ok, m_dev->draw_primitive(PrimitiveType::line_list, 2, 2));
    ASSERT_EQ(Result::ok, m_dev->draw_primitive(PrimitiveType::triangle_list, 0, 1));
    ASSERT_EQ(Result::ok, m_dev->draw_primitive(PrimitiveType::triangle_list, 0, 0)); // nothing to draw
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    // Three draws returned ok, but the one of zero primitives leaves no record.
    ASSERT_EQ(2u, m_rec->draws().size());
    const DrawRecord& lines = m_rec->draws()[0];
    EXPECT_FALSE(lines.indexed);
    EXPECT_EQ(PrimitiveType::line_list, lines.type);
    ASSERT_EQ(4u, lines.vertices.size());
    EXPECT_EQ(2.0f, lines.vertices[0].x);
    EXPECT_EQ(5.0f, lines.vertices[3].x);
    EXPECT_EQ(3u, m_rec->draws()[1].vertices.size());
}

TEST_F(RecDeviceTest, RecordsAfterAClearHoldOnlyTheirOwnVertices)
{
    make_buffers();
    write_vertices(8);
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    ASSERT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 8, 0, 4));
    m_rec->clear_draws();
    // Starts at index 6, the second quad, and states vertices 4 to 7. Only those four are kept, so
    // entry 0 is vertex 4, while the indices stay as they are in the buffer, from 4 to 7, and are
    // not moved down to start at 0.
    ASSERT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 4, 4, 6, 2));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    ASSERT_EQ(1u, m_rec->draws().size());
    const DrawRecord& d = m_rec->draws()[0];
    ASSERT_EQ(4u, d.vertices.size());
    EXPECT_EQ(4.0f, d.vertices[0].x);
    EXPECT_EQ((std::vector<std::uint32_t>{4, 5, 6, 6, 7, 4}), d.indices);
    // Clearing drops the records but not the running count, which still includes the draw before
    // it.
    EXPECT_EQ(2u, m_rec->draw_count());
}

// The same indexed draw is checked against what the index buffer holds now, not what it held
// when that draw was last accepted.
TEST_F(RecDeviceTest, IndexChecksFollowRewrittenIndices)
{
    make_buffers();
    write_vertices(8);
    // Writes one 16-bit index through a lock of just its two bytes. Position at is counted in
    // indices, so it is doubled for the byte offset.
    const auto set_index = [&](IndexBuffer& ib, std::uint32_t at, std::uint16_t value, std::uint32_t flags) {
        void* p = nullptr;
        ASSERT_EQ(Result::ok, ib.lock(at * 2, 2, &p, flags));
        std::memcpy(p, &value, 2);
        ASSERT_EQ(Result::ok, ib.unlock());
    };
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 8, 0, 4));
    EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 4, 4, 6, 2));
    // Index 7 was vertex 5 of the second quad. Both draws read it, one from index 0 and one from
    // index 6, and 9 lies outside the vertices 0 to 7 and 4 to 7 that they state.
    set_index(*m_ib, 7, 9, 0);
    EXPECT_EQ(Result::invalid_call, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 8, 0, 4));
    EXPECT_EQ(Result::invalid_call, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 4, 4, 6, 2));
    // Ten vertices from 0 cover 0 to 9, so the same contents pass once the stated range is wide
    // enough.
    EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 10, 0, 4));
    // A narrower stated range, or a lower start, on the same contents.
    EXPECT_EQ(Result::invalid_call, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 9, 0, 4));
    // Nine vertices from 1 cover 1 to 9. That takes in the 9 but leaves out the 0 that the first
    // triangle uses.
    EXPECT_EQ(Result::invalid_call, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 1, 9, 0, 4));
    set_index(*m_ib, 7, 5, lock::discard);
    // With 5 back in place the draw refused above is accepted, so a refusal is not remembered
    // either.
    EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 8, 0, 4));
    // Another buffer of the same contents but one index, bound in its place.
    auto other = m_dev->create_index_buffer(12000, usage::write_only, Format::index16, Pool::default_pool);
    ASSERT_TRUE(other);
    void* p = nullptr;
    ASSERT_EQ(Result::ok, m_ib->lock(0, 0, &p, lock::read_only));
    // The contents go through a copy, so that the first buffer can be unlocked before the second
    // is locked.
    std::vector<std::uint8_t> copy(static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + 12000);
    ASSERT_EQ(Result::ok, m_ib->unlock());
    ASSERT_EQ(Result::ok, other->lock(0, 0, &p, 0));
    std::memcpy(p, copy.data(), copy.size());
    ASSERT_EQ(Result::ok, other->unlock());
    // Vertex 8 is one past the stated 0 to 7, and index 2 is among those the draw reads.
    set_index(*other, 2, 8, 0);
    ASSERT_EQ(Result::ok, m_dev->set_indices(other.get(), 0));
    EXPECT_EQ(Result::invalid_call, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 8, 0, 4));
    ASSERT_EQ(Result::ok, m_dev->set_indices(m_ib.get(), 0));
    // The first buffer passes again once rebound, so a check made on one buffer must not be used
    // for the other.
    EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 8, 0, 4));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    // Five draws were accepted: the first two, the one stating ten vertices, the one after index 7
    // was restored, and the last. Refused draws leave no record.
    EXPECT_EQ(5u, m_rec->draws().size());
}

TEST_F(RecDeviceTest, RefusesWhatDirect3DRefuses)
{
    make_buffers();
    write_vertices(8);
    // Outside a scene.
    EXPECT_EQ(Result::invalid_call, m_dev->draw_primitive(PrimitiveType::triangle_list, 0, 1));
    EXPECT_EQ(Result::invalid_call, m_dev->end_scene());
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    EXPECT_EQ(Result::invalid_call, m_dev->begin_scene());
    EXPECT_EQ(Result::invalid_call, m_dev->present());
    // Past the end of the buffers, or indices outside the stated range.
    EXPECT_EQ(Result::invalid_call, m_dev->draw_primitive(PrimitiveType::triangle_list, 3999, 1));
    // Two triangles read the first six indices, among them 3, but only vertices 0 to 2 are stated.
    EXPECT_EQ(Result::invalid_call, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 3, 0, 2));
    // Reading 6 indices from 5998 would end at 6004, past the buffer's 6000.
    EXPECT_EQ(Result::invalid_call, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 4000, 5998, 2));
    // From a locked buffer.
    void* p = nullptr;
    ASSERT_EQ(Result::ok, m_vb->lock(0, 64, &p, lock::no_overwrite));
    // A buffer can be locked once at a time, even for the same bytes. The refused second lock
    // leaves the first in place, so the unlock below still succeeds, and only the one after it
    // fails.
    EXPECT_EQ(Result::invalid_call, m_vb->lock(0, 64, &p, 0));
    EXPECT_EQ(Result::invalid_call, m_dev->draw_primitive(PrimitiveType::triangle_list, 0, 1));
    ASSERT_EQ(Result::ok, m_vb->unlock());
    EXPECT_EQ(Result::invalid_call, m_vb->unlock());
    // The offset equals the buffer's size of 128000, so not even one byte is left to lock.
    EXPECT_EQ(Result::invalid_call, m_vb->lock(4000 * 32, 1, &p, 0));
    // Only the one vertex format exists; a refused one leaves it set.
    EXPECT_EQ(Result::invalid_call, m_dev->set_vertex_shader(0x142));
    // The draw succeeds because the format set earlier is still in force and the buffer is no
    // longer locked.
    EXPECT_EQ(Result::ok, m_dev->draw_primitive(PrimitiveType::triangle_list, 0, 1));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    EXPECT_EQ(1u, m_rec->draws().size());

    // A viewport must lie inside the render target; a refused one changes nothing.
    EXPECT_EQ(Result::invalid_call, m_dev->set_viewport(Viewport{700, 0, 101, 10, 0.0f, 1.0f}));
    // The refused viewport ended at 700 + 101 = 801, one past the target's 800. The one accepted
    // next ends exactly on the edge.
    EXPECT_EQ(800u, m_dev->viewport().width);
    EXPECT_EQ(Result::ok, m_dev->set_viewport(Viewport{700, 0, 100, 10, 0.0f, 1.0f}));
    // No depth buffer: clearing one fails.
    EXPECT_EQ(Result::invalid_call, m_dev->clear(clear_flags::target | clear_flags::zbuffer, 0, 1.0f, 0));
    // Stages and texture rectangles.
    EXPECT_EQ(Result::invalid_call, m_dev->set_texture_stage_state(2, StageState::color_op, 4u));
    auto t = texture(4, 4, 0);
    LockedRect lr;
    // The right side of 5 is past the texture's 4, and the next rectangle has equal left and right
    // sides, so it covers no texels.
    const RectI outside{2, 2, 5, 3};
    const RectI empty{1, 1, 1, 2};
    EXPECT_EQ(Result::invalid_call, t->lock_rect(lr, &outside, 0));
    EXPECT_EQ(Result::invalid_call, t->lock_rect(lr, &empty, 0));
    // The two refused locks left nothing locked, so there is nothing to unlock.
    EXPECT_EQ(Result::invalid_call, t->unlock_rect());
    EXPECT_EQ(nullptr, m_dev->create_texture(0, 4, 0, Format::a8r8g8b8, Pool::managed));
    // One texel past the largest side of 8192 that the device has unless a test sets another.
    EXPECT_EQ(nullptr, m_dev->create_texture(8193, 4, 0, Format::a8r8g8b8, Pool::managed));
    EXPECT_EQ(nullptr, m_dev->create_texture(4, 4, 0, Format::r5g6b5, Pool::managed));
}

TEST_F(RecDeviceTest, LostDeviceIsRestoredOnceResetAndReleased)
{
    make_buffers();
    write_vertices(4);
    m_dev->set_render_state(RenderState::cull_mode, Cull::none);
    // Starts the call list at the loss, so the names compared at the end leave out the setup
    // above.
    m_rec->clear_calls();

    m_rec->lose();
    EXPECT_EQ(Result::device_lost, m_dev->test_cooperative_level());
    // While the device is lost, a reset is refused whatever is held. It can only work after
    // make_resettable().
    EXPECT_EQ(Result::device_lost, m_dev->reset(params()));
    EXPECT_TRUE(m_rec->is_lost());
    // Frames go on silently; nothing is drawn, presenting reports the loss.
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    // Drawing reports success while lost, so a renderer need not check each draw. It learns of the
    // loss from present() or test_cooperative_level().
    EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 4, 0, 2));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    EXPECT_EQ(Result::device_lost, m_dev->present());
    EXPECT_TRUE(m_rec->draws().empty());

    m_rec->make_resettable();
    EXPECT_EQ(Result::device_not_reset, m_dev->test_cooperative_level());
    // Held default-pool objects block the reset, which leaves the device waiting.
    EXPECT_EQ(Result::invalid_call, m_dev->reset(params()));
    EXPECT_TRUE(m_rec->awaits_reset());
    // The vertex buffer and the index buffer are the two.
    EXPECT_EQ(2u, m_rec->held_default_objects());
    release_buffers();
    {
        // A surface got from the device counts as held as long as the pointer lives, so it blocks
        // the reset on its own. The inner scope releases it before the next try.
        auto surface = m_dev->render_target();
        EXPECT_EQ(1u, m_rec->held_default_objects());
        EXPECT_EQ(Result::invalid_call, m_dev->reset(params()));
    }
    EXPECT_EQ(0u, m_rec->held_default_objects());
    ASSERT_EQ(Result::ok, m_dev->reset(params(640, 480)));
    EXPECT_EQ(Result::ok, m_dev->test_cooperative_level());
    // Culling was set to none before the loss. A reset brings back the defaults and sets the
    // viewport to the new size, so a renderer has to set all its states again.
    EXPECT_EQ(std::uint32_t(Cull::ccw), m_dev->render_state(RenderState::cull_mode));
    EXPECT_EQ((Viewport{0, 0, 640, 480, 0.0f, 1.0f}), m_dev->viewport());
    EXPECT_EQ(640u, m_rec->present_parameters().back_buffer_width);

    // The released buffers are not brought back by the reset; they have to be made, filled and
    // bound again.
    make_buffers();
    write_vertices(4);
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    EXPECT_EQ(Result::ok, m_dev->draw_indexed_primitive(PrimitiveType::triangle_list, 0, 4, 0, 2));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    EXPECT_EQ(Result::ok, m_dev->present());
    EXPECT_EQ(1u, m_rec->draws().size());
    // A call that failed is listed with its result as a number: -2005530520 is device_lost,
    // -2005530519 device_not_reset and -2005530516 invalid_call. Draws, locks and state changes
    // are not listed. The order must match exactly, so a call added to this test changes the
    // string.
    EXPECT_EQ("TestCooperativeLevel=-2005530520 Reset=-2005530520 BeginScene EndScene Present=-2005530520 "
              "TestCooperativeLevel=-2005530519 Reset=-2005530516 GetRenderTarget Reset=-2005530516 Reset "
              "TestCooperativeLevel CreateVertexBuffer CreateIndexBuffer BeginScene EndScene Present",
              m_rec->call_names());
}

TEST_F(RecDeviceTest, FailedResetLeavesTheDeviceAwaitingAnother)
{
    m_rec->lose();
    m_rec->make_resettable();
    // The last argument asks for two failures in a row, so the third reset succeeds. In between,
    // the device still says that it has to be reset, which tells the caller to try again.
    m_rec->fail_next(Call::reset, Result::out_of_video_memory, 2);
    EXPECT_EQ(Result::out_of_video_memory, m_dev->reset(params()));
    EXPECT_EQ(Result::device_not_reset, m_dev->test_cooperative_level());
    EXPECT_EQ(Result::out_of_video_memory, m_dev->reset(params()));
    EXPECT_EQ(Result::ok, m_dev->reset(params()));
    EXPECT_EQ(Result::ok, m_dev->test_cooperative_level());

    // A reset that fails on a working device also leaves it waiting for the next.
    m_rec->fail_next(Call::reset);
    // Without a result given, an injected failure returns Result::fail.
    EXPECT_EQ(Result::fail, m_dev->reset(params()));
    EXPECT_TRUE(m_rec->awaits_reset());
    // Waiting for a reset counts as lost when presenting, although the device was never lost here.
    EXPECT_EQ(Result::device_lost, m_dev->present());
    EXPECT_EQ(Result::ok, m_dev->reset(params()));
}

TEST_F(RecDeviceTest, InjectedFailuresOfCreationLocksAndSurfaces)
{
    m_rec->fail_next(Call::create_vertex_buffer);
    EXPECT_EQ(nullptr, m_dev->create_vertex_buffer(128, usage::dynamic, kVertexFormat, Pool::default_pool));
    EXPECT_NE(nullptr, m_dev->create_vertex_buffer(128, usage::dynamic, kVertexFormat, Pool::default_pool));
    m_rec->fail_next(Call::create_index_buffer);
    EXPECT_EQ(nullptr, m_dev->create_index_buffer(12, 0, Format::index16, Pool::default_pool));
    m_rec->fail_next(Call::render_target);
    EXPECT_EQ(nullptr, m_dev->render_target());
    EXPECT_NE(nullptr, m_dev->render_target());
    // Nothing was injected for this call: the device has no depth buffer, so it has no surface to
    // give.
    EXPECT_EQ(nullptr, m_dev->depth_stencil_surface());
    m_rec->fail_next(Call::create_texture);
    EXPECT_EQ(nullptr, m_dev->create_texture(4, 4, 0, Format::a8r8g8b8, Pool::managed));
    // A texture made with its pixels fails where its creation or the lock that writes them would.
    const std::vector<std::uint32_t> px(4, 0xFF102030u);
    m_rec->fail_next(Call::create_texture);
    EXPECT_EQ(nullptr, m_dev->create_texture_from_pixels(2, 2, 0, Format::a8r8g8b8, Pool::managed, px));
    m_rec->fail_next(Call::lock_texture);
    EXPECT_EQ(nullptr, m_dev->create_texture_from_pixels(2, 2, 0, Format::a8r8g8b8, Pool::managed, px));
    m_rec->clear_calls();
    auto made = m_dev->create_texture_from_pixels(2, 2, 0, Format::a8r8g8b8, Pool::managed, px);
    ASSERT_NE(nullptr, made);
    // The texture is locked inside to write its pixels, as the injected failure above showed, but
    // only the creation appears in the list.
    EXPECT_EQ("CreateTexture", m_rec->call_names());
    LockedRect read;
    ASSERT_EQ(Result::ok, made->lock_rect(read, nullptr, lock::read_only));
    // The pitch is in bytes, so a quarter of it is one row of 4-byte texels, and one more gives
    // texel (1, 1).
    EXPECT_EQ(0xFF102030u, static_cast<const std::uint32_t*>(read.bits)[read.pitch / 4 + 1]);
    EXPECT_EQ(Result::ok, made->unlock_rect());

    make_buffers();
    m_rec->fail_next(Call::lock_vertex_buffer, Result::device_lost);
    void* p = nullptr;
    EXPECT_EQ(Result::device_lost, m_vb->lock(0, 0, &p, lock::discard));
    // A failed lock hands out no memory, so p is still null as it was set above.
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(Result::ok, m_vb->lock(0, 0, &p, lock::discard));
    EXPECT_NE(nullptr, p);
    EXPECT_EQ(Result::ok, m_vb->unlock());

    auto t = texture(2, 2, 0);
    // Injected only after the texture exists, since the helper that makes it locks it too and
    // would use up the failure.
    m_rec->fail_next(Call::lock_texture);
    LockedRect lr;
    EXPECT_EQ(Result::fail, t->lock_rect(lr, nullptr, lock::read_only));
    m_rec->fail_next(Call::begin_scene, Result::device_lost);
    EXPECT_EQ(Result::device_lost, m_dev->begin_scene());
    // The refused call opened no scene, so beginning again is not a second begin inside a scene.
    EXPECT_EQ(Result::ok, m_dev->begin_scene());
    EXPECT_EQ(Result::ok, m_dev->end_scene());
    m_rec->fail_next(Call::present, Result::device_lost);
    EXPECT_EQ(Result::device_lost, m_dev->present());
    // A present that failed is not counted.
    EXPECT_EQ(0u, m_rec->present_count());
}

TEST_F(RecDeviceTest, ClearsFillTheViewportAndCopiesReachTextures)
{
    ASSERT_EQ(Result::ok, m_dev->clear(clear_flags::target, 0xFF102030u, 1.0f, 0));
    ASSERT_EQ(Result::ok, m_dev->set_viewport(Viewport{100, 50, 20, 10, 0.0f, 1.0f}));
    // Covers only x 100 to 119 and y 50 to 59. The pixels read below lie on both sides of its left
    // and right edges.
    ASSERT_EQ(Result::ok, m_dev->clear(clear_flags::target, 0x00405060u, 1.0f, 0));
    EXPECT_EQ(0xFF102030u, m_rec->back_buffer_pixel(99, 50));
    EXPECT_EQ(0x00405060u, m_rec->back_buffer_pixel(100, 50));
    EXPECT_EQ(0x00405060u, m_rec->back_buffer_pixel(119, 59));
    EXPECT_EQ(0xFF102030u, m_rec->back_buffer_pixel(120, 59));

    auto t = create_texture(*m_dev, 32, 16, Format::x8r8g8b8);
    ASSERT_TRUE(t);
    auto bb = m_dev->back_buffer();
    auto s = t->surface_level();
    // Right and bottom are exclusive, so this takes 24 x 14 pixels with a border of two around the
    // second clear. Placed at (1, 1), source pixel (100, 50) lands on 100 - 98 + 1 = 3 in both
    // directions, and the last one, (121, 61), on (24, 14).
    const RectI from{98, 48, 122, 62};
    const PointI at{1, 1};
    ASSERT_EQ(Result::ok, m_dev->copy_rects(*bb, &from, 1, *s, &at));
    LockedRect lr;
    ASSERT_EQ(Result::ok, t->lock_rect(lr, nullptr, lock::read_only));
    const auto* px = static_cast<const std::uint32_t*>(lr.bits);
    // Column 0 and row 0 lie outside the copied area and keep the zeros of a new texture.
    EXPECT_EQ(0u, px[0]);
    EXPECT_EQ(0xFF102030u, px[1 * 32 + 1]);
    EXPECT_EQ(0xFF405060u, px[3 * 32 + 3]); // back buffers read opaque
    EXPECT_EQ(0xFF102030u, px[14 * 32 + 24]);
    EXPECT_EQ(Result::ok, t->unlock_rect());

    // Formats must match; a locked destination is refused.
    auto other = create_texture(*m_dev, 32, 16, Format::a8r8g8b8);
    auto os = other->surface_level();
    EXPECT_EQ(Result::invalid_call, m_dev->copy_rects(*bb, &from, 1, *os, &at));
    ASSERT_EQ(Result::ok, t->lock_rect(lr, nullptr, 0));
    EXPECT_EQ(Result::invalid_call, m_dev->copy_rects(*bb, &from, 1, *s, &at));
    EXPECT_EQ(Result::ok, t->unlock_rect());
    // 40 pixels do not fit the texture's 32. The copy is refused as a whole and not cut to size.
    const RectI too_wide{0, 0, 40, 4};
    EXPECT_EQ(Result::invalid_call, m_dev->copy_rects(*bb, &too_wide, 1, *s, nullptr));
}

TEST_F(RecDeviceTest, SwapChainsDrawIntoTheirOwnTarget)
{
    make_buffers();
    write_vertices(4);
    PresentParameters p = params(320, 200);
    auto chain = m_dev->create_additional_swap_chain(p);
    ASSERT_TRUE(chain);
    {
        // The pointer to the surface is released at the end of this scope, while the device goes
        // on drawing into it.
        auto target = chain->back_buffer();
        ASSERT_EQ(Result::ok, m_dev->set_render_target(target.get(), nullptr));
    }
    // Setting a render target also sets the viewport to all of it.
    EXPECT_EQ((Viewport{0, 0, 320, 200, 0.0f, 1.0f}), m_dev->viewport());
    ASSERT_EQ(Result::ok, m_dev->begin_scene());
    ASSERT_EQ(Result::ok, m_dev->draw_primitive(PrimitiveType::triangle_list, 0, 1));
    ASSERT_EQ(Result::ok, m_dev->end_scene());
    EXPECT_EQ(Result::ok, chain->present());
    // Tells draws into a chain's target from those into the device's own back buffer, which the
    // recorder marks as the main target.
    EXPECT_FALSE(m_rec->draws()[0].main_target);
    EXPECT_EQ(1u, m_rec->present_count());
    // The main target is put back and both it and the buffers are released, which leaves the chain
    // as the only thing that can block the reset below. Once the chain is gone too, the same reset
    // works.
    auto main = m_dev->back_buffer();
    EXPECT_EQ(Result::ok, m_dev->set_render_target(main.get(), nullptr));
    main.reset();
    release_buffers();
    EXPECT_EQ(Result::invalid_call, m_dev->reset(params()));
    chain.reset();
    EXPECT_EQ(Result::ok, m_dev->reset(params()));
    m_rec->fail_next(Call::create_swap_chain);
    EXPECT_EQ(nullptr, m_dev->create_additional_swap_chain(p));
}

TEST_F(RecDeviceTest, ObjectsMayOutliveTheirDevice)
{
    make_buffers();
    auto t = texture(2, 2, 0xFFFFFFFFu);
    m_dev->set_texture(0, t.get());
    auto s = t->surface_level();
    // The texture, its surface and both buffers are still held here. They must not reach into the
    // device after this point, neither when used nor when the fixture destroys them.
    m_dev.reset();
    // The adapter's pointer is cleared with the device, so a test can see that it is gone. m_rec
    // is not cleared and must not be used from here on.
    EXPECT_EQ(nullptr, m_adapter.device);
    void* p = nullptr;
    EXPECT_EQ(Result::ok, m_vb->lock(0, 0, &p, 0));
    EXPECT_EQ(Result::ok, m_vb->unlock());
    LockedRect lr;
    EXPECT_EQ(Result::ok, t->lock_rect(lr, nullptr, 0));
    EXPECT_EQ(Result::ok, t->unlock_rect());
    EXPECT_EQ(2u, s->desc().width);
}

TEST_F(RecDeviceTest, MissingTextureFormatsBecomeTheNearestOne)
{
    // Leaves a single format, so a request without alpha has to take the one with alpha.
    m_rec->set_texture_formats({Format::a8r8g8b8});
    EXPECT_EQ(Format::a8r8g8b8, nearest_texture_format(*m_dev, Format::x8r8g8b8));
    auto t = create_texture(*m_dev, 8, 8, Format::x8r8g8b8);
    ASSERT_TRUE(t);
    EXPECT_EQ(Format::a8r8g8b8, t->level_desc().format);
    m_rec->set_texture_formats({Format::a8r8g8b8, Format::x8r8g8b8});
    // With both formats present, the choice follows the alpha: a4r4g4b4 and dxt5 have it and get
    // a8r8g8b8, while r5g6b5 has none and gets x8r8g8b8.
    EXPECT_EQ(Format::a8r8g8b8, nearest_texture_format(*m_dev, Format::a4r4g4b4));
    EXPECT_EQ(Format::x8r8g8b8, nearest_texture_format(*m_dev, Format::r5g6b5));
    EXPECT_EQ(Format::a8r8g8b8, nearest_texture_format(*m_dev, Format::dxt5));
}

TEST(RecDriver, AnswersAsTheAdapterIsSetUp)
{
    RecAdapter adapter;
    adapter.identifier.description = "Fake adapter";
    adapter.identifier.driver_version = 0x0006000E000A0F2Eull;
    adapter.modes = {{800, 600, 60, Format::r5g6b5}, {800, 600, 75, Format::x8r8g8b8}};
    // The driver keeps looking at this adapter and does not copy it: the results changed further
    // down take effect on the same driver. The adapter must therefore outlive it.
    auto driver = create_rec_driver(adapter);
    AdapterIdentifier id;
    ASSERT_EQ(Result::ok, driver->adapter_identifier(id));
    EXPECT_EQ("Fake adapter", id.description);
    EXPECT_EQ(0x0006000E000A0F2Eull, id.driver_version);
    ASSERT_EQ(2u, driver->adapter_mode_count());
    DisplayMode m;
    ASSERT_EQ(Result::ok, driver->enum_adapter_mode(1, m));
    EXPECT_EQ((DisplayMode{800, 600, 75, Format::x8r8g8b8}), m);
    // Modes are counted from 0, so 2 is one past the last.
    EXPECT_EQ(Result::invalid_call, driver->enum_adapter_mode(2, m));
    ASSERT_EQ(Result::ok, driver->adapter_display_mode(m));
    // The desktop's mode is a field of its own and does not come from the list of modes.
    EXPECT_EQ(adapter.desktop, m);

    adapter.identifier_result = Result::fail;
    adapter.desktop_result = Result::not_available;
    EXPECT_EQ(Result::fail, driver->adapter_identifier(id));
    EXPECT_EQ(Result::not_available, driver->adapter_display_mode(m));

    // Full screen needs a format; a window takes the desktop's.
    PresentParameters p = params(800, 600);
    p.windowed = false;
    EXPECT_EQ(nullptr, driver->create_device(p));
    p.back_buffer_format = Format::r5g6b5;
    auto dev = driver->create_device(p);
    ASSERT_TRUE(dev);
    EXPECT_EQ(Format::r5g6b5, dev->back_buffer()->desc().format);
    // The format is still valid from the device made above, so the zero width alone is the reason
    // for this refusal.
    p.back_buffer_width = 0;
    EXPECT_EQ(nullptr, driver->create_device(p));
    adapter.fail_create_device = true;
    EXPECT_EQ(nullptr, driver->create_device(params()));
    // Four devices were asked for, but only the one that was created counts.
    EXPECT_EQ(1u, adapter.devices_made);
}

TEST(DriverFactory, TestsCanPutTheRecordingDriverInPlace)
{
    RecAdapter adapter;
    // The factory holds a reference to a local variable, so it has to be removed before this test
    // returns. It is a global setting and would otherwise serve later tests as well.
    set_driver_factory([&adapter] { return create_rec_driver(adapter); });
    auto driver = create_driver();
    ASSERT_TRUE(driver);
    auto dev = driver->create_device(params());
    EXPECT_EQ(dev.get(), adapter.device);
    // Null brings back the default factory, and only drivers created from now on are affected. The
    // check below needs just the driver's name, so it creates no device and ignores the call's
    // result.
    set_driver_factory(nullptr);
    auto gl = create_driver();
    ASSERT_TRUE(gl);
    AdapterIdentifier id;
    gl->adapter_identifier(id);
    EXPECT_NE("rec", id.driver);
}

TEST(Matrices, HalfPixelProjectionMapsPixelCentresToTheRightPlaces)
{
    // The renderer's projection of an 800 x 600 design area: half a unit up and left, then the
    // off-centre orthographic projection with y down.
    const Matrix4 m =
        matrix_multiply(matrix_translation(-0.5f, -0.5f, 0.0f), matrix_ortho_off_center_lh(0, 800, 600, 0, 0, 1));
    // Half a unit off gives (0, 0), the top left corner of the area, which maps to x = -1 and y =
    // 1 because y points up after the projection. Likewise (800.5, 600.5) becomes (800, 600), the
    // bottom right corner at (1, -1).
    Vec4 p = transform_point(m, 0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(-1.0f, p.x);
    EXPECT_FLOAT_EQ(1.0f, p.y);
    EXPECT_FLOAT_EQ(0.5f, p.z);
    p = transform_point(m, 800.5f, 600.5f, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, p.x);
    EXPECT_FLOAT_EQ(-1.0f, p.y);
    EXPECT_FLOAT_EQ(0.0f, p.z);
    // Off-centre: a scissor at (100, 50) maps its own corner to the viewport's.
    const Matrix4 o = matrix_ortho_off_center_lh(100, 300, 150, 50, 0, 1);
    // The arguments above are left 100, right 300, bottom 150 and top 50, so this is the top left
    // corner. No half unit is taken off here, and z = 1 is the far plane, which maps to 1.
    p = transform_point(o, 100, 50, 1);
    EXPECT_FLOAT_EQ(-1.0f, p.x);
    EXPECT_FLOAT_EQ(1.0f, p.y);
    EXPECT_FLOAT_EQ(1.0f, p.z);
    // a * b applies a first.
    const Matrix4 ab = matrix_multiply(matrix_translation(1, 0, 0), matrix_ortho_off_center_lh(0, 2, 2, 0, 0, 1));
    EXPECT_FLOAT_EQ(0.0f, transform_point(ab, 0, 0, 0).x);
}

} // namespace
} // namespace tev::gfx
