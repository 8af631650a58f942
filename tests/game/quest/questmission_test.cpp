// Missions and story events posted to the scripts, and the requests the engine makes of the screens.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/base/exception.h"
#include "game/data/quest.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

class QuestMission : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        trace.replace(quest(), {{"watch", [this](Quest*, QuestState*, int code, QuestData* data) {
                                     if (code == qc_event)
                                         events.push_back(static_cast<QDEvent*>(data)->m_event.str());
                                 }}});
    }

    std::vector<std::string> events;
};

TEST_F(QuestMission, MissionEventNames)
{
    EXPECT_EQ(mission_key(13, "wood"), StrCache("m13wood"));
    EXPECT_EQ(mission_key(801, ""), StrCache("m801"));
    EXPECT_EQ(mission_key(-2, "x"), StrCache("m-2x"));
    try {
        mission_key(13, nullptr);
        FAIL() << "a null suffix was taken";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to store null-string!");
    }
}

TEST_F(QuestMission, ACompletedMissionIsPostedWithItsResult)
{
    int mission = 0;
    int result = 0;
    trace.add(quest(), "listen", [&](Quest*, QuestState*, int code, QuestData* data) {
        if (code != qc_complete_mission)
            return;
        const auto* complete = static_cast<QDCompleteMission*>(data);
        mission = complete->m_mission;
        result = complete->m_result;
    });
    quest().complete_mission(801, gs_win);
    EXPECT_EQ(mission, 801);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

TEST_F(QuestMission, ATakenPrizePostsItsEventOncePerGame)
{
    // Mission 801's prize 0 has the event wood, prize 1 none.
    quest().post_event(StrCache("bell"));
    quest().take_prize(801, 0);
    quest().take_prize(801, 0); // taken: nothing more
    quest().take_prize(801, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"bell", "m801wood"}));
    EXPECT_TRUE(Quest::prize_taken(801, 1));

    // A lost board started again clears its prizes, so that the board shows them again; taking one
    // again is noted for the board, but what the prize gives was given the first time.
    Quest::reset_prize(801, 0);
    EXPECT_FALSE(Quest::prize_taken(801, 0));
    quest().take_prize(801, 0);
    EXPECT_TRUE(Quest::prize_taken(801, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"bell", "m801wood"}));
}

TEST_F(QuestMission, AStoryScenePlaysWithTheEngineNotBusy)
{
    trace.add(quest(), "scene", [](Quest* q, QuestState*, int code, QuestData*) {
        if (code == qc_event)
            q->show_scene();
    });
    quest().post_event(StrCache("story"));
    EXPECT_EQ(signals->lines,
              (std::vector<std::string>{"busy(true)", "busy(false)", "show_scene(1)", "busy(true)", "busy(false)"}));
    EXPECT_EQ(quest().m_busy_depth, 0);

    // A screen that fails while showing the scene leaves the depth as it was.
    quest().m_show_scene.connect([](int) { throw std::runtime_error("no frame"); }, this);
    quest().begin_busy();
    signals->clear();
    EXPECT_THROW(quest().show_scene(), std::runtime_error);
    EXPECT_EQ(quest().m_busy_depth, 1);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(false)", "show_scene(1)", "busy(true)"}));
    quest().m_show_scene.disconnect_owner(this);
    quest().end_busy();
}

// The refresh inside a posted event: the screen steps with the engine not busy, in order, and the
// depth comes back also when the step fails.
TEST_F(QuestMission, ARefreshShowsTheScreenWithTheEngineNotBusy)
{
    trace.add(quest(), "refresh", [](Quest* q, QuestState*, int code, QuestData*) {
        if (code == qc_event)
            q->refresh_screen();
    });
    int depth_seen = -1;
    quest().m_refresh_screen.connect([&] { depth_seen = quest().m_busy_depth; }, this);
    quest().post_event(StrCache("step"));
    EXPECT_EQ(depth_seen, 0);
    EXPECT_EQ(signals->lines,
              (std::vector<std::string>{"busy(true)", "busy(false)", "refresh_screen()", "busy(true)", "busy(false)"}));
    quest().m_refresh_screen.disconnect_owner(this);

    quest().m_refresh_screen.connect([] { throw std::runtime_error("no frame"); }, this);
    signals->clear();
    EXPECT_THROW(quest().post_event(StrCache("step")), std::runtime_error);
    EXPECT_EQ(quest().m_busy_depth, 0);
    EXPECT_EQ(signals->lines,
              (std::vector<std::string>{"busy(true)", "busy(false)", "refresh_screen()", "busy(true)", "busy(false)"}));
    quest().m_refresh_screen.disconnect_owner(this);
}

TEST_F(QuestMission, RequestsToTheScreens)
{
    profile.m_gold[0] = 40;
    profile.m_tasks = {StrCache("bell")};
    profile.m_slots = {Profile::Slot(StrCache("key"), 1)};
    profile.m_powerups[pu_hammer].level = 1;

    quest().start_mission(801);
    quest().notify_map_changed();
    quest().clear_items();
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"start_mission(801)", "map_changed()", "items_cleared()"}));
    EXPECT_EQ(profile.m_gold[0], 0);
    EXPECT_TRUE(profile.m_tasks.empty());
    EXPECT_TRUE(profile.m_slots.empty());
    EXPECT_EQ(profile.m_powerups[pu_hammer].level, 0);
}

} // namespace
} // namespace tev
