#include "game/scripts/registerscripts.h"

#include "game/quest/quest.h"
#include "game/scripts/questscripts.h"

namespace tev {

void register_quest_scripts()
{
    Quest::set_default_scripts({
        {"quest_script_part_c", &quest_script_part_c},
        {"quest_script_part_b", &quest_script_part_b},
        {"quest_script_part_d", &quest_script_part_d},
        {"quest_script_part_a", &quest_script_part_a},
        {"quest_script_shaman", &quest_script_shaman},
        {"quest_script_store", &quest_script_store},
        {"quest_script_home", &quest_script_home},
    });
}

} // namespace tev
