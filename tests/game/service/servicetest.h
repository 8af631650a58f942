#pragma once

// The game service on the UI fixture: the fake clock, the window double, the recording device with
// the program folder's generated art (seen through links, without its logos: a test writes the
// logos it wants) and the toolkit's and the game's dialogs and frames, the small game description
// of the game data's tests, the audio service on its null output, and a per-user folder of the
// test's own. The service is a TestGame: its first frames are counted, not shown,
// unless a test asks for the real ones.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/files.h"
#include "engine/res/filesource.h"
#include "engine/sound/audio.h"
#include "engine/sprites/art.h"
#include "game/data/gamedata.h"
#include "game/screens/talkdlg.h"
#include "game/service/game.h"
#include "platform/audio/soundlib.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/game/data/gamedatafixture.h"
#include "tests/support/imagefiles.h"

namespace tev::test {

class TestGame : public Game {
public:
    using Game::Game;
    void show_first_frames() override
    {
        ++first_frames;
        if (real_first_frames)
            Game::show_first_frames();
    }
    int first_frames = 0;
    bool real_first_frames = false;
};

class GameServiceTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_linked_program_folder();
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        attach("audio { name audio }\n"
               "brindlewood { game { name game\n title_music \"\" } }\n");
        Audio::start_service(SkinPath("audio"));
        for (const char* file : {"skin/game/dialogs.sdt", "skin/game/effects.sdt", "skin/game/frames.sdt"})
            attach(content(file));
        attach(k_game_sprite);
        attach(gd_full_skin());
        saved_personal = get_personal_dir();
        set_personal_dir(FilePath((dir.path() / "user").string() + "/"));
    }

    void TearDown() override
    {
        stop_game();
        GameData::unload();
        WidgetTest::TearDown();
        Audio::init_params() = audio::InitParams{};
        set_personal_dir(saved_personal);
    }

    void use_linked_program_folder()
    {
        namespace fs = std::filesystem;
        draw_on_recording();
        Art::start_service();
        const fs::path linked = dir.path() / "program";
        fs::create_directories(linked);
        for (const fs::directory_entry& e : fs::directory_iterator(TEV_PROGRAM_DIR))
            if (e.path().filename() != "iface")
                fs::create_symlink(e.path(), linked / e.path().filename());
        Res::instance()->add_source(1, SharedPtr<ResSource>(new FileResSource(FilePath(linked.string() + "/"))));
    }

    // Logo n of the program folder: a small picture of that colour.
    void logo(int n, std::uint32_t argb)
    {
        const std::filesystem::path file =
            dir.path() / "program" / "iface" / "logo" / ("logo" + std::to_string(n) + ".jpg");
        std::filesystem::create_directories(file.parent_path());
        const std::vector<std::uint8_t> bytes = tga_file(8, 6, std::vector<std::uint32_t>(48, argb));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The service registered with the Mainframe, which starts it; the first frames wait for the
    // next step. On the fake clock time passes only while the loop sleeps, so the game's sleep
    // mode (no sleep while it runs) is set back to 0 unless the test keeps it.
    TestGame& start_game(bool keep_sleep_mode = false)
    {
        service = SharedPtr<Service>(new TestGame(SkinPath("brindlewood.game"), SharedPtr<UI>(ui)));
        mainframe().register_service(service);
        if (!keep_sleep_mode)
            game().set_sleep_mode(0);
        return game();
    }
    void stop_game()
    {
        if (service && Mainframe::instance())
            mainframe().unregister_service(service);
        service = nullptr;
    }
    TestGame& game() { return static_cast<TestGame&>(*service); }
    TalkDlg& talk_dialog() { return *game().talk_dialog(); }

    std::filesystem::path profiles_path() const { return dir.path() / "user" / "game.cfg"; }
    static std::string bytes_of(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    SharedPtr<Service> service;
    FilePath saved_personal;
};

} // namespace tev::test
