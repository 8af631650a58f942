// Image sprites over textures loaded from files on the recording device: the placements, the grid,
// projective coordinates, drawing through the Artist, the alpha hit test, properties, records and
// skin nodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/base/class.h"
#include "engine/base/enumdesc.h"
#include "engine/base/rtticlone.h"
#include "engine/sprites/imagesprite.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/render/rendertest.h"
#include "tests/engine/sprites/spritetest.h"
#include "tests/support/imagefiles.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A full set of Sprite keys, needed because a missing key makes the load fail. The text ends with
// a newline, so the image keys can be appended directly.
constexpr const char* k_sprite_keys =
    "state_mask 0\n state_value 0\n position \"(0,0)\"\n pivot \"(0,0)\"\n size \"(32,32)\"\n rotation 0\n"
    " scale \"(1,1)\"\n depth 0\n color \"(1,1,1,1)\"\n shape rectangle\n blend_type 0\n tex_adress 0\n"
    " inherit 96\n";

// Prepares image files, a window and an artist on a recording device, so the tests can compare
// coordinates both in the built quads and in the draws that reach the device. Most tests set
// placement fields, let ensure_prepared build the quads and read the vertices; setters that affect
// geometry invalidate that build, the others leave it. The image and texture sizes differ on
// purpose in wide.tga, which separates scaling by the image from scaling by the texture.
class ImageSpriteTest : public RecTest {
protected:
    void SetUp() override
    {
        RecTest::SetUp();
        window = make_window("win");
        artist = &start_draw(window);
        // 200 x 100 image in a 256 x 128 texture; 4 x 4 with a transparent left half.
        image("pics/wide.tga", 200, 100, std::vector<u32>(200 * 100, 0xFF808080u));
        std::vector<u32> half(16);
        // i % 4 is the column and the top byte is alpha. The transparent texels are white and the
        // opaque ones black, so a test on colour instead of alpha would give the wrong answer.
        for (int i = 0; i < 16; ++i)
            half[i] = (i % 4) < 2 ? 0x00FFFFFFu : ((i % 4) == 2 ? 0x01000000u : 0xFF000000u);
        image("pics/half.tga", 4, 4, half);
        image("pics/second.tga", 64, 64, std::vector<u32>(64 * 64, 0xFFFFFFFFu));
    }

    void image(const std::string& name, int w, int h, const std::vector<u32>& px)
    {
        // The names carry a folder such as pics/, which must exist before the stream can create
        // the file.
        std::filesystem::create_directories((dir.path() / name).parent_path());
        std::ofstream f(dir.path() / name, std::ios::binary);
        const std::vector<u8> data = tga_file(w, h, px);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    // The defaults for tbegin and tsize suit placements that ignore them, such as atp_full; the
    // others pass their own texel offset and size.
    static SharedPtr<ImageSprite> sprite(const char* texture, Vector2<float> size, ArtTexturePlacement placement,
                                         Vector2<int> tbegin = {0, 0}, Vector2<int> tsize = {1, 1})
    {
        SharedPtr<ImageSprite> s(new ImageSprite);
        s->set_texture(ResHandle<Texture>(texture));
        s->set_size(size);
        s->set_placement(placement);
        s->set_tbegin(tbegin);
        s->set_tsize(tsize);
        return s;
    }

    // The primary coordinates of the single quad, corner by corner.
    static std::vector<Vector2<float>> uvs(ImageSprite& s, bool second = false)
    {
        // Quads are built on demand, so a setter called just before shows in the coordinates after
        // this call.
        s.ensure_prepared();
        std::vector<Vector2<float>> out;
        // The helper reads the first quad alone, so it fits sprites with the default grid.
        EXPECT_EQ(s.quad_count(), 1u);
        for (const Vertex& v : s.quads()[0].v)
            out.push_back(second ? Vector2<float>(v.u1, v.v1) : Vector2<float>(v.u0, v.v0));
        return out;
    }

    // Draws one frame and leaves its draw records and the artist's state for the caller to
    // inspect.
    void frame(Sprite& root)
    {
        // Drops the records of earlier frames; otherwise a count of one draw would fail on the
        // second call in a test.
        device().clear_draws();
        ASSERT_TRUE(artist->begin_scene());
        root.draw(*artist);
        artist->end_scene();
    }

    SharedPtr<TestWindow> window;
    Artist* artist = nullptr;
};

// Turns a rectangle of origin and extent into four corners, clockwise from the top left. With x =
// 0.25 and width = 0.5 the right corners are at 0.75.
void expect_corners(const std::vector<Vector2<float>>& got, Rect<float> r)
{
    const std::vector<Vector2<float>> want = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    // Stops before the loop indexes got, which may hold fewer corners if the sprite built no quad.
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "corner " << i;
    }
}

