// The Artist's own rules, on a back end that only notes what it is asked: batching and when a
// batch is forced out, the state cache, the stacks and the frame bracket.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/system.h"
#include "engine/render/artist.h"
#include "engine/render/dxartist.h"
#include "engine/render/texture.h"
#include "tests/engine/render/probeartist.h"
#include "tests/engine/render/rendertest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A texture that is only a device handle: sub-textures of one page answer with the page's.
class HandleTexture : public Texture {
public:
    // The image fills the whole texture at first, so texture coordinates run to 1 unless a test
    // sets a smaller image.
    explicit HandleTexture(gfx::Texture* handle, int w = 64, int h = 64) : m_handle(handle)
    {
        m_width = m_image_width = w;
        m_height = m_image_height = h;
    }
    gfx::Texture* native_handle() const override { return m_handle; }
    void mix(Texture*) override {}
    u32 pixel(Vector2<int>) override { return 0; }
    u32 pixel_at(Vector2<float>) override { return 0; }

private:
    // Not owned: the tests pass made-up addresses, which must not be released or followed.
    gfx::Texture* m_handle;
};

// Distinct numbers give distinct non-null handles, 1 being 0x1000 and 2 being 0x2000. They serve
// for comparison only; 0 would give null, which counts as no texture.
gfx::Texture* fake_handle(int n) { return reinterpret_cast<gfx::Texture*>(std::uintptr_t(0x1000 * n)); }

// A unit square, so it covers an area of 1. Corners run around it from (x, y), which puts the
// opposite corner at index 2; tests read that one to check far edges.
void quad(Artist& a, float x, float y, const Color& c = Color(1, 1, 1, 1))
{
    const Vertex v[4] = {{x, y, c}, {x + 1, y, c}, {x + 1, y + 1, c}, {x, y + 1, c}};
    a.draw_quad(v);
}

// Half of the unit square, so it covers 0.5.
void triangle(Artist& a, float x, float y)
{
    const Color c(1, 1, 1, 1);
    const Vertex v[3] = {{x, y, c}, {x + 1, y, c}, {x, y + 1, c}};
    a.draw_triangle(v);
}

// Each test starts inside an open scene, so the binds made by begin_scene are already in the
// journal. Tests that check binds clear it first.
class ArtistTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(artist.begin_scene()); }

    ProbeArtist artist;
};

// A batch holds 4000 vertices, which is 1000 quads of four. The quad numbered 1000 finds no room,
// so the full batch goes out and its four vertices wait until end_scene flushes them.
TEST_F(ArtistTest, ThousandQuadsFillOneBatchAndTheNextStartsAnother)
{
    for (int i = 0; i < 1001; ++i)
        quad(artist, float(i), 0);
    ASSERT_EQ(artist.batches.size(), 1u);
    EXPECT_EQ(artist.batches[0].vertices.size(), 4000u);
    EXPECT_EQ(artist.vertex_count(), 4u);
    artist.end_scene();
    ASSERT_EQ(artist.batches.size(), 2u);
    EXPECT_EQ(artist.batches[1].vertices.size(), 4u);
    EXPECT_EQ(artist.batches[1].vertices[0].x, 1000.0f);

    // The counters of a frame are shown during the next one.
    ASSERT_TRUE(artist.begin_scene());
    EXPECT_EQ(artist.draw_calls(), 2u);
    // Each quad counts as two triangles: 1001 × 2.
    EXPECT_EQ(artist.triangles(), 2002u);
    EXPECT_EQ(artist.frame_draw_calls(), 0u);
}

// One quad gives 1, the triangle 0.5 and the transformed quad 2 × 3 = 6, which makes 7.5. The line
// adds nothing.
TEST_F(ArtistTest, TheFrameAreaIsWhatItsQuadsAndTrianglesCoverOnScreen)
{
    quad(artist, 0, 0);
    triangle(artist, 5, 5);
    // Scaled by 2 × 3 and mirrored, so the corners run the other way round: still 6.
    artist.push_transform();
    // The negative scale reverses the winding, so the area has to be taken without its sign.
    // Rotation and offset do not change it.
    artist.multiply_transform(Matrix3::from_transform({-2, 3}, 0.7f, {40, 40}));
    quad(artist, 0, 0);
    artist.pop_transform();
    artist.draw_line(Vector2<float>(0, 0), Vector2<float>(50, 50));
    EXPECT_NEAR(artist.area(), 7.5f, 1e-4f);

    // A primitive that is dropped covers nothing.
    artist.push_scissor(Rect<float>(0, 0, 0, 0));
    quad(artist, 0, 0);
    artist.pop_scissor();
    EXPECT_NEAR(artist.area(), 7.5f, 1e-4f);

    artist.end_scene();
    ASSERT_TRUE(artist.begin_scene());
    EXPECT_EQ(artist.area(), 0.0f);
}

