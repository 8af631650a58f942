// The location screen on the content and the fake clock: a room whose scene the test writes as a
// sprite file, small scripts in the quest engine's list (zones named after the scene's sprites, a
// click trigger that gives a thing, a use trigger that starts a fixture mission, an exit
// trigger), the frame pushed on the game's frame manager under a UI over the window double.
#include "game/screens/locationframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questtrigger.h"
#include "game/data/zone.h"
#include "game/screens/gameframe.h"
#include "game/service/game.h"
#include "tests/engine/render/probeartist.h"
#include "tests/support/leveltest.h"
#include "tests/support/logcapture.h"
#include "tests/support/questharness.h"
#include "tests/support/testwindow.h"
#include "tools/spritefiles.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr int room = 96;
constexpr int quiet_room = 94;
constexpr int mission = KindLevel::plates;

constexpr const char* k_ui_skin =
    "lf_window { name lf_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
    "lf_ui { name lf_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n";

// Where the scene's zones lie: 40-pixel squares in a row across the middle of the screen.
Vector2<int> zone_point(int index) { return {320 + 100 * index, 320}; }

// The room's scripts: the crate gives a pick, the pick used on the well starts the mission, the gate
// leaves for the quiet room. A bare room has its zones but nothing to do.
struct TestScript {
    Zone well{"quest.96", "well", Zone::active, "A deep well"};
    Zone crate{"quest.96", "crate", Zone::active, "An old crate"};
    Zone gate{"quest.96", "gate", Zone::active, ""};
    ClickTrigger open_crate{"quest.96.t1", &crate};
    UseTrigger dig{"quest.96.t2", &well, nullptr, nullptr, StrCache("pick")};
    ClickTrigger leave{"quest.96.t3", &gate};
    bool bare = false;

    void operator()(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        if (!quest->in_location(code, room, data))
            return;
        for (Zone* zone : {&well, &crate, &gate})
            zone->handle(data, code, state);
        if (code > qc_get_completion || bare)
            return;
        TriggerState s;
        open_crate.check(s, code, state);
        if (s.m_enabled && s.m_fired)
            quest->give_thing(StrCache("pick"), crate.sprite());
        open_crate.update(room, code, data, state, s);
        s = TriggerState();
        dig.check(s, code, state);
        if (s.m_enabled && s.m_fired)
            quest->start_mission(mission);
        dig.update(room, code, data, state, s);
        s = TriggerState();
        leave.check(s, code, state);
        if (s.m_enabled && s.m_fired)
            quest->exit_location(quiet_room);
        leave.update(room, code, data, state, s);
    }
};

// The game, with every talk it is asked for noted.
class TalkingGame : public Game {
public:
    // How often the talk of that id was said.
    int said(const char* id) const
    {
        const TalkData* record = GameData::instance()->talk(StrCache(id));
        return int(std::count(m_said.begin(), m_said.end(), record));
    }

protected:
    StrCache run_talk(const TalkData& record, bool wait) override
    {
        (void)wait;
        m_said.push_back(&record);
        return StrCache();
    }

private:
    std::vector<const TalkData*> m_said;
};

class LocationFrameTest : public WholeLevelTest {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        const fs::path bin = tmp.path() / "bin";
        fs::copy(program_dir() / "maps", bin / "maps");
        std::ifstream in(test_data_dir() / "location.sdt");
        ASSERT_TRUE(in);
        overlay_skin(Skin::instance()->root(), *parse_skin(std::string(std::istreambuf_iterator<char>(in), {})));
        Skin::instance()->root().merge(*parse_skin(k_ui_skin));
        GameData::unload();
        GameData::load();
        write_room(bin / "loc96" / "room.spr");

        game.reset();
        talker.emplace();
        talker->m_talk_screens = 1;
        fs::create_directories(tmp.path() / "user");
        talker->profiles().load((tmp.path() / "user" / "game.cfg").string());
        talker->profiles().create("tester");
        talker->profiles().select("tester");
        player().new_game();

        window = SharedPtr<TestWindow>(new TestWindow(SkinPath("lf_window"), {1024, 768, 32, 60}));
        window->initialize();
        // Drawn on every step of the UI's draw task, so that the fades of pushes and pops end.
        ui = SharedPtr<UI>(new UI(SkinPath("lf_ui"), window, &artist));
        Mainframe::instance()->register_service(ui);
        manager().set_path(SkinPath("ui.frame_manager"));
        ui->root()->attach(&manager());
        talker->tooltip().set_path(SkinPath("controls.tooltip"));
        ui->root()->attach(&talker->tooltip());