TEST_F(ImageSpriteTest, EachPlacementLaysTheTextureOverTheRectangle)
{
    // In x, with the sprite 100 wide: texel starts at 10 / 256 and spans 100 texels, one for each
    // unit; full ignores tbegin and tsize and spans the image, 200 / 256; stretch spans tsize, 40
    // / 256; tile spans 100 / 32 = 3.125 repetitions from the same start.
    struct Case {
        ArtTexturePlacement placement;
        Vector2<int> tbegin, tsize;
        // Origin and extent, not two corners: the third and fourth numbers are widths and heights
        // in texture coordinates.
        Rect<float> want;
    };
    // Texture 256 x 128 holding a 200 x 100 image; the sprite is 100 x 50.
    const Case cases[] = {
        {atp_texel, {10, 20}, {7, 7}, {10 / 256.f, 20 / 128.f, 100 / 256.f, 50 / 128.f}},
        {atp_full, {10, 20}, {7, 7}, {0.f, 0.f, 200 / 256.f, 100 / 128.f}},
        {atp_stretch, {10, 20}, {40, 30}, {10 / 256.f, 20 / 128.f, 40 / 256.f, 30 / 128.f}},
        {atp_tile, {10, 20}, {32, 32}, {10 / 256.f, 20 / 128.f, 3.125f, 1.5625f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.placement));
        auto s = sprite("pics/wide.tga", {100, 50}, c.placement, c.tbegin, c.tsize);
        expect_corners(uvs(*s), c.want);
        EXPECT_EQ(s->primary_rect(), c.want);
        // The device receives the same coordinates.
        frame(*s);
        // One draw with four vertices lets the sent corners be compared in the same order as the
        // built ones.
        ASSERT_EQ(device().draws().size(), 1u);
        const std::vector<gfx::DeviceVertex>& d = device().draws()[0].vertices;
        ASSERT_EQ(d.size(), 4u);
        std::vector<Vector2<float>> sent;
        for (const gfx::DeviceVertex& v : d)
            sent.push_back({v.u0, v.v0});
        expect_corners(sent, c.want);
    }

    // A placement beyond the table leaves the rectangle of the previous build.
    auto s = sprite("pics/wide.tga", {100, 50}, atp_full);
    // Builds once with atp_full so that there is a known rectangle to be left in place.
    s->ensure_prepared();
    // The setter takes the value as it is; the build then matches no placement and does not touch
    // the coordinates.
    s->set_placement(ArtTexturePlacement(9));
    expect_corners(uvs(*s), {0.f, 0.f, 200 / 256.f, 100 / 128.f});
}

TEST_F(ImageSpriteTest, TheQuadSitsAroundThePivotInWorldSpaceWithTheSpriteColour)
{
    auto s = sprite("pics/wide.tga", {100, 50}, atp_full);
    s->set_pivot(Vector2<float>(10, 5));
    s->set_position(Vector2<float>(300, 200));
    s->set_color(Color(1, 0, 0, 0.5f));
    s->ensure_prepared();
    ASSERT_EQ(s->quad_count(), 1u);
    const Vertex* v = s->quads()[0].v;
    // The left edge is 300 - 10 = 290 and the right one 290 + 100 = 390; the top is 200 - 5 = 195
    // and the bottom 195 + 50 = 245.
    const float xs[4] = {290, 390, 390, 290}, ys[4] = {195, 195, 245, 245};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, xs[i]);
        EXPECT_FLOAT_EQ(v[i].y, ys[i]);
        EXPECT_EQ(v[i].color(), Color(1, 0, 0, 0.5f));
    }
}

TEST_F(ImageSpriteTest, TheSecondaryTextureHasItsOwnPlacementAndOnlyALoadedOneWritesItsPair)
{
    auto s = sprite("pics/wide.tga", {100, 50}, atp_full);
    // With no secondary texture the second pair stays at zero in all four corners.
    EXPECT_THAT(uvs(*s, true), ElementsAre(Vector2<float>(0, 0), Vector2<float>(0, 0), Vector2<float>(0, 0),
                                           Vector2<float>(0, 0)));
    s->set_secondary_texture(ResHandle<Texture>("pics/second.tga"));
    s->set_secondary_placement(atp_stretch);
    s->set_secondary_tbegin({16, 8});
    s->set_secondary_tsize({32, 16});
    // The second texture is 64 x 64, so 16 / 64, 8 / 64, 32 / 64 and 16 / 64. Dividing by the
    // primary's 256 x 128 would give other numbers.
    expect_corners(uvs(*s, true), {0.25f, 0.125f, 0.5f, 0.25f});
    // Setting up the secondary texture must not disturb the primary pair.
    expect_corners(uvs(*s), {0.f, 0.f, 200 / 256.f, 100 / 128.f});

    // No primary texture: the primary pair keeps the rectangle it has (none yet), drawn untextured.
    SharedPtr<ImageSprite> bare(new ImageSprite);
    bare->set_size(Vector2<float>(8, 8));
    // The sprite has a size, so a quad is built, but its texture rectangle has no extent.
    expect_corners(uvs(*bare), {0, 0, 0, 0});
}

