#pragma once

// The quest engine: one, a member of the game data, created and destroyed with the tables. It
// keeps no progress of its own; every tag, zone state and trigger flag lives in the current
// profile.
//
// Every message (questdata.h) goes through process(): the 17 global tags, the way rules, the
// quest scripts in list order and last the fallback. Events are posted with the busy signal around
// them; events posted while another is processed run completely first, depth first, and busy is
// emitted only at the outermost level. The engine catches nothing: whatever a script or an
// operation throws reaches the caller unchanged, and post() still lowers the busy depth on the way
// out. The scripts come from game/scripts, which fills the default list that every new engine
// copies; the engine itself never calls up into that layer.

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/base/strcache.h"
#include "engine/res/reshandle.h"
#include "engine/sound/sound.h"
#include "game/data/gameenums.h"
#include "game/data/questdata.h"
#include "game/data/questtag.h"

namespace tev {

class Profile;
class QuestHost;
class Sprite;
struct SpriteClock;
struct StoreCommodity;
struct Zone;

// The global tags, in m_global_tags's order; keys "quest." + name.
enum GlobalTag : int {
    gt_global_snow,
    gt_store_task1_t,
    gt_store_commodities,
    gt_sham_task5,
    gt_grapnel,
    gt_radio_taken,
    gt_use_scissors_count,
    gt_queen_task3,
    gt_grandfather,
    gt_trap,
    gt_mother,
    gt_hiding,
    gt_queen,
    gt_kill_king_progress,
    gt_gabriel,
    gt_way8to_store,
    gt_way22to26,
    global_tag_count
};

// What the map makes of a room.
enum RoomStatus : int {
    rs_closed = 0,
    rs_reachable = 2, // not opened, but linked to an opened room through an open way
    rs_opened = 3,
};

struct QuestAlarm {
    StrCache m_id;
    int m_due = 0; // quest-clock ms
};

// The current situation, passed to every script. Scripts write m_handled; the rest is the
// engine's and the screens'.
struct QuestState {
    bool m_started = false;
    Sprite* m_map_scene = nullptr;
    // The location screen's room holder (owner_value is the room number); null on the map.
    SpriteClock* m_location = nullptr;
    Vector2<float> m_mouse{-1.0f, -1.0f};
    Zone* m_pointed_zone = nullptr;
    StrCache m_cursor;
    int m_cursor_state = 0;
    ResHandle<Sample> m_ambient;
    ResHandle<Sample> m_music;
    bool m_handled = false;
    StrCache m_held_thing;
};

class Quest;

// One receiver of every message. A callable, so that a script can keep state that lives and dies
// with its engine; the name shows in traces.
struct QuestScript {
    using Run = std::function<void(Quest* quest, QuestState* state, int code, QuestData* data)>;
    std::string name;
    Run run;
};

class Quest {
public:
    // Rooms the engine knows by number.
    static constexpr int first_room = 8;
    static constexpr int shaman_room = 90;
    static constexpr int store_room = 91;
    static constexpr int home_room = 92;
    // A full hint charge, ms.
    static constexpr int full_hint_charge = 30000;

    Quest();
    ~Quest();
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    // An event with the busy signal around it.
    void post(int code, SharedPtr<QuestData>& data);
    // Offers a message to every receiver at once, without the busy signal; data may be null.
    void process(int code, QuestData* data);
    // What the engine itself does with a message after the scripts: an unhandled click drops the
    // held thing (and grumbles over a zone), an unhandled knapsack click picks the thing up.
    void process_fallback(int code, QuestData* data);
    void begin_busy();
    void end_busy();
    bool busy() const { return m_busy_depth > 0; }

    // Per frame: recharges the hint; while not busy, runs the quest clock and fires due alarms.
    void update(int dt);
    // Processes qc_alarm at once with the alarm's id.
    void fire_alarm(StrCache alarm);
    // Enters an alarm due delay ms from now on the quest clock.
    void add_alarm(StrCache alarm, int delay);
    // Posts qc_start with the map scene set; the engine counts as started only afterwards.
    void start(Sprite* map_scene);
    // A new game in the profile being reset: a fresh state, the clock at 0, room 8 opened, qc_reset
    // posted. Alarms, the glint zone and the busy depth stay.
    void reset(Profile& profile);

