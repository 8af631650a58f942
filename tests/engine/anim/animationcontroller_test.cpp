// The animation controller moving an image sprite's texture window over a grid of frames.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/anim/animationcontroller.h"
#include "engine/base/rtticlone.h"
#include "engine/render/texture.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sprites/imagesprite.h"
#include "tests/engine/anim/animtest.h"
#include "tests/engine/anim/motiontest.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/blanktexture.h"
#include "tests/support/blocks.h"

namespace tev::test {
namespace {

// Textures by name from a table; a name outside it fails to load.
class TableLoader : public ResLoader {
public:
    // Width and height in texels by exact texture name. SetUp fills it before a test asks for a
    // handle, and the sizes set how many frames fit in a row.
    std::map<std::string, Vector2<int>> sizes;

    SharedPtr<ResRecord> load(ResKey& key) override
    {
        auto it = sizes.find(key.id.name.str());
        // A name that is not in the table throws and gives no empty record, so a test gets a
        // texture only for the names SetUp listed.
        if (it == sizes.end())
            TEV_THROW(CoreException, "no such texture.");
        SharedPtr<ResRecord> record(new ResRecord);
        // The texture is made from its size alone, with no image file read. Frame positions depend
        // on the width and height, so the pixels don't matter.
        record->resource = SharedPtr<Resource>(new BlankTexture(it->second.x, it->second.y));
        return record;
    }
    // Nothing is written back, and a record once loaded is reported as current, so the table is
    // the one source of sizes.
    bool store(const SharedPtr<ResRecord>&, const ResKey&) override { return false; }
    bool up_to_date(const SharedPtr<ResRecord>&, const ResKey&) override { return true; }
};

// Fixture for controllers on an image sprite. Each test builds its sprite with strip(), ticks it
// and reads the window's top left corner. Start frames count from 1, so on the 256 wide strip with
// a 32 window, frame 9 is the first of the second row.
class AnimationTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        res = SharedPtr<Res>(new Res());
        res->add_source(100, SharedPtr<ResSource>(new FileResSource(FilePath(""))));
        loader = SharedPtr<TableLoader>(new TableLoader);
        // With a 32 x 32 window this is a grid of 8 columns and 2 rows. The other texture is half
        // a window wide, so not even one column fits.
        loader->sizes["strip.tga"] = {256, 64};
        loader->sizes["narrow.tga"] = {16, 64};
        // The loader is registered under the type name of Texture, which ties the table to the
        // texture handles that strip() makes.
        res->add_loader(rtti::TypeName<Texture>::get(), loader);
    }
    void TearDown() override { res = nullptr; }

    // A 32 x 32 window over the texture, animated by a controller on a 1000 ms linear timer.
    SharedPtr<ImageSprite> strip(const char* texture, i32 start, i32 count, ArtTexturePlacement placement,
                                 bool secondary = false)
    {
        SharedPtr<ImageSprite> s(new ImageSprite);
        s->set_size(Vector2<float>(32, 32));
        // Only the chosen texture's fields are set; the other set keeps its defaults, which lets a
        // test see that the controller writes to the right one.
        if (secondary) {
            s->set_secondary_texture(ResHandle<Texture>(texture));
            s->set_secondary_placement(placement);
            s->set_secondary_tsize({32, 32});
        } else {
            s->set_texture(ResHandle<Texture>(texture));
            s->set_placement(placement);
            s->set_tsize({32, 32});
        }
        auto* t = new SpriteTimer;
        t->set_period(1000);
        s->set_timer(t);
        // Each call replaces the member, so it refers to the controller of the latest strip. A
        // test that changes it later must do so before building another sprite.
        controller = SharedPtr<AnimationController>(new AnimationController);
        controller->set_start_frame(start);
        controller->set_count(count);
        controller->set_secondary(secondary);
        s->add_controller(controller);
        return s;
    }

    SharedPtr<Res> res;
    SharedPtr<TableLoader> loader;
    SharedPtr<AnimationController> controller;
};