TEST_F(ImageSpriteTest, AGridSharesItsInnerPointsBetweenNeighbouringQuads)
{
    auto s = sprite("pics/wide.tga", {100, 50}, atp_full);
    s->set_pivot(Vector2<float>(10, 10));
    s->set_grid({2, 1});
    s->ensure_prepared();
    ASSERT_EQ(s->quad_count(), 2u);
    const SpriteQuad* q = s->quads();
    // Vertices 1 and 2 of quad 0 are vertices 0 and 3 of quad 1, at x = w/2 - px.
    for (auto [a, b] : {std::pair{1, 0}, std::pair{2, 3}}) {
        // The sprite is 100 wide with pivot 10, so the shared column lies at 100 / 2 - 10 = 40.
        EXPECT_FLOAT_EQ(q[0].v[a].x, 40.0f);
        EXPECT_FLOAT_EQ(q[0].v[a].x, q[1].v[b].x);
        EXPECT_FLOAT_EQ(q[0].v[a].y, q[1].v[b].y);
        EXPECT_FLOAT_EQ(q[0].v[a].u0, q[1].v[b].u0);
        // Half of the image's 200 / 256; the coordinates are divided along with the positions.
        EXPECT_FLOAT_EQ(q[0].v[a].u0, 100 / 256.f);
    }

    // 3 x 2: quad (row, column) spans its cell, corners clockwise from the top left.
    s->set_grid({3, 2});
    s->ensure_prepared();
    ASSERT_EQ(s->quad_count(), 6u);
    // The size of one cell: the 100 x 50 sprite divided by three columns and two rows.
    const float w = 100.f / 3.f, h = 25.f;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Quads are stored row by row, so row 1, column 2 is index 5. The pointer is fetched
            // again here because the grid was rebuilt since q was taken.
            const Vertex* v = s->quads()[row * 3 + col].v;
            const float x0 = -10 + w * col, y0 = -10 + h * row;
            // Compared with a tolerance, since a third of 100 has no exact float value.
            EXPECT_NEAR(v[0].x, x0, 1e-4);
            EXPECT_NEAR(v[0].y, y0, 1e-4);
            EXPECT_NEAR(v[1].x, x0 + w, 1e-4);
            EXPECT_NEAR(v[2].y, y0 + h, 1e-4);
            EXPECT_NEAR(v[3].x, x0, 1e-4);
            // The lower edge of a row: 50 / 128 for row 0 and 100 / 128 for row 1, the end of the
            // image.
            EXPECT_NEAR(v[2].v0, (100 / 128.f) * (row + 1) / 2.f, 1e-6);
        }
    }

    // Empty, negative or absurd grids build nothing.
    for (Vector2<int> g : {Vector2<int>(0, 3), Vector2<int>(2, -1), Vector2<int>(-2, -2), Vector2<int>(100000, 100000)}) {
        // The pairs cover different traps: (-2, -2) has the positive product 4, so each side needs
        // its own test, and 100000 x 100000 exceeds a 32-bit count.
        s->set_grid(g);
        s->ensure_prepared();
        EXPECT_EQ(s->quad_count(), 0u) << g.x << "x" << g.y;
    }
}

TEST_F(ImageSpriteTest, ProjectivePlacementTakesCoordinatesFromWorldPositionsClampedToTheImage)
{
    // The 200 x 100 image spreads over 400 x 200 world units; tbegin shifts by texels.
    auto s = sprite("pics/wide.tga", {100, 50}, atp_projective, {0, 0}, {400, 200});
    s->set_position(Vector2<float>(50, 20));
    // 200 texels over 400 units is half a texel for each unit. The left edge at x = 50 gives 25
    // and the top at y = 20 gives 10; the sprite's 100 x 50 covers 50 x 25 texels.
    expect_corners(uvs(*s), {25 / 256.f, 10 / 128.f, 50 / 256.f, 25 / 128.f});

    s->set_tbegin({160, 90});
    std::vector<Vector2<float>> got = uvs(*s);
    // The left corner is 25 + 160 = 185 texels, still inside the image. The right one is 75 + 160
    // = 235, past the image's 200, although the texture itself goes on to 256.
    EXPECT_FLOAT_EQ(got[0].x, 185 / 256.f);
    EXPECT_FLOAT_EQ(got[0].y, 100 / 128.f); // 100 clamped
    EXPECT_FLOAT_EQ(got[1].x, 200 / 256.f); // 235 clamped

    // A projective secondary placement fills the secondary pair the same way.
    s->set_secondary_texture(ResHandle<Texture>("pics/second.tga"));
    s->set_secondary_placement(atp_projective);
    s->set_secondary_tsize({128, 128});
    got = uvs(*s, true);
    // 64 texels over 128 units is again half a texel for each unit, so x = 50 gives 25 and y = 20
    // gives 10, now divided by this texture's 64.
    EXPECT_FLOAT_EQ(got[0].x, 25 / 64.f);
    EXPECT_FLOAT_EQ(got[0].y, 10 / 64.f);
}

