// Canvas sprites: the nine pieces with their screen rectangles and texel ranges, the secondary
// texture, children drawn moved into the inner area, fit_content, copies, records and skin keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/rtticlone.h"
#include "engine/sprites/canvassprite.h"
#include "tests/engine/sprites/spritedrawtest.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

constexpr const char* k_image_keys =
    " texture \"\"\n placement texel\n tbegin \"(0,0)\"\n tsize \"(1,1)\"\n secondary_texture \"\"\n"
    " secondary_placement texel\n secondary_tbegin \"(0,0)\"\n secondary_tsize \"(1,1)\"\n";

// A screen rectangle and a texel rectangle, both (x, y, width, height).
struct Piece {
    float x, y, w, h;
    float tx, ty, tw, th;
};

class CanvasSpriteTest : public SpriteArtistTest {
protected:
    void SetUp() override
    {
        SpriteArtistTest::SetUp();
        // 64 x 64 white images, opaque.
        for (const char* name : {"skin.tga", "glow.tga"})
            image(name, 64, [](int, int) { return true; });
    }

    // A white w x w image, top row first, opaque where the rule says so.
    void image(const char* name, int w, const std::function<bool(int x, int y)>& opaque)
    {
        std::vector<u8> data = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(w), 0, u8(w), 0, 32, 0x28};
        for (int y = 0; y < w; ++y) {
            for (int x = 0; x < w; ++x) {
                data.insert(data.end(), {0xFF, 0xFF, 0xFF});
                data.push_back(opaque(x, y) ? 0xFF : 0);
            }
        }
        std::ofstream f(dir.path() / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    static SharedPtr<CanvasSprite> canvas(Vector2<int> tsize, i32 l, i32 r, i32 t, i32 b)
    {
        SharedPtr<CanvasSprite> c(new CanvasSprite);
        c->set_texture(ResHandle<Texture>("skin.tga"));
        c->set_tsize(tsize);
        c->set_borders(l, r, t, b);
        return c;
    }

    // Each quad as its screen rectangle and its texel rectangle on the 64 x 64 texture.
    static std::vector<Piece> pieces(CanvasSprite& c, bool second = false)
    {
        c.ensure_prepared();
        std::vector<Piece> out;
        for (u32 i = 0; i < c.quad_count(); ++i) {
            const Vertex* v = c.quads()[i].v;
            const float u0 = second ? v[0].u1 : v[0].u0, v0 = second ? v[0].v1 : v[0].v0;
            const float u2 = second ? v[2].u1 : v[2].u0, v2 = second ? v[2].v1 : v[2].v0;
            out.push_back({v[0].x, v[0].y, v[2].x - v[0].x, v[2].y - v[0].y, u0 * 64, v0 * 64, (u2 - u0) * 64,
                           (v2 - v0) * 64});
            // The corners run top-left, top-right, bottom-right, bottom-left.
            EXPECT_FLOAT_EQ(v[1].x, v[2].x);
            EXPECT_FLOAT_EQ(v[1].y, v[0].y);
            EXPECT_FLOAT_EQ(v[3].x, v[0].x);
            EXPECT_FLOAT_EQ(v[3].y, v[2].y);
        }
        return out;
    }

    static void expect_pieces(const std::vector<Piece>& got, const std::vector<Piece>& want)
    {
        static const char* names[] = {"top-left", "top", "top-right", "right", "bottom-right",
                                      "bottom", "bottom-left", "left", "middle"};
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(names[i % 9]);
            EXPECT_NEAR(got[i].x, want[i].x, 1e-3f);
            EXPECT_NEAR(got[i].y, want[i].y, 1e-3f);
            EXPECT_NEAR(got[i].w, want[i].w, 1e-3f);
            EXPECT_NEAR(got[i].h, want[i].h, 1e-3f);
            EXPECT_NEAR(got[i].tx, want[i].tx, 1e-3f);
            EXPECT_NEAR(got[i].ty, want[i].ty, 1e-3f);
            EXPECT_NEAR(got[i].tw, want[i].tw, 1e-3f);
            EXPECT_NEAR(got[i].th, want[i].th, 1e-3f);
        }
    }

};

