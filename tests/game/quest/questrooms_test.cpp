// Rooms and ways: the status the map shows, the ways the receivers close, routes over the links,
// the usable and completion queries and the highest level opened.
#include <gtest/gtest.h>

#include <list>
#include <utility>

#include "game/data/gamedata.h"
#include "game/data/quest.h"
#include "game/data/questtag.h"
#include "tests/support/questharness.h"
#include "tests/support/thrown.h"

namespace tev {
namespace {

// Rooms of the fixture: 8 opened by the new game, linked to 1, 5 and the store 91; 91 linked to the
// shaman 90 and the home 92; 22 and 26 linked to each other only.
class QuestRooms : public test::QuestTest {
protected:
    // Links a and b both ways, adding a record for a room the fixture lacks.
    static void link(int a, int b)
    {
        // Both ends are entered because a link is followed only from the room that lists it; the
        // route cases below enter one on a single side to show this.
        room(a).m_links.insert(b);
        room(b).m_links.insert(a);
    }
    static RoomData& room(int id)
    {
        // A number not yet in the map gets an empty record here, which is why the id is filled in
        // afterwards.
        RoomData& record = GameData::instance()->m_rooms[id];
        record.m_id = id;
        return record;
    }
    std::list<int> route(int from, int to, bool* found = nullptr)
    {
        // The path starts with a stray 99, so an expected empty path also proves that a failed
        // search clears what the caller passed in.
        std::list<int> path{99};
        const bool ok = quest().find_route(from, to, path);
        if (found)
            *found = ok;
        return path;
    }
};

TEST_F(QuestRooms, ANewGameOpensRoomEightAndTheWaysLinkedToIt)
{
    // The two tags start at opposite values: door at 0 closes the way between 5 and 8, store_key
    // at 1 leaves the way to 91 alone. Room 91 is still closed below, which must then come from
    // the engine's rule.
    QuestTag door("quest.8", "door", 0);
    QuestTag store_key("quest.8", "store_key", 1);
    trace.add(quest(), "ways", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code != qc_rooms_connected)
            return;
        auto* query = static_cast<QDRoomsConnected*>(data);
        query->require_tag(5, 8, &door);
        query->require_tag(91, 8, &store_key); // open by this script, closed by the engine's rule
    });
    quest().start(nullptr);
    // Only room 1 is reachable: it is linked to the opened room 8 and nothing closes the way.
    // Rooms 90 and 92 hang on 91, which is not opened, and 22 and 26 are linked to no opened room.
    const std::vector<std::pair<int, int>> status = {{8, rs_opened},  {1, rs_reachable}, {5, rs_closed},
                                                     {91, rs_closed}, {90, rs_closed},   {92, rs_closed},
                                                     {22, rs_closed}, {26, rs_closed}};
    for (const auto& [r, expected] : status)
        EXPECT_EQ(quest().room_status(r), expected) << r;

    door.set(&quest(), 1);
    // This global tag is the engine's own condition for the way between 8 and 91; the script's
    // store_key alone could not open it.
    quest().m_global_tags[gt_way8to_store]->set(&quest(), 1);
    EXPECT_EQ(quest().room_status(5), rs_reachable);
    EXPECT_EQ(quest().room_status(91), rs_reachable);
    EXPECT_EQ(quest().room_status(90), rs_closed); // linked only to the store, which is not opened
    // Opening the store is what brings its neighbours 90 and 92 into reach, since a room is
    // reachable only from an opened one.
    profile.room_opened(91) = true;
    EXPECT_EQ(quest().room_status(90), rs_reachable);
    EXPECT_EQ(quest().room_status(92), rs_reachable);
}

TEST_F(QuestRooms, BeforeTheStartNoWayIsOpenAndNoLocationUsable)
{
    trace.add(quest(), "eager", [](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_location_usable)
            static_cast<QDLocationUsable*>(data)->m_usable = true;
    });
    // Drops what was traced so far, so that the empty list expected below speaks only of the
    // queries that follow.
    trace.clear();
    EXPECT_FALSE(quest().rooms_connected(8, 1));
    EXPECT_FALSE(quest().location_usable(8, -1, false));
    // Opened is read from the profile and holds before the start. Reachable needs an open way, so
    // room 1 is still closed although it is linked to 8.
    EXPECT_EQ(quest().room_status(8), rs_opened);
    EXPECT_EQ(quest().room_status(1), rs_closed);
    EXPECT_FALSE(quest().room_usable(8));
    EXPECT_FALSE(quest().room_usable(1));
    EXPECT_TRUE(trace.calls.empty()); // nothing was even asked

    quest().start(nullptr);
    // The same receiver and the same question as before; only the start has made the engine ask
    // it.
    EXPECT_TRUE(quest().location_usable(8, -1, false));
    EXPECT_TRUE(quest().room_usable(8));
}

