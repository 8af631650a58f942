#include "game/scripts/questscripts.h"

namespace tev {

void quest_script_part_b(script::Script& script) { (void)script; }

} // namespace tev