        Quest& q = quest();
        trace.replace(q, {{"room96", std::ref(script)}});
        q.start(nullptr);
        signals.emplace(q);
        crt_srand(1);
    }

    void TearDown() override
    {
        while (manager().top())
            manager().pop(nullptr, FrameFade());
        frame = nullptr;
        signals.reset();
        talker->tooltip().detach_from_parent();
        manager().detach_from_parent();
        Mainframe::instance()->unregister_service(ui);
        ui = nullptr;
        window = nullptr;
        talker.reset();
        WholeLevelTest::TearDown();
    }

    // The scene: the three zones in a row, a sprite that shows the first store price, and a lamp
    // whose timer would run for 20 s.
    static void write_room(const fs::path& file)
    {
        SharedPtr<Sprite> scene(new Sprite);
        scene->set_size(Vector2<float>(1024.0f, 768.0f));
        const char* names[] = {"well", "crate", "gate"};
        for (int i = 0; i < 3; ++i) {
            SharedPtr<Sprite> zone(new Sprite);
            zone->set_name(StrCache(names[i]));
            const Vector2<int> p = zone_point(i);
            zone->set_position(Vector2<float>(float(p.x - 20), float(p.y - 20)));
            zone->set_size(Vector2<float>(40.0f, 40.0f));
            zone->set_pick_mode(2);
            scene->add_child(zone);
        }
        SharedPtr<Sprite> price(new Sprite);
        price->set_name(StrCache("price"));
        scene->add_child(price);
        // Runs for 20 s once: the pre-roll takes the scene through its first 10 s.
        SharedPtr<Sprite> lamp(new Sprite);
        lamp->set_name(StrCache("lamp"));
        SpriteTimer* timer = new SpriteTimer;
        timer->set_period(20000);
        lamp->set_timer(timer);
        scene->add_child(lamp);
        fs::create_directories(file.parent_path());
        const std::vector<u8> bytes = tools::sprite_bytes(scene);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static Quest& quest() { return GameData::quest(); }
    FrameManager& manager() { return talker->frame_manager(); }
    Profile& player() { return *Profile::current(); }

    // The frame for the room pushed without a fade, and its enter step run.
    LocationFrame& enter(int which = room)
    {
        frame = SharedPtr<LocationFrame>(new LocationFrame(CIIndependent(SkinPath("frames.location_frame")), which));
        manager().push(FrameFade(), frame);
        run(10);
        return *frame;
    }
    void run(int ms) { Mainframe::instance()->wait(ms); }
    void move(Vector2<int> p)
    {
        ui->on_mouse_move(p);
        run(1);
    }
    void press(Key key, KeyState state = ks_press)
    {
        ui->on_key(key, state);
        run(1);
    }
    // A left click on the zone: pointed first, then pressed and released.
    void click_zone(int index)
    {
        move(zone_point(index));
        press(key_mouse_left);
        press(key_mouse_left, ks_release);
        run(1000);
    }
    // The saved profile as a fresh manager reads it back.
    Profile saved_profile()
    {
        ProfileManager readback;
        readback.load((tmp.path() / "user" / "game.cfg").string());
        const Profile* saved = readback.find("tester");
        return saved ? *saved : Profile();
    }

    std::optional<TalkingGame> talker;
    ProbeArtist artist;
    SharedPtr<TestWindow> window;
    SharedPtr<UI> ui;
    SharedPtr<LocationFrame> frame;
    TestScript script;
    ScriptTrace trace;
    std::optional<QuestSignalLog> signals;
};

// ---- entering ----------------------------------------------------------------------------------

TEST_F(LocationFrameTest, EnteringLoadsAPrerolledCopyOfTheSceneShowsItAndSavesTheProfile)
{
    LocationFrame& f = enter();
    Quest& q = quest();
    EXPECT_EQ(q.current_room(), room);
    EXPECT_EQ(q.m_state.m_location, &f.room_holder());
    ASSERT_TRUE(f.room_holder().sprite);
    // A copy: the resource keeps its own.
    EXPECT_NE(f.room_holder().sprite.get(), GameData::instance()->room(room).m_sprite.get());
    EXPECT_GE(f.room_holder().clock, LocationFrame::preroll_time);
    EXPECT_LT(f.room_holder().clock, LocationFrame::preroll_time + 100);
    // Loaded, then shown; the zones are bound to the copy's sprites.
    const std::vector<std::string> enter_codes = trace.scripts_for(qc_load_location);
    EXPECT_EQ(enter_codes, (Lines{"room96"}));
    std::vector<int> codes;
    for (const ScriptCall& call : trace.calls)
        if (call.code == qc_load_location || call.code == qc_location_shown)
            codes.push_back(call.code);
    EXPECT_EQ(codes, (std::vector<int>{qc_load_location, qc_location_shown}));
    EXPECT_EQ(script.well.sprite().get(), f.room_holder().sprite->find(StrCache("well"), false));

    EXPECT_EQ(f.cursor_id(), StrCache("default"));
    EXPECT_EQ(f.exit_room(), -1);
    EXPECT_TRUE(player().m_in_location);
    EXPECT_TRUE(saved_profile().m_in_location);

    // The scene's texts ask the store for its prices.
    std::string price;
    EXPECT_TRUE(f.room_holder().sprite->find(StrCache("price"), false)->query_data("cost_p1", price));
    EXPECT_EQ(price, "_ _");
}

