// Test play: the editor on the game service's frame manager pushes a game frame for its level
// under a throw-away profile, and a stand-in player ends each play (setting the end time as the
// game frame does when a level is decided) and pops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/sound/audio.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/editor/editorframe.h"
#include "game/screens/gameframe.h"
#include "game/screens/talkdlg.h"
#include "tests/support/editortest.h"

namespace tev::test {
namespace {

// The game service with its talk dialog, noting the talks it is asked to run and the dialog's
// "time" and "diff" at that moment.
class NoteTalksGame : public Game {
public:
    using Game::Game;

    struct Said {
        const TalkData* talk;
        std::string time;
        std::string diff;
    };
    std::vector<Said> said;

protected:
    StrCache run_talk(const TalkData& record, bool) override
    {
        Said s{&record, "", ""};
        talk_dialog()->find_var("time", s.time);
        talk_dialog()->find_var("diff", s.diff);
        said.push_back(s);
        return StrCache();
    }
};

class TestPlayTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ui->root()->detach(frame.get());
        frame.reset();
        game.reset();
        // The level's sounds load through the audio service, here on its null output.
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        Audio::start_service(SkinPath("audio"));
        service.emplace(SkinPath("brindlewood.game"), ui);
        ui->root()->attach(&service->frame_manager());
        editor = SharedPtr<EditorFrame>(new EditorFrame(CIIndependent(SkinPath(EditorFrame::skin_path))));
        service->frame_manager().push(FrameFade(), editor);
        writable_maps();
        editor->select_level(level);
        // A small board of plain cells, saved as the level's map.
        Field& f = *editor->m_field;
        f.crop({0, 0, -1, -1});
        f.crop({0, 0, 6, 6});
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                f.create_cell({x, y});
        answer_plays();
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << errors->text().substr(0, 3000) << "\n";
        if (service) {
            service->frame_manager().pop(nullptr, FrameFade());
            ui->root()->detach(&service->frame_manager());
        }
        editor = nullptr;
        service.reset();
        Audio::stop_service();
        Audio::init_params() = audio::InitParams{};
        EditorTest::TearDown();
    }

    ProfileManager& profiles() { return service->profiles(); }

    // Every game frame that comes on top is noted with the profile it runs under, has `on_play`
    // run on that profile, gets `end_time` as its decided time and is popped.
    void answer_plays()
    {
        Mainframe::instance()->add_task(
            [this] {
                auto* play = dynamic_cast<GameFrame*>(service->frame_manager().top());
                // Forgotten once it has gone: the next play's frame may take the same address.
                if (!play)
                    last_play = nullptr;
                if (!play || play == last_play)
                    return;
                last_play = play;
                plays.push_back({profiles().m_current_name, play->mission(), Profile::current()});
                if (on_play && Profile::current())
                    on_play(*Profile::current());
                play->m_end_time = end_time;
                service->frame_manager().pop(play, FrameFade());
            },
            0, 10, Mainframe::periodic);
    }

    // Runs the test play as the command does, to its end.
    void test_play()
    {
        editor->on_command(StrCache("test"));
        const std::size_t before = plays.size();
        Mainframe::instance()->run_while([&] { return plays.size() == before; });
        Mainframe::instance()->run_while([&] { return service->frame_manager().top() != editor.get(); });
        // The rest of the test play runs after the pop.
        for (int i = 0; i < 5; ++i)
            Mainframe::instance()->step();
    }

    struct Play {
        std::string profile;
        int mission;
        Profile* current;
    };

    std::optional<NoteTalksGame> service;
    SharedPtr<EditorFrame> editor;
    GameFrame* last_play = nullptr;
    std::vector<Play> plays;
    std::function<void(Profile&)> on_play;
    int end_time = 0;
};

TEST_F(TestPlayTest, APlayersProfilesAreLeftAloneAndTheCurrentOneComesBack)
{
    profiles().select("Mia");
    profiles().m_current->m_tags["mine"] = 1;
    profiles().create("Editor");
    profiles().find("Editor")->m_tags["mine"] = 2;
    on_play = [](Profile& p) { p.m_tags["mine"] = 99; };

    test_play();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].profile, EditorFrame::test_profile);
    EXPECT_EQ(plays[0].mission, level);
    EXPECT_NE(plays[0].current, profiles().find("Editor"));
    EXPECT_NE(plays[0].current, profiles().find("Mia"));

    EXPECT_EQ(profiles().m_current_name, "Mia");
    EXPECT_EQ(profiles().m_current, profiles().find("Mia"));
    EXPECT_EQ(Profile::current(), profiles().find("Mia"));
    EXPECT_EQ(profiles().find("Mia")->m_tags["mine"], 1);
    ASSERT_NE(profiles().find("Editor"), nullptr);
    EXPECT_EQ(profiles().find("Editor")->m_tags["mine"], 2);
    EXPECT_EQ(profiles().find(EditorFrame::test_profile), nullptr);
    EXPECT_EQ(profiles().m_profiles.size(), 2u);
}

