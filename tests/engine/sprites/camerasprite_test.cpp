// The camera sprite: the view transform from the design screen onto the camera's rectangle, both
// ways, for children that see through it and children that inherit it; the tint; a camera of no
// area; its record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sprites/camerasprite.h"
#include "tests/engine/sprites/spritedrawtest.h"

namespace tev::test {

// Keeps what the Artist holds while it is drawn.
class SeeSprite : public QuadSprite {
public:
    SeeSprite() = default;
    SeeSprite(const SeeSprite&) = default;
    void draw_self(Artist& artist) override
    {
        seen = artist.transform();
        tint = artist.global_color();
        QuadSprite::draw_self(artist);
    }
    Matrix3 seen;
    Color tint;
};

} // namespace tev::test

TEV_TYPE_NAME(tev::test::SeeSprite, "class tev::test::SeeSprite");

namespace tev::test {
namespace {

#define EXPECT_POINT(actual, ex, ey) EXPECT_POINT_NEAR(actual, ex, ey, 1e-3f)

class CameraSpriteTest : public SpriteArtistTest {
protected:
    void SetUp() override
    {
        SpriteArtistTest::SetUp();
        rtti::register_class<SeeSprite, Sprite>();
    }

    static SharedPtr<CameraSprite> camera(Vector2<float> position, Vector2<float> size)
    {
        SharedPtr<CameraSprite> c(new CameraSprite);
        c->set_position(position);
        c->set_size(size);
        return c;
    }

    static SharedPtr<SeeSprite> see(Vector2<float> position, Vector2<float> size = {4, 4})
    {
        SharedPtr<SeeSprite> s(new SeeSprite);
        s->set_position(position);
        s->set_size(size);
        return s;
    }

    void frame(Sprite& root)
    {
        device().clear_draws();
        ASSERT_TRUE(artist->begin_scene());
        before = artist->transform();
        root.draw(*artist);
        after = artist->transform();
        after_tint = artist->global_color();
        artist->end_scene();
    }

    Matrix3 before;
    Matrix3 after;
    Color after_tint;
};

TEST_F(CameraSpriteTest, ViewMapsTheDesignScreenOntoTheRectangleAndChildrenBack)
{
    auto cam = camera({100, 50}, {512, 384});
    EXPECT_POINT(cam->view_matrix().transform_point({1024, 768}), 612, 434);
    EXPECT_POINT(cam->view_matrix().transform_point({0, 0}), 100, 50);

    auto child = see({356, 242});
    cam->add_child(child);
    frame(*cam);
    // The child at world (356, 242) lands where design (512, 384) would without a camera.
    const Vector2<float> drawn = child->seen.transform_point({356, 242});
    const Vector2<float> design = before.transform_point({512, 384});
    EXPECT_POINT(drawn, design.x, design.y);
    EXPECT_EQ(after, before);
}

TEST_F(CameraSpriteTest, TurnedCameraWithPivotMapsBothWays)
{
    // C(q) = M(S(q - pivot)): the pivot is scaled too.
    auto cam = camera({300, 200}, {256, 384});
    cam->set_pivot(Vector2<float>(8, 16));
    cam->set_rotation(half_pi);
    cam->set_scale(2.0f);
    const Matrix3 c = cam->view_matrix();
    // (1024, 768) - pivot = (1016, 752), scaled (254, 376), doubled (508, 752), turned (-752, 508).
    EXPECT_POINT(c.transform_point({1024, 768}), 300 - 752, 200 + 508);
    EXPECT_POINT(c.transform_point({8, 16}), 300, 200);

    // Seen through the camera: world point C(q) is drawn where q would be.
    auto outside = see({0, 0});
    // Inheriting: camera-local x comes out at S^-1 x + pivot.
    auto inside = see({0, 0});
    inside->add_inherit_flags(IF_TRANSFORMATION);
    cam->add_child(outside);
    cam->add_child(inside);
    frame(*cam);
    for (Vector2<float> q : {Vector2<float>(0, 0), Vector2<float>(1024, 768), Vector2<float>(40, 700)}) {
        const Vector2<float> expect = before.transform_point(q);
        EXPECT_POINT(outside->seen.transform_point(c.transform_point(q)), expect.x, expect.y);
    }
    const Vector2<float> local(5, 6);
    const Vector2<float> world = inside->world_matrix().transform_point(local);
    const Vector2<float> expect = before.transform_point({5 * 1024.0f / 256 + 8, 6 * 768.0f / 384 + 16});
    EXPECT_POINT(inside->seen.transform_point(world), expect.x, expect.y);
}

TEST_F(CameraSpriteTest, ColourTintsTheChildrenAndIsRestored)
{
    auto cam = camera({0, 0}, {1024, 768});
    cam->set_color(Color(1, 0.5f, 0.5f, 1));
    auto child = see({10, 10});
    auto sibling = see({10, 10});
    auto root = see({0, 0});
    root->add_child(cam);
    root->add_child(sibling);
    cam->add_child(child);
    frame(*root);
    EXPECT_FLOAT_EQ(child->tint.r, 1.0f);
    EXPECT_FLOAT_EQ(child->tint.g, 0.5f);
    EXPECT_FLOAT_EQ(child->tint.b, 0.5f);
    EXPECT_FLOAT_EQ(sibling->tint.g, 1.0f);
    EXPECT_FLOAT_EQ(after_tint.b, 1.0f);
    // A full-screen camera at the origin changes no position.
    EXPECT_EQ(child->seen, before);
}

TEST_F(CameraSpriteTest, CameraOfNoAreaDrawsNothingAndLeavesTheStacks)
{
    for (Vector2<float> size : {Vector2<float>(0, 384), Vector2<float>(512, 0), Vector2<float>(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        auto root = see({0, 0}, {8, 8});
        auto cam = camera({100, 50}, size);
        EXPECT_FALSE(cam->has_view());
        cam->add_child(see({356, 242}));
        root->add_child(cam);
        root->add_child(see({20, 20}));
        frame(*root);
        // The root and the sibling after the camera, nothing of the camera's child.
        const std::vector<gfx::DeviceVertex> v = vertices();
        EXPECT_EQ(v.size(), 8u);
        for (const gfx::DeviceVertex& p : v) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(camera({0, 0}, {1, 1})->has_view());
}

TEST_F(CameraSpriteTest, RecordRoundTrip)
{
    auto cam = camera({100, 50}, {512, 384});
    cam->set_name(StrCache("cam"));
    cam->add_child(see({1, 2}));
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, cam); });
    SharedPtr<CameraSprite> back;
    read_bytes(bytes, [&](BStream& s) { read_shared(s, back); });
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name(), StrCache("cam"));
    EXPECT_EQ(back->size(), Vector2<float>(512, 384));
    EXPECT_EQ(back->children().size(), 1u);

    std::vector<u8> own = write_bytes([&](BStream& s) { cam->write(s); });
    CameraSprite fresh;
    own[0] = 1;
    EXPECT_THAT(read_error(own, [&](BStream& s) { fresh.read(s); }), testing::HasSubstr("unsupported version."));
    EXPECT_THAT(read_error({0}, [&](BStream& s) { fresh.read(s); }), testing::HasSubstr("unexpected end of buffer."));
}

} // namespace
} // namespace tev::test

#undef EXPECT_POINT