// Triangles stop at 1333 × 3 = 3999 vertices, since another three would pass 4000. The 1334th is
// left over and goes out when the first line arrives. The 2001st line then pushes out 2000 lines
// of two vertices.
TEST_F(ArtistTest, ABatchHoldsAtMostItsCapacityOfEveryKind)
{
    for (int i = 0; i < 1334; ++i)
        triangle(artist, 0, 0);
    ASSERT_EQ(artist.batches.size(), 1u);
    EXPECT_EQ(artist.batches[0].vertices.size(), 3999u);
    for (int i = 0; i < 2001; ++i)
        artist.draw_line(Vertex(0, 0, Color(1, 1, 1, 1)), Vertex(1, 1, Color(1, 1, 1, 1)));
    ASSERT_EQ(artist.batches.size(), 3u);
    EXPECT_EQ(artist.batches[1].kind, PrimitiveKind::triangles);
    EXPECT_EQ(artist.batches[1].vertices.size(), 3u);
    EXPECT_EQ(artist.batches[2].kind, PrimitiveKind::lines);
    EXPECT_EQ(artist.batches[2].vertices.size(), 4000u);
}

TEST_F(ArtistTest, AnotherKindFlushesTheSameKindDoesNot)
{
    triangle(artist, 0, 0);
    quad(artist, 0, 0);
    ASSERT_EQ(artist.batches.size(), 1u);
    EXPECT_EQ(artist.batches[0].kind, PrimitiveKind::triangles);
    quad(artist, 1, 0);
    EXPECT_EQ(artist.batches.size(), 1u);
    EXPECT_EQ(artist.primitive_kind(), PrimitiveKind::quads);
    // Counts only the quads waiting in the open batch; the flushed triangle is no longer included.
    EXPECT_EQ(artist.primitive_count(), 2u);
}

// The cases form a chain: each word is compared with the one the case before it left behind, so
// their order matters. Going from 0x321 to 0x402 changes the blend value from 1 to 2 and drops
// both the wrap and the second-blend bit, hence three binds at once.
TEST_F(ArtistTest, RenderStateChangesFlushAndBindOnlyWhatChanged)
{
    struct Case {
        u32 word;
        std::vector<std::string> binds;
    };
    const Case cases[] = {
        {0, {}},                                // the cached word: nothing at all
        {0x20, {}},                             // a bit that carries nothing: flushed, nothing bound
        {0x20 | 1, {"bind_blend 1"}},           // blend only
        {0x20 | 1 | 0x100, {"bind_wrap"}},      // the wrap bit only
        {0x20 | 1 | 0x100 | 0x200, {"bind_second null 1"}},
        {0x402, {"bind_blend 2", "bind_clamp", "bind_second null 0"}}, // bit 10 is outside the mask
        {0x402 | 0x800, {}},
        {0x7, {"bind_blend 7"}},
    };
    int flushes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Has to be read before the call, which replaces the cached word.
        const bool change = c.word != artist.render_state();
        // Leaves something pending, so that a flush shows up as one more batch. If the word stays
        // the same, this quad remains open and leaves with the next case's batch.
        quad(artist, 0, 0);
        artist.journal.clear();
        const std::size_t before = artist.batches.size();
        artist.set_render_state(c.word);
        EXPECT_EQ(artist.binds(), c.binds);
        EXPECT_EQ(artist.batches.size(), before + (change ? 1 : 0));
        EXPECT_EQ(artist.render_state(), c.word);
        flushes += change ? 1 : 0;
    }
    // Eight cases, of which only the first repeats the cached word.
    EXPECT_EQ(flushes, 7);
}

