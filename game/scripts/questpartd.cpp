#include "game/scripts/questscripts.h"

namespace tev {

void quest_script_part_d(script::Script& script) { (void)script; }

} // namespace tev