    // For scripts of locations with a zoomed view: false for the pointer codes (6, 7, 16, 19, 20)
    // while the main view is covered.
    static bool event_applies(bool main_view_active, int code);
    // Whether the message concerns the room: the location guard of the scripts.
    bool in_location(int code, int room, QuestData* data) const;
    // A location is current and it is this room.
    bool in_room(int room) const;
    // The current location's room number, or -1 on the map.
    int current_room() const;

    // Rooms and ways. Nothing is cached: the answers follow the profile's opened flags and the
    // scripts' way tags as they are now. An unknown room fails in GameData::room ("No room found:
    // <id>"); nothing here catches it.
    //
    // The current profile's opened flag; asking stores false for a room without one.
    static bool room_opened(int room);
    int room_status(int room);
    // Reachable, or opened with something left to do there.
    bool room_usable(int room);
    // b is among a's links, the quest has started, and no receiver closes the way (qc_rooms_connected).
    bool rooms_connected(int a, int b);
    // The shortest way over open links, through opened rooms only (the target need not be
    // opened); of equal ways the one through smaller room numbers. False and an empty path
    // without one.
    bool find_route(int from, int to, std::list<int>& path);
    // The highest level among the opened rooms, 0 without one.
    int max_room_level() const;
    // Whether a step is pending in the location (sub-room -1: its main view), with a hint when
    // need_hint; false before the start.
    bool location_usable(int location, int sub_room, bool need_hint);
    // 0..100; full one step before the last.
    int completion_percent();

    // Locations. The holder stays the screen's; it must outlive its time as the current one.
    // Leaves the current location first, then makes the holder's room current with its ambient
    // and music unless the scripts chose others on qc_load_location. A room the game data lacks fails before
    // anything changes.
    void load_location(SpriteClock* holder);
    // Drops the held thing, fires the pending alarms, stops ambient and music, posts qc_leave_location while
    // the location is still current, then clears it.
    void leave_location();
    void location_shown();
    void map_shown();
    // Asks the location screen to leave for the room; only logged on the map.
    void exit_location(int room);
    // Asks the location screen (inside one) or the map to go to the room.
    void goto_location(int room);

    // Whether the current profile holds the whole thing (false without a profile).
    static bool has_thing(StrCache thing);
    // One piece of the thing into its knapsack slot (the first free one when it has none):
    // m_thing_given with the slot and the source, then qc_thing_give with the slot's new count. An
    // unknown thing fails in the lookup ("No thing found: ") before anything changes.
    void give_thing(StrCache thing, const SharedPtr<Sprite>& source);
    // give_thing with a hidden copy of the picture thing's sprite at the position as the source:
    // only where the pickup's flight starts, never drawn.
    void give_thing_at(StrCache thing, StrCache picture, const Vector2<float>& position);
    void give_thing_at_position(StrCache thing, const Vector2<float>& position)
    {
        give_thing_at(thing, thing, position);
    }
    // Drops the thing when held, empties its slot and closes the knapsack's gaps; m_thing_removed
    // also when the knapsack had no slot for it.
    void remove_thing(StrCache thing);
    // Makes the thing the held one (the empty id drops it): nothing for the held thing itself or a
    // thing whose record is not selectable ("No thing found: " for an unknown one).
    void select_thing(StrCache thing);
    void drop_thing() { select_thing(StrCache()); }
    // A click on a knapsack thing: qc_click_thing for the empty id or a thing complete both in the slot
    // (complete) and in the profile; otherwise the talk "common_not_full" with the talk variable
    // "lack" set to the missing pieces.
    void click_thing(StrCache thing, bool complete);
    // The location screen's left click: qc_mouse_click.
    void mouse_click();

    // The task list: adding a listed task or removing an absent one changes and emits nothing.
    void add_task(StrCache task);
    void remove_task(StrCache task);

    // Shows the talk and waits for it; the reply chosen, or the empty id.
    StrCache talk(StrCache id);
    // The talk prefix + n ("home_click_father" and 3: home_click_father3); the reply is ignored.
    void talk_numbered(StrCache prefix, int n);
    // The first meeting with a kind of match-3 item: its name, description and picture shown in
    // two talks, gold kinds give count x 100 gold from the source, then m_token_introduced. A kind
    // the profile knows does nothing; an unknown one fails in the lookup ("No cargo found: ")
    // before anything changes.
    void introduce_token(StrCache token, const SharedPtr<Sprite>& source);

