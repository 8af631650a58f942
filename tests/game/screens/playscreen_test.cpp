// A play frame as the program ships it: on the OpenGL device (Mesa, offscreen) the main panel's
// gold icon and number and a hint flight on its path; over the real main window, under the X
// server that scripts/test starts, a click on the menu button opens the menu and stops the clock.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sound/audio.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "engine/window/apiwindow.h"
#include "game/data/profile.h"
#include "game/screens/playframe.h"
#include "game/service/game.h"
#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/engine/window/windowtest.h"
#include "tests/game/screens/screengl.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

// The game documents a play frame reads, and a plain play frame over the whole design screen.
constexpr const char* play_documents[] = {"skin/game/dialogs.sdt", "skin/game/effects.sdt", "skin/game/panels.sdt",
                                          "skin/game/playframe.sdt", "skin/game/frames.sdt"};
// One sprite of a single dark tint covers the design screen, so a test can take one ground pixel
// and compare other places with it.
constexpr const char* plain_frame =
    "frames { test_play : control { sx 0\n sy 0\n sx_snap relative\n sy_snap relative\n music \"empty\"\n"
    "  sprite [class tev::ImageSprite] : image_sprite { size \"(1024,768)\"\n"
    "    texture \"data/images/panel_solid.png\"\n placement full\n color \"(0.1,0.1,0.2,1)\" } } }\n";

// The manager and the frame are members, not locals of the test: a failed ASSERT returns from the
// test body at once, and TearDown still has to release them.
class PlayGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        drop_sprite_prototypes();
        attach(std::string(control_base_node) +
               "playwin { name playwin\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
               "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach(program_file(file));
        for (const char* file : play_documents)
            attach(program_file(file));
        attach(plain_frame);
    }

    void TearDown() override
    {
        // The test's hold on the frame goes before the manager, and both go before the base
        // fixture takes down what they were built on.
        frame.reset();
        manager.reset();
        drop_sprite_prototypes();
        GlTest::TearDown();
    }

    std::unique_ptr<FrameManager> manager;
    SharedPtr<PlayFrame> frame;
};

// Pixels of a shot that carry the gold number's colour, (1, 0.85, 0.3), in the rectangle.
int gold_pixels(const std::vector<u32>& shot, Recti r)
{
    // No bounds are checked: the rectangle must lie inside a shot of 1024 by 768, stored row by
    // row.
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const u32 c = shot[std::size_t(y) * 1024 + std::size_t(x)];
            const int red = int((c >> 16) & 0xFF), green = int((c >> 8) & 0xFF), blue = int(c & 0xFF);
            // The gold colour is about (255, 217, 77) in bytes and passes; white fails on green
            // and blue, the dark ground on red. The limits are loose so that blended edges of the
            // digits can count too. The comparison adds 1 or 0.
            n += red > 200 && green > 150 && green < 240 && blue < 110;
        }
    return n;
}

