#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev {

// A new game starts in room 8, the only room open. The held thing goes without a signal.
void Quest::reset(Profile& profile)
{
    m_state = QuestState();
    m_clock = 0;
    profile.room_opened(first_room) = true;
    SharedPtr<QuestData> none;
    post(qc_reset, none);
}

} // namespace tev