TEST_F(ArtistTest, TexturesAreComparedByHandle)
{
    HandleTexture page_a(fake_handle(1));
    HandleTexture page_a_too(fake_handle(1));
    HandleTexture page_b(fake_handle(2));

    artist.set_texture(&page_a);
    quad(artist, 0, 0);
    artist.set_texture(&page_a_too); // another object, the same page
    quad(artist, 1, 0);
    EXPECT_THAT(artist.batches, IsEmpty());
    artist.set_texture(&page_b);
    ASSERT_EQ(artist.batches.size(), 1u);
    // Both quads drawn with the first page leave together, although two texture objects were set:
    // 2 × 4 vertices.
    EXPECT_EQ(artist.batches[0].vertices.size(), 8u);

    // The second stage binds with the current blend bit.
    artist.set_render_state(render_state::second_blend);
    artist.journal.clear();
    artist.set_second_texture(&page_a);
    artist.set_second_texture(&page_a_too);
    EXPECT_THAT(artist.binds(), ElementsAre("bind_second tex 1"));

    artist.journal.clear();
    // The repeated clear binds nothing, as the stage is already empty.
    artist.clear_texture();
    artist.clear_texture();
    artist.clear_second_texture();
    EXPECT_THAT(artist.binds(), ElementsAre("bind_texture null", "bind_second null 1"));
    // Setting null equals clearing, so the journal keeps its two binds.
    artist.set_texture(nullptr);
    EXPECT_EQ(artist.binds().size(), 2u);
}

TEST_F(ArtistTest, TextureFactorFlushesOnlyBeyondEpsilon)
{
    quad(artist, 0, 0);
    artist.journal.clear();
    artist.set_texture_factor(Color(1, 1, 1, 1.0f - 1e-8f));
    EXPECT_THAT(artist.binds(), IsEmpty());
    EXPECT_THAT(artist.batches, IsEmpty());
    // Half alpha packs to 127, since 0.5 × 255 = 127.5 is cut and not rounded. The change sends
    // out the quad that was pending.
    artist.set_texture_factor(Color(1, 1, 1, 0.5f));
    EXPECT_THAT(artist.binds(), ElementsAre("bind_factor " + std::to_string(argb(127, 255, 255, 255))));
    EXPECT_EQ(artist.batches.size(), 1u);

    artist.set_render_state(5);
    artist.journal.clear();
    // Goes through the cache: only the blend and the factor differ from their defaults, so
    // wrapping and the second stage are not bound again.
    artist.reset_state();
    EXPECT_THAT(artist.binds(), ElementsAre("bind_blend 0", "bind_factor " + std::to_string(rgb(255, 255, 255))));
}

// The transform multiplied last acts first: (1, 1) is scaled to (2, 3) and then moved to (12, 23).
// Colours multiply down the stack and with the vertex: red is 0.5 × 1 × 1, green 1 × 1 × 0.5 and
// alpha 1 × 0.5 × 1, each packed as 127. Vertices are finished when drawn, so both quads fit in
// one batch.
TEST_F(ArtistTest, TransformAndColourApplyPerVertexWithoutFlushing)
{
    artist.push_transform(Vector2<float>(10, 20));
    artist.multiply_transform(Matrix3::from_transform({2, 3}, 0, {0, 0}));
    artist.push_color(Color(0.5f, 1, 1, 1));
    artist.push_color(Color(1, 1, 1, 0.5f));
    quad(artist, 1, 1, Color(1, 0.5f, 1, 1));
    artist.pop_color();
    // One pop removes the offset and the scale together, because multiply_transform changed the
    // top entry and added none.
    artist.pop_transform();
    // Only the first pushed colour is still active, so red is halved and alpha is full again.
    quad(artist, 1, 1);
    artist.pop_color();
    artist.flush();
    ASSERT_EQ(artist.batches.size(), 1u);
    const auto& v = artist.batches[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].x, 12.0f);
    EXPECT_EQ(v[0].y, 23.0f);
    EXPECT_EQ(v[2].x, 14.0f); // (2, 2) scaled, then moved
    EXPECT_EQ(v[2].y, 26.0f);
    EXPECT_EQ(v[0].z, 0.5f);
    EXPECT_EQ(v[0].color, argb(127, 127, 127, 255));
    EXPECT_EQ(v[4].x, 1.0f);
    EXPECT_EQ(v[4].color, argb(255, 127, 255, 255));
}

