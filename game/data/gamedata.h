#pragma once

// The game description: read-only tables read once from the skin's root sections ("map",
// "powerups", "spells", "items", "talks", "tasks", "sounds", "things", "plates", "ices", "gloom",
// "borders", "roads", "kinds", "scenes"), with the quest engine as a member. GameData::load builds
// the one instance and keeps it in a static shared handle; GameData::unload lets it go.
//
// Reading fails as the skin readers fail ("node not found [<path>]", the text stream's errors,
// unknown enumeration names) and refuses a skin that breaks the tables' limits with an Exception
// naming the section; an absent section is an empty table. Lookups by unknown ids throw ("No room
// found: ", ...) or log and give null ("No sound ", "No task ", "No talk ").

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "game/data/gamerecords.h"
#include "game/data/quest.h"

namespace tev {

class GameData {
public:
    static constexpr int border_count = 12;
    static constexpr unsigned road_fallback = 16;

    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // The object being read or held; null when there is none.
    static GameData* instance() { return s_instance; }
    // Reads a new description and holds it in place of the previous one. On a failure nothing of
    // the new one remains and the previous one is still held and current.
    static void load();
    // Lets the held description go.
    static void unload();
    static Quest& quest();

    // "No room found: <id>".
    RoomData& room(int id);
    // 1..99: the room's own mission; from 100: mission id % 100 of room id / 100.
    // "No mission found: <id>".
    static MissionData& mission(int id);
    // "No cargo found: <quoted id>".
    static CargoData& cargo(StrCache id);
    // "No thing found: <quoted id>".
    static ThingData& thing(StrCache id);
    // Null after logging "No sound <quoted id>".
    static SoundData* sound(StrCache id);
    static const std::string* task(StrCache id);
    static TalkData* talk(StrCache id);
    // The clock's record is the relax_clock record while the current profile plays relaxed.
    static PowerupData& powerup(Powerup p);
    // The sprite of the kind, else of kind 16; with neither, an empty sprite (no road is drawn).
    static SharedPtr<Sprite>& road(unsigned kind);
    // "No kind found: <index>" outside the table.
    static GameKindData& kind(int index);

    // The tables, in the order they are destroyed backwards.
    std::map<i32, RoomData> m_rooms;
    std::map<StrCache, CargoData> m_cargo;
    std::map<StrCache, ThingData> m_things;
    std::vector<PlateData> m_plates;
    std::vector<SpriteList> m_ices;
    SpriteList m_gloom;
    std::array<SpriteList, border_count> m_borders;
    std::map<StrCache, TalkData> m_talks;
    std::map<StrCache, std::string> m_tasks;
    std::map<StrCache, SoundData> m_sounds;
    std::vector<GameKindData> m_kinds;
    std::array<SpellData, spell_count> m_spells;
    std::vector<SceneData> m_scenes;
    Quest m_quest;
    std::array<PowerupData, powerup_count> m_powerups;
    std::map<unsigned, SharedPtr<Sprite>> m_roads;

private:
    friend class GameDataReader;
    GameData();

    static GameData& current();

    static inline GameData* s_instance = nullptr;
};

// The documents of the game data that the build generates beside the authored ones (the story,
// "skin/game/story.sdt"): the skin takes them when they are there, and the game's start requires
// them, before the profiles are read, so that no profile is checked against a game without its
// story. Fails naming the file and the cause: missing, unreadable, or not taken by the skin.
void require_generated_game_data();

} // namespace tev
