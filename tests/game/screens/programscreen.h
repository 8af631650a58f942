#pragma once

// The fixture of the screens' pixel tests that show one game frame of the program folder: the
// window and UI skin over the toolkit's base nodes, the program's documents, and the game service
// with a frame manager, a profile and the null sound output torn down in order.

#include <optional>
#include <string>

#include "engine/sound/audio.h"
#include "engine/ui/framemanager.h"
#include "game/data/game.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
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

    void TearDown() override
    {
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

    std::optional<Game> game;
    std::optional<FrameManager> manager;
    SharedPtr<FrameT> frame;
    Profile profile;
};

} // namespace tev::test
