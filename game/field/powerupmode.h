#pragma once

// What a press on the board does: apply an armed powerup, or nothing while a fight turn runs.
// 5 is never used.

namespace tev {

enum PowerupMode : int {
    pm_none = 0, // no powerup armed: presses select and swap
    pm_hammer = 1,
    pm_bomb = 2,
    pm_nippers = 3,
    pm_shocker = 4,
    pm_turn = 6, // fight rules: a turn is under way, presses wait
};

} // namespace tev
