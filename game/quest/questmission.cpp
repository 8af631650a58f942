// Missions and story events: what the scripts and the screens post about them.

#include "game/quest/quest.h"

namespace tev {

void Quest::complete_mission(int mission, int result)
{
    SharedPtr<QDCompleteMission> complete(new QDCompleteMission);
    complete->m_mission = mission;
    complete->m_result = result;
    SharedPtr<QuestData> data(complete);
    post(qc_complete_mission, data);
}

} // namespace tev
