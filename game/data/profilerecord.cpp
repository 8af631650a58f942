// The profile's binary record: version 10, the shell's record, then the progress in the file's
// field order (which is not the members' order).

#include <map>

#include "engine/base/storage.h"
#include "game/data/profile.h"

namespace tev {

namespace {

constexpr u8 record_version = 10;

// A map as a count and its entries in key order; reading empties it first, and a key that comes
// twice keeps the later value.
template <class K, class V>
void write_map(AutoStream& s, const std::map<K, V>& m)
{
    write_count(s, m.size());
    for (const auto& [key, value] : m) {
        detail::write_element(s, key);
        detail::write_element(s, value);
    }
}

template <class K, class V>
void read_map(AutoStream& s, std::map<K, V>& m)
{
    m.clear();
    const u32 count = read_count(s, min_binary_size<std::pair<K, V>>);
    for (u32 i = 0; i < count; ++i) {
        K key{};
        detail::read_element(s, key);
        detail::read_element(s, m[key]);
    }
}

} // namespace

void Profile::write(BStream& s) const
{
    write_version(s, record_version);
    ShellProfile::write(s);
    s << m_talks_shown;
    s << static_cast<i32>(m_game_kind) << m_started;
    write_map(s, m_tags);
    s << static_cast<i32>(m_current_room) << static_cast<i32>(m_hint_charge);
    s << m_saved_level;
    s << m_in_location;
    write_map(s, m_rooms);
    for (const PowerupState& p : m_powerups)
        s << p.level << p.charge;
    s << static_cast<i32>(m_gold[0]);
    s << m_known_tokens << m_slots << m_tasks;
    s << static_cast<i32>(m_rate) << static_cast<i32>(m_health_rate);
}

void Profile::read(BStream& s)
{
    read_version(s, record_version, record_version);
    ShellProfile::read(s);
    s >> m_talks_shown;
    i32 kind = 0;
    s >> kind >> m_started;
    m_game_kind = static_cast<GameKind>(kind);
    read_map(s, m_tags);
    s >> m_current_room >> m_hint_charge;
    s >> m_saved_level;
    s >> m_in_location;
    read_map(s, m_rooms);
    for (PowerupState& p : m_powerups)
        s >> p.level >> p.charge;
    s >> m_gold[0];
    s >> m_known_tokens >> m_slots >> m_tasks;
    s >> m_rate >> m_health_rate;
}

} // namespace tev