TEST_F(CanvasSpriteTest, NinePiecesWithTheirScreenRectanglesAndTexelRanges)
{
    // Borders of four different widths, a source block of 40 x 30 at (2, 3), a pivot the position
    // cancels: every piece in world space is where it lies in the canvas.
    auto c = canvas({40, 30}, 6, 10, 4, 8);
    c->set_tbegin({2, 3});
    c->set_size(Vector2<float>(100, 60));
    c->set_pivot(Vector2<float>(10, 5));
    c->set_position(Vector2<float>(10, 5));
    // Right column from 40 - 10 - 1 = 29, bottom row from 30 - 8 - 1 = 21; stretches 23 x 17.
    expect_pieces(pieces(*c), {
                                  {0, 0, 6, 4, 2, 3, 6, 4},
                                  {6, 0, 84, 4, 8, 3, 23, 4},
                                  {90, 0, 10, 4, 31, 3, 10, 4},
                                  {90, 4, 10, 48, 31, 7, 10, 17},
                                  {90, 52, 10, 8, 31, 24, 10, 8},
                                  {6, 52, 84, 8, 8, 24, 23, 8},
                                  {0, 52, 6, 8, 2, 24, 6, 8},
                                  {0, 4, 6, 48, 2, 7, 6, 17},
                                  {6, 4, 84, 48, 8, 7, 23, 17},
                              });
    // Every vertex carries the sprite colour.
    c->set_color(Color(0.5f, 0.25f, 1, 1));
    c->ensure_prepared();
    for (u32 i = 0; i < c->quad_count(); ++i)
        for (const Vertex& v : c->quads()[i].v)
            EXPECT_EQ(v.color(), Color(0.5f, 0.25f, 1, 1));
}

TEST_F(CanvasSpriteTest, TheSourceBlocksLastColumnAndRowAreNeverShown)
{
    auto c = canvas({33, 33}, 8, 8, 8, 8);
    c->set_size(Vector2<float>(100, 60));
    const std::vector<Piece> p = pieces(*c);
    ASSERT_EQ(p.size(), 9u);
    // The middle covers (8, 8) to (92, 52) and texels 8 up to 24.
    expect_pieces({p[8]}, {{8, 8, 84, 44, 8, 8, 16, 16}});
    // The top-right corner uses columns 24 up to 32.
    expect_pieces({p[2]}, {{92, 0, 8, 8, 24, 0, 8, 8}});
    float right = 0, bottom = 0;
    for (const Piece& q : p) {
        right = std::max(right, q.tx + q.tw);
        bottom = std::max(bottom, q.ty + q.th);
    }
    EXPECT_FLOAT_EQ(right, 32);
    EXPECT_FLOAT_EQ(bottom, 32);
}

TEST_F(CanvasSpriteTest, SecondaryTextureTakesTheSamePiecesFromItsOwnOrigin)
{
    auto c = canvas({33, 33}, 8, 8, 8, 8);
    c->set_size(Vector2<float>(100, 60));
    c->ensure_prepared();
    // Without a secondary texture the second pair carries nothing.
    for (const Piece& q : pieces(*c, true))
        EXPECT_EQ(q.tw, 0.0f);

    c->set_secondary_texture(ResHandle<Texture>("glow.tga"));
    c->set_secondary_tbegin({5, 1});
    const std::vector<Piece> p = pieces(*c, true);
    ASSERT_EQ(p.size(), 9u);
    expect_pieces({p[4], p[8]}, {{92, 52, 8, 8, 29, 25, 8, 8}, {8, 8, 84, 44, 13, 9, 16, 16}});
}

