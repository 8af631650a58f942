#include "game/scripts/questscripts.h"

namespace tev {

void quest_script_store(script::Script& script) { (void)script; }

} // namespace tev
