// Repairs of a profile read from the file. A damaged or outdated file must not make later reads
// index past a table, so each value that serves as an index is brought into range, with a log
// line naming the profile, the value and its replacement. Entries the game data does not know are
// only reported: they are the player's progress. Nothing here makes a profile unreadable.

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
    // What the game data does not know stays as it was: an older or partial game data must never
    // cost the player progress that a complete one can place again. The game passes over these
    // entries while it runs, and the next save writes them back unchanged.
    for (const Slot& slot : m_slots)
        if (!slot.first.empty() && !data.m_things.count(slot.first))
            report(*this, "unknown thing " + quote_text(slot.first.str()) + " kept in the knapsack.");
    for (StrCache id : m_tasks)
        if (!data.m_tasks.count(id))
            report(*this, "unknown task " + quote_text(id.str()) + " kept.");
    for (const auto& room : m_rooms)
        if (!data.m_rooms.count(room.first))
            report(*this, "unknown room " + std::to_string(room.first) + " kept.");
    for (StrCache id : m_known_tokens)
        if (!data.m_cargo.count(id))
            report(*this, "unknown token kind " + quote_text(id.str()) + " kept.");
    if (m_started && !data.m_rooms.count(m_current_room))
        report(*this, "unknown current room " + std::to_string(m_current_room) + " kept; the map starts at room " +
                          std::to_string(start_room) + ".");
}

int Profile::map_room(const GameData& data) const
{
    return data.m_rooms.count(m_current_room) ? m_current_room : start_room;
}

} // namespace tev