TEST_F(PlayGlTest, ThePanelShowsTheGoldAndAHintFliesOnItsPath)
{
    SharedPtr<TestWindow> window = make_window("playwin", {1024, 768, 32, 60});
    DXArtist& artist = start_draw(window);
    SharedPtr<UI> ui = start_program_ui(window, artist);
    Profile player;
    // The gold is set before the profile becomes current and before the frame is built, so the
    // panel has 120 to show from the start.
    player.m_gold[ct_gold] = 120;
    player.activate();
    manager = std::make_unique<FrameManager>(CIIndependent(SkinPath("ui.frame_manager")));
    ui->root()->attach(manager.get());
    frame = SharedPtr<PlayFrame>(new PlayFrame(CIIndependent(SkinPath("frames.test_play"))));
    manager->push(FrameFade(), frame);
    ASSERT_TRUE(frame->main_panel().gems());

    SharedPtr<ReadingCursor> reader = install_reading_cursor(*ui->root());
    // Moves the cursor into the bottom right corner, away from the pixels sampled below.
    ui->on_mouse_move({1020, 760});
    frame->show_hint({{200, 400}, {800, 400}});
    // The flight covers 600 pixels, from x 200 to x 800 at a constant y of 400. After this wait
    // the checks below accept x between 350 and 650, around the middle at 500.
    Mainframe::instance()->wait(600);

    std::vector<u32> shot;
    // The pixels are read from inside ui->draw(), when the cursor reports that it has been drawn.
    // Each draw replaces the shot.
    reader->on_drawn = [&] { shot = read({0, 0, 1024, 768}); };
    ui->draw();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    // Forces the alpha bits on, so that comparisons see colour only. Coordinates are cut to whole
    // pixels: (600, 700) reads index 700 * 1024 + 600 = 717400. The shot is captured by reference,
    // so after another draw the same call reads the new picture.
    const auto at = [&](Vector2<float> p) { return shot[std::size_t(p.y) * 1024 + std::size_t(p.x)] | 0xFF000000u; };
    {
        // The shot packs red, green and blue from bit 16 down, while the PNG writer wants bytes in
        // the order R, G, B, A. The picture is written before the pixel checks, so it is there to
        // look at when one of them fails.
        std::vector<unsigned char> rgba;
        for (u32 px : shot)
            rgba.insert(rgba.end(), {u8(px >> 16), u8(px >> 8), u8(px), 255});
        const std::filesystem::path png = std::filesystem::path(TEV_PROGRAM_DIR).parent_path() / "play_frame.png";
        EXPECT_NE(stbi_write_png(png.c_str(), 1024, 768, 4, rgba.data(), 1024 * 4), 0);
    }

    // The icon's coin centred where gold lands; the number beside it; the ground elsewhere.
    const u32 ground = at({600, 700});
    EXPECT_NE(at(PlayFrame::gold_target), ground);
    EXPECT_EQ(frame->main_panel().gold_text().text(), "120");
    EXPECT_GT(gold_pixels(shot, {262, 42, 80, 40}), 20);
    // The same count over bare ground must be zero, which shows that the colour limits do not
    // match the background.
    EXPECT_EQ(gold_pixels(shot, {600, 600, 80, 40}), 0);

    // The flight on its straight path, half-way on its eased journey, drawn where it is.
    std::vector<Sprite*> flying;
    for (const SharedPtr<Sprite>& s : frame->layer().children())
        if (s->name() == StrCache("hint_fly"))
            flying.push_back(s.get());
    ASSERT_EQ(flying.size(), 1u);
    const Vector2<float> fly = flying[0]->world_position();
    EXPECT_NEAR(fly.y, 400.0f, 0.5f);
    EXPECT_GT(fly.x, 350.0f);
    EXPECT_LT(fly.x, 650.0f);
    EXPECT_NE(at(fly), ground);
    // A hundred pixels above the flight there is still ground, so the difference at its own
    // position comes from the sprite.
    EXPECT_EQ(at({fly.x, 300.0f}), ground);

    // Hidden gold draws neither icon nor number.
    frame->main_panel().set_gold_hidden(true);
    ui->draw();
    // The checks below read the shot of this second draw.
    ui->draw();
    EXPECT_EQ(at(PlayFrame::gold_target), ground);
    EXPECT_EQ(gold_pixels(shot, {262, 42, 80, 40}), 0);

    manager->pop(nullptr, FrameFade());
    manager->detach_from_parent();
    Mainframe::instance()->unregister_service(ui);
}

namespace inject = sdl::inject;
using sdl::EventKind;

// The game service without its first frames.
class QuietGame : public Game {
public:
    using Game::Game;
    // Left empty so that the only frame on the stack is the one the test pushes.
    void show_first_frames() override {}
};

class PlayWindowTest : public WindowServicesTest {
protected:
    void SetUp() override
    {
        WindowServicesTest::SetUp();
        // TearDown tests the same flag, so the two skip their work together.
        if (!started)
            return;
        Audio::init_params() = audio::InitParams{};
        // The parameters outlive a test, so they are reset here and again in TearDown; the null
        // output chosen for this test does not carry over to the next.
        Audio::init_params().output = audio::OutputKind::null;
        attach_skin(std::string(control_base_node) +
                    "win { name api_window fullscreen false color_depth 32 size \"(1024, 768)\"\n"
                    "  fixed true caption \"\" max_display_frequency 60 }\n"
                    "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n"
                    "audio { name audio }\n"
                    "brindlewood { game { name game\n title_music \"\" } }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt"})
            attach_skin(program_file(file));
        for (const char* file : play_documents)
            attach_skin(program_file(file));
        attach_skin(plain_frame);
        // Lets file names in the attached documents, such as data/images/panel_solid.png, be found
        // under the program's folder.
        Res::instance()->add_source(
            1, SharedPtr<ResSource>(new FileResSource(FilePath(std::string(TEV_PROGRAM_DIR) + "/"))));
    }

    void TearDown() override
    {
        if (!started)
            return;
        frame.reset();
        Audio::init_params() = audio::InitParams{};
        WindowServicesTest::TearDown();
    }

    SharedPtr<PlayFrame> frame;
};