TEST_F(ImageSpriteTest, DrawingBindsBothTexturesTheStateAndInSecondModeTheFactor)
{
    auto s = sprite("pics/wide.tga", {64, 32}, atp_full);
    s->set_secondary_texture(ResHandle<Texture>("pics/second.tga"));
    s->set_grid({2, 2});
    s->set_render_state(render_state::blend_additive);
    // Set before the first frame, so the white factor there shows that the colour is left unused
    // until second_blend is on.
    s->set_secondary_color(Color(1, 1, 1, 0.25f));
    frame(*s);
    // The artist's state is read after end_scene, so these are the values the sprite's draw left
    // behind.
    EXPECT_EQ(artist->render_state(), render_state::blend_additive);
    EXPECT_EQ(artist->texture_handle(), s->primary()->native_handle());
    EXPECT_EQ(artist->second_texture_handle(), s->secondary()->native_handle());
    EXPECT_EQ(artist->texture_factor(), Color(1, 1, 1, 1)); // bit 9 clear: no factor
    // All four quads share textures and state, so they go out in one batch.
    ASSERT_EQ(device().draws().size(), 1u);
    EXPECT_EQ(device().draws()[0].primitive_count, 8u); // four quads, two triangles each

    // Same sprite, with only the state word changed; the alpha of 0.25 now reaches the device as
    // the factor.
    s->set_render_state(render_state::second_blend);
    frame(*s);
    EXPECT_EQ(artist->texture_factor(), Color(1, 1, 1, 0.25f));
    EXPECT_EQ(artist->render_state(), render_state::second_blend);
}

