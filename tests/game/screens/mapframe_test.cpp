// The world map on the content's map frame and the fake clock: the fixture rooms of
// tests/data/mapframe.sdt placed on the map picture along y = 450, a location scene the test
// writes, small scripts in the quest engine's list (which locations have work left, the hints, the
// completion, exit chains), and the frame pushed on the game's frame manager under a UI over the
// window double.
#include "game/screens/mapframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/sound/sound.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/soundsprite.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/data/quest.h"
#include "game/screens/gameframe.h"
#include "game/screens/locationframe.h"
#include "game/screens/sceneframe.h"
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

constexpr int start_room = 8;
constexpr int hollow = 93; // no sprite on the map
constexpr int quiet = 94; // a location
constexpr int shaft = 88; // its own mission, and a location
constexpr int cave = 96; // a location, its map sprite named by the id alone
constexpr int far_room = 97; // linked to nothing

constexpr const char* k_map_ui_skin =
    "mf_window { name mf_window\n fullscreen false\n color_depth 32\n size \"(1024,768)\"\n fixed true }\n"
    "mf_ui { name mf_ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n";

Vector2<int> point_of(int room)
{
    switch (room) {
    case start_room: return {100, 450};
    case quiet: return {300, 450};
    case shaft: return {400, 450};
    case cave: return {700, 450};
    default: return {800, 450};
    }
}

// What the quest scripts of the tests answer: the locations with work left, the hints by room,
// the completion, and exits that send the player on from location to location.
struct MapScript {
    // A location new to the player has work in it.
    std::set<int> usable{start_room, quiet, shaft};
    std::multimap<int, std::string> hints;
    int total = 0;
    int done = 0;
    // Exits left to take: each location shown sends the player on to the other of the pair.
    int exits_left = 0;
    std::pair<int, int> pair{quiet, cave};
    std::size_t deepest_stack = 0;
    std::function<std::size_t()> stack;
    // Called with a mission's completion, as the scripts hear it.
    std::function<void(int code)> on_code;

    void operator()(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        switch (code) {
        case qc_location_usable: {
            auto* query = static_cast<QDLocationUsable*>(data);
            if (usable.count(query->m_location))
                query->m_usable = true;
            break;
        }
        case qc_get_hints: {
            auto* query = static_cast<QDGetHints*>(data);
            for (const auto& hint : hints)
                query->m_hints.insert(hint);
            break;
        }
        case qc_get_completion: {
            auto* query = static_cast<QDGetCompletion*>(data);
            query->m_total = total;
            query->m_done = done;
            break;
        }
        case qc_complete_mission:
            if (on_code)
                on_code(code);
            break;
        case qc_location_shown:
            if (stack)
                deepest_stack = std::max(deepest_stack, stack());
            if (exits_left > 0 && state->m_location) {
                --exits_left;
                const int here = quest->current_room();
                quest->exit_location(here == pair.first ? pair.second : pair.first);
            }
            break;
        default: break;
        }
    }
};

class MapFrameTest : public WholeLevelTest {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        const fs::path bin = tmp.path() / "bin";
        std::ifstream in(test_data_dir() / "mapframe.sdt");
        ASSERT_TRUE(in);
        overlay_skin(Skin::instance()->root(), *parse_skin(std::string(std::istreambuf_iterator<char>(in), {})));
        Skin::instance()->root().merge(*parse_skin(k_map_ui_skin));
        GameData::unload();
        GameData::load();
        write_scene(bin / "loc96" / "room.spr");
        SharedPtr<Field> board = build_level(parse_level_text(board_of(6, 6, "p1"), "m88.level"));
        write_board_map(*board, bin / "maps" / "m88.map");

        game.reset();
        game.emplace();
        fs::create_directories(tmp.path() / "user");
        game->profiles().load((tmp.path() / "user" / "game.cfg").string());
        game->profiles().create("tester");
        game->profiles().select("tester");
        player().new_game();

        window = SharedPtr<TestWindow>(new TestWindow(SkinPath("mf_window"), {1024, 768, 32, 60}));
        window->initialize();
        ui = SharedPtr<UI>(new UI(SkinPath("mf_ui"), window, &artist));
        Mainframe::instance()->register_service(ui);
        manager().set_path(SkinPath("ui.frame_manager"));
        ui->root()->attach(&manager());
        game->tooltip().set_path(SkinPath("controls.tooltip"));
        ui->root()->attach(&game->tooltip());

