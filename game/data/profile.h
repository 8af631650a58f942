#pragma once

// One player's saved game and settings. The shell part holds the name and the engine settings;
// Profile adds the progress: talks shown, difficulty, quest tags, rooms, powerups, gold, knapsack,
// tasks, time rates and an unfinished level. The profile manager owns the profiles by value; one
// of them is current (Profile::current, cleared when that profile is destroyed), and the quest
// engine, the screens and the field read and change it directly.
//
// The binary record (write/read) is one profile of the profile file: version 10, the shell's
// record, then the progress. Ids go through the stream's id table, shared by the whole file. A
// short record fails with "unexpected end of buffer.", a wrong version with "unsupported version."
// and an id of another kind with the stream's identity check; a failed read leaves the profile
// partly filled. Operations that read the game data (powerup levels, things, kinds) need it loaded.

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/window/profiles.h"
#include "engine/base/signal.h"
#include "engine/base/strcache.h"
#include "engine/base/types.h"
#include "game/data/gameenums.h"

namespace tev {

class GameData;
struct GameKindData;
struct PowerupLevel;

class Profile : public StaticProfile<Profile, ShellProfile> {
public:
    struct PowerupState {
        i32 level = 0; // 0: not owned
        float charge = 0.0f;
        friend bool operator==(const PowerupState&, const PowerupState&) = default;
    };
    using Slot = std::pair<StrCache, int>;
    // The powerups a player owns: hammer to frog.
    static constexpr int owned_powerups = 6;

    Profile();
    // A copy holds every value and has signals without connections; it is not current.
    Profile(const Profile&) = default;
    Profile& operator=(const Profile&) = default;
    ~Profile() override = default;

    void write(BStream& s) const override;
    void read(BStream& s) override;
    // Applies the shell settings, then makes this the current profile.
    virtual void activate();

    bool game_started() const { return m_started; }
    const GameKindData& game_kind_data() const;

    bool powerup_owned(Powerup p) const { return m_powerups[p].level > 0; }
    // The game data's level record at this profile's level of p.
    const PowerupLevel& powerup_level_info(Powerup p) const;
    bool powerup_ready(Powerup p) const;
    // Adds to the charge, held between 0 and the level's need; emits m_charge_changed when the
    // stored charge changes.
    void add_powerup_charge(Powerup p, int amount);
    // Empties the charge and emits m_charge_changed, also when it was empty.
    void reset_powerup_charge(Powerup p);
    // One owned powerup that is not full, chosen evenly by the random generator; -1 when none.
    int random_unfilled_powerup() const;
    // Gold to the gold counter; powerup charge spread in order over the owned powerups that are
    // not ready. Other types are logged and change nothing.
    void add_cargo(CargoType type, int amount);
    // Only gold has a counter; another type is logged and changes nothing.
    void add_counter(CargoType type, int amount);

    // The tag's value; an absent key is inserted with the default.
    int tag(const std::string& key, int default_value);
    void set_tag(const std::string& key, int value);
    // The room's opened flag, inserted as false when absent.
    bool& room_opened(int room);

    bool has_task(StrCache id) const;
    // Appends the task unless it is held.
    void add_task(StrCache id);

    // The first free slot, or the number of slots when none is free.
    int free_slot() const;
    // The first slot holding the thing, or -1.
    int find_slot(StrCache thing) const;
    // The slot, growing the knapsack with free slots when the index is past its end.
    Slot& slot(int index);
    // Whether the knapsack holds the whole thing (any count when it has no pieces).
    bool has_thing(StrCache thing) const;

    // Wipes the progress; settings, game kind, hint charge, rooms and rates stay.
    void clear_items();
    // Begins a game: progress wiped when one was begun, the quest reset, room 8 the only one open.
    void new_game();
    // The token kinds every new game knows, added to the known ones.
    void know_basic_tokens();

    // Values read from a file that later serve as indexes, brought into range, one log line each:
    // the game kind, negative powerup levels, charges that are negative or not numbers.
    void repair_values();
    // The same against the game data: powerup levels past their lists. Things, tasks, rooms, token
    // kinds and a current room that the game data does not know are kept as they are (one log
    // line each): the game passes over them, and a save writes them back unchanged.
    void repair_against(const GameData& data);
    // The room the map shows the player in: the current room, or the start room when the game
    // data does not know it.
    int map_room(const GameData& data) const;

    std::set<StrCache> m_talks_shown;
    GameKind m_game_kind = gk_normal;
    bool m_started = false;
    std::map<std::string, int> m_tags;
    // A new game moves the player to room 8; until then this is only carried through the file.
    int m_current_room = 8;
    bool m_in_location = false;
    int m_hint_charge = 0; // ms; full at 30000
    int m_rate = 100;        // percent
    int m_health_rate = 100; // percent
    std::vector<unsigned char> m_saved_level;
    std::map<int, bool> m_rooms;
    std::array<PowerupState, owned_powerups> m_powerups{};
    std::array<int, 1> m_gold{}; // index 0, gold, is the only counter
    std::set<StrCache> m_known_tokens;
    std::vector<Slot> m_slots; // the empty id is a free slot
    std::vector<StrCache> m_tasks;
    Socket<void(Powerup, float)> m_charge_changed;
    Socket<void(Powerup, int)> m_level_changed;
};

} // namespace tev
