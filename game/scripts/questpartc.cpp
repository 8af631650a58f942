#include "game/scripts/questscripts.h"

namespace tev {

void quest_script_part_c(script::Script& script) { (void)script; }

} // namespace tev
