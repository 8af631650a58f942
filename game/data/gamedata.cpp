#include "game/data/gamedata.h"

#include <string>

#include "engine/base/exception.h"
#include "game/data/profile.h"

namespace tev {

namespace {

// The description the game holds between load and unload.
SharedPtr<GameData>& held()
{
    static SharedPtr<GameData> data;
    return data;
}

// Lookup failures are thrown as they are; their callers decide what to log.
[[noreturn]] void not_found(const char* what, const std::string& id)
{
    throw Exception(std::string("No ") + what + " found: " + id);
}

// The entry of a table keyed by interned ids; "No <what> found: <quoted id>" without one.
template <class Map>
typename Map::mapped_type& find_or_throw(Map& table, StrCache id, const char* what)
{
    auto it = table.find(id);
    if (it == table.end())
        not_found(what, quote_text(id.c_str()));
    return it->second;
}

// The entry, or null after logging "No <what> <quoted id>" at the caller's line.
template <class Map>
typename Map::mapped_type* find_or_log(Map& table, StrCache id, const char* what, int line)
{
    auto it = table.find(id);
    if (it != table.end())
        return &it->second;
    log_error(std::string("No ") + what + " " + quote_text(id.c_str()), "gamedata", line);
    return nullptr;
}

} // namespace

GameData::~GameData()
{
    // A description that failed to replace the held one must not take the held one's place away.
    if (s_instance == this)
        s_instance = nullptr;
}

void GameData::load()
{
    SharedPtr<GameData> data(new GameData);
    held() = data;
    s_instance = data.get();
}

void GameData::unload() { held() = nullptr; }

GameData& GameData::current()
{
    if (!s_instance)
        throw Exception("No game data loaded.");
    return *s_instance;
}

Quest& GameData::quest() { return current().m_quest; }

RoomData& GameData::room(int id)
{
    auto it = m_rooms.find(id);
    if (it == m_rooms.end())
        not_found("room", std::to_string(id));
    return it->second;
}

MissionData& GameData::mission(int id)
{
    GameData& data = current();
    if (id >= 1 && id <= 99) {
        auto room = data.m_rooms.find(id);
        if (room != data.m_rooms.end() && room->second.m_mission)
            return *room->second.m_mission;
    } else if (id >= 100) {
        const int r = id / 100;
        const int n = id - 100 * r;
        auto room = data.m_rooms.find(r);
        if (room != data.m_rooms.end()) {
            auto found = room->second.m_missions.find(n);
            if (found != room->second.m_missions.end())
                return found->second;
        }
    }
    not_found("mission", std::to_string(id));
}

CargoData& GameData::cargo(StrCache id) { return find_or_throw(current().m_cargo, id, "cargo"); }

ThingData& GameData::thing(StrCache id) { return find_or_throw(current().m_things, id, "thing"); }

SoundData* GameData::sound(StrCache id) { return find_or_log(current().m_sounds, id, "sound", __LINE__); }

const std::string* GameData::task(StrCache id) { return find_or_log(current().m_tasks, id, "task", __LINE__); }

TalkData* GameData::talk(StrCache id) { return find_or_log(current().m_talks, id, "talk", __LINE__); }

PowerupData& GameData::powerup(Powerup p)
{
    GameData& data = current();
    if (p == pu_clock) {
        const Profile* profile = Profile::current();
        if (profile && profile->m_game_kind == gk_relaxed)
            p = pu_relax_clock;
    }
    if (p < 0 || p >= powerup_count)
        not_found("powerup", std::to_string(static_cast<int>(p)));
    return data.m_powerups[static_cast<std::size_t>(p)];
}

SharedPtr<Sprite>& GameData::road(unsigned kind)
{
    GameData& data = current();
    auto it = data.m_roads.find(kind);
    if (it == data.m_roads.end())
        it = data.m_roads.find(road_fallback);
    if (it != data.m_roads.end())
        return it->second;
    // No road at all: an empty sprite, which the field draws as nothing. Handed out by reference
    // like the table's entries, so it is reset in case a caller assigned to it.
    static SharedPtr<Sprite> none;
    none = nullptr;
    return none;
}

GameKindData& GameData::kind(int index)
{
    GameData& data = current();
    if (index < 0 || static_cast<std::size_t>(index) >= data.m_kinds.size())
        not_found("kind", std::to_string(index));
    return data.m_kinds[static_cast<std::size_t>(index)];
}

} // namespace tev
