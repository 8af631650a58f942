// The play frame base on the game service's fixture: hint flights, gold pickups, the quest's
// signals on a covered frame, the in-game menu and the frame's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/bezier.h"
#include "engine/anim/eventcontroller.h"
#include "engine/base/crtrand.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/shell.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/sceneframe.h"
#include "game/screens/talkdlg.h"
#include "tests/game/screens/playtest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

using Points = std::vector<Vector2<float>>;

void expect_at(const Sprite* s, Vector2<float> p, float tolerance = 0.5f)
{
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->world_position().x, p.x, tolerance);
    EXPECT_NEAR(s->world_position().y, p.y, tolerance);
}

// A scene sprite for the quest to name as a source.
SharedPtr<Sprite> scene_sprite(Vector2<float> at)
{
    SharedPtr<Sprite> s(new Sprite);
    s->set_position(at);
    s->set_size(Vector2<float>(20.0f, 20.0f));
    return s;
}

// A hint flies from its start through its points; at each point passed "hint_finish" shows the
// finish effect. Unknown codes are logged and passed over.
TEST_F(PlayFrameTest, HintsFlyAlongTheirPoints)
{
    struct Case {
        const char* text;
        Vector2<float> start;
        Points points;
        std::vector<std::string> unknown;
    };
    const Case cases[] = {
        {"?", {966, 712}, {{964, 712}}, {}},
        {"g", {966, 712}, {{242, 118}}, {}},
        {"p (100, 200) p (300, 400)", {100, 200}, {{300, 400}}, {}},
        {"p (100, 200) ? p(300,100)", {100, 200}, {{964, 712}, {300, 100}}, {}},
        {"x p (500, 200) y", {966, 712}, {{500, 200}}, {"x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SharedPtr<TestPlayFrame> frame = push_play();
        LogCapture errors("error");
        quest().m_hint_shown.emit(c.text);
        // Deferred: nothing before the scheduler's next step.
        EXPECT_TRUE(frame->layer().children().empty());
        play(1);
        ASSERT_EQ(named(*frame, "hint_start").size(), 1u);
        expect_at(named(*frame, "hint_start")[0], c.start);
        ASSERT_EQ(named(*frame, "hint_fly").size(), 1u);
        Sprite* fly = named(*frame, "hint_fly")[0];
        expect_at(fly, c.start);

        // The finish keys are the times the motion reports for the path's points.
        std::vector<Bezier> path;
        Vector2<float> from = c.start;
        for (Vector2<float> p : c.points) {
            path.push_back(Bezier::line(from, p));
            from = p;
        }
        std::set<float> times;
        const CurveMotion motion = make_curve_motion(path, 500.0f, 750, 100.0f, &times);
        std::set<float> keys;
        for (const SharedPtr<SpriteBase>& controller : fly->controllers())
            if (auto* events = dynamic_cast<EventController*>(controller.get());
                events && events->event_name() == StrCache("hint_finish"))
                for (const auto& key : events->events())
                    keys.insert(key.first);
        EXPECT_EQ(keys, times);
        EXPECT_EQ(fly->timer()->period(), motion.period);
        EXPECT_GE(motion.period, 750);

        // Each finish effect plays for a while and goes: they are noted as they come.
        std::vector<Vector2<float>> finishes;
        std::set<Sprite*> seen;
        for (int t = 0; t <= motion.period + 100; t += 10) {
            play(10);
            // New ones are those not there at the last look (a gone one's address may come again).
            std::set<Sprite*> now;
            for (Sprite* s : named(*frame, "hint_finish")) {
                now.insert(s);
                if (!seen.count(s))
                    finishes.push_back(s->world_position());
            }
            seen = now;
        }
        ASSERT_EQ(finishes.size(), c.points.size());
        // A point on the way is seen at the first drawing after the flight passed it, one frame's
        // way on at most; the last one where the flight ends.
        for (std::size_t i = 0; i < finishes.size(); ++i) {
            const float tolerance = i + 1 < finishes.size() ? 15.0f : 0.5f;
            EXPECT_NEAR(finishes[i].x, c.points[i].x, tolerance);
            EXPECT_NEAR(finishes[i].y, c.points[i].y, tolerance);
        }
        // The star where the flight ended stays long enough for the eye to find it, then every
        // effect leaves the layer.
        play(1500);
        EXPECT_FALSE(named(*frame, "hint_finish").empty());
        play(1500);
        EXPECT_TRUE(frame->layer().children().empty());
        for (const std::string& code : c.unknown)
            EXPECT_TRUE(errors.contains("Unknown hint code " + code + ".")) << errors.text();
        frames().pop(nullptr, FrameFade());
    }
}

TEST_F(PlayFrameTest, AHintWithoutPointsShowsNothing)
{
    SharedPtr<TestPlayFrame> frame = push_play();
    for (const char* text : {"", "   ", "x", "x z"}) {
        SCOPED_TRACE(text);
        LogCapture errors("error");
        quest().m_hint_shown.emit(text);
        play(20);
        EXPECT_TRUE(frame->layer().children().empty());
        const std::string_view codes(text);
        EXPECT_EQ(errors.contains("Unknown hint code x."), codes.find('x') != codes.npos);
        EXPECT_EQ(errors.contains("Unknown hint code z."), codes.find('z') != codes.npos);
    }
    // A damaged point ends the text there; what was read before still flies.
    LogCapture errors("error");
    quest().m_hint_shown.emit("p (10, 20) p (30,");
    play(1);
    EXPECT_EQ(named(*frame, "hint_fly").size(), 1u);
    expect_at(named(*frame, "hint_start")[0], {966, 712});
    EXPECT_TRUE(errors.contains("cut short")) << errors.text();
}

// Gold without a source goes to the profile at once; with one it flies to the gold icon first
// and is counted when it arrives.
TEST_F(PlayFrameTest, GoldFromASourceIsCreditedWhenItArrives)
{
    SharedPtr<TestPlayFrame> frame = push_play();
    quest().m_gold_given.emit(5, SharedPtr<Sprite>());
    EXPECT_EQ(profile().m_gold[ct_gold], 125);
    EXPECT_TRUE(frame->layer().children().empty());
    EXPECT_TRUE(frame->pickups().empty());

    // Coins whose picture a state field of the scene chooses.
    const SharedPtr<Sprite> scene(new Sprite);
    const SharedPtr<Sprite> source = scene_sprite({400, 300});
    const SharedPtr<Sprite> coins(new Sprite);
    coins->set_state_condition(0x300, 0x100);
    source->add_child(coins);
    scene->add_child(source);
    scene->set_state_word(0x100);
    quest().m_gold_given.emit(7, source);
    ASSERT_EQ(named(*frame, "floating_text").size(), 1u);
    auto* text = dynamic_cast<TextSprite*>(named(*frame, "floating_text")[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "+7");
    EXPECT_EQ(text->color(), Color(1.0f, 1.0f, 0.0f, 1.0f));
    expect_at(text, {400, 300});
    ASSERT_EQ(frame->pickups().size(), 1u);
    EXPECT_EQ(frame->pickups().front().state, 1);
    EXPECT_EQ(frame->pickups().front().to, PlayFrame::gold_target);
    // The copy leaving the source shows the picture the scene's state chose.
    const SharedPtr<Sprite> leaving = frame->pickups().front().sprite.lock();
    ASSERT_TRUE(leaving && leaving->first_child());
    EXPECT_TRUE(leaving->first_child()->is_active(true));

    int waited = 0;
    while (profile().m_gold[ct_gold] == 125 && waited < 5000) {
        play(10);
        waited += 10;
        if (waited == 100) {
            EXPECT_EQ(frame->pickups().front().state, 1); // still leaving the source
        }
    }
    EXPECT_EQ(profile().m_gold[ct_gold], 132);
    EXPECT_GT(waited, 700); // the disappear effect, then the flight of at least 400 ms
    EXPECT_TRUE(frame->pickups().empty());
    ASSERT_EQ(named(*frame, "appear").size(), 1u);
    expect_at(named(*frame, "appear")[0], PlayFrame::gold_target);
    ASSERT_TRUE(frame->main_panel().gems());
    EXPECT_EQ(frame->main_panel().gems()->state(StrCache("state")), 1);
}

TEST_F(PlayFrameTest, CoveringTheFrameCreditsThePickupsAtOnce)
{
    SharedPtr<TestPlayFrame> frame = push_play();
    const SharedPtr<Sprite> source = scene_sprite({400, 300});
    quest().m_gold_given.emit(7, source);
    play(100);

    // A pickup whose source has gone waits, logged, without a sprite.
    LogCapture errors("error");
    int credited = 0;
    PlayFrame::Pickup lost;
    lost.effect = StrCache("pickup_gold");
    lost.to = PlayFrame::gold_target;
    lost.source = scene_sprite({1, 1});
    lost.on_arrival = [&credited] { ++credited; };
    frame->start_pickup(lost);
    EXPECT_TRUE(errors.contains("Zone sprite or owner not exist.")) << errors.text();
    ASSERT_EQ(frame->pickups().size(), 2u);
    EXPECT_EQ(frame->pickups().back().state, 2);
    play(3000);
    EXPECT_EQ(credited, 0);
    EXPECT_EQ(frame->pickups().size(), 1u);

    cover();
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(profile().m_gold[ct_gold], 127);
    EXPECT_TRUE(frame->pickups().empty());
}

// The flight's curve comes from the generator: the same seed draws the same curve.
TEST_F(PlayFrameTest, TheSameSeedDrawsTheSameFlight)
{
    SharedPtr<TestPlayFrame> frame = push_play();
    auto flight = [&](unsigned seed) {
        crt_srand(seed);
        PlayFrame::Pickup p;
        p.state = 1;
        p.effect = StrCache("pickup_gold");
        p.from = {100, 500};
        p.to = {700, 100};
        EXPECT_TRUE(frame->advance_pickup(p));
        EXPECT_EQ(p.state, 2);
        Sprite* fly = p.sprite.get();
        EXPECT_NE(fly, nullptr);
        if (!fly)
            return Points{};
        Points at;
        for (int t : {0, 150, 300, 5000}) {
            SpriteBase::tick(*fly, 100000 + t);
            at.push_back(fly->position());
        }
        return at;
    };
    const Points a = flight(7);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_NEAR(a[0].x, 100.0f, 0.5f);
    EXPECT_NEAR(a[0].y, 500.0f, 0.5f);
    EXPECT_NEAR(a[3].x, 700.0f, 0.5f);
    EXPECT_NEAR(a[3].y, 100.0f, 0.5f);
    EXPECT_EQ(flight(7), a);
    EXPECT_NE(flight(8), a);
}

// A covered frame hears the quest but does nothing: no hint, no gold, no scene.
TEST_F(PlayFrameTest, ACoveredFrameIgnoresTheQuest)
{
    SharedPtr<TestPlayFrame> frame = push_play();
    cover();
    const std::size_t stacked = frames().frame_count();
    quest().m_hint_shown.emit("?");
    quest().m_gold_given.emit(5, SharedPtr<Sprite>());
    quest().m_gold_given.emit(5, scene_sprite({10, 10}));
    quest().m_show_scene.emit(0);
    play(50);
    EXPECT_TRUE(frame->layer().children().empty());
    EXPECT_TRUE(frame->pickups().empty());
    EXPECT_EQ(profile().m_gold[ct_gold], 120);
    EXPECT_EQ(frames().frame_count(), stacked);
    EXPECT_EQ(game().m_scene, -1);
}

TEST_F(PlayFrameTest, AStorySceneIsPushedOverTheTopFrame)
{
    SharedPtr<TestPlayFrame> frame = push_play();
    int seen_scene = -2;
    bool scene_on_top = false;
    at(1500, [&] {
        seen_scene = game().m_scene;
        scene_on_top = dynamic_cast<SceneFrame*>(frames().top()) != nullptr;
        frames().pop(frames().top(), FrameFade());
    });
    quest().m_show_scene.emit(0);
    EXPECT_TRUE(scene_on_top);
    EXPECT_EQ(seen_scene, 0);
    EXPECT_EQ(game().m_scene, -1);
    EXPECT_EQ(frames().top(), frame.get());
}

// The clock runs only on top and unpaused, and goes on where it stopped, without a long step.
TEST_F(PlayFrameTest, TheClockStandsWhileCoveredOrPaused)
{
    SharedPtr<TestPlayFrame> frame = push_play();
    EXPECT_EQ(frame->fade_time(), 0);
    play(200);
    const int ran = frame->game_time();
    EXPECT_GE(ran, 180);
    EXPECT_LE(ran, 200);

    SharedPtr<Frame> over = cover();
    play(500);
    EXPECT_EQ(frame->game_time(), ran);
    frames().pop(over.get(), FrameFade());
    game().pause();
    play(300);
    EXPECT_EQ(frame->game_time(), ran);
    game().resume();
    play(200);
    EXPECT_GE(frame->game_time(), ran + 180);
    EXPECT_LE(frame->game_time(), ran + 200);
    for (int step : frame->steps)
        EXPECT_LE(step, 20);
}

// The menu: the game stands while it and the options are shown; "menu" saves and leaves for the
// bottom frame; accepted options are told, cancelled ones not.
TEST_F(PlayFrameTest, TheMenuPausesTheGameUntilItHasClosed)
{
    struct Case {
        const char* choice;
        const char* options_result; // null: no options dialog
        bool told;
    };
    for (const Case c :
         {Case{"close", nullptr, false}, Case{"options", "ok", true}, Case{"options", "cancel", false}}) {
        SCOPED_TRACE(std::string(c.choice) + (c.options_result ? std::string(" ") + c.options_result : ""));
        SharedPtr<TestPlayFrame> frame = push_play();
        int told = 0;
        sign_instant(frame->m_options_changed, this, [&told] { ++told; });
        play(100);
        const int before = frame->game_time();
        int clock_at_menu = -1, clock_in_options = -1, pause_in_menu = 0;
        bool options_shown = false;
        at(300, [&] {
            clock_at_menu = frame->game_time();
            pause_in_menu = game().pause_count();
            MessageDialog* menu = shown_dialog<MessageDialog>();
            ASSERT_NE(menu, nullptr);
            menu->end(StrCache(c.choice));
        });
        if (c.options_result) {
            at(600, [&] {
                clock_in_options = frame->game_time();
                OptionsDlg* options = shown_dialog<OptionsDlg>();
                options_shown = options != nullptr;
                if (options)
                    options->end(StrCache(c.options_result));
            });
        }
        frame->main_panel().m_menu.emit();
        play(1000);
        EXPECT_EQ(pause_in_menu, 1);
        EXPECT_EQ(game().pause_count(), 0);
        EXPECT_EQ(game().hider_count(), 0);
        EXPECT_EQ(clock_at_menu, before);
        if (c.options_result) {
            EXPECT_TRUE(options_shown);
            EXPECT_EQ(clock_in_options, before);
        }
        EXPECT_EQ(told, c.told ? 1 : 0);
        // Only the time after the menu has closed is counted.
        EXPECT_GT(frame->game_time(), before);
        EXPECT_LE(frame->game_time(), before + 1000 - 300);
        EXPECT_EQ(frames().top(), frame.get());
        frame->m_options_changed.disconnect_owner(this);
        frames().pop(nullptr, FrameFade());
    }
}

TEST_F(PlayFrameTest, TheMainMenuChoiceSavesAndReturnsToTheBottomFrame)
{
    SharedPtr<Frame> bottom = cover();
    push_play();
    SharedPtr<TestPlayFrame> frame = push_play();
    profile().m_gold[ct_gold] = 321;
    std::filesystem::remove(profiles_path());
    at(100, [&] { shown_dialog<MessageDialog>()->end(StrCache("menu")); });
    frame->main_panel().m_menu.emit();
    play(1500);
    EXPECT_EQ(frames().frame_count(), 1u);
    EXPECT_EQ(frames().top(), bottom.get());
    ASSERT_TRUE(std::filesystem::exists(profiles_path()));
    ProfileManager read;
    read.load(profiles_path().string());
    ASSERT_NE(read.find("anna"), nullptr);
    EXPECT_EQ(read.find("anna")->m_gold[ct_gold], 321);
}

// The talk dialog's arrows point where the top play frame places the focus names.
TEST_F(PlayFrameTest, TalkArrowsFindTheirPointsThroughTheTopPlayFrame)
{
    TalkDlg& talk = talk_dialog();
    talk.show_arrows(std::string("p (100, 200) g"));
    EXPECT_TRUE(talk.arrows().empty()); // no play frame on top
    push_play();
    talk.show_arrows(std::string("p (100, 200) g"));
    EXPECT_EQ(talk.arrows().size(), 2u);
    cover();
    talk.show_arrows(std::string("p (100, 200) g"));
    EXPECT_TRUE(talk.arrows().empty());
}

} // namespace
} // namespace tev::test