// The hit test maps the point back into the sprite, finds the texel there and asks for non-zero
// alpha. Left and top edges count as inside, right and bottom ones as outside, so touching sprites
// do not both claim a point.
TEST_F(ImageSpriteTest, TheVisibleShapeFollowsTheTexturesAlpha)
{
    // 4 x 4 texture: columns 0 and 1 transparent, column 2 alpha 1, column 3 opaque.
    auto s = sprite("pics/half.tga", {4, 4}, atp_full);
    // One texel covers one unit here, so x = 12.0 is column 2 and x = 13.9 is column 3.
    s->set_position(Vector2<float>(10, 10));
    s->set_shape(shape_visible);
    struct Case {
        Vector2<float> p;
        bool hit;
    };
    const Case cases[] = {
        {{10.0f, 10.0f}, false}, // top-left edge inside, transparent texel
        {{11.5f, 13.5f}, false},
        {{12.0f, 10.0f}, true}, // any non-zero alpha
        {{13.9f, 13.9f}, true},
        {{14.0f, 11.0f}, false}, // right edge is outside
        {{13.0f, 14.0f}, false}, // bottom edge is outside
        {{9.9f, 11.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s->hit_test(c.p), c.hit) << c.p.x << "," << c.p.y;

    // Rotated half a turn about its pivot the opaque column lies on the left.
    s->set_pivot(Vector2<float>(2, 2));
    // The sprite now covers 8 to 12 around (10, 10). The point x = 8.5 is 1.5 left of the pivot
    // and turns to 1.5 right of it, at 3.5: column 3, opaque. In the same way x = 11.5 turns to
    // 0.5, column 0, transparent.
    s->set_rotation(3.14159265f);
    EXPECT_TRUE(s->hit_test({8.5f, 10.0f}));
    EXPECT_FALSE(s->hit_test({11.5f, 10.0f}));

    // The rectangle shape ignores the alpha; without a texture the visible shape never hits.
    s->set_shape(shape_rectangle);
    // The same point that missed by alpha just above now hits.
    EXPECT_TRUE(s->hit_test({11.5f, 10.0f}));
    SharedPtr<ImageSprite> bare(new ImageSprite);
    bare->set_shape(shape_visible);
    // There is no alpha to ask, so the answer is a miss and not a fallback to the rectangle.
    EXPECT_FALSE(bare->hit_test({1, 1}));
}

TEST_F(ImageSpriteTest, PropertiesRoundAndClampAndOnlySomeInvalidate)
{
    auto s = sprite("pics/wide.tga", {100, 50}, atp_texel);
    s->ensure_prepared();

    // Properties carry floats while the fields are integers. Halves round away from zero, so 2.5
    // becomes 3 and -2.5 becomes -3.
    float pos[2] = {2.5f, -2.5f};
    s->property(PropertyOwner::PO_SET, SP_TBEGIN, pos);
    EXPECT_EQ(s->tbegin(), Vector2<int>(3, -3));
    EXPECT_FALSE(s->is_prepared());
    // 31.4 rounds to 31. 1e20 does not fit an int, and converting it directly would be undefined,
    // so it is held at the largest int.
    float size[2] = {31.4f, 1e20f};
    s->property(PropertyOwner::PO_SET, SP_SEC_TSIZE, size);
    EXPECT_EQ(s->secondary_tsize(), Vector2<int>(31, std::numeric_limits<int>::max()));
    float got[2] = {0, 0};
    s->property(PropertyOwner::PO_GET, SP_TBEGIN, got);
    EXPECT_EQ(got[0], 3.0f);
    EXPECT_EQ(got[1], -3.0f);

    // Prepared here so that the check after the loop can tell whether setting the alpha
    // invalidated anything.
    s->ensure_prepared();
    for (auto [in, out] : {std::pair{1.7f, 1.0f}, std::pair{-0.2f, 0.0f}, std::pair{0.5f, 0.5f}}) {
        // Values are clamped to 0..1: 1.7 is stored as 1, -0.2 as 0, and 0.5 stays.
        s->property(PropertyOwner::PO_SET, SP_SEC_ALPHA, &in);
        EXPECT_EQ(s->secondary_color().a, out);
        float a = -1;
        s->property(PropertyOwner::PO_GET, SP_SEC_ALPHA, &a);
        EXPECT_EQ(a, out);
    }
    EXPECT_TRUE(s->is_prepared()); // the alpha rebuilds nothing

    int blend = 1;
    // Two other flags are set first, to show that the property changes its own bit and keeps the
    // rest of the word.
    s->set_render_state(render_state::blend_additive | render_state::wrap);
    s->ensure_prepared();
    s->property(PropertyOwner::PO_SET, SP_SEC_BLEND, &blend);
    EXPECT_EQ(s->render_state(), render_state::blend_additive | render_state::wrap | render_state::second_blend);
    EXPECT_FALSE(s->is_prepared());
    // Prepared again, because the first set invalidated the quads and the next one must be seen to
    // leave them alone.
    s->ensure_prepared();
    s->property(PropertyOwner::PO_SET, SP_SEC_BLEND, &blend);
    EXPECT_TRUE(s->is_prepared()); // unchanged word
    blend = 0;
    s->property(PropertyOwner::PO_SET, SP_SEC_BLEND, &blend);
    EXPECT_EQ(s->render_state(), render_state::blend_additive | render_state::wrap);
    // Starts at -1, so a get that wrote nothing could not pass as 0.
    int bit = -1;
    s->property(PropertyOwner::PO_GET, SP_SEC_BLEND, &bit);
    EXPECT_EQ(bit, 0);

    // The texture through its handle: a different one replaces it and invalidates.
    ResHandle<Texture> h;
    // A get hands out the handle, so the caller can read the name and not just the texture.
    s->property(PropertyOwner::PO_GET, SP_TEXTURE, &h);
    EXPECT_EQ(h.name(), FilePath("pics/wide.tga"));
    s->ensure_prepared();
    ResHandle<Texture> other("pics/second.tga");
    s->property(PropertyOwner::PO_SET, SP_TEXTURE, &other);
    EXPECT_EQ(s->texture().name(), FilePath("pics/second.tga"));
    EXPECT_FALSE(s->is_prepared());

    // Listing: the own ids in order, then the Sprite's; names and types.
    std::vector<int> ids;
    PropertyOwner::Lister lister = [&ids](int id) { ids.push_back(id); };
    s->property(PropertyOwner::PO_LIST, -1, &lister);
    ASSERT_GE(ids.size(), 9u);
    // The ninth id belongs to the Sprite, which shows that the class lists eight of its own and
    // then passes the request on.
    EXPECT_THAT(std::vector<int>(ids.begin(), ids.begin() + 9),
                ElementsAre(2000, 2010, 2011, 2100, 2110, 2111, 2120, 2121, SP_POSITION));
    std::string name;
    s->property(PropertyOwner::PO_NAME, SP_SEC_TBEGIN, &name);
    EXPECT_EQ(name, "Secondary Texture Position");
    StrCache type;
    s->property(PropertyOwner::PO_TYPE, SP_SEC_BLEND, &type);
    EXPECT_EQ(type, StrCache("int"));
    s->property(PropertyOwner::PO_TYPE, SP_SEC_TEXTURE, &type);
    EXPECT_EQ(type, rtti::TypeName<ResHandle<Texture>>::get());
    int count = 0;
    // The number of float components, which tells a caller how large an array to pass for get and
    // set.
    s->property(PropertyOwner::PO_COUNT, SP_TSIZE, &count);
    EXPECT_EQ(count, 2);
    // Unknown ids reach the Sprite's chain.
    bool exists = false;
    s->property(PropertyOwner::PO_EXISTS, SP_SIZE, &exists);
    EXPECT_TRUE(exists);
}

// Records -------------------------------------------------------------------------------------

std::vector<u8> record_of(ImageSprite& s)
{
    // Writes the sprite's fields without the wrapper for shared objects, so the version is byte 0
    // and the tests can patch it.
    return write_bytes([&s](BStream& out) { s.write(out); });
}

TEST_F(ImageSpriteTest, RecordsRoundTripAndOlderVersionsKeepWhatTheyLack)
{
    auto s = sprite("pics/wide.tga", {100, 50}, atp_tile, {3, 4}, {5, 6});
    s->set_secondary_texture(ResHandle<Texture>("pics/second.tga", 8));
    s->set_secondary_placement(atp_stretch);
    s->set_secondary_tbegin({7, 8});
    s->set_secondary_tsize({9, 10});
    s->set_secondary_color(Color(0.5f, 0.25f, 1, 0.75f));
    s->set_grid({4, 3});
    s->set_name(StrCache("pic"));
    const std::vector<u8> bytes = record_of(*s);
    // The current version; the older layouts below are made from this record by cutting its tail.
    EXPECT_EQ(bytes[0], 3);

    ImageSprite back;
    read_bytes(bytes, [&back](BStream& in) { back.read(in); });
    EXPECT_EQ(back.name(), StrCache("pic"));
    EXPECT_EQ(back.texture().name(), FilePath("pics/wide.tga"));
    EXPECT_EQ(back.secondary_texture().name(), FilePath("pics/second.tga"));
    EXPECT_EQ(back.secondary_texture().number(), 8);
    EXPECT_EQ(back.placement(), atp_tile);
    EXPECT_EQ(back.tbegin(), Vector2<int>(3, 4));
    EXPECT_EQ(back.tsize(), Vector2<int>(5, 6));
    EXPECT_EQ(back.grid(), Vector2<int>(4, 3));
    EXPECT_EQ(back.secondary_placement(), atp_stretch);
    EXPECT_EQ(back.secondary_tbegin(), Vector2<int>(7, 8));
    EXPECT_EQ(back.secondary_tsize(), Vector2<int>(9, 10));
    EXPECT_EQ(back.secondary_color(), Color(0.5f, 0.25f, 1, 0.75f));
    // Writing the loaded sprite again must give the same bytes, which also covers fields not
    // compared one by one.
    EXPECT_EQ(record_of(back), bytes);

    // The version-gated tail: grid 8 bytes (from 1), secondary settings 20 (from 2), colour 16 (from 3).
    struct Old {
        // Each later version appended its fields, so an older record is a shorter one. Version 0
        // lacks 8 + 20 + 16 = 44 bytes, version 1 lacks 20 + 16 = 36 and version 2 lacks the last
        // 16.
        u8 version;
        std::size_t cut;
        bool grid, secondary;
    };
    for (const Old& o : {Old{0, 44, false, false}, Old{1, 36, true, false}, Old{2, 16, true, true}}) {
        std::vector<u8> old(bytes.begin(), bytes.end() - std::ptrdiff_t(o.cut));
        // The version must match the cut, or the reader would look for the removed fields and run
        // out of data.
        old[0] = o.version;
        ImageSprite keep;
        // These settings differ from those in the full record, so a kept value and a loaded one
        // can be told apart.
        keep.set_grid({2, 2});
        keep.set_secondary_placement(atp_full);
        keep.set_secondary_tbegin({1, 1});
        keep.set_secondary_color(Color(0, 0, 0, 1));
        read_bytes(old, [&keep](BStream& in) { keep.read(in); });
        EXPECT_EQ(keep.tsize(), Vector2<int>(5, 6));
        EXPECT_EQ(keep.grid(), o.grid ? Vector2<int>(4, 3) : Vector2<int>(2, 2));
        EXPECT_EQ(keep.secondary_placement(), o.secondary ? atp_stretch : atp_full);
        EXPECT_EQ(keep.secondary_tbegin(), o.secondary ? Vector2<int>(7, 8) : Vector2<int>(1, 1));
        // All three versions are older than the colour, so the value set beforehand survives each
        // time.
        EXPECT_EQ(keep.secondary_color(), Color(0, 0, 0, 1));
    }
}

TEST_F(ImageSpriteTest, DamagedRecordsFailWithTheStreamsErrors)
{
    auto s = sprite("pics/wide.tga", {100, 50}, atp_full);
    s->set_secondary_texture(ResHandle<Texture>("pics/second.tga"));
    std::vector<u8> bytes = record_of(*s);

    std::vector<u8> newer = bytes;
    // One above the current version 3.
    newer[0] = 4;
    EXPECT_THAT(read_error(newer, [](BStream& in) { ImageSprite().read(in); }), HasSubstr("unsupported version."));

    // Every cut fails, none crashes; cuts in the image sprite's own fields say so.
    const std::size_t own = 2 * (1 + 1 + 4 + 4) + std::string("pics/wide.tga").size() +
                            std::string("pics/second.tga").size() + 4 + 8 + 8 + 8 + 4 + 8 + 8 + 16;
    // Stops before the full size, since the complete record reads without an error. The image
    // sprite's own part is 112 bytes: two handles of 10 bytes plus names of 13 and 15, and 64
    // bytes of settings.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::string e = read_error(std::vector<u8>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)),
                                         [](BStream& in) { ImageSprite().read(in); });
        EXPECT_NE(e, "") << "cut at " << n;
        // A cut inside the Sprite's part may be reported in other words, so there any error will
        // do; the exact text is checked for an empty record and for the last 112 bytes.
        if (n == 0 || n >= bytes.size() - own) {
            EXPECT_THAT(e, HasSubstr("unexpected end of buffer.")) << "cut at " << n;
        }
    }

    // A name length claiming more than is left is refused before anything is allocated.
    std::vector<u8> huge = bytes;
    // The image sprite's part starts with the primary handle, whose two single bytes come before
    // the length.
    const std::size_t at = bytes.size() - own + 2; // the primary handle's name length
    // Little-endian FF FF FF 7F is 2147483647, the largest positive int, so a check for negative
    // lengths alone would let it through.
    huge[at] = huge[at + 1] = huge[at + 2] = 0xFF;
    huge[at + 3] = 0x7F;
    EXPECT_THAT(read_error(huge, [](BStream& in) { ImageSprite().read(in); }),
                HasSubstr("unexpected end of buffer."));
}