// ---- leaving -----------------------------------------------------------------------------------

TEST_F(LocationFrameTest, LeavingByEscapeTheCloseButtonOrAQuestExitPopsWithTheChosenRoom)
{
    struct Case {
        const char* how;
        int exit_room;
    };
    for (const Case& c : {Case{"escape", -1}, Case{"close", -1}, Case{"gate", quiet_room}}) {
        SCOPED_TRACE(c.how);
        LocationFrame& f = enter();
        const std::string how = c.how;
        if (how == "escape") {
            press(key_escape);
        } else if (how == "close") {
            Vector2<int> p(10, 10);
            f.close_button().to_screen(p);
            move(p);
            press(key_mouse_left);
            press(key_mouse_left, ks_release);
        } else {
            click_zone(2);
        }
        run(1000);
        EXPECT_EQ(f.exit_room(), c.exit_room);
        EXPECT_FALSE(player().m_in_location);
        EXPECT_FALSE(manager().contains(&f));
        EXPECT_EQ(quest().current_room(), -1);
        frame = nullptr;
    }
}

// ---- the mouse ---------------------------------------------------------------------------------

TEST_F(LocationFrameTest, TheMouseIsToldToTheQuestOnlyWhileIdleAndLeavingSendsNoPoint)
{
    LocationFrame& f = enter();
    Quest& q = quest();
    move(zone_point(0));
    EXPECT_EQ(q.m_state.m_pointed_zone, &script.well);
    EXPECT_EQ(f.cursor_id(), StrCache("action"));
    EXPECT_EQ(f.cursors().current(), StrCache("action"));
    // The zone's text, in the game's tooltip, only while this frame is hovered.
    EXPECT_TRUE(talker->tooltip().is_shown());
    EXPECT_EQ(talker->tooltip().owner(), &f);

    // Busy: the blocker covers the frame, the tooltip goes, and the mouse is not sent.
    q.begin_busy();
    q.m_busy(true);
    EXPECT_EQ(f.blocker().parent(), &f);
    EXPECT_FALSE(talker->tooltip().is_shown());
    f.on_mouse_move(zone_point(1));
    EXPECT_EQ(q.m_state.m_mouse, Vector2<float>(320.0f, 320.0f));
    q.end_busy();
    q.m_busy(false);
    EXPECT_EQ(f.blocker().parent(), nullptr);

    // Off the frame (onto the close button): (-1, -1), no zone pointed, no text over the button.
    Vector2<int> p(10, 10);
    f.close_button().to_screen(p);
    move(p);
    EXPECT_EQ(q.m_state.m_mouse, Vector2<float>(-1.0f, -1.0f));
    EXPECT_EQ(q.m_state.m_pointed_zone, nullptr);
    EXPECT_FALSE(talker->tooltip().is_shown());
    f.show_zone_text("Over the button");
    EXPECT_FALSE(talker->tooltip().is_shown());
}

// ---- held things and cursors -------------------------------------------------------------------

TEST_F(LocationFrameTest, AHeldThingTurnsActionIntoGearsAtItsCornerAndARightClickDropsIt)
{
    LocationFrame& f = enter();
    click_zone(1);
    EXPECT_EQ(player().find_slot(StrCache("pick")), 0);
    quest().select_thing(StrCache("pick"));
    run(1);
    ASSERT_TRUE(f.held());
    move(zone_point(0));
    EXPECT_EQ(f.cursor_id(), StrCache("action"));
    EXPECT_EQ(f.cursors().current(), StrCache("gears"));
    const Sprite& held = *f.held();
    const Sprite& gears = *f.cursors().cursors().at(StrCache("gears")).software;
    EXPECT_EQ(gears.pivot(), held.pivot() - held.size() * 0.75f + gears.size() * 0.5f);
    // The knapsack shows the same cursor.
    EXPECT_EQ(f.quest_panel().knapsack().cursor().software, f.cursors().cursors().at(StrCache("gears")).software);

    // Drawn at the mouse while the frame is hovered.
    f.draw_over(artist);
    EXPECT_EQ(f.held()->position(), Vector2<float>(float(zone_point(0).x), float(zone_point(0).y)));

    press(key_mouse_right);
    EXPECT_FALSE(f.held());
    EXPECT_EQ(f.cursors().current(), StrCache("action"));
}

