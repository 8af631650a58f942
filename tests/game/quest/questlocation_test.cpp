// Where the engine stands: start, a new game, the location guards of the scripts, and the cursor
// ids the engine and the screens share.
#include <gtest/gtest.h>

#include <set>

#include "game/data/quest.h"
#include "game/data/questcursor.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

using QuestLocationGuard = test::QuestTest;

// Follows the engine's idea of where the player is: starting, resetting, entering a location and
// leaving it again. Scripts ask in_location whether a message concerns their room, and the answer
// depends on the code, the current location, the opened rooms and the message's own data. The last
// two tests need no engine and pin the pointer codes and the cursor ids.
TEST_F(QuestLocationGuard, StartPostsCodeOneBeforeTheQuestCountsAsStarted)
{
    // Starts as true, so the false checked below must have been written by the script during the
    // start event.
    bool started_during = true;
    Sprite* scene_during = nullptr;
    trace.replace(quest(), {{"look", [&](Quest*, QuestState* s, int code, QuestData*) {
                                 if (code == qc_start) {
                                     started_during = s->m_started;
                                     scene_during = s->m_map_scene;
                                 }
                             }}});
    test::QuestLocation map(0, {});
    quest().start(map.holder.sprite.get());
    EXPECT_FALSE(started_during);
    EXPECT_EQ(scene_during, map.holder.sprite.get());
    EXPECT_TRUE(quest().m_state.m_started);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

TEST_F(QuestLocationGuard, ResetBeginsANewGameButKeepsTheAlarms)
{
    Quest& q = quest();
    test::QuestLocation room(8, {"door"});
    q.start(nullptr);
    enter(&room);
    q.m_state.m_held_thing = StrCache("key");
    // Added while the clock stands at 0, so it is due at 500. The reset puts the clock back from
    // 100 to 0 but leaves that 500 as it is, so the alarm has its full time to run again.
    q.add_alarm(StrCache("bell"), 500);
    q.update(100);
    q.m_global_tags[gt_hiding]->set(&q, 3);
    // With the rooms emptied, the entry for room 8 found below can only come from the reset.
    profile.m_rooms.clear();
    signals->clear();
    trace.clear();

    q.reset(profile);
    EXPECT_FALSE(q.m_state.m_started);
    EXPECT_EQ(q.m_state.m_location, nullptr);
    EXPECT_TRUE(q.m_state.m_held_thing.empty());
    EXPECT_EQ(q.m_state.m_mouse.x, -1.0f);
    EXPECT_EQ(q.m_clock, 0);
    EXPECT_TRUE(profile.m_rooms.at(8));
    EXPECT_EQ(profile.m_tags.at("quest.hiding"), 0);
    // The reset sends a busy pair but calls no script, so a script cannot count on a message to
    // clear what it keeps for itself.
    EXPECT_EQ(trace.calls, (std::vector<test::ScriptCall>{}));
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"})); // no held-thing signal
    ASSERT_EQ(q.m_alarms.size(), 1u);
    EXPECT_EQ(q.m_alarms.front().m_due, 500);
}

TEST_F(QuestLocationGuard, InLocation)
{
    Quest& q = quest();
    profile.m_rooms[5] = true;
    test::QuestLocation room3(3, {});
    QDLocationUsable usable;
    usable.m_location = 5;
    QDGetHints here;
    QDGetHints all;
    all.m_all = true;

    // On the map.
    for (int code : {0, 1, 11, 13, 17})
        EXPECT_TRUE(q.in_location(code, 4, nullptr)) << code;
    // This query names its own location, and that is compared with the script's room: m_location
    // is 5, so 5 matches and 3 does not.
    EXPECT_TRUE(q.in_location(qc_location_usable, 5, &usable));
    EXPECT_FALSE(q.in_location(qc_location_usable, 3, &usable));
    EXPECT_TRUE(q.in_location(qc_get_hints, 5, &here)); // on the map: the opened rooms
    EXPECT_FALSE(q.in_location(qc_get_hints, 3, &here));
    EXPECT_EQ(profile.m_rooms.count(3), 0u); // asking creates no entry
    for (int code : {3, 6, 19, 22})
        EXPECT_FALSE(q.in_location(code, 3, nullptr)) << code;

    // Inside location 3.
    enter(&room3);
    // A plain hint query inside a location concerns only the current room: 3 applies though it was
    // never opened, and 5 does not though it is open.
    EXPECT_TRUE(q.in_location(qc_get_hints, 3, &here));
    EXPECT_FALSE(q.in_location(qc_get_hints, 5, &here));
    EXPECT_TRUE(q.in_location(qc_get_hints, 5, &all)); // every opened room, even inside a location
    EXPECT_TRUE(q.in_location(qc_get_hints, 8, &all));
    // m_all turns this round: only opened rooms count, so 3 is refused even while the player
    // stands in it.
    EXPECT_FALSE(q.in_location(qc_get_hints, 3, &all));
    for (int code : {3, 6, 19, 22}) {
        EXPECT_TRUE(q.in_location(code, 3, nullptr)) << code;
        EXPECT_FALSE(q.in_location(code, 5, nullptr)) << code;
    }
    EXPECT_TRUE(q.in_room(3));
    EXPECT_FALSE(q.in_room(5));
    EXPECT_EQ(q.current_room(), 3);
    enter(nullptr);
    EXPECT_FALSE(q.in_room(3));
    // -1 stands for no location, so the result must not be used as a room number unchecked.
    EXPECT_EQ(q.current_room(), -1);
}

TEST(QuestEventApplies, OnlyThePointerCodesWaitForTheMainView)
{
    // The sweep begins at -1 to show that a code outside the known ones applies whatever the flag
    // says.
    for (int code = -1; code <= 23; ++code) {
        EXPECT_TRUE(Quest::event_applies(true, code)) << code;
        const bool pointer = code == 6 || code == 7 || code == 16 || code == 19 || code == 20;
        EXPECT_EQ(Quest::event_applies(false, code), !pointer) << code;
    }
}

TEST(QuestCursorIds, FifteenDistinctIdsInternedOnce)
{
    std::set<StrCache> ids;
    for (std::size_t i = 0; i < quest_cursor_count; ++i) {
        const StrCache id = quest_cursor(static_cast<QuestCursor>(i));
        // The enum value is the index into the name table, so both must keep the same order when a
        // cursor is added.
        EXPECT_EQ(id.str(), quest_cursor_names[i]);
        ids.insert(id);
    }
    // The set folds duplicates, so two cursors sharing an id would bring the size below the count.
    EXPECT_EQ(ids.size(), 15u);
    EXPECT_EQ(quest_cursor(QuestCursor::default_cursor), StrCache("default"));
    EXPECT_EQ(quest_cursor(QuestCursor::mission_move), StrCache("mission_move"));
}

} // namespace
} // namespace tev
