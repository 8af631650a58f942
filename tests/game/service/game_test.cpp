// The game service on the shell: its start and stop, the profile file it keeps, and talks shown in
// its talk dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/render/texture.h"
#include "engine/res/reshandle.h"
#include "engine/sound/sound.h"
#include "engine/ui/dialog.h"
#include "engine/ui/rootcontrol.h"
#include "game/data/gamehost.h"
#include "game/data/profile.h"
#include "tests/game/service/servicetest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// The program's application object, for its exit code and its emergency shutdown.
class TestApplication : public Application {
public:
    TestApplication() : Application("Velmora", "Brindlewood", "1.0.0") {}
};

class GameService : public GameServiceTest {};

TEST_F(GameService, StartPutsTheDialogsOnTheRootAndStopTakesThemOff)
{
    TestGame& g = start_game(true);
    EXPECT_EQ(Game::instance(), &g);
    EXPECT_EQ(Shell::instance(), &g);
    EXPECT_EQ(g.sleep_mode(), 0);
    EXPECT_FALSE(mainframe().no_sleep());
    ASSERT_NE(g.talk_dialog(), nullptr);
    EXPECT_EQ(g.talk_dialog()->parent(), &root());
    EXPECT_FALSE(g.talk_dialog()->is_shown()); // hidden between talks
    EXPECT_FALSE(g.talk_shown());
    EXPECT_EQ(g.tooltip().parent(), &root());
    EXPECT_EQ(g.tooltip().max_length(), 240); // read from "controls.tooltip"
    EXPECT_EQ(g.frame_manager().parent(), &root());
    EXPECT_EQ(g.first_frames, 0);
    mainframe().step();
    EXPECT_EQ(g.first_frames, 1); // the shell's first task

    stop_game();
    EXPECT_EQ(Game::instance(), nullptr);
    EXPECT_EQ(Shell::instance(), nullptr);
    EXPECT_EQ(root().children().size(), 0u);
}

TEST_F(GameService, StartAndStopThroughTheServiceFunctions)
{
    Game* g = start_game_service(SkinPath("brindlewood.game"), SharedPtr<UI>(ui));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Game::instance(), g);
    EXPECT_EQ(g->talk_dialog()->parent(), &root());
    stop_game_service();
    EXPECT_EQ(Game::instance(), nullptr);
    EXPECT_EQ(root().children().size(), 0u);
    stop_game_service(); // none left: nothing happens
}

TEST_F(GameService, ANormalStopSavesTheProfilesAndAnEmergencyLeavesTheFileAsItWas)
{
    TestApplication application;
    start_game().profiles().select("anna");
    stop_game();
    ASSERT_TRUE(std::filesystem::exists(profiles_path()));
    const std::string first = bytes_of(profiles_path());

    start_game();
    EXPECT_EQ(game().profiles().m_current_name, "anna");
    game().profiles().select("bert");
    stop_game();
    const std::string second = bytes_of(profiles_path());
    EXPECT_NE(second, first);

    // A failure stops every service with exit code 1: the file stays as it was.
    start_game().profiles().select("carl");
    LogCapture errors("error");
    application.emergency_shutdown("test failure");
    EXPECT_EQ(application.exit_code(), 1);
    EXPECT_EQ(Mainframe::instance(), nullptr);
    EXPECT_FALSE(game().talk_dialog()->is_attached()); // stopped
    EXPECT_EQ(bytes_of(profiles_path()), second);
    service = nullptr;
    EXPECT_EQ(Game::instance(), nullptr);
}

TEST_F(GameService, AnUnreadableProfileFileIsToldAndTheGameGoesOn)
{
    std::filesystem::create_directories(profiles_path().parent_path());
    std::ofstream(profiles_path(), std::ios::binary) << "not a profile file";
    LogCapture errors("error");
    TestGame& g = start_game();
    EXPECT_TRUE(g.m_profiles_broken);
    EXPECT_FALSE(g.m_profiles_unreadable);
    EXPECT_TRUE(g.profiles().m_profiles.empty());
    mainframe().step();
    EXPECT_EQ(g.first_frames, 1);
}

// From its start to its stop a sound that cannot be loaded plays as silence, with an error line;
// any other file that cannot be loaded still fails.
TEST_F(GameService, FromItsStartToItsStopASoundThatCannotBeLoadedStaysSilent)
{
    const std::size_t handlers = Res::instance()->fallback_count();
    LogCapture errors("error");
    start_game();
    const ResHandle<Sample> sound("data/sounds/gone.ogg");
    EXPECT_EQ(sound.get(), nullptr);
    EXPECT_TRUE(errors.contains("Sound \"data/sounds/gone.ogg\" stays silent: ")) << errors.text();
    const ResHandle<Texture> picture("data/images/gone.png");
    EXPECT_THROW(picture.get(), ResException);
    stop_game();
    EXPECT_EQ(Res::instance()->fallback_count(), handlers);
    EXPECT_THROW(sound.get(), ResException);
}