    // The sound, then a wait of ms milliseconds.
    void play_sound_and_wait(StrCache sound, int ms);
    // The "wait" cursor while the scheduler runs for ms milliseconds, then "default"; each cursor
    // announced only when it changes.
    void wait(int ms);
    // Stores and announces a cursor that differs from the current one.
    void set_cursor(StrCache cursor);

    // Prize tags: "quest.prize.m<mission>p<prize>" in the current profile, 1 when taken. Without a
    // current profile nothing changes and no prize is taken.
    static std::string prize_key(int mission, int prize);
    static bool prize_taken(int mission, int prize);
    static void reset_prize(int mission, int prize);
    // Marks the prize taken unless it was, and posts the prize's event, when it has one, as
    // mission_key (mission, event): event wood of mission 13 is m13wood. The event is posted once
    // in a game (noted under "quest.prize.m<mission>p<prize>.given", which a board's start leaves
    // alone): a board lost and started again shows its prizes again, but what they give was given.
    // The mission must exist ("No mission found: <id>"), and a prize number outside its list is
    // logged and changes nothing.
    void take_prize(int mission, int prize);
    // Posts qc_event with the event.
    void post_event(StrCache event);

    // Ambience and music, compared by the samples the handles resolve to (loading them on first
    // use): the ambient changes only for another sample, and m_ambient_changed carries the new
    // sample (null for none); the music changes for another sample or when forced, and
    // m_music_changed carries a copy of the new handle.
    void set_ambient(const ResHandle<Sample>& ambient);
    void set_music(const ResHandle<Sample>& music, bool force);

    // Posts qc_complete_mission: the match-3 level of the mission ended in the result (gs_win,
    // gs_fail also when aborted, gs_play undecided).
    void complete_mission(int mission, GameState result);

    // Sets the level of one of the six powerups the profile keeps, holds its charge to the level's
    // need, then the profile's m_level_changed and m_powerup_given. Another powerup or a level
    // outside the powerup's list is logged and changes nothing.
    void give_powerup(Powerup powerup, int level, const SharedPtr<Sprite>& source);
    // m_gold_given: the play frame on top credits the gold (flying it from the source when set).
    void give_gold(int amount, const SharedPtr<Sprite>& source) { m_gold_given(amount, source); }

    // Requests to the screens. The mission's level is run by the location or map screen.
    void start_mission(int mission) { m_start_mission(mission); }
    // Story scene 1, run modally by the play frame on top; the busy depth is lowered around it so
    // that the scene's screens take input, and restored on every way out.
    void show_scene();
    // The map screen refreshes its marks.
    void notify_map_changed() { m_map_changed(); }
    // Lets the screen show what a script has changed so far, in the middle of its actions: the
    // busy depth lowered by one around m_refresh_screen (the top play frame runs one step of the
    // main loop on it at once), and restored on every way out.
    void refresh_screen();
    // Wipes the profile's items (Profile::clear_items), then m_items_cleared.
    void clear_items();

    // Hints. Lists map room numbers (-1 for none) to hint codes, the entries of a room in the order
    // the receivers added them.
    using HintList = std::multimap<int, std::string>;
    // The current profile's charge, 0 without one.
    static int hint_charge();
    // The hint button: below a full charge only "hint_unready"; otherwise a hint of the current
    // room, a roomless one or "m" in a location, a reachable room or any hint on the map.
    void use_hint();
    // "hint_use", the charge lowered by percent x 300 ms (not below 0), then the hint shown and the
    // new charge announced.
    void spend_hint(int percent, const std::string& code);
    // The hints of the current location (or, on the map, of the opened rooms); {12, "*mine"} is
    // dropped once when another hint remains.
    void hints(HintList& out);
    // The hints of every opened room, nothing dropped.
    void all_hints(HintList& out);
    // Drops the first {12, "*mine"} of the list, when there is one.
    static void drop_mine_hint(HintList& list);
    // A random active zone other than the last one (when there is a choice) glints: each
    // non-fleeting sprite of it that is hit-tested itself gets a fleeting "effects.glint" child.
    void show_glint();
    void all_zones(std::vector<Zone*>& out);
    // The location screen's pointer; ignored while busy.
    void set_mouse(const Vector2<float>& point);
    // Asks the zones which one lies under m_mouse; the text, cursor state and cursor are each
    // announced only when they change.
    void update_pointed_zone();
    // Empty with no zone pointed or while busy.
    std::string pointed_zone_text() const;

