#pragma once

// The frame every quest script is written on. A script is a declaration function that lists its
// records in order: head tags and ways under "quest", location blocks under "quest.<room>",
// function-level triggers between them, sub-areas inside a location and a tail under
// "quest.<name>_global". The records are built once per quest engine, at the script's first call,
// into one Script object that the engine's script list holds and destroys with the engine, so no
// zone binding, glint flag or last match leaks from one engine to the next.
//
// Every call walks the records in declaration order: tags (reset, way rules, bindings), zones
// (Zone::handle and their extras), and triggers, which run only for codes 0 to 18 in one pattern:
// check, conditions while enabled, silent and pending rules, actions, QuestTrigger::update, and an
// "ends event" return. Every value that lasts is the current profile's; the records keep keys and
// bindings only. Each trigger is declared with its number, and a number that disagrees with the
// running counter of its prefix fails the build with an Exception naming the key, since the keys
// are a saved game's. Building also fills the census: every id a record names, per room.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/strcache.h"
#include "game/data/quest.h"
#include "game/data/questcursor.h"
#include "game/data/questtrigger.h"
#include "game/data/zone.h"

namespace tev::script {

// ---- Census -------------------------------------------------------------------------------------

enum class Kind {
    tag, // a tag key
    zone, // a zone's sprite name; detail: its hint text
    location_state, // a state field of the location scene
    map_state, // a state field of the map scene
    talk, // detail: a reply a step tests, else empty
    sound,
    thing,
    task,
    event,
    mission,
    token,
    music,
};

struct Name {
    Kind kind;
    std::string id;
    std::string detail;
    friend auto operator<=>(const Name&, const Name&) = default;
    friend bool operator==(const Name&, const Name&) = default;
};

// The ids a script names, per room (-1 for its function-level records and its tail).
class Census {
public:
    void add(int room, const Name& name) { m_rooms[room].insert(name); }
    const std::map<int, std::set<Name>>& rooms() const { return m_rooms; }
    // The ids of one kind across every room, sorted, each once.
    std::vector<std::string> ids(Kind kind) const;
    // Every trigger's done-tag key, in building order.
    void add_trigger(const std::string& key) { m_triggers.push_back(key); }
    const std::vector<std::string>& triggers() const { return m_triggers; }

private:
    std::map<int, std::set<Name>> m_rooms;
    std::vector<std::string> m_triggers;
};

// ---- One call -----------------------------------------------------------------------------------

// What one script call sees; lives on the stack of that call, so nested calls each have theirs.
struct Call {
    Quest& quest;
    QuestState& state;
    int code;
    QuestData* data;
    bool ended = false; // an "ends event" trigger acted: the rest of this script skips the event
};

// What a condition or an action of one record sees.
struct Step {
    Step(Call& call, int room, int sub, TriggerState* trigger = nullptr)
        : call(call),
          room(room),
          sub(sub),
          trigger(trigger)
    {}

    Call& call;
    int room;
    int sub;
    TriggerState* trigger;
    Zone* zone = nullptr; // the zone a click or use matched
    StrCache thing; // the thing a use matched

    Quest& quest() const { return call.quest; }
    template <class T>
    T* data() const
    {
        return dynamic_cast<T*>(call.data);
    }
};

struct Action {
    std::function<void(Step&)> run;
    std::vector<Name> names;
};
using Actions = std::vector<Action>;

struct Cond {
    std::function<bool(Step&)> test;
    std::vector<Name> names;
};

// ---- Records ------------------------------------------------------------------------------------

class Block;

class Record {
public:
    virtual ~Record() = default;
    virtual void run(Call& call, int room, int sub) = 0;
};

class TagRecord : public Record {
public:
    TagRecord(const std::string& prefix, const std::string& name, int default_value) : tag(prefix, name, default_value)
    {}
    void run(Call& call, int room, int sub) override;

