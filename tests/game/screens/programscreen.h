#pragma once

// The fixture of the screens' pixel tests that show one game frame of the program folder: the
// window and UI skin over the toolkit's base nodes, the program's documents, and the game service
// with a frame manager, a profile and the null sound output torn down in order.

#include <optional>
#include <string>

#include "engine/sound/audio.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/service/game.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/programfile.h"
#include "tests/game/screens/screengl.h"

namespace tev::test {

template <class FrameT>
class ProgramScreenGlTest : public GlTest {
protected:
    // `base` holds the toolkit's base nodes; the window node is named `window`, 1024 x 768.
    void set_up(const std::string& base, const std::string& window)
    {
        m_window_node = window;
        GlTest::SetUp();
        drop_sprite_prototypes();
        attach(base);
        attach(window + " { name " + window +
               "\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
               "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
        for (const char* file : {"data/skin/art/sprites.sdt", "data/skin/ui/controls.sdt", "data/skin/game/field.sdt"})
            attach(program_file(file));
        for (const char* file : game_documents)
            attach(program_file(file));
    }

    // The window and its UI on the program folder, the null sound output, the game data, the game
    // service and a new game of the profile; then `before_frames` and the frame manager under the
    // UI's root.
    template <class Before>
    SharedPtr<UI> start_screen(Before before_frames)
    {
        window = make_window(m_window_node.c_str(), {1024, 768, 32, 60});
        DXArtist& artist = start_draw(window);
        ui = start_program_ui(window, artist);
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        attach("audio { name audio }\n");
        Audio::start_service(SkinPath("audio"));
        GameData::load();
        game.emplace();
        profile.activate();
        profile.new_game();
        before_frames();
        manager.emplace(CIIndependent(SkinPath("ui.frame_manager")));
        ui->root()->attach(&*manager);
        return ui;
    }
    SharedPtr<UI> start_screen() { return start_screen([] {}); }

    void TearDown() override
    {
        ui.reset();
        window.reset();
        frame.reset();
        manager.reset();
        game.reset();
        GameData::unload();
        if (Audio::instance())
            Audio::stop_service();
        Audio::init_params() = audio::InitParams{};
        drop_sprite_prototypes();
        GlTest::TearDown();
    }

    std::string m_window_node;
    SharedPtr<TestWindow> window;
    SharedPtr<UI> ui;
    std::optional<Game> game;
    std::optional<FrameManager> manager;
    SharedPtr<FrameT> frame;
    Profile profile;
};

} // namespace tev::test
