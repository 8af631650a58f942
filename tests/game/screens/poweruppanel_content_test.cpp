// The powerup panel as the program ships it: the content's panel reads with an indicator and a
// filler for every powerup a player owns, the records it plays from (the fill effect, the ready
// sound, each powerup's hint talk) are there, and one frame on the OpenGL device (Mesa,
// offscreen) shows a half-charged gauge filled to 36 of its 72 pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sprites/art.h"
#include "engine/sprites/framesprite.h"
#include "engine/sprites/imagesprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/screens/poweruppanel.h"
#include "tests/engine/render/gltest.h"
#include "tests/game/screens/screengl.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/support/logcapture.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

// The game's documents the panel and its records come from.
const char* const k_panel_documents[] = {"data/skin/game/field.sdt", "skin/game/effects.sdt", "skin/game/items.sdt",
                                         "skin/game/sounds.sdt",     "skin/game/talks.sdt",   "skin/game/panels.sdt"};

using PanelContentTest = WidgetTest;

TEST_F(PanelContentTest, TheShippedPanelHasAWorkingIndicatorForEveryPowerup)
{
    for (const char* file : k_panel_documents)
        attach(content(file));
    LogCapture errors("error");
    GameData::load();
    Profile profile;
    profile.m_powerups[pu_bomb] = {2, 30.0f};
    profile.activate();
    {
        PowerupPanel panel(CIIndependent(SkinPath("panels.powerup")));
        root().attach(&panel);
        pump();
        for (int i = 0; i < Profile::owned_powerups; ++i) {
            const Powerup p = static_cast<Powerup>(i);
            SCOPED_TRACE(i);
            ASSERT_NE(panel.indicator(p), nullptr);
            EXPECT_NE(panel.indicator(p)->sprite()->find(StrCache("filler"), false), nullptr);
            const StrCache hint = GameData::powerup(p).m_hint;
            EXPECT_FALSE(hint.empty());
            EXPECT_NE(GameData::talk(hint), nullptr);
            // Only the owned bomb is shown, ready, with its level's pictures.
            EXPECT_EQ(panel.indicator(p)->is_shown(), p == pu_bomb);
        }
        Sprite& bomb = *panel.indicator(pu_bomb)->sprite();
        EXPECT_EQ(bomb.state() & 0x1B00u, 0x200u | PowerupPanel::ready_bit);
        EXPECT_NE(bomb.find(StrCache("powerup_back"), false), nullptr);
        EXPECT_NE(bomb.find(StrCache("powerup_sprite"), false), nullptr);
        EXPECT_NE(GameData::sound(StrCache("bonus_ready")), nullptr);
        std::unique_ptr<Sprite> effect(create_sprite<Sprite>(SkinPath("effects.powerup_fill")));
        ASSERT_NE(effect, nullptr);
        EXPECT_NE(effect->timer(), nullptr);
        panel.detach_from_parent();
    }
    EXPECT_EQ(errors.text(), "");
    GameData::unload();
}

class PanelGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        attach(std::string(control_base_node) +
               "panelwin { name panelwin\n fullscreen false\n color_depth 32\n size \"(640,480)\"\n fixed true }\n"
               "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach(program_file(file));
        for (const char* file : k_panel_documents)
            attach(program_file(file));
    }
    void TearDown() override
    {
        if (panel && panel->is_attached())
            panel->detach_from_parent();
        panel.reset();
        GameData::unload();
        GlTest::TearDown();
    }
    std::unique_ptr<PowerupPanel> panel;
};

TEST_F(PanelGlTest, AHalfChargedGaugeIsFilledHalfWay)
{
    SharedPtr<TestWindow> window = make_window("panelwin", {1280, 1024, 32, 60});
    DXArtist& artist = start_draw(window);
    SharedPtr<UI> ui = start_program_ui(window, artist);
    GameData::load();
    Profile profile;
    // The hammer's first level needs 30.
    ASSERT_EQ(GameData::powerup(pu_hammer).m_levels.at(1).m_param1, 30);
    profile.m_powerups[pu_hammer] = {1, 15.0f};
    profile.activate();

    panel = std::make_unique<PowerupPanel>(CIIndependent(SkinPath("panels.powerup")));
    ui->root()->attach(panel.get());
    Mainframe::instance()->wait(50);

    SharedPtr<ReadingCursor> reader = install_reading_cursor(*ui->root());
    ui->on_mouse_move({630, 470});
    std::vector<u32> shot;
    reader->on_drawn = [&] { shot = read({0, 0, 640, 480}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 640u * 480u);

    // The gauge of the hammer's indicator: the filler's column at its middle, 72 rows from its
    // top. Amber is the filler; the well around it is dark.
    const Indicator& hammer = *panel->indicator(pu_hammer);
    Vector2<int> top(42 + 4, 4);
    hammer.to_screen(top);
    int amber = 0;
    int first_amber = -1;
    for (int y = top.y; y < top.y + 72; ++y) {
        const u32 px = shot[std::size_t(y) * 640 + std::size_t(top.x)];
        if (((px >> 16) & 0xFF) > 200) {
            ++amber;
            if (first_amber < 0)
                first_amber = y - top.y;
        }
    }
    EXPECT_EQ(amber, 36);
    EXPECT_EQ(first_amber, 36);
    // Nothing of the filler shows below the gauge.
    const u32 below = shot[std::size_t(top.y + 74) * 640 + std::size_t(top.x)];
    EXPECT_LE((below >> 16) & 0xFF, 200u) << std::hex << below;
}

} // namespace
} // namespace tev::test