    TagRecord& location_state(const std::string& field);
    TagRecord& map_state(const std::string& field);
    TagRecord& music_when(int value, const std::string& file);
    TagRecord& ambient_when(int value, const std::string& file);
    // On qc_rooms_connected the way between a and b (either order) stays open only while the tag is above 0;
    // a tag may hold several, applied in declaration order.
    TagRecord& way_rule(int a, int b);

    int value() const { return tag.value(); }
    // The tag that changes and whose changes the bindings follow: the owner's for a shared record.
    QuestTag& target() { return m_owner ? m_owner->tag : tag; }
    const QuestTag& target() const { return m_owner ? m_owner->tag : tag; }

    QuestTag tag;

private:
    friend class Block;
    friend class Script;
    struct When {
        int value;
        std::string file;
        bool music;
    };
    Block* m_block = nullptr;
    int m_room = -1;
    StrCache m_location_field;
    StrCache m_map_field;
    std::vector<When> m_when;
    std::vector<std::pair<int, int>> m_ways; // closed while the tag is at 0
    TagRecord* m_owner = nullptr; // set for another block's tag bound here too
};

class ZoneRecord : public Record {
public:
    ZoneRecord(const std::string& prefix, const std::string& name, const std::string& hint, int default_state)
        : zone(prefix, name, default_state, hint)
    {}
    void run(Call& call, int room, int sub) override;

    // On qc_get_pointed_zone while the zone is pointed and nothing is held (or, with a thing, that thing is).
    ZoneRecord& cursor(QuestCursor cursor);
    ZoneRecord& cursor(QuestCursor cursor, const std::string& held);
    // On qc_get_pointed_zone while the zone is pointed, nothing is held and the condition holds.
    ZoneRecord& cursor(QuestCursor cursor, Cond when);
    // On qc_get_pointed_zone while the zone is pointed, the thing is held and the condition holds.
    ZoneRecord& cursor(QuestCursor cursor, const std::string& held, Cond when);
    // On qc_get_pointed_zone while the zone is pointed, whatever is held: the cursor and the cursor state,
    // which the location screen hands to the sprite at the pointer.
    ZoneRecord& cursor_always(QuestCursor cursor, int cursor_state);
    // Never offered to glint: cleared on every quest start.
    ZoneRecord& no_glint();
    // A way to the room: state 2 re-checked on load against Quest::room_usable, and the cursor
    // "mission_move" while the room has a mission of its own and is not opened, else "move".
    ZoneRecord& passage(int room);
    // The state computed on load and on the change of the tag (or of none).
    ZoneRecord& state_from(std::function<int(Step&)> state, const TagRecord* tag = nullptr);
    // The hint is the game data's description of the thing, read on each load (the game data
    // may not exist yet when the records are built).
    ZoneRecord& hint_of_thing(const std::string& thing);
    // The same with the name text of a token kind.
    ZoneRecord& hint_of_token(const std::string& token);

    int state() const { return zone.state(); }
    int passage_room() const { return m_passage; }

    Zone zone;

private:
    friend class Block;
    struct Pointer {
        StrCache held;
        StrCache cursor;
        std::function<bool(Step&)> when;
        bool always = false; // held or not; sets the cursor state too
        int cursor_state = 0;
    };
    Block* m_block = nullptr;
    std::vector<Pointer> m_cursors;
    bool m_no_glint = false;
    int m_passage = -1;
    std::function<int(Step&)> m_state;
    const QuestTag* m_state_tag = nullptr;
    StrCache m_hint_thing;
    StrCache m_hint_token;
};

// One of the quest engine's global tags ("global_snow" ...), bound in a block like its own tags.
// The engine owns and resets the tag; the record only applies its bindings, in declaration order.
class GlobalTagRecord : public Record {
public:
    explicit GlobalTagRecord(GlobalTag which) : m_which(which) {}
    void run(Call& call, int room, int sub) override;