TEST_F(TestPlayTest, EachPlayStartsFromAFreshProfile)
{
    profiles().select("Mia");
    std::vector<int> seen;
    on_play = [&](Profile& p) {
        seen.push_back(p.m_tags.count("played") ? p.m_tags["played"] : 0);
        p.m_tags["played"] = 1;
    };
    test_play();
    test_play();
    EXPECT_EQ(plays.size(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{0, 0}));
    EXPECT_EQ(profiles().find("Mia")->m_tags.count("played"), 0u);
}

TEST_F(TestPlayTest, WithNoProfileCurrentNoneIsAfterwards)
{
    profiles().create("Mia");
    ASSERT_EQ(profiles().m_current, nullptr);
    test_play();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(profiles().m_current, nullptr);
    EXPECT_EQ(profiles().m_current_name, "");
    EXPECT_EQ(profiles().m_profiles.size(), 1u) << "no nameless profile made";
}

// A first run has no player to copy: the blank profile still knows the kinds a new game knows,
// so the board has tokens to drop.
TEST_F(TestPlayTest, WithNoPlayerYetTheBoardStillHasKindsToDrop)
{
    ASSERT_TRUE(profiles().m_profiles.empty());
    std::size_t known = 0, kinds = 0;
    on_play = [&](Profile& p) {
        known = p.m_known_tokens.size();
        if (auto* play = dynamic_cast<GameFrame*>(service->frame_manager().top()); play && play->field())
            kinds = play->field()->m_generation.size();
    };
    test_play();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_GT(known, 0u);
    EXPECT_GT(kinds, 0u);
}

TEST_F(TestPlayTest, ADecidedLevelShowsItsTimeAndRateAndAnUndecidedOneNothing)
{
    profiles().select("Mia");
    profiles().m_current->m_rate = 80;
    end_time = 61234;
    test_play();
    ASSERT_EQ(service->said.size(), 1u);
    EXPECT_EQ(service->said[0].talk, GameData::talk(StrCache("srv_endtest")));
    EXPECT_EQ(service->said[0].time, "61234");
    EXPECT_EQ(service->said[0].diff, "80") << "the rate of the profile played under, a copy of the current one";

    end_time = 0;
    test_play();
    EXPECT_EQ(service->said.size(), 1u);
    EXPECT_EQ(profiles().m_current_name, "Mia");
}

TEST_F(TestPlayTest, TheEditedMapIsSavedFirstAndAFailedSaveIsShownBeforeThePlay)
{
    profiles().select("Mia");
    const std::filesystem::path map = std::filesystem::current_path() / "maps" / "m9601.map";
    test_play();
    ASSERT_TRUE(std::filesystem::exists(map));
    Field saved;
    saved.load_level(level);
    EXPECT_EQ(saved.m_size, Vector2<int>(6, 6));

    // The map cannot be written: the message comes first, then the play of the map as it was.
    std::filesystem::create_directories(map.string() + ".temp");
    editor->m_field->crop({0, 0, 4, 4});
    int messages_seen = 0;
    Mainframe::instance()->add_task(
        [&] {
            for (Control* c : editor->children())
                if (auto* m = dynamic_cast<MessageDialog*>(c); m && m->result() == Dialog::result_none()) {
                    ++messages_seen;
                    EXPECT_EQ(plays.size(), 1u) << "before the play";
                    m->end(Dialog::result_ok());
                }
        },
        0, 10, Mainframe::periodic);
    test_play();
    EXPECT_EQ(messages_seen, 1);
    EXPECT_EQ(plays.size(), 2u);
    Field old;
    old.load_level(level);
    EXPECT_EQ(old.m_size, Vector2<int>(6, 6));
}

TEST_F(TestPlayTest, ALevelThatCannotBePlayedIsToldAndTheEditorGoesOn)
{
    profiles().select("Mia");
    GameData::sound(StrCache("game_start"))->m_sample.set_name(FilePath("data/field/sounds/gone.wav"));
    std::string told;
    Mainframe::instance()->add_task(
        [&] {
            for (Control* c : ui->root()->children())
                if (auto* m = dynamic_cast<MessageDialog*>(c); m && m->result() == Dialog::result_none()) {
                    told = m->path().str();
                    m->end(Dialog::result_ok());
                }
        },
        0, 10, Mainframe::periodic);
    editor->on_command(StrCache("test"));
    int steps = 0;
    Mainframe::instance()->run_while([&] { return told.empty() && ++steps < 10000; });
    for (int i = 0; i < 5; ++i)
        Mainframe::instance()->step();
    EXPECT_EQ(told, "dialogs.level_unplayable");
    EXPECT_TRUE(errors->contains("Level 9601 cannot be played: file \"data/field/sounds/gone.wav\": "))
        << errors->text();
    EXPECT_EQ(service->frame_manager().top(), editor.get());
    EXPECT_NE(editor->m_field, nullptr);
    EXPECT_TRUE(service->said.empty());
    EXPECT_EQ(profiles().m_current_name, "Mia");
}

} // namespace
} // namespace tev::test