TEST_F(PlayWindowTest, AClickOnTheMenuButtonOpensTheMenuAndStopsTheClock)
{
    Audio::start_service(SkinPath("audio"));
    APIWindow* window = APIWindow::start_service("win");
    Mainframe& mainframe = *Mainframe::instance();
    mainframe.wait(60);
    // Input is taken under an id 1000 above the window's real one, so events the X server sends
    // for the real window do not mix with the injected ones. Every injected event must carry this
    // id.
    const std::uint32_t id = window->window_id() + 1000;
    window->set_input_window_id(id);
    inject::window_event(id, EventKind::focus_gained);
    inject::window_event(id, EventKind::restored);
    SharedPtr<UI> ui = UI::start_service(SkinPath("ui"), SharedPtr<Window>(window), nullptr);
    SharedPtr<Service> service(new QuietGame(SkinPath("brindlewood.game"), ui));
    mainframe.register_service(service);
    Game& game = *Game::instance();
    game.set_sleep_mode(0);
    game.profiles().select("Ann");

    frame = SharedPtr<PlayFrame>(new PlayFrame(CIIndependent(SkinPath("frames.test_play"))));
    game.frame_manager().push(FrameFade(), frame);
    // The clock has to be running before the click, or its standing still under the menu would
    // prove nothing.
    ASSERT_TRUE(wait_until([&] { return frame->game_time() > 0; }));

    // The menu runs a modal loop: a task looks from inside it, notes the clock once the menu shows
    // and closes the menu 500 ms later.
    int clock_shown = -1, clock_later = -1, paused = 0, shown_at = 0;
    bool menu_shown = false;
    const std::uintptr_t watch = mainframe.add_task(
        [&] {
            MessageDialog* menu = nullptr;
            for (Control* c : ui->root()->children())
                if (auto* m = dynamic_cast<MessageDialog*>(c))
                    menu = m;
            // A clock_later of 0 or more means the menu has already been told to close, so end()
            // is called once even if the menu is still on the root at the next run.
            if (!menu || clock_later >= 0)
                return;
            if (!menu_shown) {
                menu_shown = true;
                // Time is measured on the mainframe's clock, which goes on while the game's
                // stands. A menu first seen at 2000 is closed by the first run at 2500 or later.
                shown_at = mainframe.clock().now();
                clock_shown = frame->game_time();
                paused = game.pause_count();
            } else if (mainframe.clock().now() - shown_at >= 500) {
                // Read before the menu is ended, while the pause still holds.
                clock_later = frame->game_time();
                menu->end(StrCache("close"));
            }
        },
        0, 10, Mainframe::periodic);
    int clicks = 0;
    sign_instant(frame->main_panel().menu_button().m_click, this, [&clicks] { ++clicks; });
    // A point 10 pixels into the button, turned into screen coordinates by the button and then
    // into window coordinates for the injected events.
    Vector2<int> p(10, 10);
    frame->main_panel().menu_button().to_screen(p);
    // The profile may have made the window cover the desktop: the click goes where the button is seen.
    p = window->map_point(Vector2<float>(float(p.x), float(p.y)));
    ASSERT_TRUE(inject::motion(id, p.x, p.y));
    ASSERT_TRUE(inject::button(id, 1, true, p.x, p.y));
    ASSERT_TRUE(inject::button(id, 1, false, p.x, p.y));
    // The clock goes on once the menu has gone.
    EXPECT_TRUE(wait_until(
        [&] { return clock_later >= 0 && game.pause_count() == 0 && frame->game_time() > clock_later; }, 20000));
    // The task refers to locals of this test, so it must be gone before they are.
    mainframe.remove_task(watch);

    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(menu_shown);
    EXPECT_EQ(paused, 1);
    EXPECT_GE(clock_shown, 0);
    // The two readings lie at least 500 ms apart, so equal values mean that the game's clock stood
    // still.
    EXPECT_EQ(clock_later, clock_shown);
    EXPECT_EQ(game.pause_count(), 0);
    EXPECT_GT(frame->game_time(), clock_later);

    // The slot counts into a local variable, so it is disconnected before the test ends. The rest
    // is undone in reverse order of its start: frame, game service, UI, window.
    frame->main_panel().menu_button().m_click.disconnect_owner(this);
    game.frame_manager().pop(nullptr, FrameFade());
    mainframe.unregister_service(service);
    service = nullptr;
    ui->stop_service();
    APIWindow::stop_service(window);
}

} // namespace
} // namespace tev::test
