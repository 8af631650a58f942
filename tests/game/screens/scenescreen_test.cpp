// The story scenes as the program ships them: the content's frame node, scenes, slides and sound
// play both scenes through, and one frame on the OpenGL device (Mesa, offscreen) shows the opening's
// first slide where its layout puts it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sprites/art.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/screens/sceneframe.h"
#include "game/service/game.h"
#include "platform/gfx/image.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/game/screens/screengl.h"
#include "tests/support/logcapture.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

// The game documents a scene needs: the frame, the scenes (with the talks) and the sounds.
constexpr const char* scene_documents[] = {"skin/game/frames.sdt", "skin/game/talks.sdt", "skin/game/sounds.sdt"};

class SceneContentTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        for (const char* file : scene_documents)
            attach(content(file));
        GameData::load();
        manager.emplace(CIIndependent(SkinPath("ui.frame_manager")));
        root().attach(&*manager);
    }
    void TearDown() override
    {
        frame.reset();
        manager.reset();
        GameData::unload();
        // The frame's sprites come from prototypes that hold this test's resources.
        drop_sprite_prototypes();
        WidgetTest::TearDown();
    }

    std::optional<FrameManager> manager;
    SharedPtr<SceneFrame> frame;
};

// Each scene reads without a log line, and its slides' own animations carry it to the end with one
// Enter per slide: pictures come in, leave, and sink below the blacker in their order. Scene 1's
// alarm is a sound of the game data.
TEST_F(SceneContentTest, BothScenesPlayThroughOnTheShippedContent)
{
    struct Case {
        int scene;
        int presses;
        std::vector<int> stack; // orders back to front; the blacker is -1
    };
    ASSERT_NE(GameData::sound(StrCache("demon_alert")), nullptr);
    for (const Case& c : {Case{0, 3, {1, 2, SceneFrame::caption_order, -1}}, Case{1, 2, {1, 2, -1}}}) {
        SCOPED_TRACE(c.scene);
        LogCapture errors("error");
        frame = SharedPtr<SceneFrame>(new SceneFrame(CIIndependent(SkinPath("frames.scene_frame")), c.scene));
        manager->push(FrameFade(), frame);
        ASSERT_NE(frame->slide(), nullptr);
        EXPECT_EQ(frame->music().request.track.name(), FilePath("data/music/loop.ogg"));
        int presses = 0;
        for (; presses < 10 && !frame->finished(); ++presses) {
            mainframe().wait(1000);
            ui->on_key(key_enter, ks_press);
            ui->on_key(key_enter, ks_release);
            mainframe().wait(1000);
        }
        EXPECT_EQ(presses, c.presses);
        std::vector<int> stack;
        for (const SharedPtr<Sprite>& s : frame->slides()->children())
            stack.push_back(s.get() == frame->blacker() ? -1 : s->order());
        EXPECT_EQ(stack, c.stack);
        EXPECT_EQ(errors.text(), "");
        ui->on_key(key_space, ks_press);
        mainframe().wait(5000);
        EXPECT_FALSE(manager->contains(frame.get()));
    }
}

class SceneGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        drop_sprite_prototypes();
        attach(std::string(control_base_node) +
               "scenewin { name scenewin\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
               "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach(program_file(file));
        for (const char* file : scene_documents)
            attach(program_file(file));
    }

    void TearDown() override
    {
        frame.reset();
        manager.reset();
        GameData::unload();
        drop_sprite_prototypes();
        GlTest::TearDown();
    }


    std::optional<FrameManager> manager;
    SharedPtr<SceneFrame> frame;
};

TEST_F(SceneGlTest, TheOpeningsFirstSlideIsDrawnWhereItsLayoutPutsIt)
{
    SharedPtr<TestWindow> window = make_window("scenewin", {1024, 768, 32, 60});
    DXArtist& artist = start_draw(window);
    SharedPtr<UI> ui = start_program_ui(window, artist);
    GameData::load();
    manager.emplace(CIIndependent(SkinPath("ui.frame_manager")));
    ui->root()->attach(&*manager);

    frame = SharedPtr<SceneFrame>(new SceneFrame(CIIndependent(SkinPath("frames.scene_frame")), 0));
    manager->push(FrameFade(), frame);
    ASSERT_NE(frame->slide(), nullptr);

    SharedPtr<ReadingCursor> reader = install_reading_cursor(*ui->root());
    ui->on_mouse_move({1020, 4});
    // The slide fades in over 800 ms on the draw task.
    Mainframe::instance()->wait(1000);
    ASSERT_EQ(frame->phase(), 1);

    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    const auto at = [&](int x, int y) { return shot[std::size_t(y) * 1024 + std::size_t(x)] | 0xFF000000u; };

    // Kept for a look: the frame, top row first.
    {
        std::vector<unsigned char> rgba;
        for (u32 px : shot)
            rgba.insert(rgba.end(), {u8(px >> 16), u8(px >> 8), u8(px), 255});
        const std::filesystem::path png = std::filesystem::path(TEV_PROGRAM_DIR).parent_path() / "scene_frame.png";
        EXPECT_NE(stbi_write_png(png.c_str(), 1024, 768, 4, rgba.data(), 1024 * 4), 0);
    }

    // The backdrop (the vertical gradient, darkened by the frame's tint) under the blacker's 60 %
    // black, left of the page.
    const auto backdrop = [&](int y) {
        return tint(program_texel("data/images/panel_gradient.png", 32, y * 256 / 768), 0.1f * 0.4f, 0.09f * 0.4f,
                    0.12f * 0.4f);
    };
    EXPECT_THAT(at(50, 300), NearColor(backdrop(300), 2));
    // The slide in front of the blacker: its page, Brindlewood's hills at night, at full strength
    // 88 px in and 430 px down (clear of the lamps' glow).
    Sprite* page = frame->slide()->find(StrCache("page"), false);
    ASSERT_NE(page, nullptr);
    const Vector2<int> p(int(page->world_position().x), int(page->world_position().y));
    EXPECT_EQ(p, Vector2<int>(112, 40));
    EXPECT_THAT(at(p.x + 88, p.y + 430), NearColor(program_texel("data/locations/art/slides/opening_lamps.png", 88, 430), 3));
    // The text band's translucent middle over the glass plate of a slide with text, over the
    // darkened backdrop, above the centred text.
    const u32 glass = program_texel("data/images/panel_glass.png", 32, 21);
    const u32 plate =
        (u32(std::lround(float(glass >> 24) * 0.5f)) << 24) | (tint(glass, 0.6f, 0.55f, 0.8f) & 0xFFFFFFu);
    EXPECT_THAT(at(512, 600), NearColor(over(program_texel("data/images/frame9.png", 24, 24), over(plate, backdrop(600))), 3));

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

} // namespace
} // namespace tev::test
