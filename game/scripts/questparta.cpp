#include "game/scripts/questscripts.h"

namespace tev {

void quest_script_part_a(script::Script& script) { (void)script; }

} // namespace tev