TEST_F(AnimationTest, FramesRunRowByRowFromTheTopLeft)
{
    struct Case {
        i32 start;
        i32 count;
        int time; // ms into the 1000 ms run
        Vector2<int> begin;
    };
    const Case cases[] = {
        {1, 8, 0, {0, 0}},      {1, 8, 125, {32, 0}},    {1, 8, 500, {128, 0}}, // frame 5 at 0.5
        {1, 8, 999, {224, 0}},  {1, 8, 1000, {224, 0}},  // frame 8 at 1
        {9, 8, 0, {0, 32}},     {9, 8, 500, {128, 32}},  // the second row
        {17, 2, 1000, {32, 64}}, // past the last row: the window moves past the texture
    };
    for (const Case& c : cases) {
        // A new sprite for each case, so that no time runs over from the one before.
        SharedPtr<ImageSprite> s = strip("strip.tga", c.start, c.count, atp_stretch);
        // The tick of 0 shows the window at the start of the run; the second tick then moves
        // straight to the case's time. For {9, 8, 500} that is frame 13, 12 counted from 0: column
        // 4, row 1, so {128, 32}.
        SpriteBase::tick(*s, 0);
        if (c.time)
            SpriteBase::tick(*s, c.time);
        EXPECT_EQ(s->tbegin(), c.begin) << c.start << "/" << c.count << " at " << c.time;
    }
}

TEST_F(AnimationTest, FrameSizeFollowsThePlacement)
{
    // texel: the sprite's size rounded; 16.5 rounds to 17: 15 frames to a row.
    SharedPtr<ImageSprite> texel = strip("strip.tga", 16, 1, atp_texel);
    // Here the 32 x 32 window set by strip() doesn't give the frame size. 256 / 17 leaves 15 whole
    // columns, so frame 16 is the first of the second row, 20 down.
    texel->set_size(Vector2<float>(16.5f, 20));
    SpriteBase::tick(*texel, 0);
    EXPECT_EQ(texel->tbegin(), Vector2<int>(0, 20));
    EXPECT_EQ(pixel_size(*texel), Vector2<int>(17, 20));

    // full: the texture's whole size, so every frame is one column wide.
    SharedPtr<ImageSprite> full = strip("strip.tga", 3, 1, atp_full);
    // The frame is 256 x 64, so frame 3 lies two heights down: 2 * 64 = 128.
    SpriteBase::tick(*full, 0);
    EXPECT_EQ(full->tbegin(), Vector2<int>(0, 128));

    // tile: the window size, as stretch.
    SharedPtr<ImageSprite> tile = strip("strip.tga", 2, 1, atp_tile);
    SpriteBase::tick(*tile, 0);
    EXPECT_EQ(tile->tbegin(), Vector2<int>(32, 0));

    // The second texture's fields when secondary; the first stays.
    SharedPtr<ImageSprite> second = strip("strip.tga", 3, 1, atp_stretch, true);
    // A value off the 32 grid, so any write to the first texture's window would show.
    second->set_tbegin({5, 5});
    SpriteBase::tick(*second, 0);
    EXPECT_EQ(second->secondary_tbegin(), Vector2<int>(64, 0));
    EXPECT_EQ(second->tbegin(), Vector2<int>(5, 5));
}

TEST_F(AnimationTest, WindowsThatFitNoGridAreLeftAlone)
{
    // A texture narrower than one frame.
    SharedPtr<ImageSprite> narrow = strip("narrow.tga", 2, 4, atp_stretch);
    // 16 / 32 gives no columns, so there is no row to place a frame in. The odd start value proves
    // that the window isn't even reset to zero.
    narrow->set_tbegin({3, 4});
    SpriteBase::tick(*narrow, 0);
    EXPECT_EQ(narrow->tbegin(), Vector2<int>(3, 4));

    // A zero frame size: a sprite smaller than half a unit, or a zero window.
    SharedPtr<ImageSprite> tiny = strip("strip.tga", 2, 4, atp_texel);
    // 0.4 rounds to 0, and a frame of no width can't divide the texture into columns.
    tiny->set_size(Vector2<float>(0.4f, 32));
    tiny->set_tbegin({3, 4});
    SpriteBase::tick(*tiny, 0);
    EXPECT_EQ(tiny->tbegin(), Vector2<int>(3, 4));
    SharedPtr<ImageSprite> empty = strip("strip.tga", 2, 4, atp_stretch);
    empty->set_tsize({32, 0});
    empty->set_tbegin({3, 4});
    SpriteBase::tick(*empty, 0);
    EXPECT_EQ(empty->tbegin(), Vector2<int>(3, 4));

    // No frames.
    SharedPtr<ImageSprite> none = strip("strip.tga", 2, 0, atp_stretch);
    none->set_tbegin({3, 4});
    SpriteBase::tick(*none, 0);
    EXPECT_EQ(none->tbegin(), Vector2<int>(3, 4));
}