TEST_F(QuestRooms, WaysAreAskedOnlyForLinkedRoomsAndAnswerAlikeBothWays)
{
    quest().start(nullptr);
    std::vector<std::pair<int, int>> asked;
    QuestTag closed("quest.22", "bridge", 0);
    trace.add(quest(), "ways", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code != qc_rooms_connected)
            return;
        auto* query = static_cast<QDRoomsConnected*>(data);
        // Pairs are noted as they arrive, so the list at the end shows both the order of the rooms
        // in each query and which questions never reached the scripts.
        asked.emplace_back(query->m_room_a, query->m_room_b);
        // Entered once as 1 and 8, yet it must also close the query for 8 and 1, as the two false
        // answers below require.
        query->require_tag(1, 8, &closed);
    });
    // No receiver acting leaves a linked way open.
    EXPECT_TRUE(quest().rooms_connected(8, 5));
    EXPECT_TRUE(quest().rooms_connected(5, 8));
    EXPECT_FALSE(quest().rooms_connected(8, 1));
    EXPECT_FALSE(quest().rooms_connected(1, 8));
    EXPECT_FALSE(quest().rooms_connected(1, 5)); // not linked: not asked
    EXPECT_FALSE(quest().rooms_connected(22, 26)); // the engine's rule, "way22to26" at 0
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{8, 5}, {5, 8}, {8, 1}, {1, 8}, {22, 26}}));
}

TEST_F(QuestRooms, AClosedWayReadsNoTagOfTheScripts)
{
    // The query is filled in by hand and used without the engine, so any tag that turns up in the
    // profile was read by require_tag itself.
    QDRoomsConnected query;
    query.m_room_a = 8;
    query.m_room_b = 1;
    QuestTag first("quest.1", "a", 0);
    QuestTag second("quest.1", "b", 0);
    QuestTag other("quest.1", "c", 0);
    query.require_tag(5, 8, &other); // another pair: left alone
    EXPECT_TRUE(query.m_connected);
    EXPECT_EQ(profile.m_tags.count("quest.1.c"), 0u);
    // The first tag is 0, so it closes the way, and reading it creates it in the profile. The
    // second call names the same pair reversed, but finds the way already closed and leaves its
    // tag unread and uncreated.
    query.require_tag(1, 8, &first);
    query.require_tag(8, 1, &second);
    EXPECT_FALSE(query.m_connected);
    EXPECT_EQ(profile.m_tags.count("quest.1.a"), 1u);
    EXPECT_EQ(profile.m_tags.count("quest.1.b"), 0u);
}

TEST_F(QuestRooms, UnknownRoomsFailInTheGameData)
{
    quest().start(nullptr);
    EXPECT_EQ(test::thrown_text([&] { quest().room_status(77); }), "No room found: 77");
    EXPECT_EQ(test::thrown_text([&] { quest().rooms_connected(77, 8); }), "No room found: 77");
    EXPECT_EQ(test::thrown_text([&] { route(77, 8); }), "No room found: 77");
}

TEST_F(QuestRooms, Routes)
{
    quest().start(nullptr);
    // 8 -> {1, 5} -> 30: two ways of one length to 30. 40 is linked from 8 only, one way.
    link(1, 30);
    link(5, 30);
    // Entered at room 8 only. The route to 40 must fail although 8 lists it, because 40 does not
    // list 8.
    room(8).m_links.insert(40);
    // Makes the record for 40 without any link, so the search meets a known room and does not end
    // in "No room found".
    room(40);
    link(30, 31);

    struct Case {
        const char* what;
        std::vector<int> opened;
        int from;
        int to;
        bool found;
        std::list<int> path;
    };
    // Rooms passed on the way must be opened, the two ends need not be. From 8 to 30 with nothing
    // else opened, 1 and 5 can be reached but not passed; with 5 opened the path is 8, 5, 30. When
    // both are opened the two paths are equally long and the one through 1 wins, in whatever order
    // they were opened.
    const std::vector<Case> cases = {
        {"a room to itself", {}, 8, 8, true, {8}},
        {"to a closed room through an open way", {}, 8, 1, true, {8, 1}},
        {"the target need not be opened", {1, 5}, 8, 30, true, {8, 1, 30}},
        {"of equal ways the smaller number", {5, 1}, 8, 30, true, {8, 1, 30}},
        {"only through opened rooms", {}, 8, 30, false, {}},
        {"one room opened is enough", {5}, 8, 30, true, {8, 5, 30}},
        {"from a closed room", {1, 5, 30}, 31, 8, true, {31, 30, 1, 8}},
        {"a closed way", {}, 8, 91, false, {}},
        {"no link at all", {}, 8, 22, false, {}},
        {"a link entered one way only", {}, 8, 40, false, {}},
    };
    for (const Case& c : cases) {
        // Starts each case again with only room 8 opened, so rooms opened for an earlier case
        // cannot offer a way.
        profile.m_rooms = {{8, true}};
        for (int r : c.opened)
            profile.room_opened(r) = true;
        // Starts as the opposite of the expected answer, so a result that was never written would
        // fail the case.
        bool found = !c.found;
        EXPECT_EQ(route(c.from, c.to, &found), c.path) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
    }
}

