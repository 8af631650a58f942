// Repairs of a profile read from the file. A damaged or outdated file must not make later reads
// index past a table, so each value that serves as an index is brought into range, with a log
// line naming the profile, the value and its replacement. Nothing here makes a profile unreadable.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/exception.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"

namespace tev {

namespace {

constexpr int start_room = 8;

void report(const Profile& p, const std::string& what)
{
    log_error("Profile " + quote_text(p.name()) + ": " + what, __FILE__, __LINE__);
}

std::string number(float v) { return std::isnan(v) ? std::string("nan") : std::to_string(v); }

} // namespace

void Profile::repair_values()
{
    if (m_game_kind != gk_relaxed && m_game_kind != gk_normal) {
        report(*this, "game kind " + std::to_string(m_game_kind) + " replaced by 1.");
        m_game_kind = gk_normal;
    }
    for (int i = 0; i < owned_powerups; ++i) {
        PowerupState& s = m_powerups[static_cast<std::size_t>(i)];
        if (s.level < 0) {
            report(*this, "powerup " + std::to_string(i) + " level " + std::to_string(s.level) + " replaced by 0.");
            s.level = 0;
        }
        if (!std::isfinite(s.charge) || s.charge < 0.0f) {
            report(*this, "powerup " + std::to_string(i) + " charge " + number(s.charge) + " replaced by 0.");
            s.charge = 0.0f;
        }
    }
}

void Profile::repair_against(const GameData& data)
{
    for (int i = 0; i < owned_powerups; ++i) {
        PowerupState& s = m_powerups[static_cast<std::size_t>(i)];
        // The record this profile's levels index: the relaxed kind plays the clock as relax_clock.
        const Powerup record = i == pu_clock && m_game_kind == gk_relaxed ? pu_relax_clock : static_cast<Powerup>(i);
        const std::vector<PowerupLevel>& levels = data.m_powerups[static_cast<std::size_t>(record)].m_levels;
        if (static_cast<std::size_t>(s.level) < levels.size())
            continue;
        const int last = static_cast<int>(levels.size()) - 1;
        const float need = last < 0 ? 0.0f : static_cast<float>(levels[static_cast<std::size_t>(last)].m_param1);
        report(*this, "powerup " + std::to_string(i) + " level " + std::to_string(s.level) + " replaced by " +
                          std::to_string(std::max(last, 0)) + ".");
        s.level = std::max(last, 0);
        s.charge = std::clamp(s.charge, 0.0f, std::max(need, 0.0f));
    }
    for (Slot& slot : m_slots) {
        if (slot.first.empty() || data.m_things.count(slot.first))
            continue;
        report(*this, "unknown thing " + quote_text(slot.first.str()) + " taken out of the knapsack.");
        slot = Slot(StrCache(), 0);
    }
    std::erase_if(m_tasks, [&](StrCache id) {
        const bool unknown = !data.m_tasks.count(id);
        if (unknown)
            report(*this, "unknown task " + quote_text(id.str()) + " dropped.");
        return unknown;
    });
    std::erase_if(m_rooms, [&](const auto& room) {
        const bool unknown = !data.m_rooms.count(room.first);
        if (unknown)
            report(*this, "unknown room " + std::to_string(room.first) + " dropped.");
        return unknown;
    });
    std::erase_if(m_known_tokens, [&](StrCache id) {
        const bool unknown = !data.m_cargo.count(id);
        if (unknown)
            report(*this, "unknown token kind " + quote_text(id.str()) + " dropped.");
        return unknown;
    });
    if (m_started && !data.m_rooms.count(m_current_room)) {
        report(*this, "unknown current room " + std::to_string(m_current_room) + " replaced by " +
                          std::to_string(start_room) + ".");
        m_current_room = start_room;
    }
}

} // namespace tev
