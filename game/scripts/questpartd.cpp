#include "game/scripts/questscripts.h"

namespace tev {

void quest_script_part_d(Quest* quest, QuestState* state, int code, QuestData* data)
{
    (void)quest;
    (void)state;
    (void)code;
    (void)data;
}

} // namespace tev