TEST_F(AnimationTest, AnUnresolvedTextureCountsAsOneColumn)
{
    // Without the texture the grid is 1 x 1: frames go down in one column of the frame's width.
    SharedPtr<ImageSprite> missing = strip("", 3, 1, atp_stretch);
    // The frame keeps its 32 x 32 window size, so frame 3 is 2 * 32 down. With full placement the
    // frame is the texture's 1 x 1, so the same frame is only 2 down.
    SpriteBase::tick(*missing, 0);
    EXPECT_EQ(missing->tbegin(), Vector2<int>(0, 64));
    SharedPtr<ImageSprite> full = strip("", 3, 1, atp_full);
    SpriteBase::tick(*full, 0);
    EXPECT_EQ(full->tbegin(), Vector2<int>(0, 2));
}

TEST_F(AnimationTest, OnlyImageSpritesWithATimerAreAnimated)
{
    SharedPtr<AnimationController> c(new AnimationController);
    c->set_count(4);
    SharedPtr<Sprite> plain = host(c);
    SpriteBase::tick(*plain, 0); // no image sprite: nothing to move, nothing fails

    SharedPtr<ImageSprite> untimed(new ImageSprite);
    untimed->set_texture(ResHandle<Texture>("strip.tga"));
    untimed->set_tbegin({1, 1});
    SharedPtr<AnimationController> d(new AnimationController);
    d->set_start_frame(3);
    untimed->add_controller(d);
    // No timer was set, so there is no progress to pick a frame from and the window stays at {1,
    // 1}, despite the start frame of 3.
    SpriteBase::tick(*untimed, 0);
    EXPECT_EQ(untimed->tbegin(), Vector2<int>(1, 1));
}

TEST_F(AnimationTest, RecordRoundTripsWithoutSecondary)
{
    AnimationController c;
    c.set_start_frame(-7);
    c.set_count(12);
    c.set_secondary(true);
    c.set_fleeting(true);
    const std::vector<u8> bytes = write_bytes([&](BStream& s) { c.write(s); });
    // The first byte is the record's version. Raising it to 1 further down makes the read fail.
    EXPECT_EQ(bytes[0], 0);
    AnimationController back;
    read_bytes(bytes, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.start_frame(), -7);
    EXPECT_EQ(back.count(), 12);
    // The flag was set before writing but reads back false: the record doesn't carry it. A clone
    // does keep it, as the end of this test checks.
    EXPECT_FALSE(back.secondary());
    EXPECT_TRUE(back.fleeting());

    expect_every_cut_fails(bytes, [] { return [](BStream& s) { AnimationController().read(s); }; });
    std::vector<u8> newer = bytes;
    newer[0] = 1;
    EXPECT_EQ(read_error(newer, [](BStream& s) { AnimationController().read(s); }),
              "Stream [memory buffer]: unsupported version.");

    std::unique_ptr<AnimationController> copy(rtti::clone(&c));
    EXPECT_EQ(copy->start_frame(), -7);
    EXPECT_TRUE(copy->secondary());
}

TEST_F(AnimationTest, ExtremeFramesFromARecordStayDefined)
{
    SharedPtr<ImageSprite> s = strip("strip.tga", 1, 1, atp_stretch);
    // Set through the fixture's member after strip() made the sprite, and before the first tick.
    controller->set_start_frame(INT32_MAX);
    controller->set_count(INT32_MAX);
    SpriteBase::tick(*s, 0);
    SpriteBase::tick(*s, 1000);
    // Frame 2^31 + 2^31 - 3 (0-based) on a row of 8.
    const i64 frame = i64(INT32_MAX) + INT32_MAX - 2;
    // The sum is taken in 64 bits, since it doesn't fit in 32. The frame is 4294967292, so the
    // column is 4 and x is 128; the row is 536870911, and 32 times that narrows to a y of -32.
    EXPECT_EQ(s->tbegin(), Vector2<int>(static_cast<i32>(32 * (frame % 8)), static_cast<i32>(32 * (frame / 8))));
}

class AnimationSkinTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        test::register_blocks();
    }
};

TEST_F(AnimationSkinTest, KeysAreMandatory)
{
    // Both blocks take the shared keys from base, so the missing secondary key is the one
    // difference that can make the second load throw.
    attach("base { state_mask 0\n state_value 0\n momentary 0\n fleeting 0 }\n"
           "flip : base { start 5\n count 3\n secondary 1 }\n"
           "short : base { start 5\n count 3 }\n");
    AnimationController c;
    c.load(SkinPath("flip"));
    EXPECT_EQ(c.start_frame(), 5);
    EXPECT_EQ(c.count(), 3);
    EXPECT_TRUE(c.secondary());
    AnimationController d;
    EXPECT_THROW(d.load(SkinPath("short")), Exception);
}

} // namespace
} // namespace tev::test
