/*
 * Hands the quest engine its default list of seven scripts, each pairing a name with the function
 * that declares its records.
 */
#include "game/scripts/registerscripts.h"

#include "game/data/quest.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptframe.h"

namespace tev {

void register_quest_scripts()
{
    // No declaration runs here: frame_script only stores the function, and the records are built
    // at an engine's first call.
    Quest::set_default_scripts({
        script::frame_script("quest_script_part_c", &quest_script_part_c),
        script::frame_script("quest_script_part_b", &quest_script_part_b),
        script::frame_script("quest_script_part_d", &quest_script_part_d),
        script::frame_script("quest_script_part_a", &quest_script_part_a),
        script::frame_script("quest_script_shaman", &quest_script_shaman),
        script::frame_script("quest_script_store", &quest_script_store),
        script::frame_script("quest_script_home", &quest_script_home),
    });
}

} // namespace tev
