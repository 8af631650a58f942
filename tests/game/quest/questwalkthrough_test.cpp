// A walk through a small game on the screens' double: from a new game to the map, into a room
// through an open way, a thing found, two things combined into a way, a mission won and the room
// left. Everything the engine told the screens and every script call is checked, and so is what
// the walk left in the profile.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "engine/sprites/sprite.h"
#include "game/data/quest.h"
#include "game/data/questtag.h"
#include "game/data/questtrigger.h"
#include "game/data/zone.h"
#include "tests/support/questharness.h"
#include "tests/support/questscreens.h"

namespace tev {
namespace {

using Lines = std::vector<std::string>;
using test::ScriptCall;

// Room 1, the cellar: a chest holds a rope and a rock; tied together they bridge the way down to
// room 5 and show the door, through which a mission is played.
struct Cellar {
    QuestTag bridge{"quest.1", "bridge", 0};
    Zone chest{"quest.1", "chest", Zone::active, ""};
    Zone door{"quest.1", "door", Zone::hidden, ""};
    ClickTrigger open_chest{"quest.1.t1", &chest};
    CombineTrigger tie{"quest.1.t2", StrCache("rope"), StrCache("rock")};
    ClickTrigger go_down{"quest.1.t3", &door};

    void operator()(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        // The way this room owns is asked about from anywhere.
        if (code == qc_rooms_connected)
            static_cast<QDRoomsConnected*>(data)->require_tag(5, 8, &bridge);
        if (!quest->in_location(code, 1, data))
            return;
        bridge.init(code);
        chest.handle(data, code, state);
        door.handle(data, code, state);
        if (code > qc_get_completion)
            return;
        SharedPtr<Sprite> none;

        TriggerState s;
        open_chest.check(s, code, state);
        if (s.m_enabled && s.m_fired) {
            chest.set_state(Zone::hidden);
            quest->give_thing(StrCache("rope"), none);
            quest->give_thing(StrCache("rock"), none);
        }
        open_chest.update(1, code, data, state, s);

        s = TriggerState();
        tie.check(s, code, data, state);
        if (s.m_enabled && s.m_fired) {
            quest->remove_thing(StrCache("rope"));
            quest->remove_thing(StrCache("rock"));
            bridge.set(quest, 1);
            door.set_state(Zone::active);
            quest->add_task(StrCache("task_down"));
        }
        tie.update(1, code, data, state, s);

        s = TriggerState();
        go_down.check(s, code, state);
        if (s.m_enabled && s.m_fired)
            quest->start_mission(801);
        go_down.update(1, code, data, state, s);
    }
};

// Anywhere: winning mission 801 earns a key and changes the map.
struct Rewards {
    MissionTrigger won{"quest.r.t1", 801, gs_win};

    void operator()(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        if (code > qc_get_completion)
            return;
        TriggerState s;
        won.check(s, code, data, state);
        if (s.m_enabled && s.m_fired) {
            SharedPtr<Sprite> none;
            quest->give_thing(StrCache("key"), none);
            quest->notify_map_changed();
        }
        won.update(-1, code, data, state, s);
    }
};

class QuestWalkthrough : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(),
                      {{"cellar", [this](Quest* q, QuestState* s, int c, QuestData* d) { cellar(q, s, c, d); }},
                       {"rewards", [this](Quest* q, QuestState* s, int c, QuestData* d) { rewards(q, s, c, d); }}});
        screens.emplace(quest());
        screens->location(1, {"chest", "door"});
    }
    void TearDown() override
    {
        screens.reset();
        QuestTest::TearDown();
    }
    // The script trace since the last call, as "script:code" entries, then cleared.
    Lines calls()
    {
        Lines out;
        for (const ScriptCall& call : trace.calls)
            out.push_back(call.script + ":" + std::to_string(call.code));
        trace.clear();
        return out;
    }
    // The signals since the last call, then cleared.
    Lines taken()
    {
        Lines out = signals->lines;
        signals->clear();
        return out;
    }

    Cellar cellar;
    Rewards rewards;
    std::optional<test::QuestScreens> screens;
};

