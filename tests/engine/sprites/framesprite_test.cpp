// Frame sprites: outline and solid corners, what each draws through the Artist, and the record
// and skin forms of the solid flag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/classbase.h"
#include "engine/base/rtticlone.h"
#include "engine/sprites/framesprite.h"
#include "tests/engine/sprites/spritedrawtest.h"

namespace tev::test {
namespace {

using testing::HasSubstr;

// Builds frame sprites of a chosen size, pivot and solid flag, then checks them at three stages:
// the prepared quad, the vertices sent to the device, and what clones, records and skin nodes
// keep. The solid flag decides both the corner positions and whether the quad goes out as four
// lines or as one filled quad. Since the quad is built lazily, changing the flag has to invalidate
// an earlier build.
class FrameSpriteTest : public SpriteArtistTest {
protected:
    // Places the sprite at its own pivot, so the corners start at (0, 0) for any pivot and can be
    // compared directly.
    static SharedPtr<FrameSprite> frame_of(Vector2<float> size, bool solid, Vector2<float> pivot = {0, 0})
    {
        SharedPtr<FrameSprite> f(new FrameSprite);
        f->set_size(size);
        f->set_pivot(pivot);
        f->set_position(pivot);
        if (solid)
            f->set_solid();
        return f;
    }

    static std::vector<Vector2<float>> corners(FrameSprite& f)
    {
        // Without this the quad would be missing or left from an earlier state, as setters do not
        // build it.
        f.ensure_prepared();
        EXPECT_EQ(f.quad_count(), 1u);
        std::vector<Vector2<float>> out;
        for (const Vertex& v : f.quads()[0].v)
            out.push_back(v.position());
        return out;
    }

};

using V = Vector2<float>;

TEST_F(FrameSpriteTest, TheKindsAreRegisteredWithTheirBases)
{
    const rtti::Registry& r = rtti::Registry::instance();
    const std::pair<const char*, const char*> kinds[] = {
        {"class tev::FrameSprite", "class tev::Sprite"},
        {"class tev::CanvasSprite", "class tev::ImageSprite"},
        {"class tev::ExternSprite", "class tev::Sprite"},
        {"class tev::CameraSprite", "class tev::Sprite"},
    };
    for (const auto& [name, base] : kinds) {
        rtti::ClassBase* c = r.find_class(StrCache::intern(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->is_a(StrCache::intern(base))) << name;
        std::unique_ptr<SpriteBase> made(rtti::create<SpriteBase>(StrCache(name)));
        ASSERT_NE(made, nullptr) << name;
        // Checks the created object's own type, so a factory that produced a base class under this
        // name would fail.
        EXPECT_EQ(rtti::type_name_of(made.get()), StrCache(name));
    }
}

// A line includes its end pixel, so ten pixels run from 0 to 9; a filled quad excludes its far
// edge and has to reach 10.
TEST_F(FrameSpriteTest, OutlineCornersStopOneShortAndSolidOnesCoverTheRectangle)
{
    auto outline = frame_of({10, 10}, false);
    EXPECT_EQ(corners(*outline), (std::vector<V>{{0, 0}, {9, 0}, {9, 9}, {0, 9}}));
    auto solid = frame_of({10, 10}, true);
    EXPECT_EQ(corners(*solid), (std::vector<V>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // The pivot moves the corners in local space; the position here undoes it.
    auto pivoted = frame_of({20, 6}, false, {5, 3});
    // In x the local corners are -5 and 20 - 1 - 5 = 14; adding the position 5 gives 0 and 19.
    EXPECT_EQ(corners(*pivoted), (std::vector<V>{{0, 0}, {19, 0}, {19, 5}, {0, 5}}));
    // Switching to solid rebuilds the quad.
    outline->set_solid();
    // This sprite was already prepared as an outline above, so a stale quad would still end at 9.
    EXPECT_EQ(corners(*outline), (std::vector<V>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
}

TEST_F(FrameSpriteTest, OutlineDrawsFourLinesAndSolidOneQuadUntextured)
{
    auto outline = frame_of({10, 10}, false);
    outline->set_color(Color(1, 0, 0, 1));
    draw(*outline);
    const std::vector<gfx::DeviceVertex> lines = vertices();
    // Four separate lines with two ends each make eight vertices.
    ASSERT_EQ(lines.size(), 8u);
    // Edges 0-1, 1-2, 2-3, 3-0, through pixel centres, relative to the first vertex.
    const float ex[8] = {0, 9, 9, 9, 9, 0, 0, 0};
    const float ey[8] = {0, 0, 0, 9, 9, 9, 9, 0};
    for (int i = 0; i < 8; ++i) {
        // Differences to the first vertex cancel any offset common to all of them, such as the
        // shift to pixel centres.
        EXPECT_FLOAT_EQ(lines[i].x - lines[0].x, ex[i]) << i;
        EXPECT_FLOAT_EQ(lines[i].y - lines[0].y, ey[i]) << i;
        EXPECT_EQ(lines[i].color, rgb(255, 0, 0));
    }
    for (const gfx::DrawRecord& d : device().draws())
        EXPECT_FALSE(d.textures[0].has_value());

    auto solid = frame_of({10, 10}, true);
    draw(*solid);
    // Vertices are summed over the draw records, so the check does not depend on how the quad is
    // split into draws.
    std::size_t n = 0;
    for (const gfx::DrawRecord& d : device().draws()) {
        n += d.vertices.size();
        EXPECT_FALSE(d.textures[0].has_value());
    }
    EXPECT_EQ(n, 4u);
}

// A clone copies the flag in memory, but the record has no place for it: a solid frame is read
// back as an outline with its size intact.
TEST_F(FrameSpriteTest, CopiesKeepSolidButRecordsDoNot)
{
    auto solid = frame_of({10, 10}, true);
    SharedPtr<FrameSprite> copy(rtti::clone(solid.get()));
    EXPECT_TRUE(copy->solid());

    const std::vector<u8> bytes = write_bytes([&](BStream& s) { write_shared(s, solid); });
    SharedPtr<FrameSprite> back;
    read_bytes(bytes, [&](BStream& s) { read_shared(s, back); });
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->size(), V(10, 10));
    EXPECT_FALSE(back->solid());
}

TEST_F(FrameSpriteTest, SkinReadsSolidAfterTheSpriteKeys)
{
    attach(std::string("frames {\n") + "  filled {\n" + k_plain_sprite_keys + " solid true\n }\n" +
           "  one {\n" + k_plain_sprite_keys + " solid 1\n }\n" + "  hollow {\n" + k_plain_sprite_keys +
           " solid false\n }\n" + "  bare {\n" + k_plain_sprite_keys + " }\n}\n");
    for (const char* path : {"frames.filled", "frames.one"}) {
        FrameSprite f;
        f.load(SkinPath(path));
        EXPECT_TRUE(f.solid()) << path;
    }
    FrameSprite hollow;
    // Starts from solid so that the load must write false; a loader that acted on true alone would
    // leave the flag set.
    hollow.set_solid();
    hollow.load(SkinPath("frames.hollow"));
    EXPECT_FALSE(hollow.solid());
    FrameSprite bare;
    // The base keys are all given, so the missing node is solid itself: the key is required and
    // does not default to false.
    EXPECT_THAT(thrown_text([&bare] { bare.load(SkinPath("frames.bare")); }), HasSubstr("node not found ["));
}

} // namespace
} // namespace tev::test
