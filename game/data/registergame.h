#pragma once

// game/data's registration block (the quest engine's included): the game enumerations' name
// tables. The program's register_all and the test executables of the game name it in their block
// tables. Running it again changes nothing.

namespace tev {

void register_game_types();

} // namespace tev