        script.stack = [this] { return manager().frame_count(); };
        trace.replace(quest(), {{"map", std::ref(script)}});
        crt_srand(1);
    }

    void TearDown() override
    {
        Mainframe::instance()->remove_task(owner_id(&script));
        while (manager().top())
            manager().pop(nullptr, FrameFade());
        frame = nullptr;
        game->tooltip().detach_from_parent();
        manager().detach_from_parent();
        Mainframe::instance()->unregister_service(ui);
        ui = nullptr;
        window = nullptr;
        WholeLevelTest::TearDown();
    }

    // A plain scene for the fixture's locations, with the child given.
    static void write_scene(const fs::path& file, const SharedPtr<Sprite>& child = SharedPtr<Sprite>())
    {
        SharedPtr<Sprite> scene(new Sprite);
        scene->set_size(Vector2<float>(1024.0f, 768.0f));
        if (child)
            scene->add_child(child);
        fs::create_directories(file.parent_path());
        const std::vector<u8> bytes = tools::sprite_bytes(scene);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static Quest& quest() { return GameData::quest(); }
    FrameManager& manager() { return game->frame_manager(); }
    Profile& player() { return *Profile::current(); }

    // The map pushed without a fade, and its start step run.
    MapFrame& show_map(const char* path = "frames.map_frame")
    {
        frame = SharedPtr<MapFrame>(new MapFrame(CIIndependent(SkinPath(path))));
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
    void click(Vector2<int> p)
    {
        move(p);
        ui->on_key(key_mouse_left, ks_press);
        ui->on_key(key_mouse_left, ks_release);
    }
    // Runs f on the frame on top once the scheduler has run for ms, inside whatever loop runs.
    void later(int ms, std::function<void()> f)
    {
        Mainframe::instance()->add_task(std::move(f), owner_id(&script), ms, Mainframe::run_once);
    }
    // Ends the game frame on top with the result, as its end of level would: a level that has
    // ended leaves no saved game behind.
    void end_game_later(int ms, GameState result, int* seen_mission = nullptr)
    {
        later(ms, [this, result, seen_mission] {
            auto* played = dynamic_cast<GameFrame*>(manager().top());
            if (!played) {
                ADD_FAILURE() << "no game frame on top";
                return unwind();
            }
            if (seen_mission)
                *seen_mission = played->m_mission;
            played->m_result = result;
            manager().pop(played, FrameFade());
            player().m_saved_level.clear();
        });
    }
    // Leaves the location on top (its room noted), as Escape would.
    void leave_location_later(int ms, int* seen_room = nullptr, std::function<void()> inside = {})
    {
        later(ms, [this, seen_room, inside] {
            auto* location = dynamic_cast<LocationFrame*>(manager().top());
            if (!location) {
                ADD_FAILURE() << "no location on top";
                return unwind();
            }
            if (seen_room)
                *seen_room = location->room();
            if (inside)
                inside();
            location->exit_location(-1);
        });
    }
    // Pops every frame above the map, so that no modal run is left waiting.
    void unwind()
    {
        while (manager().top() && manager().top() != frame.get())
            manager().pop(manager().top(), FrameFade());
    }

    std::string tooltip_text()
    {
        if (!game->tooltip().is_shown() || !game->tooltip().sprite())
            return "";
        auto* caption = dynamic_cast<TextSprite*>(game->tooltip().sprite()->find(StrCache("caption"), false));
        return caption ? caption->text() : "?";
    }
    int mark_state(int room, const char* state) { return frame->marks().at(room)->state(StrCache(state)); }
    bool mark_shown(int room) { return frame->marks().at(room)->visibility() == 0; }
    // How often the scripts saw the code.
    int seen(int code) const
    {
        return int(std::count_if(trace.calls.begin(), trace.calls.end(),
                                 [code](const ScriptCall& call) { return call.code == code; }));
    }

    ProbeArtist artist;
    SharedPtr<TestWindow> window;
    SharedPtr<UI> ui;
    SharedPtr<MapFrame> frame;
    MapScript script;
    ScriptTrace trace;
};

// ---- hover ---------------------------------------------------------------------------------------

TEST_F(MapFrameTest, HoverShowsTheRoomsTextAndTheCursorItsStateCalls)
{
    player().room_opened(cave) = true;
    script.usable.insert(cave);
    MapFrame& f = show_map();
    std::string caption;
    EXPECT_TRUE(f.main_panel().caption().find_var("caption", caption));
    EXPECT_EQ(caption, "{#rooms.map}");

    struct Case {
        const char* what;
        Vector2<int> at;
        int room;
        const char* tooltip;
        const char* cursor;
    };
    const Case cases[] = {
        {"reachable, never opened", point_of(quiet), quiet, "Quiet cave\n{#rooms.not_visited}", "move"},
        {"its own mission not won", point_of(shaft) + Vector2<int>(5, 0), shaft, "Test shaft\n{#rooms.not_visited}",
         "mission_move"},
        {"of two within reach the lower id", {350, 450}, shaft, "Test shaft\n{#rooms.not_visited}", "mission_move"},
        {"opened with work left", point_of(cave), cave, "Test cave", "move"},
        {"just within reach", point_of(cave) + Vector2<int>(0, 59), cave, "Test cave", "move"},
        {"60 pixels away", point_of(cave) + Vector2<int>(60, 0), -1, "", "default"},
        {"the current room", point_of(start_room), start_room, "{#location.room8}", "default"},
        {"closed", point_of(far_room), -1, "", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        move(c.at);
        EXPECT_EQ(f.hover_room(), c.room);
        EXPECT_EQ(tooltip_text(), c.tooltip);
        EXPECT_EQ(f.cursors().current(), StrCache(c.cursor));
    }

    // Finished: hovered, but no text and the plain cursor.
    script.usable.erase(cave);
    move(point_of(quiet));
    move(point_of(cave));
    EXPECT_EQ(f.hover_room(), cave);
    EXPECT_EQ(tooltip_text(), "");
    EXPECT_EQ(f.cursors().current(), StrCache("default"));
    // A room without a map sprite is never under the mouse, and its mark stands where the template
    // does.
    EXPECT_EQ(quest().room_status(hollow), rs_reachable);
    EXPECT_EQ(f.marks().at(hollow)->position(), f.mark()->position());
}

TEST_F(MapFrameTest, ALeftPressIsAlwaysTakenAndOnNoRoomDoesNothing)
{
    MapFrame& f = show_map();
    move({700, 340});
    EXPECT_EQ(f.hover_room(), -1);
    EXPECT_TRUE(f.on_button(key_mouse_left, ks_press));
    run(100);
    EXPECT_EQ(manager().top(), &f);
    EXPECT_EQ(player().m_current_room, start_room);
}

// ---- marks -------------------------------------------------------------------------------------

TEST_F(MapFrameTest, MarksShowWhereThePlayerStandsWhatIsNewAndWhatHasHints)
{
    script.hints = {{cave, "@96"}};
    player().room_opened(cave) = true;
    script.usable.insert(cave);
    MapFrame& f = show_map();

    // Where the player stands: the fish, two of them while the trap is not set.
    EXPECT_TRUE(mark_shown(start_room));
    EXPECT_EQ(mark_state(start_room, "fish"), 1);
    EXPECT_EQ(mark_state(start_room, "center"), 0);
    EXPECT_EQ(frame->marks().at(start_room)->state(StrCache("fish_count")), 1);
    EXPECT_EQ(f.marks().at(start_room)->position(), Vector2<float>(100.0f, 450.0f));
    // Reachable and new: the centre and the sign of interest.
    EXPECT_TRUE(mark_shown(quiet));
    EXPECT_EQ(mark_state(quiet, "center"), 1);
    EXPECT_EQ(mark_state(quiet, "intrest"), 1);
    EXPECT_EQ(mark_state(quiet, "fish"), 0);
    // Opened, with a hint.
    EXPECT_EQ(mark_state(cave, "center"), 0);
    EXPECT_EQ(mark_state(cave, "intrest"), 1);
    // Closed: no mark, and the room's sprite hidden.
    EXPECT_FALSE(mark_shown(far_room));
    EXPECT_NE(f.room_sprite(far_room)->visibility(), 0);

    // Hover rings the mark.
    move(point_of(quiet));
    EXPECT_EQ(mark_state(quiet, "circle"), 1);
    move({700, 400});
    EXPECT_EQ(mark_state(quiet, "circle"), 0);

    // Finished and not the current room: the mark goes.
    script.usable.erase(cave);
    script.hints.clear();
    f.refresh_map();
    EXPECT_FALSE(mark_shown(cave));

    // The trap set: one fish.
    quest().m_global_tags[gt_trap]->set(&quest(), 1);
    f.refresh_map();
    EXPECT_EQ(f.marks().at(start_room)->state(StrCache("fish_count")), 0);
}

TEST_F(MapFrameTest, MarksOpenAtTheStartShowWithoutEffectAndLaterOnesPlayIt)
{
    MapFrame& f = show_map();
    EXPECT_TRUE(f.appear_effects());
    auto effects = [](Sprite* s) {
        return std::count_if(s->controllers().begin(), s->controllers().end(), [](const auto& c) { return bool(c); });
    };
    EXPECT_EQ(effects(f.marks().at(start_room).get()), 0);
    EXPECT_EQ(effects(f.marks().at(quiet).get()), 0);
    EXPECT_FALSE(mark_shown(far_room));
    // The far room becomes reachable: its mark and its sprite appear.
    GameData::instance()->room(far_room).m_links.insert(start_room);
    GameData::instance()->room(start_room).m_links.insert(far_room);
    quest().notify_map_changed();
    run(10);
    EXPECT_TRUE(mark_shown(far_room));
    EXPECT_EQ(effects(f.marks().at(far_room).get()), 1);
    EXPECT_EQ(f.room_sprite(far_room)->visibility(), 0);
    // The room grows and fades in (the ways drawn to it with it), and a glow lights up over it.
    EXPECT_EQ(effects(f.room_sprite(far_room)), 2);
    EXPECT_NE(f.room_sprite(far_room)->find(StrCache("opened_glow"), false), nullptr);
}

// ---- completion ----------------------------------------------------------------------------------

TEST_F(MapFrameTest, TheCompletionGaugeShowsAnEasedShareInTenths)
{
    MapFrame& f = show_map();
    ASSERT_TRUE(f.sprite());
    EXPECT_EQ(f.sprite()->state(StrCache("progress")), 1);
    struct Case {
        int total, done;
        int shown, stage;
    };
    // 0 %, 50 %, 100 %: total - 1 steps, the last one counting as the whole.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{3, 1, 37, 3}, Case{2, 1, 100, 10}}) {
        SCOPED_TRACE(c.shown);
        script.total = c.total;
        script.done = c.done;
        f.refresh_map();
        EXPECT_EQ(f.shown_completion(), c.shown);
        EXPECT_EQ(f.sprite()->state(StrCache("stage")), c.stage);
        move({901, 131});
        move({900, 130});
        EXPECT_EQ(tooltip_text(), std::to_string(c.shown) + "% {#rooms.completed}");
    }
    move({700, 400});
    EXPECT_EQ(tooltip_text(), "");
}

// ---- a skin without its parts -------------------------------------------------------------------

// A map frame of the content's parts, the picture, the mark or the gauge's "progress" child left out.
std::string partial_frame(const std::string& name, bool map, bool mark, bool progress)
{
    std::string text =
        "frames { " + name + " : control {\n sx 0\n sy 0\n sx_snap relative\n sy_snap relative\n music \"empty\"\n";
    text += progress ? " sprite \"data/map/map_progress.spr\"\n" : " sprite \"\"\n";
    text += " cursor {\n  default : map_cursor {}\n  move : map_cursor {}\n  mission_move : map_cursor {}\n }\n";
    text += " blocker : dialog {\n  sx 0\n  sy 0\n  sx_snap relative\n  sy_snap relative\n }\n";
    if (map)
        text += " map [class tev::Sprite] : sprite {\n  room8 <child> : map_room { position \"(100,450)\" }\n"
                "  room94 <child> : map_room { position \"(300,450)\" }\n }\n";
    if (mark)
        text += " mark \"data/map/map_mark.spr\"\n";
    return text + "} }\n";
}

TEST_F(MapFrameTest, AFrameWithoutItsMapMarkOrGaugeLogsItAndRunsWithoutIt)
{
    Skin::instance()->root().merge(*parse_skin(partial_frame("no_map", false, true, true)));
    Skin::instance()->root().merge(*parse_skin(partial_frame("no_mark", true, false, true)));
    Skin::instance()->root().merge(*parse_skin(partial_frame("no_progress", true, true, false)));
    struct Case {
        const char* path;
        const char* logged;
        int hovered; // the room under the mouse at room 94's point
        bool marks;
        bool gauge_tooltip;
    };
    for (const Case& c : {Case{"frames.no_map", "has no \"map\"", -1, true, true},
                          Case{"frames.no_mark", "has no \"mark\"", quiet, false, true},
                          Case{"frames.no_progress", "has no \"progress\"", quiet, true, false}}) {
        SCOPED_TRACE(c.path);
        errors.emplace("error");
        MapFrame& f = show_map(c.path);
        EXPECT_NE(error_text().find(c.logged), std::string::npos) << error_text();
        move(point_of(quiet));
        EXPECT_EQ(f.hover_room(), c.hovered);
        EXPECT_EQ(f.marks().empty(), !c.marks);
        if (c.marks) {
            // Without a room sprite the mark stands where the template does.
            const Vector2<float> at =
                f.map() ? Vector2<float>(point_of(start_room).x, point_of(start_room).y) : f.mark()->position();
            EXPECT_EQ(f.marks().at(start_room)->position(), at);
            EXPECT_EQ(mark_state(start_room, "fish"), 1);
        }
        move({901, 131});
        move({900, 130});
        EXPECT_EQ(tooltip_text(), c.gauge_tooltip ? "0% {#rooms.completed}" : "");
        run(100);
        EXPECT_EQ(manager().top(), &f);
        manager().pop(&f, FrameFade());
        frame = nullptr;
    }
}

// ---- missions ----------------------------------------------------------------------------------

TEST_F(MapFrameTest, ARoomsOwnMissionMustBeWonBeforeTheRoomOpens)
{
    MapFrame& f = show_map();
    // Lost: the room stays reachable and closed, and the quest hears nothing.
    int played = -1;
    end_game_later(500, gs_fail, &played);
    click(point_of(shaft));
    run(100);
    EXPECT_EQ(played, shaft);
    EXPECT_EQ(manager().top(), &f);
    EXPECT_EQ(quest().room_status(shaft), rs_reachable);
    EXPECT_FALSE(Quest::room_opened(shaft));
    EXPECT_EQ(seen(qc_complete_mission), 0);

    // Won: opened, current, the win told, and then its location entered.
    std::vector<int> order;
    int entered = -1;
    end_game_later(500, gs_win);
    leave_location_later(3000, &entered, [&] {
        for (const ScriptCall& call : trace.calls)
            if (call.code == qc_complete_mission || call.code == qc_load_location)
                order.push_back(call.code);
    });
    click(point_of(shaft));
    run(1000);
    EXPECT_EQ(entered, shaft);
    EXPECT_EQ(order, (std::vector<int>{qc_complete_mission, qc_load_location}));
    EXPECT_TRUE(Quest::room_opened(shaft));
    EXPECT_EQ(player().m_current_room, shaft);
    EXPECT_EQ(manager().top(), &f);
    EXPECT_EQ(mark_state(shaft, "fish"), 1);
}

TEST_F(MapFrameTest, AMissionTheQuestStartsWhileTheMapIsCoveredIsIgnored)
{
    MapFrame& f = show_map();
    SharedPtr<Frame> cover(new Frame(nullptr));
    manager().push(FrameFade(), cover);
    quest().start_mission(shaft);
    run(100);
    EXPECT_EQ(manager().top(), cover.get());
    manager().pop(cover.get(), FrameFade());
    int played = -1;
    end_game_later(500, gs_play, &played);
    quest().start_mission(shaft);
    run(1000);
    EXPECT_EQ(played, shaft);
    EXPECT_EQ(manager().top(), &f);
}

// ---- starting ----------------------------------------------------------------------------------

TEST_F(MapFrameTest, AProfileSavedInALocationReopensItAndOneWithASavedLevelPlaysItFirst)
{
    player().room_opened(cave) = true;
    player().m_current_room = cave;
    player().m_in_location = true;
    int location_room = -1;
    leave_location_later(500, &location_room);
    MapFrame& f = show_map();
    run(1500);
    EXPECT_EQ(location_room, cave);
    EXPECT_EQ(manager().top(), &f);
    EXPECT_EQ(seen(qc_map_shown), 1);
    frame = nullptr;
    while (manager().top())
        manager().pop(nullptr, FrameFade());

    // A saved level, out of any location: mission 0 before the map is told shown.
    player().m_in_location = false;
    {
        SharedPtr<Field> field(new Field);
        field->load_level(shaft);
        field->start_new();
        field->settle_items();
        MemBuffer out;
        BStream w(&out);
        write_shared(w, field.get());
        const std::vector<u8> bytes = out.data();
        player().m_saved_level.assign(bytes.begin(), bytes.end());
    }
    trace.clear();
    int shown_before = -1;
    int resumed = -1;
    later(499, [&] { shown_before = seen(qc_map_shown); });
    end_game_later(500, gs_play, &resumed);
    show_map();
    run(1000);
    EXPECT_EQ(shown_before, 0);
    EXPECT_EQ(resumed, shaft);
}

TEST_F(MapFrameTest, WhileTheQuestIsBusyTheBlockerCoversTheMapAndNoRoomIsHovered)
{
    MapFrame& f = show_map();
    move(point_of(quiet));
    EXPECT_EQ(f.hover_room(), quiet);
    quest().begin_busy();
    quest().m_busy(true);
    EXPECT_EQ(f.blocker().parent(), &f);
    EXPECT_EQ(f.hover_room(), -1);
    EXPECT_FALSE(game->tooltip().is_shown());
    move(point_of(cave));
    EXPECT_EQ(f.hover_room(), -1);
    quest().end_busy();
    quest().m_busy(false);
    // Uncovered, the room under the mouse is hovered again.
    EXPECT_EQ(f.blocker().parent(), nullptr);
    EXPECT_EQ(f.hover_room(), cave);
    move(point_of(quiet));
    EXPECT_EQ(f.hover_room(), quiet);
}

TEST_F(MapFrameTest, TheEndOfTheStoryLeavesTheMapThroughATwoSecondBlackFade)
{
    // The title under the map.
    SharedPtr<Frame> title(new Frame(nullptr));
    manager().push(FrameFade(), title);
    MapFrame& f = show_map();
    quest().clear_items();
    run(10);
    EXPECT_FALSE(manager().contains(&f));
    EXPECT_EQ(manager().top(), title.get());
    // Through black at the middle of its two seconds.
    EXPECT_FLOAT_EQ(manager().fade().colors.end_time(), 2.0f);
    EXPECT_EQ(manager().fade().colors.value(1.0f), Color(0.0f, 0.0f, 0.0f, 1.0f));
}

// ---- walking -----------------------------------------------------------------------------------

TEST_F(MapFrameTest, AnExitChainGoesFromLocationToLocationWithoutStoppingOnTheMap)
{
    player().room_opened(quiet) = true;
    script.exits_left = 50;
    int last = -1;
    leave_location_later(120000, &last);
    show_map();
    trace.clear();
    click(point_of(quiet));
    run(1000);
    EXPECT_EQ(script.exits_left, 0);
    // 50 exits from 94: the last one leads back to 94.
    EXPECT_EQ(last, quiet);
    EXPECT_EQ(player().m_current_room, quiet);
    EXPECT_EQ(seen(qc_load_location), 51);
    EXPECT_EQ(seen(qc_map_shown), 1);
    // One location over the map at a time: no modal run waits under another.
    EXPECT_EQ(script.deepest_stack, 2u);
}

// A location whose scene cannot be loaded (its sprite file, or a picture or a sound in it) is not
// entered: the error channel names the room, the file and the cause, the player is told on the map
// and stays there, the profile as it was.
TEST_F(MapFrameTest, ALocationWhoseSceneCannotBeLoadedIsToldAndThePlayerStaysOnTheMap)
{
    const fs::path scene = tmp.path() / "bin" / "loc96" / "room.spr";
    const auto scene_with = [&](Sprite* child) {
        fs::remove(scene);
        write_scene(scene, SharedPtr<Sprite>(child));
    };
    const struct {
        const char* what;
        std::function<void()> damage;
        const char* named;
    } cases[] = {
        {"its sprite file", [&] { fs::remove(scene); }, "loc96/room.spr"},
        {"a picture in it",
         [&] {
             auto* wall = new ImageSprite;
             wall->set_texture(ResHandle<Texture>("loc96/wall.png"));
             scene_with(wall);
             blank_textures->missing.insert("loc96/wall.png");
         },
         "loc96/wall.png"},
        {"a sound in it",
         [&] {
             auto* drip = new SoundSprite;
             drip->set_sample(ResHandle<Sample>("loc96/drip.wav"));
             scene_with(drip);
         },
         "loc96/drip.wav"},
    };
    MapFrame& f = show_map();
    int told = 0;
    Mainframe::instance()->add_task(
        [&] {
            for (Control* c : ui->root()->children())
                if (auto* m = dynamic_cast<MessageDialog*>(c); m && m->result() == Dialog::result_none()) {
                    EXPECT_EQ(m->path().str(), "dialogs.level_unplayable");
                    ++told;
                    m->end(Dialog::result_ok());
                }
        },
        owner_id(&script), 10, Mainframe::periodic);
    const std::map<int, bool> rooms = player().m_rooms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        // The scene is read again.
        Res::instance()->unload(make_type_filter(rtti::TypeName<Sprite>::get()));
        errors.reset();
        errors.emplace("error");
        trace.clear();
        const int before = told;
        click(point_of(quiet));
        run(100);
        EXPECT_EQ(told, before + 1);
        EXPECT_EQ(manager().top(), &f);
        EXPECT_TRUE(errors->contains(std::string("Location 94 cannot be entered: file \"") + c.named + "\": "))
            << errors->text();
        EXPECT_EQ(player().m_current_room, start_room);
        EXPECT_EQ(player().m_rooms, rooms);
        EXPECT_FALSE(player().m_in_location);
        EXPECT_EQ(seen(qc_load_location), 0);
    }
    // Whole again, the location opens.
    write_scene(scene);
    Res::instance()->unload(make_type_filter(rtti::TypeName<Sprite>::get()));
    int entered = -1;
    leave_location_later(500, &entered);
    click(point_of(quiet));
    run(1000);
    EXPECT_EQ(entered, quiet);
    EXPECT_EQ(player().m_current_room, quiet);
}

