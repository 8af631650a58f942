#include "game/data/profile.h"

#include <algorithm>
#include <string>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "game/data/gamedata.h"

namespace tev {

namespace {

// The token kinds every game starts knowing: they are never introduced with a talk.
constexpr const char* basic_tokens[] = {"grass", "ice", "rock", "bone", "flyagaric", "coin", "attack", "spade"};

} // namespace

Profile::Profile()
{
    audio.volumes[0] = 0.8f;
    audio.volumes[2] = 0.5f;
    audio.volumes[1] = 0.35f;
}

void Profile::activate() { StaticProfile<Profile, ShellProfile>::apply(); }

const GameKindData& Profile::game_kind_data() const { return GameData::kind(m_game_kind); }

const PowerupLevel& Profile::powerup_level_info(Powerup p) const
{
    const std::vector<PowerupLevel>& levels = GameData::powerup(p).m_levels;
    const i32 level = m_powerups[p].level;
    // The file's levels are checked against the game data when it is loaded; this only keeps a
    // slip elsewhere from reading past the table.
    if (level < 0 || static_cast<std::size_t>(level) >= levels.size())
        TEV_THROW(Exception, "No level " + std::to_string(level) + " of powerup " + std::to_string(p));
    return levels[static_cast<std::size_t>(level)];
}

bool Profile::powerup_ready(Powerup p) const
{
    return powerup_owned(p) && m_powerups[p].charge >= static_cast<float>(powerup_level_info(p).m_param1);
}

void Profile::add_powerup_charge(Powerup p, int amount)
{
    const float need = static_cast<float>(powerup_level_info(p).m_param1);
    float& charge = m_powerups[p].charge;
    const float next = std::clamp(charge + static_cast<float>(amount), 0.0f, std::max(need, 0.0f));
    if (next == charge)
        return;
    charge = next;
    m_charge_changed.emit(p, next);
}

void Profile::reset_powerup_charge(Powerup p)
{
    m_powerups[p].charge = 0.0f;
    m_charge_changed.emit(p, 0.0f);
}

int Profile::random_unfilled_powerup() const
{
    auto unfilled = [this](int p) {
        const Powerup pu = static_cast<Powerup>(p);
        return powerup_owned(pu) && m_powerups[p].charge < static_cast<float>(powerup_level_info(pu).m_param1);
    };
    int count = 0;
    for (int p = 0; p < owned_powerups; ++p)
        count += unfilled(p) ? 1 : 0;
    if (count == 0)
        return -1;
    int k = rand_below(count) + 1;
    for (int p = 0; p < owned_powerups; ++p)
        if (unfilled(p) && --k == 0)
            return p;
    log_error("Unreachable point in function enum tev::Powerup __thiscall "
              "tev::Profile::random_unfilled_powerup(void) reached.",
              "profile", 199);
    return -1;
}

void Profile::add_cargo(CargoType type, int amount)
{
    if (type == ct_gold) {
        m_gold[0] += amount;
        return;
    }
    if (type != ct_powerup) {
        log_error("Invalid Cargo Type", "profile", 152);
        return;
    }
    auto waiting = [this](int p) { return powerup_owned(Powerup(p)) && !powerup_ready(Powerup(p)); };
    int n = 0;
    for (int p = 0; p < owned_powerups; ++p)
        n += waiting(p) ? 1 : 0;
    // A powerup that needs less than its share leaves the rest to the ones after it.
    float left = static_cast<float>(amount);
    for (int p = 0; p < owned_powerups && n > 0; ++p) {
        if (!waiting(p))
            continue;
        const Powerup pu = static_cast<Powerup>(p);
        float& charge = m_powerups[p].charge;
        const float room = static_cast<float>(powerup_level_info(pu).m_param1) - charge;
        const float added = std::min(left / static_cast<float>(n), room);
        charge += added;
        m_charge_changed.emit(pu, charge);
        left -= added;
        --n;
    }
}

void Profile::add_counter(CargoType type, int amount)
{
    // Gold is the only counter: any other index would land past it.
    if (type != ct_gold) {
        log_error("Invalid Cargo Type", __FILE__, __LINE__);
        return;
    }
    m_gold[0] += amount;
}

int Profile::tag(const std::string& key, int default_value)
{
    return m_tags.try_emplace(key, default_value).first->second;
}

void Profile::set_tag(const std::string& key, int value) { m_tags[key] = value; }

bool& Profile::room_opened(int room) { return m_rooms[room]; }

bool Profile::has_task(StrCache id) const { return std::find(m_tasks.begin(), m_tasks.end(), id) != m_tasks.end(); }

void Profile::add_task(StrCache id)
{
    if (!has_task(id))
        m_tasks.push_back(id);
}

int Profile::free_slot() const
{
    const int i = find_slot(StrCache());
    return i < 0 ? static_cast<int>(m_slots.size()) : i;
}

int Profile::find_slot(StrCache thing) const
{
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& s) { return s.first == thing; });
    return it == m_slots.end() ? -1 : static_cast<int>(it - m_slots.begin());
}

Profile::Slot& Profile::slot(int index)
{
    if (static_cast<std::size_t>(index) >= m_slots.size())
        m_slots.resize(static_cast<std::size_t>(index) + 1, Slot(StrCache(), 0));
    return m_slots[static_cast<std::size_t>(index)];
}

bool Profile::has_thing(StrCache thing) const
{
    // A thing the knapsack has no slot for is not held: its record is needed only to count the
    // pieces of one that is, so asking about a thing the content lacks is no error.
    const int i = find_slot(thing);
    if (i < 0)
        return false;
    // A slot of a thing the game data does not know is kept for the player but never counts.
    const GameData* data = GameData::instance();
    const auto record = data ? data->m_things.find(thing) : std::map<StrCache, ThingData>::const_iterator();
    if (!data || record == data->m_things.end())
        return false;
    return record->second.m_components == 0 ||
           record->second.m_components <= m_slots[static_cast<std::size_t>(i)].second;
}

void Profile::clear_items()
{
    m_powerups.fill(PowerupState());
    m_gold[0] = 0;
    m_known_tokens.clear();
    m_slots.clear();
    m_saved_level.clear();
    m_talks_shown.clear();
    m_tasks.clear();
    m_tags.clear();
    m_started = false;
}

void Profile::new_game()
{
    if (m_started)
        clear_items();
    m_started = true;
    m_hint_charge = 30000;
    m_rooms.clear();
    m_current_room = 8;
    GameData::quest().reset(*this);
    m_in_location = false;
    m_rate = game_kind_data().m_initial_rate;
    m_health_rate = 100;
    m_known_tokens.clear();
    know_basic_tokens();
}

void Profile::know_basic_tokens()
{
    for (const char* token : basic_tokens)
        m_known_tokens.insert(StrCache(token));
}

} // namespace tev