// The start goes from (1, 1) to (4, 5) by the transform and then to (4.5, 5.5). The triangle gets
// no half unit and starts at 4. A line given without a colour is red.
TEST_F(ArtistTest, LinesAreOffsetByHalfAUnitAfterTheTransform)
{
    artist.push_transform(Vector2<float>(3, 4));
    artist.draw_line(Vector2<float>(1, 1), Vector2<float>(5, 1));
    triangle(artist, 1, 1);
    artist.flush();
    ASSERT_EQ(artist.batches.size(), 2u);
    const auto& line = artist.batches[0].vertices;
    EXPECT_EQ(line[0].x, 4.5f);
    EXPECT_EQ(line[0].y, 5.5f);
    EXPECT_EQ(line[1].x, 8.5f);
    EXPECT_EQ(line[0].color, rgb(255, 0, 0));
    EXPECT_EQ(artist.batches[1].vertices[0].x, 4.0f);
}

// The far edges lie on the last covered pixels: x is 10 + 5 - 1 = 14 and y is 20 + 3 - 1 = 22.
// Four lines of two points each go round the rectangle and close at the start.
TEST_F(ArtistTest, FrameOutlinesThePixelsOfTheRectangle)
{
    artist.draw_frame(Rect<float>(10, 20, 5, 3), Color(0, 0, 1, 1));
    artist.flush();
    ASSERT_EQ(artist.batches.size(), 1u);
    std::vector<std::pair<float, float>> points;
    // Takes away the half unit that lines get, so the points can be compared with whole pixels.
    for (const gfx::DeviceVertex& v : artist.batches[0].vertices)
        points.emplace_back(v.x - 0.5f, v.y - 0.5f);
    EXPECT_THAT(points, ElementsAre(std::pair(10.f, 20.f), std::pair(14.f, 20.f), std::pair(14.f, 20.f),
                                    std::pair(14.f, 22.f), std::pair(14.f, 22.f), std::pair(10.f, 22.f),
                                    std::pair(10.f, 22.f), std::pair(10.f, 20.f)));
}

TEST_F(ArtistTest, DrawTextureShowsTheImagePartAndNullDrawsNothing)
{
    artist.draw_texture(nullptr, Rect<float>(0, 0, 10, 10), Color(1, 1, 1, 1));
    EXPECT_EQ(artist.vertex_count(), 0u);

    // 100 x 60 of 128 x 64 hold the image.
    struct Padded : HandleTexture {
        using HandleTexture::HandleTexture;
        // The size fields are reached from a derived class, as the base constructor sets image and
        // texture size equal.
        void set_image(int w, int h)
        {
            m_image_width = w;
            m_image_height = h;
        }
    } padded(fake_handle(3), 128, 64);
    padded.set_image(100, 60);
    // Coordinates stop where the image ends: 100 / 128 = 0.78125 and 60 / 64 = 0.9375. This keeps
    // the padding from being stretched into the target.
    artist.draw_texture(&padded, Rect<float>(5, 6, 100, 60), Color(1, 1, 1, 1));
    artist.flush();
    ASSERT_EQ(artist.batches.size(), 1u);
    const auto& v = artist.batches[0].vertices;
    EXPECT_EQ(artist.texture_handle(), fake_handle(3));
    EXPECT_EQ(v[0].u0, 0.0f);
    EXPECT_EQ(v[2].x, 105.0f);
    EXPECT_EQ(v[2].y, 66.0f);
    EXPECT_EQ(v[2].u0, 0.78125f);
    EXPECT_EQ(v[2].v0, 0.9375f);
    EXPECT_EQ(v[3].u0, 0.0f);
    EXPECT_EQ(v[3].v0, 0.9375f);
}

// With scale 2 and offset 50, x -10 maps to 30 and width 20 to 40; y 5 maps to 60 and height 40 to
// 80. The screen ends at 100, which cuts the height to 40. The second rectangle maps to 50 up to
// 250, so within the first it leaves x from 50 to 70.
TEST_F(ArtistTest, ScissorIsMappedThroughTheTransformAndIntersected)
{
    artist.push_transform(Vector2<float>(50, 50));
    artist.multiply_transform(Matrix3::from_transform({2, 2}, 0, {0, 0}));
    quad(artist, 0, 0);
    artist.push_scissor(Rect<float>(-10, 5, 20, 40));
    EXPECT_EQ(artist.batches.size(), 1u); // pushing flushes
    EXPECT_EQ(artist.scissor(), Rect<float>(30, 60, 40, 40));
    artist.push_scissor(Rect<int>(0, 0, 100, 100));
    EXPECT_EQ(artist.scissor(), Rect<float>(50, 60, 20, 40));
    artist.pop_scissor();
    artist.pop_scissor();
    EXPECT_EQ(artist.scissor(), Rect<float>(0, 0, 100, 100));
}