TEST_F(CanvasSpriteTest, ChildrenAreDrawnMovedIntoTheInnerAreaAndTheTransformIsRestored)
{
    auto root = SharedPtr<Sprite>(new Sprite);
    auto c = canvas({33, 33}, 10, 10, 12, 12);
    c->set_insets(4, 6, 2, 2);
    c->set_position(Vector2<float>(100, 50));
    c->fit_content(30, 20);
    auto child = SharedPtr<QuadSprite>(new QuadSprite);
    child->set_size(Vector2<float>(2, 2));
    child->add_inherit_flags(IF_TRANSFORMATION);
    auto after = SharedPtr<QuadSprite>(new QuadSprite);
    after->set_size(Vector2<float>(2, 2));
    c->add_child(child);
    root->add_child(c);
    root->add_child(after);

    const Matrix3 before = artist->transform();
    draw(*root);
    const std::vector<gfx::DeviceVertex> v = vertices();
    // Nine pieces, the child, the sibling.
    ASSERT_EQ(v.size(), 11u * 4u);
    const gfx::DeviceVertex& canvas_origin = v[0];
    const gfx::DeviceVertex& child_origin = v[36];
    const gfx::DeviceVertex& sibling_origin = v[40];
    // Borders (10, 12) less the shift (4, 2): the child's origin is (6, 10) from the canvas's.
    const Vector2<float> unit = before.transform_vector({1, 1});
    EXPECT_NEAR(child_origin.x - canvas_origin.x, 6 * unit.x, 1e-3f);
    EXPECT_NEAR(child_origin.y - canvas_origin.y, 10 * unit.y, 1e-3f);
    const Vector2<float> origin = before.transform_point({0, 0});
    EXPECT_NEAR(sibling_origin.x, origin.x, 1e-3f);
    EXPECT_NEAR(sibling_origin.y, origin.y, 1e-3f);
    EXPECT_EQ(artist->transform(), before);
    for (const gfx::DrawRecord& d : device().draws()) {
        if (d.vertices.size() == 36u) {
            EXPECT_TRUE(d.textures[0].has_value());
        }
    }
}

TEST_F(CanvasSpriteTest, VisibleShapeHitsFollowTheAlphaOfThePieceUnderThePoint)
{
    // 8 x 8 source with borders of 2: the middle piece shows texels 2 up to 5, which are clear,
    // and so is the top-left texel.
    image("hole.tga", 8, [](int x, int y) { return !(x >= 2 && x < 5 && y >= 2 && y < 5) && (x | y) != 0; });
    SharedPtr<CanvasSprite> c(new CanvasSprite);
    c->set_texture(ResHandle<Texture>("hole.tga"));
    c->set_tsize({8, 8});
    c->set_borders(2, 2, 2, 2);
    c->set_size(Vector2<float>(40, 40));
    c->set_position(Vector2<float>(100, 100));
    c->set_shape(shape_visible);
    struct Case {
        Vector2<float> at;
        bool hit;
    };
    const Case cases[] = {
        {{101, 110}, true},      // left edge: texel (1, 2)
        {{120, 120}, false},     // middle: clear texels
        {{100.5f, 100.5f}, false}, // top-left texel
        {{101.5f, 100.5f}, true},  // its neighbour
        {{139, 139}, true},      // bottom-right: texel (6, 6)
        {{120, 101}, true},      // top edge
        {{140, 120}, false},     // right edge is outside
        {{99, 120}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->hit_test(k.at), k.hit) << k.at.x << ", " << k.at.y;
    // Other shapes keep their own rules.
    c->set_shape(shape_rectangle);
    EXPECT_TRUE(c->hit_test({120, 120}));
}

TEST_F(CanvasSpriteTest, FitContentSplitsTheOverlapByTheInsets)
{
    struct Case {
        i32 before, after, border_before, border_after;
        float content;
        float size;
        int shift;
    };
    const Case cases[] = {
        {4, 6, 10, 10, 30, 40, 4},  // inner 20, 10 x 4 / 10
        {4, 6, 10, 10, 5, 20, 2},   // narrower than the insets: inner 0, 5 x 4 / 10
        {0, 0, 10, 10, 30, 50, 0},  // no insets: the content is the inner size
        {1, 1, 3, 5, 1, 8, 1},      // 0.5 rounds away from zero
        {1, 2, 0, 0, 1, 0, 0},      // 1/3 rounds down
        {2, 1, 0, 0, 1, 0, 1},      // 2/3 rounds up
        {3, 1, 2, 2, 10.5f, 10.5f, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.before << "+" << k.after << " content " << k.content);
        // The same numbers across, and doubled down, so rows and columns cannot be swapped.
        auto c = canvas({33, 33}, k.border_before, k.border_after, 2 * k.border_before, 2 * k.border_after);
        c->set_insets(k.before, k.after, 2 * k.before, 2 * k.after);
        c->fit_content(k.content, 2 * k.content);
        EXPECT_FLOAT_EQ(c->size().x, k.size);
        EXPECT_EQ(c->content_shift().x, k.shift);
        const float inner_y = std::max(0.0f, 2 * k.content - 2 * float(k.before + k.after));
        EXPECT_FLOAT_EQ(c->size().y, inner_y + 2 * float(k.border_before + k.border_after));
        const int shift_y = k.before + k.after == 0
                                ? 0
                                : int(std::round((2 * k.content - inner_y) * float(2 * k.before) /
                                                 float(2 * (k.before + k.after))));
        EXPECT_EQ(c->content_shift().y, shift_y);
        EXPECT_EQ(c->content_offset(), Vector2<int>(k.border_before - k.shift, 2 * k.border_before - shift_y));
    }
}

TEST_F(CanvasSpriteTest, FitContentInvalidatesOnlyWhenTheSizeChanges)
{
    auto c = canvas({33, 33}, 10, 10, 10, 10);
    c->set_insets(4, 6, 0, 0);
    c->fit_content(30, 10);
    c->ensure_prepared();
    c->fit_content(30, 10);
    EXPECT_TRUE(c->is_prepared());
    c->fit_content(31, 10);
    EXPECT_FALSE(c->is_prepared());
    // A second fit starts from no shift.
    c->set_insets(0, 0, 0, 0);
    c->fit_content(31, 10);
    EXPECT_EQ(c->content_shift(), Vector2<int>(0, 0));
}

TEST_F(CanvasSpriteTest, CopiesKeepBordersInsetsAndShiftRecordsKeepOnlyTheImage)
{
    auto c = canvas({33, 33}, 1, 2, 3, 4);
    c->set_insets(5, 6, 7, 8);
    c->fit_content(20, 20);
    SharedPtr<CanvasSprite> copy(rtti::clone(c.get()));
    EXPECT_EQ(copy->left(), 1);
    EXPECT_EQ(copy->right(), 2);
    EXPECT_EQ(copy->top(), 3);
    EXPECT_EQ(copy->bottom(), 4);
    EXPECT_EQ(copy->left_def(), 5);
    EXPECT_EQ(copy->right_def(), 6);
    EXPECT_EQ(copy->top_def(), 7);
    EXPECT_EQ(copy->bottom_def(), 8);
    EXPECT_EQ(copy->content_shift(), c->content_shift());
    EXPECT_NE(c->content_shift(), Vector2<int>(0, 0));

    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, c); });
    SharedPtr<CanvasSprite> back;
    read_bytes(bytes, [&](BStream& s) { read_shared(s, back); });
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->texture().name(), FilePath("skin.tga"));
    EXPECT_EQ(back->tsize(), Vector2<int>(33, 33));
    EXPECT_EQ(back->size(), c->size());
    EXPECT_EQ(back->left(), 0);
    EXPECT_EQ(back->bottom_def(), 0);
    EXPECT_EQ(back->content_shift(), Vector2<int>(0, 0));
}