TEST_F(LocationFrameTest, EveryQuestCursorSelectsItsOwnAndAnUnknownOneKeepsThePrevious)
{
    LocationFrame& f = enter();
    for (const char* id : {"default", "action", "gears", "mission", "match3", "mission_move", "mission_stick", "thing",
                           "take", "read", "move", "wait", "stick", "tell", "zoom"}) {
        quest().set_cursor(StrCache(id));
        EXPECT_EQ(f.cursors().current().str(), id);
    }
    EXPECT_EQ(error_text().find("Cursor not found."), std::string::npos);
    quest().set_cursor(StrCache("no_such_cursor"));
    EXPECT_EQ(f.cursors().current(), StrCache("zoom"));
    EXPECT_NE(error_text().find("Cursor not found."), std::string::npos);
}

// ---- missions ----------------------------------------------------------------------------------

TEST_F(LocationFrameTest, AMissionMutesTheRoomsAmbientWhileItsFrameRunsAndReportsItsResult)
{
    LocationFrame& f = enter();
    std::vector<std::pair<int, int>> completed;
    trace.add(quest(), "missions", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_complete_mission) {
            const auto* done = static_cast<QDCompleteMission*>(data);
            completed.emplace_back(done->m_mission, done->m_result);
        }
    });
    click_zone(1);
    quest().select_thing(StrCache("pick"));
    run(1);
    EXPECT_FLOAT_EQ(f.ambient_volume(), 1.0f);

    // Inside the game: the options accepted, then the level left undecided.
    float during = -1.0f, after_options = -1.0f;
    int running = -1;
    Mainframe::instance()->add_task(
        [&] {
            auto* game = dynamic_cast<GameFrame*>(manager().top());
            ASSERT_NE(game, nullptr);
            during = f.ambient_volume();
            running = f.missions_running();
            game->notify_options_changed();
            after_options = f.ambient_volume();
            manager().pop(game, FrameFade());
        },
        owner_id(&during), 3000, Mainframe::run_once);
    click_zone(0);
    run(100);

    EXPECT_FLOAT_EQ(during, 0.0f);
    EXPECT_FLOAT_EQ(after_options, 0.0f);
    EXPECT_EQ(running, 1);
    EXPECT_FLOAT_EQ(f.ambient_volume(), 1.0f);
    EXPECT_EQ(f.missions_running(), 0);
    EXPECT_EQ(completed, (std::vector<std::pair<int, int>>{{mission, 2}}));
    // Saved after the mission: the use that started it is done in the file.
    EXPECT_EQ(saved_profile().m_tags["quest.96.t2"], 1);
}

TEST_F(LocationFrameTest, ASavedMatch3GameResumesAsMissionZeroRightAfterTheRoomIsShown)
{
    {
        SharedPtr<Field> field(new Field);
        field->load_level(mission);
        field->start_new();
        field->settle_items();
        MemBuffer out;
        BStream w(&out);
        write_shared(w, field.get());
        const std::vector<u8> bytes = out.data();
        player().m_saved_level.assign(bytes.begin(), bytes.end());
    }
    std::vector<int> codes_before;
    int resumed = -1;
    Mainframe::instance()->add_task(
        [&] {
            auto* game = dynamic_cast<GameFrame*>(manager().top());
            ASSERT_NE(game, nullptr);
            for (const ScriptCall& call : trace.calls)
                codes_before.push_back(call.code);
            resumed = game->m_mission;
            manager().pop(game, FrameFade());
        },
        owner_id(&resumed), 2000, Mainframe::run_once);
    enter();
    run(100);
    ASSERT_FALSE(codes_before.empty());
    EXPECT_NE(std::find(codes_before.begin(), codes_before.end(), qc_location_shown), codes_before.end());
    EXPECT_EQ(resumed, mission);
}

// ---- the nothing-left talk ---------------------------------------------------------------------

