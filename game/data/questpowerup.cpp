// Powerups given by the scripts and the console.

#include <algorithm>
#include <string>

#include "engine/base/log.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev {

void Quest::give_powerup(Powerup powerup, int level, const SharedPtr<Sprite>& source)
{
    // The profile keeps six powerups and the game data a list of levels for each: anything else
    // would be stored past their ends.
    if (powerup < 0 || powerup >= Profile::owned_powerups) {
        log_error("No powerup " + std::to_string(static_cast<int>(powerup)) + " to give", __FILE__, __LINE__);
        return;
    }
    const std::size_t levels = GameData::powerup(powerup).m_levels.size();
    if (level < 0 || static_cast<std::size_t>(level) >= levels) {
        log_error("No level " + std::to_string(level) + " of powerup " + std::to_string(static_cast<int>(powerup)),
                  __FILE__, __LINE__);
        return;
    }
    Profile* profile = Profile::current();
    if (!profile)
        return;
    Profile::PowerupState& state = profile->m_powerups[static_cast<std::size_t>(powerup)];
    state.level = level;
    const float need = static_cast<float>(profile->powerup_level_info(powerup).m_param1);
    state.charge = std::min(state.charge, need);
    profile->m_level_changed(powerup, level);
    m_powerup_given(powerup, level, source);
}

} // namespace tev