TEST_F(CanvasSpriteTest, SkinReadsTheImageKeysThenBordersAndInsets)
{
    attach(std::string("canvas_base {\n") + k_plain_sprite_keys + k_image_keys +
           " left 0\n right 0\n top 0\n bottom 0\n left_def 0\n right_def 0\n top_def 0\n bottom_def 0\n}\n"
           "tips {\n"
           "  balloon : canvas_base { texture \"skin.tga\"\n tsize \"(33,33)\"\n left 8\n right 10h\n"
           "    top 101b\n bottom 11o\n left_def 3\n right_def 4\n top_def 1\n bottom_def 2 }\n"
           "}\n"
           "lonely {\n" +
           k_plain_sprite_keys + k_image_keys + " left 1\n right 1\n top 1\n bottom 1\n}\n");
    CanvasSprite c;
    c.load(SkinPath("tips.balloon"));
    EXPECT_EQ(c.texture().name(), FilePath("skin.tga"));
    EXPECT_EQ(c.tsize(), Vector2<int>(33, 33));
    EXPECT_EQ(c.left(), 8);
    EXPECT_EQ(c.right(), 16);
    EXPECT_EQ(c.top(), 5);
    EXPECT_EQ(c.bottom(), 9);
    EXPECT_EQ(c.left_def(), 3);
    EXPECT_EQ(c.right_def(), 4);
    EXPECT_EQ(c.top_def(), 1);
    EXPECT_EQ(c.bottom_def(), 2);

    CanvasSprite lonely;
    EXPECT_THAT(thrown_text([&lonely] { lonely.load(SkinPath("lonely")); }), HasSubstr("node not found ["));
}

} // namespace
} // namespace tev::test