// A clip rectangle that leaves the clip as it is (a control clipping to the whole screen) keeps
// the batch open; one that changes it ends the batch, and so does coming back from it.
TEST_F(ArtistTest, OnlyAClipThatChangesTheRectangleEndsTheBatch)
{
    quad(artist, 0, 0);
    artist.push_scissor(artist.screen);
    quad(artist, 2, 0);
    // Larger than the screen, but cut down to it, so the result equals the current clip. It still
    // takes a stack entry and needs its own pop.
    artist.push_scissor(Rect<float>(-50, -50, 1000, 1000));
    quad(artist, 4, 0);
    artist.pop_scissor();
    artist.pop_scissor();
    quad(artist, 6, 0);
    EXPECT_TRUE(artist.batches.empty());
    EXPECT_EQ(artist.vertex_count(), 16u);

    artist.push_scissor(Rect<float>(0, 0, 10, 10));
    EXPECT_EQ(artist.batches.size(), 1u);
    quad(artist, 1, 1);
    artist.pop_scissor();
    EXPECT_EQ(artist.batches.size(), 2u);
    EXPECT_EQ(artist.scissor(), artist.screen);
}

TEST_F(ArtistTest, AnEmptyScissorDrawsNothing)
{
    // One zero side is enough to make the clip empty, whatever the other side is.
    artist.push_scissor(Rect<float>(10, 10, 0, 5));
    EXPECT_EQ(artist.scissor().width, 0.0f);
    quad(artist, 10, 10);
    artist.draw_line(Vector2<float>(10, 10), Vector2<float>(12, 10));
    EXPECT_EQ(artist.vertex_count(), 0u);
    artist.pop_scissor();
    artist.push_scissor(Rect<float>(200, 200, 5, 5)); // outside the screen
    quad(artist, 201, 201);
    EXPECT_EQ(artist.vertex_count(), 0u);
    artist.pop_scissor();
    // Dropping ends with the pop; the quads refused before it are not made up for.
    quad(artist, 10, 10);
    EXPECT_EQ(artist.vertex_count(), 4u);
}

// The first round of pops is balanced and must work without trouble; the second round finds the
// stacks empty and must leave every value at its base.
TEST_F(ArtistTest, PoppingAnEmptyStackLogsAndChangesNothing)
{
    LogCapture errors("error");
    artist.push_transform(Vector2<float>(1, 2));
    artist.push_color(Color(0.5f, 0.5f, 0.5f, 0.5f));
    artist.push_scissor(Rect<float>(1, 1, 10, 10));
    quad(artist, 0, 0);
    artist.pop_scissor();
    artist.pop_color();
    artist.pop_transform();
    const std::size_t batches = artist.batches.size();
    const Rect<float> scissor = artist.scissor();
    const Matrix3 transform = artist.transform();
    // Left pending on purpose: a flush by one of the failing pops would add a batch.
    quad(artist, 0, 0);
    artist.pop_scissor();
    artist.pop_color();
    artist.pop_transform();
    EXPECT_TRUE(errors.contains("Scissor stack underflow"));
    EXPECT_TRUE(errors.contains("Global color stack underflow"));
    EXPECT_TRUE(errors.contains("Transformations stack underflow"));
    EXPECT_EQ(artist.batches.size(), batches); // no flush
    EXPECT_EQ(artist.scissor(), scissor);
    EXPECT_EQ(artist.transform(), transform);
    EXPECT_EQ(artist.global_color(), Color(1, 1, 1, 1));
}

TEST_F(ArtistTest, SceneBracketMisuseIsLogged)
{
    LogCapture errors("error");
    // The fixture has already opened the scene, so this is the second call. It fails but leaves
    // the scene open.
    EXPECT_FALSE(artist.begin_scene());
    EXPECT_TRUE(errors.contains("begin_scene already called"));
    EXPECT_TRUE(artist.in_scene());
    artist.end_scene();
    artist.end_scene();
    EXPECT_TRUE(errors.contains("end_scene already called"));

    // A frame the back end refuses is skipped; its end is then a misuse too.
    artist.frame_ok = false;
    artist.journal.clear();
    EXPECT_FALSE(artist.begin_scene());
    EXPECT_FALSE(artist.in_scene());
    artist.end_scene();
    // The factor is bound before the back end is asked for the frame, so it is the only entry. The
    // other binds and the failed end_scene leave no trace.
    EXPECT_THAT(artist.journal, ElementsAre("bind_factor " + std::to_string(rgb(255, 255, 255))));
}