    // The store (room 91): six slots of three levels each. Bought levels are the profile's tags
    // "__commodity<slot>_<level>".
    bool store_task_taken();
    static bool commodity_bought(int slot, int level);
    // The offer of the slot and level; an unknown pair is not offered.
    void store_commodity(int slot, int level, StoreCommodity& out);
    // The store scene's price texts "cost_p<slot>": "_ _" before the store task, the price of the
    // level on offer when it can be bought; false for other names and offers that cannot.
    bool store_zone_hint(const std::string& name, std::string& out);
    // Buys the offer when it is offered, available and affordable; nothing otherwise.
    void store_buy(int slot, int level, Zone* zone);
    // The gold missing for the cheapest wanted offer that cannot be paid yet, 0 for none.
    int store_gold_shortage();
    // A gift of gold: 110 to 300 while hinted steps are open, else enough for the cheapest wanted
    // offer with up to a quarter more; always a multiple of ten.
    int random_gold_amount();

    // The developer console's listener (registered by the constructor): only kind "command" is
    // read; the answers go out as "out" messages. Errors reach the console uncaught.
    void console_command(const std::string& kind, const std::string& text);

    // The host the engine asks for talks, sounds and waits; without one set, a host that answers
    // nothing. Not owned: it must outlive its use here.
    QuestHost& host() const;
    void set_host(QuestHost* host) { m_host = host; }

    // This engine's receivers, called in order for every message; tests replace or extend them.
    // The list must not change while a message is processed.
    std::vector<QuestScript>& scripts() { return m_scripts; }
    // The list every new engine starts with (game/scripts' registration fills it).
    static const std::vector<QuestScript>& default_scripts();
    static void set_default_scripts(std::vector<QuestScript> scripts);

    std::array<std::unique_ptr<QuestTag>, global_tag_count> m_global_tags;

    Socket<void(StrCache)> m_held_thing_changed;
    Socket<void(int)> m_cursor_state_changed;
    Socket<void(StrCache, unsigned, SharedPtr<Sprite>)> m_thing_given;
    Socket<void(StrCache)> m_thing_removed;
    Socket<void(StrCache)> m_token_introduced;
    Socket<void(Powerup, int, SharedPtr<Sprite>)> m_powerup_given;
    Socket<void(int, SharedPtr<Sprite>)> m_gold_given;
    Socket<void(int)> m_hint_charge_changed;
    Socket<void(std::string)> m_hint_shown;
    Socket<void(int)> m_exit_location;
    Socket<void(int)> m_enter_location;
    Socket<void(int)> m_start_mission;
    Socket<void(std::string)> m_pointed_text_changed;
    Socket<void(StrCache)> m_cursor_changed;
    Socket<void(SharedPtr<Sample>)> m_ambient_changed;
    Socket<void(ResHandle<Sample>)> m_music_changed;
    Socket<void(StrCache)> m_task_added;
    Socket<void(StrCache)> m_task_removed;
    Socket<void()> m_map_changed;
    Socket<void(int)> m_show_scene;
    Socket<void()> m_items_cleared;
    Socket<void(bool)> m_busy;

    QuestState m_state;
    int m_busy_depth = 0;
    Zone* m_glint_zone = nullptr;
    std::list<QuestAlarm> m_alarms;
    int m_clock = 0;
    int m_listener_id = -1;

private:
    void build_global_tags(int code);
    // The global tag, the tags made first when no message has been processed yet.
    QuestTag& global_tag(GlobalTag tag);
    void apply_way_rules(QDRoomsConnected& query);

    QuestHost* m_host = nullptr;
    std::vector<QuestScript> m_scripts;

public:
    Socket<void()> m_refresh_screen;
};

// The interned mission event name "m" + mission + suffix (13 and "wood": m13wood); a null suffix
// fails with "Unable to store null-string!".
StrCache mission_key(int mission, const char* suffix);

// Plays the game sound through the quest engine's host; nothing without game data.
void play_game_sound(StrCache sound);

} // namespace tev
