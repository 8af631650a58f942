// The headless double of the screens: it goes where the engine asks once the asking event is over,
// refuses rooms the map would refuse, and completes the missions it is asked to start.
#include <gtest/gtest.h>

#include <optional>

#include "game/data/quest.h"
#include "game/data/questtag.h"
#include "tests/support/questharness.h"
#include "tests/support/questscreens.h"

namespace tev {
namespace {

using Lines = std::vector<std::string>;

class QuestScreensDouble : public test::QuestTest {
protected:
    void TearDown() override
    {
        screens.reset();
        QuestTest::TearDown();
    }
    void SetUp() override
    {
        QuestTest::SetUp();
        screens.emplace(quest());
    }
    std::optional<test::QuestScreens> screens;
};

TEST_F(QuestScreensDouble, GoesWhereTheEngineAsksAfterTheAskingEvent)
{
    int room_while_asking = 0;
    trace.add(quest(), "guide", [&](Quest* q, QuestState*, int code, QuestData*) {
        if (code == qc_map_shown)
            q->goto_location(1);
        if (code == qc_event) {
            q->goto_location(5);
            room_while_asking = q->current_room();
        }
    });
    screens->show_map();
    EXPECT_EQ(quest().current_room(), -1); // not before the map-shown event is over
    screens->settle();
    EXPECT_EQ(quest().current_room(), 1);
    EXPECT_EQ(profile.m_current_room, 1);
    EXPECT_TRUE(profile.m_in_location);
    EXPECT_TRUE(profile.m_rooms.at(1));
    EXPECT_EQ(trace.scripts_for(qc_load_location).size(), 1u);
    EXPECT_EQ(trace.scripts_for(qc_location_shown).size(), 1u);

    // From inside a location the way out is asked for; room 5 is reached from 1 through room 8.
    SharedPtr<QDEvent> event(new QDEvent);
    event->m_event = StrCache("go");
    post(qc_event, event);
    EXPECT_EQ(room_while_asking, 1);
    screens->settle();
    EXPECT_EQ(quest().current_room(), 5);
    EXPECT_EQ(screens->record, (Lines{"map shown", "enter 1", "exit 5", "enter 5"}));
}

TEST_F(QuestScreensDouble, RefusesRoomsTheMapWouldRefuse)
{
    QuestTag bridge("quest.5", "bridge", 0);
    trace.add(quest(), "ways", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_rooms_connected)
            static_cast<QDRoomsConnected*>(data)->require_tag(5, 8, &bridge);
    });
    screens->show_map();
    screens->go_to_room(91); // the store's way is closed
    screens->go_to_room(5);
    screens->go_to_room(22); // not linked to anything opened
    EXPECT_EQ(quest().current_room(), -1);
    bridge.set(&quest(), 1);
    screens->go_to_room(5);
    screens->close_location();
    EXPECT_EQ(quest().current_room(), -1);
    EXPECT_FALSE(profile.m_in_location);
    EXPECT_EQ(profile.m_current_room, 5);
    EXPECT_EQ(screens->record, (Lines{"map shown", "refused 91", "refused 5", "refused 22", "enter 5", "exit -1"}));
    EXPECT_EQ(trace.scripts_for(qc_map_shown).size(), 2u); // on showing it, and back from room 5
}

TEST_F(QuestScreensDouble, CompletesTheMissionsItIsAskedToStartWithTheChosenResult)
{
    std::vector<std::pair<int, int>> completed;
    trace.add(quest(), "missions", [&](Quest* q, QuestState*, int code, QuestData* data) {
        if (code == qc_event)
            q->start_mission(801);
        if (code == qc_complete_mission) {
            auto* done = static_cast<QDCompleteMission*>(data);
            completed.emplace_back(done->m_mission, done->m_result);
        }
    });
    SharedPtr<QuestData> event(new QDEvent);
    post(qc_event, event);
    screens->settle();
    screens->set_mission_result(gs_fail);
    post(qc_event, event);
    screens->settle();
    EXPECT_EQ(completed, (std::vector<std::pair<int, int>>{{801, 5}, {801, 4}}));
    EXPECT_EQ(screens->record, (Lines{"mission 801 = 5", "mission 801 = 4"}));
}

TEST_F(QuestScreensDouble, RecordsWhatTheScreensOnlyShow)
{
    quest().m_show_scene(1);
    quest().m_map_changed();
    quest().m_cursor_changed(StrCache("wait"));
    quest().m_cursor_state_changed(2);
    quest().m_items_cleared();
    EXPECT_EQ(screens->record, (Lines{"scene 1", "map changed", "cursor wait", "cursor state 2", "items cleared"}));
}

} // namespace
} // namespace tev