    GlobalTagRecord& location_state(const std::string& field);
    GlobalTagRecord& music_when(int value, const std::string& file);
    GlobalTagRecord& ambient_when(int value, const std::string& file);

private:
    friend class Block;
    enum class What { state, music, ambient };
    struct Binding {
        What what;
        StrCache field;
        int value;
        std::string file;
    };
    Block* m_block = nullptr;
    GlobalTag m_which;
    std::vector<Binding> m_bindings;
};

// The check of one trigger kind over its QuestTrigger.
class TriggerKind {
public:
    virtual ~TriggerKind() = default;
    virtual QuestTrigger& trigger() = 0;
    // Fills the state and the step's matched zone and thing.
    virtual void check(Step& step, TriggerState& state) = 0;
};

class TriggerRecord : public Record {
public:
    explicit TriggerRecord(std::unique_ptr<TriggerKind> kind) : m_kind(std::move(kind)) {}
    void run(Call& call, int room, int sub) override;

    // Disabled once the done-tag is set.
    TriggerRecord& once();
    // No hint, no usability, no completion count.
    TriggerRecord& silent();
    // Acting returns from the script right after the bookkeeping.
    TriggerRecord& ends_event();
    // A condition, evaluated while still enabled, in declaration order after "once".
    TriggerRecord& when(Cond cond);
    // Pending only while the condition holds (and the trigger is not done).
    TriggerRecord& pending_while(Cond cond);
    // Pending exactly while the condition holds, done or not.
    TriggerRecord& pending_is(Cond cond);
    TriggerRecord& not_counted();
    // Left out of the completion count while the condition holds: a step the story can no longer
    // reach on the route taken.
    TriggerRecord& not_counted_while(Cond cond);
    TriggerRecord& then(Actions actions);
    // A mission step: acting starts the mission instead of finishing; a win of it (qc_complete_mission,
    // result 5) while the conditions hold runs the win actions and finishes the trigger.
    TriggerRecord& mission(int mission, Actions win);

    QuestTrigger& trigger() { return m_kind->trigger(); }
    const std::string& key() { return trigger().m_key; }

private:
    friend class Block;
    void note(const std::vector<Name>& names);

    std::unique_ptr<TriggerKind> m_kind;
    Block* m_block = nullptr;
    bool m_once = false;
    bool m_silent = false;
    bool m_ends = false;
    bool m_not_counted = false;
    std::vector<Cond> m_conds;
    std::vector<Cond> m_pending;
    std::vector<Cond> m_pending_is;
    std::vector<Cond> m_uncounted;
    Actions m_actions;
    int m_mission = 0;
    Actions m_win;
};

// A character's random click talks: two tags counting this visit's talks and the drawn ones.
struct RandomTalk {
    TagRecord* count = nullptr;
    TagRecord* mask = nullptr;
    int n = 0; // talks to draw from
    int k = 0; // talks per visit before the finish talk
};

class Script;

// A run of records under one prefix: the script's own (room -1), a location, a sub-area of a
// location or the tail.
class Block : public Record {
public:
    enum class Guard { none, location, sub_area };

    Block(Script& script, Block* counter, std::string prefix, int room, int sub, Guard guard)
        : m_script(script),
          m_counter_block(counter ? counter : this),
          m_prefix(std::move(prefix)),
          m_room(room),
          m_sub(sub),
          m_guard(guard)
    {}
    void run(Call& call, int room, int sub) override;

    TagRecord& tag(const std::string& name, int default_value = 0);
    // Another block's tag, bound here too: the same tag object, so that its changes reach these
    // bindings. No reset or way rule of its own; words given this record act on the owner's tag.
    TagRecord& share(TagRecord& owner);
    ZoneRecord& zone(const std::string& name, const std::string& hint, int default_state);
    GlobalTagRecord& global_tag(GlobalTag which);