// Six entries appear although some values, such as the white factor and the empty textures, have
// not changed: begin_scene binds them without consulting the cache. Transforms and colours left on
// the stacks are dropped as well, so a missing pop does not reach the next frame.
TEST_F(ArtistTest, BeginSceneStartsFromAKnownState)
{
    artist.push_transform(Vector2<float>(5, 5));
    artist.push_color(Color(0, 0, 0, 0));
    artist.set_render_state(0x103);
    artist.end_scene();
    artist.journal.clear();
    ASSERT_TRUE(artist.begin_scene());
    EXPECT_THAT(artist.journal, ElementsAre("bind_factor " + std::to_string(rgb(255, 255, 255)), "bind_blend 0",
                                            "bind_clamp", "bind_texture null", "bind_second null 0",
                                            "bind_scissor"));
    EXPECT_EQ(artist.transform(), Matrix3::identity());
    EXPECT_EQ(artist.global_color(), Color(1, 1, 1, 1));
    EXPECT_EQ(artist.render_state(), 0u);
    EXPECT_EQ(artist.primitive_kind(), PrimitiveKind::quads);
    EXPECT_EQ(artist.scissor(), artist.screen);
}

TEST_F(ArtistTest, WithoutAVertexBufferPrimitivesAreDropped)
{
    // The fixture's scene has its vertex buffer already, so it must end before the refused lock
    // can take effect.
    artist.end_scene();
    artist.lock_ok = false;
    LogCapture errors("error");
    ASSERT_TRUE(artist.begin_scene());
    // Twice the capacity of a batch, so running full without a buffer is covered too.
    for (int i = 0; i < 2000; ++i)
        quad(artist, 0, 0);
    artist.draw_line(Vector2<float>(0, 0), Vector2<float>(1, 1));
    EXPECT_EQ(artist.vertex_count(), 0u);
    artist.end_scene();
    EXPECT_THAT(artist.batches, IsEmpty());
    EXPECT_FALSE(errors.contains("No vertex buffer"));

    artist.lock_ok = true;
    // The buffer is asked for again with each scene, so drawing recovers without further steps.
    ASSERT_TRUE(artist.begin_scene());
    quad(artist, 0, 0);
    artist.end_scene();
    EXPECT_EQ(artist.batches.size(), 1u);
}

// The one test that waits: the frame rate is measured on the real millisecond clock.
TEST(ArtistStatistics, FramesPerSecondAreFirstMeasuredASecondAfterConstruction)
{
    // Made here and not by the fixture, whose SetUp would add a frame to the count.
    ProbeArtist artist;
    // Read after the constructor, so a second counted from here is at least a second for the
    // artist too.
    const int constructed = timer_ms();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(artist.begin_scene());
        artist.end_scene();
    }
    if (timer_ms() - constructed < 1000) { // always, unless the machine stalled for a second
        EXPECT_EQ(artist.fps(), 0u);
    }
    while (timer_ms() - constructed < 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This frame is the first to begin after the second is over, and it counts itself: three
    // earlier frames and this one make 4.
    ASSERT_TRUE(artist.begin_scene());
    artist.end_scene();
    EXPECT_EQ(artist.fps(), 4u);
    // The count starts again: the value stays until the next second is over.
    ASSERT_TRUE(artist.begin_scene());
    artist.end_scene();
    EXPECT_EQ(artist.fps(), 4u);
}

// Channels are limited to 0 up to 1, multiplied by 255 and cut: 0.999 gives 254.745 and so 254.
// NaN packs as 0. Colours are listed red, green, blue, alpha, while argb takes alpha first.
TEST(PackColor, ChannelsAreClampedAndTruncated)
{
    struct Case {
        Color c;
        u32 packed;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{1, 1, 1, 1}, 0xFFFFFFFFu},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0x7F7F7F7Fu},
        {{0, 0, 0, 0}, 0u},
        {{0.2f, 0.4f, 0.999f, 0.6f}, argb(153, 51, 102, 254)},
        {{2.0f, -1.0f, 1.5f, -0.25f}, argb(0, 255, 0, 255)},
        {{nan, 1, nan, nan}, argb(0, 0, 255, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DXArtist::pack(c.c), c.packed) << std::hex << c.packed;
}

} // namespace
} // namespace tev::test
