// The draw service's resource loaders: textures and atlases load while it runs, through typed
// handles, and its loaders leave the resource manager with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/render/subtexture.h"
#include "engine/render/textureatlas.h"
#include "engine/res/reshandle.h"
#include "tests/engine/render/rendertest.h"

namespace tev::test {
namespace {

class DrawLoadersTest : public RecTest {
protected:
    void SetUp() override
    {
        RecTest::SetUp();
        window = make_window("win");
        // A 128 x 64 page with one opaque texel at (64, 32); the atlas names a 16 x 16 icon there.
        std::vector<u8> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 64, 0, 32, 0x28};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                const u32 p = (x == 64 && y == 32) ? 0xFF102030u : 0x00000000u;
                for (int s = 0; s < 32; s += 8)
                    tga.push_back(u8(p >> s));
            }
        write("pics/page.tga", std::string(tga.begin(), tga.end()));
        write("pics/atlas1.res", "Texture page { filename = \"Pics/Page.tga\" resgroup = 0 }\n"
                                 "Sprite \"Pics/Icon.tga\" { texture = page rect = 64, 32, 16, 16 resgroup = 0 }\n");
    }

    void write(const std::string& name, const std::string& data)
    {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        std::ofstream(dir.path() / name, std::ios::binary) << data;
    }

    static std::string load_failure(const char* name)
    {
        return thrown_text([name] { ResHandle<Texture>(name).get(); });
    }

    SharedPtr<TestWindow> window;
};

TEST_F(DrawLoadersTest, AtlasesAndTheirSubTexturesLoadThroughHandlesWhileTheServiceRuns)
{
    start_draw(window);
    ResHandle<TextureAtlas> atlas("pics/atlas1.res");
    ASSERT_NE(atlas.get(), nullptr);
    ResHandle<Texture> page;
    AtlasRect rect;
    ASSERT_TRUE(atlas->find("pics/icon.tga", page, rect));
    EXPECT_EQ(page.number(), 16);
    EXPECT_EQ(rect.x, 64);
    EXPECT_EQ(rect.width, 16);

    // No file of that name: the numbered atlas gives the icon as a sub-texture of its page.
    ResHandle<Texture> icon("pics/icon.tga");
    Texture* t = icon.get();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(dynamic_cast<SubTexture*>(t), nullptr);
    EXPECT_EQ(t->image_size(), Vector2<int>(16, 16));
    EXPECT_EQ(t->pixel({0, 0}), 0xFF102030u);
}

TEST_F(DrawLoadersTest, StoppingTakesTheLoadersAwayAndStartingAgainAddsThemOnce)
{
    start_draw(window);
    EXPECT_EQ(load_failure("pics/page.tga"), "");
    DXDraw::stop_service();

    // Nothing loads textures or atlases without the service.
    EXPECT_THAT(load_failure("pics/page.tga"), testing::HasSubstr("unable to load"));
    EXPECT_THAT(thrown_text([] { ResHandle<TextureAtlas>("pics/atlas1.res").get(); }),
                testing::HasSubstr("unable to load"));

    // Started again, textures come from the new device.
    start_draw(window);
    ResHandle<Texture> page("pics/page.tga");
    ASSERT_NE(page.get(), nullptr);
    EXPECT_EQ(page->pixel({64, 32}), 0xFF102030u);
    EXPECT_NE(load_failure("pics/nothing.tga"), "");
    EXPECT_EQ(Res::instance()->fallback_count(), 0u);
    page.release();
    DXDraw::stop_service();
    start_draw(window);
    EXPECT_NE(ResHandle<Texture>("pics/icon.tga").get(), nullptr);
}

} // namespace
} // namespace tev::test
