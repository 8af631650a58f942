#pragma once

// game/scripts' registration block: makes the seven quest scripts, in their fixed order, the list
// that every new quest engine starts with. Running it again changes nothing.

namespace tev {

void register_quest_scripts();

} // namespace tev