TEST_F(ImageSpriteTest, ClonesCarryEverySettingAndShareTheLoadedTexture)
{
    auto s = sprite("pics/wide.tga", {100, 50}, atp_stretch, {1, 2}, {3, 4});
    s->set_grid({2, 2});
    s->set_secondary_color(Color(1, 0, 1, 0.5f));
    // Makes sure the texture is loaded before the clone, so that the equal pointers below mean
    // sharing and not two empty results.
    ASSERT_NE(s->primary(), nullptr);
    SharedPtr<ImageSprite> copy(rtti::clone(s.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->primary(), s->primary());
    EXPECT_EQ(copy->placement(), atp_stretch);
    EXPECT_EQ(copy->tsize(), Vector2<int>(3, 4));
    EXPECT_EQ(copy->grid(), Vector2<int>(2, 2));
    EXPECT_EQ(copy->secondary_color(), Color(1, 0, 1, 0.5f));
    std::vector<std::string> names;
    copy->enum_resources([&names](ResHandleBase& h) { names.push_back(h.name().str()); });
    // The walk reports the primary handle first and also the secondary one, though no texture was
    // set there.
    EXPECT_THAT(names, ElementsAre("pics/wide.tga", ""));
}

// Skin ----------------------------------------------------------------------------------------

TEST_F(ImageSpriteTest, SkinNodesGiveEveryKeyAndMissingOnesFail)
{
    // image_base holds every key, so logo and bad can inherit from it and override some. The node
    // lonely inherits nothing and has no key after texture, which makes its load fail.
    attach(std::string("image_base {\n") + k_sprite_keys +
           " texture \"\"\n placement texel\n tbegin \"(0,0)\"\n tsize \"(1,1)\"\n secondary_texture \"\"\n"
           " secondary_placement texel\n secondary_tbegin \"(0,0)\"\n secondary_tsize \"(1,1)\"\n}\n"
           "pics {\n"
           "  logo : image_base { texture \"Pics/Wide.TGA\"\n placement stretch\n tbegin \"(4,5)\"\n"
           "    tsize \"(6,7)\"\n secondary_texture \"pics/second.tga\"\n secondary_placement projective\n"
           "    secondary_tbegin \"(-1,2)\"\n secondary_tsize \"(8,9)\" }\n"
           "  bad : image_base { placement sideways }\n"
           "}\n"
           "lonely {\n" +
           k_sprite_keys + " texture \"pics/wide.tga\"\n}\n");

    ImageSprite s;
    s.load(SkinPath("pics.logo"));
    // The sprite takes its name from the last part of the skin path.
    EXPECT_EQ(s.name(), StrCache("logo"));
    // The skin spells the path in mixed case, yet it equals the lower-case path and finds the
    // file.
    EXPECT_EQ(s.texture().name(), FilePath("pics/wide.tga"));
    EXPECT_EQ(s.placement(), atp_stretch);
    EXPECT_EQ(s.tbegin(), Vector2<int>(4, 5));
    EXPECT_EQ(s.tsize(), Vector2<int>(6, 7));
    EXPECT_EQ(s.secondary_texture().name(), FilePath("pics/second.tga"));
    EXPECT_EQ(s.secondary_placement(), atp_projective);
    EXPECT_EQ(s.secondary_tbegin(), Vector2<int>(-1, 2));
    EXPECT_EQ(s.secondary_tsize(), Vector2<int>(8, 9));
    EXPECT_NE(s.primary(), nullptr);

    ImageSprite bad;
    // An unknown placement name is an error and does not fall back to a default; the wording is
    // left open here.
    EXPECT_NE(thrown_text([&bad] { bad.load(SkinPath("pics.bad")); }), "");
    ImageSprite lonely;
    EXPECT_THAT(thrown_text([&lonely] { lonely.load(SkinPath("lonely")); }), HasSubstr("node not found ["));
}

TEST_F(ImageSpriteTest, TheArtEnumerationsKnowTheirNamesAndAliases)
{
    const rtti::EnumBase* align = rtti::EnumDesc<ArtAlign>::instance();
    // The aliases give the two ends of either axis the same values: left and top are begin, right
    // and bottom are end.
    for (auto [name, value] : {std::pair{"begin", 0}, std::pair{"center", 1}, std::pair{"end", 2},
                               std::pair{"left", 0}, std::pair{"top", 0}, std::pair{"right", 2},
                               std::pair{"bottom", 2}})
        EXPECT_EQ(align->value_of(name), value) << name;
    const rtti::EnumBase* placement = rtti::EnumDesc<ArtTexturePlacement>::instance();
    EXPECT_EQ(placement->value_of("projective"), 4);
    EXPECT_EQ(placement->value_of("tile"), 3);
}


// Loading the sprite file must also load the texture its image sprite names, before the first
// handle is handed back.
TEST_F(ImageSpriteTest, ASpriteFileLoadsItsImagesTexturesWithinTheSameRequest)
{
    Res::instance()->add_loader(rtti::TypeName<Sprite>::get(), SharedPtr<ResLoader>(new SpriteLoader));
    SharedPtr<Sprite> group(new Sprite);
    auto pic = sprite("pics/wide.tga", {100, 50}, atp_full);
    pic->set_name(StrCache("pic"));
    group->add_child(pic);
    const std::vector<u8> bytes = write_bytes([&group](BStream& out) { write_shared(out, group); });
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(dir.path() / "pics/group.spr", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Releases the sprites and their texture handles first; the unload below is meant to leave no
    // loaded texture for the new sprite to pick up.
    pic = nullptr;
    group = nullptr;
    Res::instance()->unload(make_type_filter(rtti::TypeName<Texture>::get()));

    ResHandle<Sprite> file("pics/group.spr");
    ASSERT_NE(file.get(), nullptr);
    auto* loaded = dynamic_cast<ImageSprite*>(file->find(StrCache("pic"), false));
    ASSERT_NE(loaded, nullptr);
    // Asks for the state of the handle instead of calling primary(), which could load the texture
    // on demand and hide a missing nested load.
    EXPECT_TRUE(loaded->texture().is_loaded());
    EXPECT_EQ(loaded->placement(), atp_full);
}

// What a player sees: image sprites on the OpenGL device, pixels read back.
class ImageSpriteGlTest : public GlDrawTest {
protected:
    void SetUp() override
    {
        GlDrawTest::SetUp();
        artist = &start_draw(make_window("win"));
    }

    void image(const std::string& name, int w, int h, const std::vector<u32>& px)
    {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        const std::vector<u8> data = tga_file(w, h, px);
        std::ofstream(dir.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    // Ends with a flush and leaves the scene open, so the caller can read pixels first and then
    // has to call end_scene itself before drawing another frame.
    void frame(Sprite& s)
    {
        ASSERT_TRUE(artist->begin_scene());
        // An opaque black background gives pixels outside the sprite a known value.
        artist->clear(Color(0, 0, 0, 1));
        s.draw(*artist);
        artist->flush();
    }

    Artist* artist = nullptr;
};

TEST_F(ImageSpriteGlTest, TilesRepeatWithWrappingAndTheSecondTextureBlendsBySecondaryAlpha)
{
    // The texels go row by row: red and green above, blue and white below.
    image("pics/checker.tga", 2, 2, {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255)});
    SharedPtr<ImageSprite> s(new ImageSprite);
    s->set_texture(ResHandle<Texture>("pics/checker.tga"));
    s->set_placement(atp_tile);
    s->set_tsize({2, 2});
    s->set_size(Vector2<float>(8, 8));
    s->set_position(Vector2<float>(4, 4));
    // Four repetitions take the coordinates from 0 to 4, so without wrapping everything past 1
    // would not repeat the pattern.
    s->set_render_state(render_state::blend_alpha | render_state::wrap);
    frame(*s);
    EXPECT_EQ(pixel(4, 4), rgb(255, 0, 0));
    EXPECT_EQ(pixel(5, 4), rgb(0, 255, 0));
    EXPECT_EQ(pixel(6, 4), rgb(255, 0, 0)); // the second repetition
    // Relative to the sprite at (4, 4) this is (6, 7); modulo 2 that is column 0, row 1: blue.
    EXPECT_EQ(pixel(10, 11), rgb(0, 0, 255));
    EXPECT_EQ(pixel(11, 11), rgb(255, 255, 255));
    EXPECT_EQ(pixel(12, 11), rgb(0, 0, 0)); // outside
    artist->end_scene();

    // Second-texture mode: from the first texture towards the second by the secondary alpha.
    image("pics/red.tga", 1, 1, {rgb(255, 0, 0)});
    image("pics/blue.tga", 1, 1, {rgb(0, 0, 255)});
    SharedPtr<ImageSprite> mix(new ImageSprite);
    mix->set_texture(ResHandle<Texture>("pics/red.tga"));
    mix->set_secondary_texture(ResHandle<Texture>("pics/blue.tga"));
    mix->set_placement(atp_full);
    mix->set_secondary_placement(atp_full);
    mix->set_size(Vector2<float>(8, 8));
    int on = 1;
    mix->property(PropertyOwner::PO_SET, SP_SEC_BLEND, &on);
    float alpha = 0.2f;
    mix->property(PropertyOwner::PO_SET, SP_SEC_ALPHA, &alpha);
    // Adds to the current word, because assigning blend_opaque alone would drop the bit the
    // property has just set.
    mix->set_render_state(mix->render_state() | render_state::blend_opaque);
    frame(*mix);
    // No position was set, so the 8 x 8 sprite starts at the origin and this pixel lies inside it.
    const u32 got = pixel(3, 3);
    // Red keeps 255 * (1 - 0.2) = 204 and blue gains 255 * 0.2 = 51; the tolerance of one allows
    // for rounding on the device.
    EXPECT_NEAR(int((got >> 16) & 0xFF), 204, 1);
    EXPECT_NEAR(int(got & 0xFF), 51, 1);
    artist->end_scene();
}

} // namespace
} // namespace tev::test