    TriggerRecord& click(int number, ZoneRecord* zone1 = nullptr, ZoneRecord* zone2 = nullptr);
    TriggerRecord& click(int number, ZoneRecord& zone) { return click(number, &zone); }
    TriggerRecord& use(int number, std::initializer_list<ZoneRecord*> zones, std::initializer_list<const char*> things);
    TriggerRecord& use(int number, ZoneRecord& zone, const char* thing) { return use(number, {&zone}, {thing}); }
    TriggerRecord& event(int number, const std::string& event);
    TriggerRecord& thing_given(int number, const std::string& thing, int count = 0);
    TriggerRecord& mission_ended(int number, int mission, GameState result);
    TriggerRecord& combine(int number, const std::string& first, const std::string& second);
    TriggerRecord& thing_click(int number, const std::string& thing);
    TriggerRecord& enter(int number);
    TriggerRecord& leave(int number);
    TriggerRecord& map_enter(int number);

    // Patterns.
    // A piece group: zones stem1..stemN, each followed by its click trigger (numbers from first)
    // that takes the piece: sound "take_thing", zone -> 0, the thing given from the zone. Each click
    // is pending only while the conditions hold (a piece of a thing still wanted).
    std::vector<ZoneRecord*> pieces(int first, const std::string& stem, int count, const std::string& thing,
                                    int default_state, const std::string& hint = std::string(),
                                    const std::vector<Cond>& wanted = {});
    // The tags "rt_<x>_click_count" and "rt_<x>_talks_mask".
    RandomTalk random_talk(const std::string& x, int n, int k);
    // The click on a passage zone: goes to its room, pending only while that room is not opened,
    // not counted.
    TriggerRecord& pass(int number, ZoneRecord& zone);
    // Records that answer only while active (and, for qc_location_usable, only the query of this sub-room).
    Block& sub_area(int sub, Cond active);
    // A code-15 query about the whole location is answered true before the records run.
    Block& always_usable();
    // Actions of the block's own on one code, at their place among the records: what the records
    // after them see of that event, they have already changed.
    void on(int code, Actions actions);

    const std::string& prefix() const { return m_prefix; }
    int room() const { return m_room; }
    Script& script() { return m_script; }
    void note(const Name& name);

protected:
    template <class R>
    R& add(std::unique_ptr<R> record);
    // Whether a zone of the block or of its sub-areas that is not hidden draws at the point.
    bool draws_at(const Vector2<float>& point) const;
    // A held thing dropped where nothing took it, on a picture of one of those zones.
    void answer_use_on_drawn(Call& call);
    TriggerRecord& add_trigger(std::unique_ptr<TriggerKind> kind);
    std::string next_key(int number);

    Script& m_script;
    Block* m_counter_block;
    std::string m_prefix;
    int m_room;
    int m_sub;
    Guard m_guard;
    Cond m_active;
    bool m_always_usable = false;
    int m_counter = 0;
    std::vector<std::unique_ptr<Record>> m_records;
};

// One script's records, built by its declaration function.
class Script : public Block {
public:
    using Declare = void (*)(Script&);

    Script(std::string name, Declare declare);
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The entry the engine calls.
    void operator()(Quest* quest, QuestState* state, int code, QuestData* data);

    // A location block under "quest.<room>".
    Block& location(int room);
    // The tail under "quest.<name>".
    Block& tail(const std::string& name);
    // A way tag "way<a>to<b>" under "quest": on qc_rooms_connected the way between a and b (either order)
    // stays open only while the tag is above 0.
    TagRecord& way(int a, int b);
    // The same under another name ("way8to_shaman").
    TagRecord& way(const std::string& name, int a, int b);

    const std::string& name() const { return m_name; }
    Census census;

private:
    std::string m_name;
    std::set<int> m_locations;
};

// The engine's list entry for a script: builds its records at the first call and keeps them for
// that engine. A copy starts without records, so every engine that copies the default list builds
// its own.
QuestScript frame_script(const std::string& name, Script::Declare declare);

} // namespace tev::script