TEST_F(QuestRooms, RoutesFollowTheWaysAsTheyAreNow)
{
    quest().start(nullptr);
    // Room 91 must be opened to be passed on the way to 92. What still blocks the route is the
    // closed way from 8, and once its tag is set the same call succeeds, so no earlier answer may
    // be kept.
    profile.room_opened(91) = true;
    EXPECT_EQ(route(8, 92), (std::list<int>{}));
    quest().m_global_tags[gt_way8to_store]->set(&quest(), 1);
    EXPECT_EQ(route(8, 92), (std::list<int>{8, 91, 92}));
    EXPECT_EQ(route(92, 8), (std::list<int>{92, 91, 8}));
}

TEST_F(QuestRooms, UsableRooms)
{
    quest().start(nullptr);
    std::vector<int> asked;
    trace.add(quest(), "usable", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code != qc_location_usable)
            return;
        auto* query = static_cast<QDLocationUsable*>(data);
        asked.push_back(query->m_location);
        EXPECT_EQ(query->m_sub_room, -1);
        EXPECT_FALSE(query->m_need_hint);
        query->m_usable = query->m_location == 92;
    });
    profile.room_opened(92) = true;
    EXPECT_FALSE(quest().room_usable(8)); // opened, nothing to do
    EXPECT_TRUE(quest().room_usable(92)); // opened, a step pending
    EXPECT_TRUE(quest().room_usable(1)); // reachable
    EXPECT_FALSE(quest().room_usable(22)); // closed
    // The scripts are asked about opened rooms only; for 1 and 22 the status alone decides.
    EXPECT_EQ(asked, (std::vector<int>{8, 92}));
}

TEST_F(QuestRooms, TheUsableQueryCarriesItsQuestionAndAnswersFalseUntouched)
{
    quest().start(nullptr);
    // No receiver has set an answer yet, and the query's starting value is false.
    EXPECT_FALSE(quest().location_usable(5, -1, false));
    QDLocationUsable seen;
    trace.add(quest(), "usable", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_location_usable) {
            // The copy is taken before the answer is written, so the last check sees m_usable as
            // the engine sent it.
            seen = *static_cast<QDLocationUsable*>(data);
            static_cast<QDLocationUsable*>(data)->m_usable = true;
        }
    });
    EXPECT_TRUE(quest().location_usable(5, 2, true));
    EXPECT_EQ(seen.m_location, 5);
    EXPECT_EQ(seen.m_sub_room, 2);
    EXPECT_TRUE(seen.m_need_hint);
    EXPECT_FALSE(seen.m_usable);
}

TEST_F(QuestRooms, CompletionIsFullOneStepBeforeTheLast)
{
    int total = 0;
    int done = 0;
    trace.add(quest(), "steps", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_get_completion) {
            static_cast<QDGetCompletion*>(data)->m_total += total;
            static_cast<QDGetCompletion*>(data)->m_done += done;
        }
    });
    // The percentage is done * 100 / (total - 1), rounded down and held to 0 to 100. For 4 and 2
    // that is 200 / 3, so 66; for 3 and 5 it is 250, so 100; for 5 and -3 it is 0. Totals of 0 and
    // 1 leave no steps to divide by and give 0.
    const std::vector<std::tuple<int, int, int>> cases = {
        {0, 0, 0},  {1, 1, 0},  {2, 0, 0},   {2, 1, 100}, {11, 10, 100},         {11, 5, 50},
        {4, 1, 33}, {4, 2, 66}, {3, 5, 100}, {5, -3, 0},  {1000000, 900000, 90},
    };
    for (const auto& [t, d, expected] : cases) {
        // The receiver holds both variables by reference and adds their present values to each
        // query, so they are set before asking.
        total = t;
        done = d;
        EXPECT_EQ(quest().completion_percent(), expected) << t << " " << d;
    }
}

TEST_F(QuestRooms, TheHighestLevelAmongTheOpenedRooms)
{
    profile.m_rooms.clear();
    EXPECT_EQ(quest().max_room_level(), 0);
    // Room 92 is listed but not opened, so it must not raise the result above 5.
    profile.m_rooms = {{1, true}, {5, true}, {92, false}};
    EXPECT_EQ(quest().max_room_level(), 5);
    profile.m_rooms[22] = true;
    profile.m_rooms[77] = true; // a room the game data lacks counts for nothing
    EXPECT_EQ(quest().max_room_level(), 22);
    profile.m_rooms = {{1, true}};
    // The only opened room now has a level below zero, and the result still does not fall under 0.
    room(1).m_level = -4;
    EXPECT_EQ(quest().max_room_level(), 0);
}

} // namespace
} // namespace tev