// A picture a location needs that cannot be loaded is told wherever it is first needed, also when
// the location's files were loaded ahead (as the load frame loads a room's group once the player
// can reach it): on entering, in a part of the scene only a state shows, after the room's own
// mission is won, and when a save made inside the location resumes. The player is told and is on
// the map; a won board is in game.cfg before its room is loaded.
TEST_F(MapFrameTest, ALocationsPictureThatCannotBeLoadedIsToldWhereverItIsFirstNeeded)
{
    const fs::path bin = tmp.path() / "bin";
    const fs::path scene = bin / "loc96" / "room.spr";
    std::ofstream(bin / "scenes.reg") << "TYPE \"class tev::Sprite\"\nRES \"loc96/room.spr\" 0\n#EOF#\n";
    const auto damage = [&](bool only_in_a_state) {
        auto* wall = new ImageSprite;
        wall->set_texture(ResHandle<Texture>("loc96/wall.png"));
        if (only_in_a_state)
            wall->set_hidden(true);
        fs::remove(scene);
        write_scene(scene, SharedPtr<Sprite>(wall));
        blank_textures->missing.insert("loc96/wall.png");
        Res& res = *Res::instance();
        res.unload(make_type_filter(rtti::TypeName<Sprite>::get()));
        res.read_register(FilePath("scenes.reg"));
        res.preload(make_type_filter(rtti::TypeName<Sprite>::get()));
    };
    // The player as game.cfg holds them; reading the file makes its profile current, so the
    // game's own is made current again.
    const auto saved = [&] {
        Profile* playing = Profile::current();
        Profile read;
        {
            ProfileManager file;
            EXPECT_EQ(file.load((tmp.path() / "user" / "game.cfg").string()), 0);
            if (Profile* tester = file.find("tester"))
                read = *tester;
        }
        if (playing)
            playing->apply();
        return read;
    };
    int told = 0;
    Mainframe::instance()->add_task(
        [&] {
            if (!frame)
                return;
            for (Control* c : ui->root()->children())
                if (auto* m = dynamic_cast<MessageDialog*>(c); m && m->result() == Dialog::result_none()) {
                    EXPECT_EQ(m->path().str(), "dialogs.level_unplayable");
                    ++told;
                    m->end(Dialog::result_ok());
                }
        },
        owner_id(&script), 10, Mainframe::periodic);
    const auto told_on_the_map = [&](int before) {
        EXPECT_EQ(told, before + 1);
        EXPECT_EQ(manager().top(), frame.get());
        EXPECT_TRUE(errors->contains("cannot be entered: file \"loc96/wall.png\": ")) << errors->text();
        EXPECT_FALSE(player().m_in_location);
        EXPECT_EQ(seen(qc_load_location), 0);
    };
    const struct {
        const char* what;
        bool only_in_a_state;
    } entering[] = {{"on entering", false}, {"in a part only a state shows", true}};
    show_map();
    for (const auto& c : entering) {
        SCOPED_TRACE(c.what);
        damage(c.only_in_a_state);
        errors.reset();
        errors.emplace("error");
        trace.clear();
        const int before = told;
        click(point_of(quiet));
        run(100);
        told_on_the_map(before);
        EXPECT_EQ(player().m_current_room, start_room);
    }
    {
        SCOPED_TRACE("after its own mission is won");
        damage(false);
        errors.reset();
        errors.emplace("error");
        trace.clear();
        bool won_in_the_file = false;
        script.on_code = [&](int code) {
            if (code == qc_complete_mission)
                won_in_the_file = saved().room_opened(shaft);
        };
        const int before = told;
        end_game_later(500, gs_win);
        click(point_of(shaft));
        run(1000);
        told_on_the_map(before);
        EXPECT_TRUE(won_in_the_file);
        EXPECT_TRUE(saved().room_opened(shaft));
        EXPECT_EQ(saved().m_current_room, shaft);
        script.on_code = nullptr;
    }
    {
        SCOPED_TRACE("resuming a save made inside it");
        player().m_current_room = cave;
        player().room_opened(cave) = true;
        player().m_in_location = true;
        frame = nullptr;
        while (manager().top())
            manager().pop(nullptr, FrameFade());
        damage(false);
        errors.reset();
        errors.emplace("error");
        trace.clear();
        const int before = told;
        show_map();
        run(100);
        told_on_the_map(before);
        EXPECT_EQ(player().m_current_room, cave);
    }
}