TEST_F(LocationFrameTest, ARoomWithNothingLeftSaysSoOncePerVisitAfterABusyPhase)
{
    script.bare = true;
    LocationFrame& f = enter();
    // Entering was a busy phase of its own.
    EXPECT_EQ(talker->said("common_location_unusable"), 1);
    EXPECT_TRUE(f.unusable_told());
    EXPECT_EQ(f.close_button().sprite()->state() & LocationFrame::close_highlight, LocationFrame::close_highlight);
    click_zone(0);
    EXPECT_EQ(talker->said("common_location_unusable"), 1);

    press(key_escape);
    run(1000);
    enter();
    EXPECT_EQ(talker->said("common_location_unusable"), 2);
}

TEST_F(LocationFrameTest, ARoomWithSomethingLeftOrWithoutTalksSaysNothing)
{
    enter();
    click_zone(0);
    EXPECT_EQ(talker->said("common_location_unusable"), 0);
    press(key_escape);
    run(1000);
    script.bare = true;
    talker->m_talk_screens = 0;
    enter();
    click_zone(0);
    EXPECT_EQ(talker->said("common_location_unusable"), 0);
}

// ---- glints ------------------------------------------------------------------------------------

TEST_F(LocationFrameTest, AZoneGlintsEveryFiveToTenSecondsWhileOnTopAndUnpaused)
{
    enter();
    // With three zones each glint picks another one than the last: a glint is a change here.
    std::vector<int> glints;
    const Zone* last = quest().m_glint_zone;
    for (int t = 0; t < 40000; t += 50) {
        run(50);
        if (quest().m_glint_zone != last)
            glints.push_back(t + 50);
        last = quest().m_glint_zone;
    }
    ASSERT_GE(glints.size(), 4u);
    EXPECT_GE(glints[0], LocationFrame::glint_delay);
    EXPECT_LE(glints[0], LocationFrame::glint_delay + LocationFrame::glint_spread + 50);
    for (std::size_t i = 1; i < glints.size(); ++i) {
        EXPECT_GE(glints[i] - glints[i - 1], LocationFrame::glint_delay - 50);
        EXPECT_LE(glints[i] - glints[i - 1], LocationFrame::glint_delay + LocationFrame::glint_spread + 50);
    }

    // Paused, then covered by another frame: no glint, and they come back on top.
    talker->pause();
    run(30000);
    EXPECT_EQ(quest().m_glint_zone, last);
    talker->resume();
    SharedPtr<Frame> cover(new Frame(nullptr));
    manager().push(FrameFade(), cover);
    run(30000);
    EXPECT_EQ(quest().m_glint_zone, last);
    manager().pop(cover.get(), FrameFade());
    run(10000);
    EXPECT_NE(quest().m_glint_zone, last);
}

// ---- hint points -------------------------------------------------------------------------------

TEST_F(LocationFrameTest, HintPointsNameThingsInTheKnapsackSpritesOfTheRoomAndTheCloseButton)
{
    LocationFrame& f = enter();
    click_zone(1);
    std::vector<Vector2<int>> points;
    f.parse_hint_points("!pick *crate m !rope *nowhere", points);
    ASSERT_EQ(points.size(), 3u);
    Knapsack& knapsack = f.quest_panel().knapsack();
    Vector2<int> slot(knapsack.slot_step() / 2, knapsack.size().y / 2);
    knapsack.to_screen(slot);
    EXPECT_EQ(points[0], slot);
    EXPECT_EQ(points[1], zone_point(1));
    const Control& close = f.close_button();
    Vector2<int> middle(close.position().x + (close.size().x - 1) / 2, close.position().y + (close.size().y - 1) / 2);
    EXPECT_EQ(points[2], middle);
}

// A hint leaves from the quest panel's own hint button, wherever the skin puts it, and '?' names it.
TEST_F(LocationFrameTest, AHintFlightStartsAtTheQuestPanelsHintButton)
{
    LocationFrame& f = enter();
    Button& button = f.quest_panel().hint_button();
    Vector2<int> centre(button.size().x / 2, button.size().y / 2);
    button.to_screen(centre);
    std::vector<Vector2<int>> points;
    f.parse_hint_points("?", points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_LE(std::abs(points[0].x - centre.x) + std::abs(points[0].y - centre.y), 2) << points[0].x << "," << points[0].y;

    quest().m_hint_shown.emit("m");
    run(20);
    const Sprite* start = nullptr;
    for (const SharedPtr<Sprite>& s : f.layer().children())
        if (s && s->name() == StrCache("hint_start"))
            start = s.get();
    ASSERT_NE(start, nullptr);
    EXPECT_NEAR(start->world_position().x, float(points[0].x), 0.5f);
    EXPECT_NEAR(start->world_position().y, float(points[0].y), 0.5f);
}

} // namespace
} // namespace tev::test