TEST_F(QuestWalkthrough, FromANewGameThroughARoomAndAMission)
{
    // What the walk changes in the profile.
    struct Progress {
        std::map<std::string, int> tags;
        std::vector<std::pair<StrCache, int>> knapsack;
        std::vector<StrCache> tasks;
        std::map<int, bool> rooms;
    };
    const auto progress = [this] {
        return Progress{profile.m_tags, profile.m_slots, profile.m_tasks, profile.m_rooms};
    };

    profile.new_game(); // now with the two scripts in place
    const Progress before = progress();
    calls();
    taken();

    screens->show_map();
    EXPECT_EQ(calls(), (Lines{"cellar:1", "rewards:1", "cellar:2", "rewards:2"}));
    EXPECT_EQ(taken(), (Lines{"busy(true)", "busy(false)", "busy(true)", "busy(false)"}));
    EXPECT_EQ(quest().room_status(1), rs_reachable);
    EXPECT_EQ(quest().room_status(5), rs_closed); // the cellar's bridge is not built
    calls();

    // Into the cellar: the way asked about for the status, the route out and the route back.
    screens->go_to_room(1);
    EXPECT_EQ(calls(),
              (Lines{"cellar:22", "rewards:22", "cellar:22", "rewards:22", "cellar:22", "rewards:22", "cellar:3",
                     "rewards:3", "cellar:4", "rewards:4"}));
    EXPECT_EQ(taken(), (Lines{"busy(true)", "busy(false)", "music_changed()", "busy(true)", "busy(false)"}));
    EXPECT_EQ(quest().current_room(), 1);

    // The chest gives a rope and a rock; each gift reaches every script before the click goes on.
    screens->click("chest");
    EXPECT_EQ(calls(),
              (Lines{"cellar:19", "rewards:19", "cellar:6", "cellar:12", "rewards:12", "cellar:12", "rewards:12",
                     "rewards:6"}));
    EXPECT_EQ(taken(), (Lines{"busy(true)", "thing_given(rope, 0, -)", "thing_given(rock, 1, -)", "busy(false)"}));

    // The rope taken up, then tied to the rock: the bridge is built and the door shows.
    screens->click_thing(StrCache("rope"));
    EXPECT_EQ(taken(), (Lines{"busy(true)", "held_thing_changed(rope)", "busy(false)"}));
    screens->click_thing(StrCache("rock"));
    EXPECT_EQ(calls(), (Lines{"cellar:7", "rewards:7", "cellar:7", "cellar:9", "rewards:9", "rewards:7"}));
    EXPECT_EQ(taken(),
              (Lines{"busy(true)", "held_thing_changed()", "thing_removed(rope)", "thing_removed(rock)",
                     "task_added(task_down)", "busy(false)"}));
    EXPECT_EQ(quest().room_status(5), rs_reachable);
    calls();

    // Through the door a mission is played and won; the reward comes once the click is over.
    screens->click("door");
    EXPECT_EQ(calls(), (Lines{"cellar:19", "rewards:19", "cellar:6", "rewards:6"}));
    EXPECT_EQ(taken(), (Lines{"busy(true)", "start_mission(801)", "busy(false)"}));
    screens->settle();
    EXPECT_EQ(calls(), (Lines{"cellar:11", "rewards:11", "cellar:12", "rewards:12"}));
    EXPECT_EQ(taken(), (Lines{"busy(true)", "thing_given(key, 0, -)", "map_changed()", "busy(false)"}));

    screens->close_location();
    EXPECT_EQ(calls(), (Lines{"cellar:5", "rewards:5", "cellar:2", "rewards:2"}));
    EXPECT_EQ(taken(), (Lines{"busy(true)", "busy(false)", "busy(true)", "busy(false)"}));
    EXPECT_EQ(screens->record, (Lines{"map shown", "enter 1", "mission 801 = 5", "map changed", "exit -1"}));
    EXPECT_EQ(quest().m_state.m_location, nullptr);

    const Progress after = progress();
    std::map<std::string, std::pair<int, int>> tags; // key -> before (-1: absent), after
    for (const auto& [key, value] : after.tags) {
        const auto it = before.tags.find(key);
        const int old = it == before.tags.end() ? -1 : it->second;
        if (old != value)
            tags[key] = {old, value};
    }
    EXPECT_EQ(tags,
              (std::map<std::string, std::pair<int, int>>{{"quest.1.bridge", {0, 1}},
                                                          {"quest.1.chest.state", {2, 0}},
                                                          {"quest.1.door.state", {0, 2}},
                                                          {"quest.1.t1", {0, 1}},
                                                          {"quest.1.t2", {0, 1}},
                                                          {"quest.1.t3", {0, 1}},
                                                          {"quest.r.t1", {0, 1}}}));
    EXPECT_EQ(before.tags.size(), after.tags.size());
    EXPECT_TRUE(before.knapsack.empty());
    EXPECT_EQ(after.knapsack, (std::vector<std::pair<StrCache, int>>{{StrCache("key"), 1}}));
    EXPECT_TRUE(before.tasks.empty());
    EXPECT_EQ(after.tasks, (std::vector<StrCache>{StrCache("task_down")}));
    EXPECT_EQ(before.rooms, (std::map<int, bool>{{8, true}}));
    // Asking for room 5's status stored its flag, not opened.
    EXPECT_EQ(after.rooms, (std::map<int, bool>{{1, true}, {5, false}, {8, true}}));
    EXPECT_EQ(profile.m_current_room, 1);
    EXPECT_FALSE(profile.m_in_location);
    EXPECT_EQ(quest().completion_percent(), 100);
}

} // namespace
} // namespace tev