TEST_F(MapFrameTest, HintPointsNameRoomsOnTheMap)
{
    MapFrame& f = show_map();
    std::vector<Vector2<int>> points;
    f.parse_hint_points("@96 @93 @94", points);
    EXPECT_EQ(points, (std::vector<Vector2<int>>{point_of(cave), point_of(quiet)}));
}

// ---- play ----------------------------------------------------------------------------------------

TEST_F(MapFrameTest, PlayBeginsANewGameWithTheStoryThenShowsTheMapAndReturnsWhenItHasLeft)
{
    // No current profile: "default" is made, its game begun, the story shown, then the map.
    game->profiles().remove("tester");
    ASSERT_EQ(Profile::current(), nullptr);
    // Pictures of two story scenes in the register: the opening scene's names alone load for it.
    const std::vector<std::string> story_names{"data/story/0/a.png", "data/story/01/b.png", "data/story/1/c.png"};
    {
        std::ofstream reg(tmp.path() / "bin" / "story.reg");
        reg << "TYPE \"class tev::Texture\"\n";
        for (const std::string& name : story_names)
            reg << "RES \"" << name << "\" 0\n";
    }
    Res::instance()->read_register(FilePath("story.reg"));
    const auto loaded_story = [&] {
        std::vector<std::string> loaded;
        for (const std::string& name : story_names)
            if (Res::instance()->find_record(ResKey(rtti::TypeName<Texture>::get(), ResID(name))).lock())
                loaded.push_back(name);
        return loaded;
    };
    ASSERT_TRUE(loaded_story().empty());
    std::vector<std::string> seen;
    std::vector<std::string> loaded_with_story;
    int story_scene = -2;
    later(3000, [&] {
        auto* story = dynamic_cast<SceneFrame*>(manager().top());
        seen.push_back(story ? "story" : "other");
        story_scene = game->m_scene;
        loaded_with_story = loaded_story();
        if (story)
            manager().pop(story, FrameFade());
    });
    later(6000, [&] {
        auto* map = dynamic_cast<MapFrame*>(manager().top());
        seen.push_back(map ? "map" : "other");
        if (map)
            manager().pop(map, FrameFade());
        unwind();
    });
    Game::play();
    EXPECT_EQ(seen, (std::vector<std::string>{"story", "map"}));
    EXPECT_EQ(story_scene, 0);
    EXPECT_EQ(loaded_with_story, (std::vector<std::string>{"data/story/0/a.png", "data/story/01/b.png"}));
    EXPECT_EQ(game->m_scene, -1);
    ASSERT_NE(Profile::current(), nullptr);
    EXPECT_EQ(game->profiles().m_current_name, "default");
    EXPECT_TRUE(player().game_started());
    EXPECT_EQ(manager().top(), nullptr);

    // A game begun: straight to the map.
    seen.clear();
    later(3000, [&] {
        auto* map = dynamic_cast<MapFrame*>(manager().top());
        seen.push_back(map ? "map" : "other");
        if (map)
            manager().pop(map, FrameFade());
        unwind();
    });
    Game::play();
    EXPECT_EQ(seen, (std::vector<std::string>{"map"}));
}

} // namespace
} // namespace tev::test
