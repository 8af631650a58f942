#pragma once

// game/data's registration block: the game enumerations' name tables. register_all reaches it
// through its weak reference; test executables of the game call it themselves. Running it again
// changes nothing.

namespace tev {

void register_game_types();

} // namespace tev
