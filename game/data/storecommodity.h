#pragma once

// One offer of the store: a slot (1 to 6) at a level (0 to 2).

#include <string>

#include "engine/base/strcache.h"
#include "engine/res/reshandle.h"
#include "engine/sprites/sprite.h"

namespace tev {

struct StoreCommodity {
    bool m_offered = false;
    bool m_available = false; // not bought and its condition holds
    bool m_affordable = false; // enough gold, and the store task taken
    bool m_counts_for_gold = false; // wanted for the gold shortage
    int m_price = 0;
    std::string m_name; // display name of an offer that is no thing
    StrCache m_give; // thing given, empty for none
    int m_powerup = -1; // Powerup value given, -1 for none
    int m_level = 0; // that powerup's level, 0 for none
    StrCache m_take; // thing taken back, empty for none
    ResHandle<Sprite> m_talk_sprite;
};

} // namespace tev