TEST_F(GameService, AFailedSaveIsToldOverTheScreenAndAFailedLastSaveEndsTheRunWithTwo)
{
    namespace fs = std::filesystem;
    TestApplication application;
    TestGame& g = start_game();
    g.profiles().select("anna");
    fs::create_directories(profiles_path().parent_path());
    // A full disk: the temp file's writes go to a device that is always full.
    const std::string temp = profiles_path().string() + ".temp";
    fs::create_symlink("/dev/full", temp);
    std::vector<std::string> told;
    const auto player = [&] {
        root().for_each_child([&](Control* c) {
            auto* d = dynamic_cast<Dialog*>(c);
            if (!d || d->path().str() != "dialogs.save_failed" || d->result() != Dialog::result_none())
                return;
            std::string cause;
            d->find_var("cause", cause);
            told.push_back(cause);
            d->end(StrCache("ok"));
        });
    };
    mainframe().add_task(player, owner_id(&told), 10, Mainframe::periodic);
    LogCapture errors("error");
    EXPECT_FALSE(g.profiles().save());
    for (int i = 0; i < 50 && told.empty(); ++i)
        mainframe().step();
    mainframe().remove_task(owner_id(&told));
    EXPECT_EQ(told, std::vector<std::string>{"{#profiles.cause.full}"});
    EXPECT_TRUE(errors.contains("No space left on device")) << errors.text();
    EXPECT_EQ(Game::instance(), &g) << "the game goes on";

    // The stop's save fails as well: the session is lost, and the exit code says so.
    fs::create_symlink("/dev/full", temp);
    stop_game();
    EXPECT_EQ(application.exit_code(), 2);
}

class GameTalks : public GameServiceTest {
protected:
    void SetUp() override
    {
        GameServiceTest::SetUp();
        GameData::load();
        anna.activate();
        start_game().m_talk_screens = 1;
    }

    // Clicks through whatever the dialog shows, choosing the reply when one is asked for.
    void finish_talk(StrCache reply = StrCache("ok"))
    {
        TalkDlg& d = talk_dialog();
        while (d.phrases().size() > 1)
            d.next();
        if (!d.replies().empty())
            d.choose_reply(reply);
        else
            d.next();
    }

    Profile anna;
    const StrCache once{"t1"}; // once, three phrases and a reply
    const StrCache every{"t2"}; // one phrase, complete
};

TEST_F(GameTalks, AOnceTalkShowsTheFirstTimeForEachProfile)
{
    LogCapture errors("error");
    EXPECT_EQ(game().talk(once, false), StrCache());
    EXPECT_TRUE(game().talk_shown());
    EXPECT_EQ(talk_dialog().phrases().size(), 3u);
    EXPECT_EQ(talk_dialog().replies().size(), 1u);
    EXPECT_TRUE(errors.contains("No sound \"s_talk\"")); // its sound was asked for
    finish_talk();
    EXPECT_FALSE(game().talk_shown());

    EXPECT_EQ(game().talk(once, false), StrCache());
    EXPECT_FALSE(game().talk_shown());
    EXPECT_TRUE(talk_dialog().phrases().empty());

    Profile bert;
    bert.activate();
    game().talk(once, false);
    EXPECT_TRUE(game().talk_shown());
    EXPECT_EQ(talk_dialog().phrases().size(), 3u);
    finish_talk();
    anna.activate();
}

TEST_F(GameTalks, AWaitingTalkGivesTheReplyChosen)
{
    mainframe().add_task([this] { finish_talk(StrCache("ok")); }, owner_id(this), 100, Mainframe::run_once);
    const int before = clock_->now();
    EXPECT_EQ(game().talk(once, true), StrCache("ok"));
    EXPECT_GE(clock_->now() - before, 100);
    EXPECT_FALSE(game().talk_shown());

    // A complete talk without replies waits for the click that ends it and gives no reply.
    mainframe().add_task([this] { finish_talk(); }, owner_id(this), 100, Mainframe::run_once);
    EXPECT_EQ(game().talk(every, true), StrCache());
    EXPECT_FALSE(game().talk_shown());
}

TEST_F(GameTalks, NothingShowsWhileMutedOrWithoutATalkScreen)
{
    struct Case {
        const char* name;
        int screens;
        int mute;
    };
    for (const Case& c : {Case{"no talk screen", 0, 0}, Case{"muted", 1, 1}, Case{"muted twice", 2, 2}}) {
        SCOPED_TRACE(c.name);
        game().m_talk_screens = c.screens;
        game().m_talk_mute = c.mute;
        EXPECT_EQ(game().talk(once, false), StrCache());
        EXPECT_EQ(game().talk(every, false), StrCache());
        EXPECT_FALSE(game().talk_shown());
        EXPECT_TRUE(talk_dialog().phrases().empty());
        EXPECT_TRUE(anna.m_talks_shown.empty()); // a once-talk refused here is still to come
    }
    game().m_talk_screens = 1;
    game().m_talk_mute = 0;
    EXPECT_EQ(game().talk(StrCache("nobody"), false), StrCache()); // logged by the game data
    EXPECT_FALSE(game().talk_shown());
}

TEST_F(GameTalks, ParamsAndTheTalkSpriteReachTheDialogFromTheGameAndTheQuestHost)
{
    game().set_talk_param("lack", "3 keys");
    std::string value;
    EXPECT_TRUE(talk_dialog().find_var("lack", value));
    EXPECT_EQ(value, "3 keys");

    // The quest engine's scripts reach them through the program's quest host.
    GameQuestHost host;
    host.set_talk_param("cost", "120");
    EXPECT_TRUE(talk_dialog().find_var("cost", value));
    EXPECT_EQ(value, "120");

    SharedPtr<Sprite> first(new Sprite), second(new Sprite);
    game().set_talk_sprite(first);
    host.set_talk_sprite(second); // replaces the one waiting
    EXPECT_EQ(talk_dialog().talk_sprite(), second);
    game().talk(every, false);
    ASSERT_EQ(talk_dialog().phrases().size(), 1u);
    EXPECT_EQ(talk_dialog().phrases().front().picture, second);
    EXPECT_EQ(talk_dialog().talk_sprite(), SharedPtr<Sprite>());
    finish_talk();
}

} // namespace
} // namespace tev::test
