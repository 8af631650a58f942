// The options dialog over the real main window, under the X server that scripts/test starts: a
// drag of the music slider's pin through the window's pump changes the music group's volume while
// the pin moves, and "cancel" gives the profile's volume back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/sound/audio.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "engine/window/apiwindow.h"
#include "game/data/profile.h"
#include "game/screens/optionsdlg.h"
#include "game/service/game.h"
#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/window/windowtest.h"

namespace tev::test {
namespace {

namespace inject = sdl::inject;
using sdl::EventKind;

// Fixture that gives the test a main window, null audio output and the skin documents the options
// dialog needs. SetUp attaches only the documents; the test itself starts the services from them,
// then makes the game and the dialog. Both are held here rather than as locals, because a failed
// ASSERT leaves the test body at once and TearDown must still be able to take the dialog off the
// UI.
class OptionsWindowTest : public test::WindowServicesTest {
protected:
    void SetUp() override
    {
        test::WindowServicesTest::SetUp();
        if (!started)
            return;
        // The parameters are reached through a reference and outlive one test, so they are reset
        // before the output is chosen, and TearDown resets them again for the tests that follow.
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        // The names "win", "ui" and "audio" are the skin paths the test later hands to the
        // services. The "control" block comes before "ui" because root_control derives from it.
        attach_skin("win { name api_window fullscreen false color_depth 32 size \"(1024, 768)\"\n"
                    "  fixed true caption \"\" max_display_frequency 60 }\n"
                    "control { x 0\n y 0\n z 0\n sx 32\n sy 32\n x_snap left\n y_snap top\n sx_snap absolute\n"
                    " sy_snap absolute\n z_snap normal\n hidden false\n disabled false\n transparency none\n"
                    " dblclicks false\n hw_cursor \"\"\n sw_cursor \"\"\n sprite \"\" }\n"
                    "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"
                    "audio { name audio }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach_skin(program_file(file));
        std::ifstream in(std::string(TEV_TEST_DATA_DIR) + "/options.sdt", std::ios::binary);
        attach_skin(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    void TearDown() override
    {
        if (!started)
            return;
        // After a full run the dialog is already gone and the pointer is null. It is still
        // attached only when the test stopped early, and then it has to leave its parent before it
        // is destroyed.
        if (dlg && dlg->is_attached())
            dlg->detach_from_parent();
        dlg.reset();
        game.reset();
        test::WindowServicesTest::TearDown();
        Audio::init_params() = audio::InitParams{};
    }

    // Where a control's point lands in the window (the design is the client area).
    static Vector2<int> screen(const Control& c, Vector2<int> local)
    {
        // The conversion rewrites the point in place; local is a by-value copy, so the caller's
        // point stays as it was.
        c.to_screen(local);
        return local;
    }

    std::unique_ptr<Game> game;
    std::unique_ptr<OptionsDlg> dlg;
};

TEST_F(OptionsWindowTest, DraggingTheMusicPinChangesTheMusicAndCancelRestoresIt)
{
    Audio::start_service(SkinPath("audio"));
    APIWindow* window = APIWindow::start_service("win");
    Mainframe::instance()->wait(60);
    // The window listens under an id other than its own, and every injected event below must carry
    // this same id.
    const std::uint32_t id = window->window_id() + 1000;
    window->set_input_window_id(id);
    inject::window_event(id, EventKind::focus_gained);
    inject::window_event(id, EventKind::restored);
    SharedPtr<UI> ui = UI::start_service(SkinPath("ui"), SharedPtr<Window>(window), nullptr);

    game = std::make_unique<Game>();
    ASSERT_EQ(game->m_profiles.load((tmp.path() / "game.cfg").string()), 2);
    game->m_profiles.select("Ann");
    Profile& player = *game->m_profiles.m_current;
    // 0.9 shows as 90 on the slider and lies well away from the 0.5 of the drag, so both the
    // change and the return can be told apart.
    player.audio.volumes[1] = 0.9f;
    player.window.fullscreen = false;
    player.activate();
    // Activating the profile is what carries its volume to the music group, so the audio service
    // has to be running by then.
    ASSERT_FLOAT_EQ(Audio::instance()->group_volume(1), 0.9f);

    dlg = std::make_unique<OptionsDlg>(false, true, 100, CIIndependent(SkinPath("dialogs.options")));
    ui->root()->attach(dlg.get());
    Mainframe::instance()->wait(30);
    Slider& music = dlg->music_volume();
    ASSERT_EQ(music.value(), 90);

    const Vector2<int> pin = screen(music.pin(), {music.pin().size().x / 2, music.pin().size().y / 2});
    const Vector2<int> half = screen(music, {music.size().x / 2, music.size().y / 2});
    ASSERT_TRUE(inject::motion(id, pin.x, pin.y));
    ASSERT_TRUE(inject::button(id, 1, true, pin.x, pin.y));
    EXPECT_TRUE(wait_until([&] { return ui->has_mouse_capture(); }));
    // Steps of 10 can stop short of the middle: from 300 to 255 they end at 260. The extra motion
    // after the loop lands exactly on it, which the value of 50 depends on.
    for (int x = pin.x - 10; x >= half.x; x -= 10)
        ASSERT_TRUE(inject::motion(id, x, pin.y));
    ASSERT_TRUE(inject::motion(id, half.x, pin.y));
    EXPECT_TRUE(wait_until([&] { return music.value() == 50; }));
    // Still held: the music already plays at the pin's value.
    EXPECT_TRUE(ui->has_mouse_capture());
    EXPECT_FLOAT_EQ(Audio::instance()->group_volume(1), 0.5f);
    ASSERT_TRUE(inject::button(id, 1, false, half.x, pin.y));
    EXPECT_TRUE(wait_until([&] { return !ui->has_mouse_capture(); }));
    EXPECT_EQ(music.value(), 50);
    EXPECT_FLOAT_EQ(Audio::instance()->group_volume(1), 0.5f);

    const Vector2<int> cancel = screen(dlg->cancel(), {10, 10});
    ASSERT_TRUE(inject::motion(id, cancel.x, cancel.y));
    ASSERT_TRUE(inject::button(id, 1, true, cancel.x, cancel.y));
    ASSERT_TRUE(inject::button(id, 1, false, cancel.x, cancel.y));
    EXPECT_TRUE(wait_until([&] { return !dlg->is_attached(); }));
    EXPECT_EQ(dlg->result(), Dialog::result_cancel());
    EXPECT_FALSE(dlg->is_attached());
    EXPECT_FLOAT_EQ(Audio::instance()->group_volume(1), 0.9f);
    EXPECT_FLOAT_EQ(player.audio.volumes[1], 0.9f);

    dlg.reset();
    ui->stop_service();
    APIWindow::stop_service(window);
}

} // namespace
} // namespace tev::test
