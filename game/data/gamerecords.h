#pragma once

// The records of the game-data tables: plain copyable values, filled once by the game data's
// reader (game/data/gamedata.h) and never changed afterwards; users keep references. Sprites are
// made at reading time and cloned by their users; files (sprite files, samples) load on first use.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/base/types.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skinpath.h"
#include "engine/sound/sound.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/snaps.h"
#include "game/data/gameenums.h"

namespace tev {

// Variants of one decoration; the field picks one per cell.
using SpriteList = std::vector<SharedPtr<Sprite>>;

struct MissionPrize {
    SharedPtr<Sprite> m_sprite;
    StrCache m_event; // quest event posted when the prize is taken; empty for none
};

// One match-3 level as the game describes it; the field reads its further keys from m_path.
struct MissionData {
    SkinPath m_path;
    StrCache m_talk;
    std::vector<MissionPrize> m_prizes; // the index is the prize number
    i32 m_rlx_bonus = 0;
    std::string m_desc;
    ResHandle<Sample> m_music{"", 1};
    std::map<StrCache, i32> m_factors; // room sprite state field -> value while the level runs
};

struct RoomData {
    i32 m_id = 0;
    std::set<i32> m_links;
    std::string m_desc;
    i32 m_level = 0;
    SharedPtr<MissionData> m_mission;      // the room's own mission (ids 1 to 99); may be empty
    std::map<i32, MissionData> m_missions; // n -> mission id * 100 + n
    ResHandle<Sprite> m_sprite;
    ResHandle<Sample> m_ambient{"", 1};
    bool m_ambient_mutable = false;
    ResHandle<Sample> m_music{"", 1};
};

struct CargoData {
    CargoType m_type = ct_none;
    i32 m_count = 0;
    i32 m_color = 0;
    SharedPtr<Sprite> m_sprite;
    std::string m_name;
    std::string m_desc;
};

struct ThingData {
    SharedPtr<Sprite> m_sprite;
    std::string m_desc;
    i32 m_components = 0; // pieces making one thing; 0: any count is complete
    bool m_selectable = false;
};

// One plate state of a cell.
struct PlateData {
    SpriteList m_icons;
    SpriteList m_destroy;
    SharedPtr<Sprite> m_shine;
};

struct TalkPhrase {
    std::string m_text; // never empty: an empty skin text becomes a dictionary macro
    ResHandle<Sprite> m_picture;
    std::string m_focus;
    SharedPtr<Sprite> m_sprite;
    XSnap m_align = xs_left;
    i32 m_y = 0;
    StrCache m_sound;
    bool m_mouseprompt = false;
};

struct TalkReply {
    StrCache m_id;
    std::string m_text;
};

struct TalkData {
    bool m_once = false;
    bool m_complete = false;
    StrCache m_sound;
    std::vector<TalkPhrase> m_phrases;
    std::vector<TalkReply> m_replies;
};

struct SoundData {
    ResHandle<Sample> m_sample{"", 0};
    float m_volume = 0.0f;
};

// The difficulty values of one game kind.
struct GameKindData {
    i32 m_player_health = 0;
    i32 m_enemy_health = 0;
    i32 m_enemy_iq = 0;
    i32 m_liana_growth = 0;
    i32 m_initial_rate = 0;
    i32 m_min_rate = 0;
    i32 m_max_rate = 0;
    i32 m_norm_timing = 0;
};

struct SpellData {
    i32 m_mana = 0;
    i32 m_param1 = 0;
};

struct PowerupLevel {
    i32 m_param1 = 0; // charge needed at this level
    i32 m_param2 = 0;
    i32 m_param3 = 0;
    SharedPtr<Sprite> m_sprite;
    SharedPtr<Sprite> m_effect;
    SharedPtr<Sprite> m_back;
};

struct PowerupData {
    std::vector<PowerupLevel> m_levels; // index: the profile's level; 0 is not yet earned
    StrCache m_hint;
};

struct SceneSlide {
    i32 m_order = 0;
    ResHandle<Sprite> m_sprite;
    ResHandle<Sprite> m_cap;
    std::string m_text;
};

struct SceneData {
    ResHandle<Sample> m_music{"", 1};
    std::vector<SceneSlide> m_slides;
};

} // namespace tev
