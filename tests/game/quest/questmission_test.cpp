// Missions and story events posted to the scripts, and the requests the engine makes of the screens.
#include <gtest/gtest.h>

#include "game/quest/quest.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

using QuestMission = test::QuestTest;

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
    quest().complete_mission(801, 5);
    EXPECT_EQ(mission, 801);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(signals->lines, (std::vector<std::string>{"busy(true)", "busy(false)"}));
}

} // namespace
} // namespace tev
