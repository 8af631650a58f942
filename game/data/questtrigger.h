#pragma once

// Quest triggers: the rules of the quest scripts. A script runs each of its triggers on every event
// of its location in one pattern: a fresh TriggerState, the kind's check (which never acts), its own
// extra conditions (clearing m_enabled, or m_pending and m_counted together), its actions when
// enabled and fired, then update() for the bookkeeping, which also answers the usable (15), hints
// (16) and completion (17) queries. A trigger's only lasting state is its done key in the current
// profile's tag map: 1 after the first enabled firing, 0 again on a new game. Nothing here fails:
// an absent key reads as not done.

#include <array>
#include <string>

#include "engine/base/strcache.h"
#include "game/data/gameenums.h"

namespace tev {

struct QuestData;
struct QuestState;
struct Zone;

// The result of one check, for one trigger and one event.
struct TriggerState {
    bool m_fired = false;
    bool m_enabled = true;
    bool m_pending = false;
    bool m_counted = false;
};

struct QuestTrigger {
    explicit QuestTrigger(const std::string& key) : m_key(key) {}
    QuestTrigger(const QuestTrigger&) = default;
    QuestTrigger& operator=(const QuestTrigger&) = default;

    // The done key holds a value other than 0; an absent key is stored as 0.
    bool done() const;
    // Every check's first step: enabled, pending (not done, read before a new game clears the
    // key), counted; qc_reset stores 0 under the done key.
    void begin_check(TriggerState& state, int code) const;
    // The bookkeeping after the script's actions; location is the script's room (-1 for none),
    // sub_room a part of it (-1 for the whole).
    void update(int location, int code, QuestData* data, QuestState* quest_state, const TriggerState& state,
                int sub_room = -1) const;
    // The hint codes that point at what to do next; empty when there is none now.
    virtual std::string hint() const { return std::string(); }

    std::string m_key;

protected:
    ~QuestTrigger() = default;
};

struct EventTrigger : QuestTrigger {
    EventTrigger(const std::string& key, StrCache event) : QuestTrigger(key), m_event(event) {}
    void check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const;
    bool matches(QuestData* data, QuestState* quest_state) const;

    StrCache m_event;
};

struct ThingGiveTrigger : QuestTrigger {
    // Count 0 stands for the count that makes the thing complete.
    ThingGiveTrigger(const std::string& key, StrCache thing, int count)
        : QuestTrigger(key),
          m_thing(thing),
          m_count(count)
    {}
    void check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const;
    bool matches(QuestData* data, QuestState* quest_state) const;

    StrCache m_thing;
    int m_count = 0;
};

struct MissionTrigger : QuestTrigger {
    MissionTrigger(const std::string& key, int mission, GameState result)
        : QuestTrigger(key),
          m_mission(mission),
          m_result(result)
    {}
    void check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const;
    bool matches(QuestData* data, QuestState* quest_state) const;

    int m_mission = 0;
    GameState m_result = gs_win;
};

// Clicking one knapsack thing while holding the other, either way round.
struct CombineTrigger : QuestTrigger {
    CombineTrigger(const std::string& key, StrCache first, StrCache second)
        : QuestTrigger(key),
          m_first(first),
          m_second(second)
    {}
    void check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const;
    bool matches(QuestData* data, QuestState* quest_state) const;
    // "!first !second" while the player has both complete.
    std::string hint() const override;

    StrCache m_first;
    StrCache m_second;
};

// Clicking the thing in the knapsack with nothing held.
struct ThingClickTrigger : QuestTrigger {
    ThingClickTrigger(const std::string& key, StrCache thing) : QuestTrigger(key), m_thing(thing) {}
    void check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const;
    bool matches(QuestData* data, QuestState* quest_state) const;
    // "!thing" while the player has it complete.
    std::string hint() const override;

    StrCache m_thing;
};

// Clicking one of its zones (anywhere, without zones) while holding one of its things. The lists end
// at their first null or empty entry; the fourth entry is always the end.
struct UseTrigger : QuestTrigger {
    UseTrigger(const std::string& key, Zone* zone1, Zone* zone2, Zone* zone3, StrCache thing1,
               StrCache thing2 = StrCache(), StrCache thing3 = StrCache())
        : QuestTrigger(key),
          m_zones{zone1, zone2, zone3, nullptr},
          m_things{thing1, thing2, thing3, StrCache()}
    {}
    void check(TriggerState& state, int code, QuestState* quest_state);
    // "!thing *zone" for its first active zone and first thing the player has complete.
    std::string hint() const override;

    std::array<Zone*, 4> m_zones;
    std::array<StrCache, 4> m_things;
    Zone* m_matched_zone = nullptr;
    StrCache m_matched_thing;
};

// Clicking one of its zones (anywhere, without zones) with nothing held.
struct ClickTrigger : QuestTrigger {
    ClickTrigger(const std::string& key, Zone* zone1 = nullptr, Zone* zone2 = nullptr)
        : QuestTrigger(key),
          m_zones{zone1, zone2, nullptr, nullptr}
    {}
    void check(TriggerState& state, int code, QuestState* quest_state);
    // "*zone" for its first active zone.
    std::string hint() const override;

    std::array<Zone*, 4> m_zones;
    Zone* m_matched_zone = nullptr;
};

struct LeaveTrigger : QuestTrigger {
    using QuestTrigger::QuestTrigger;
    void check(TriggerState& state, int code) const;
};

struct EnterTrigger : QuestTrigger {
    using QuestTrigger::QuestTrigger;
    void check(TriggerState& state, int code) const;
    // "m": the location's close button.
    std::string hint() const override { return "m"; }
};

struct MapEnterTrigger : QuestTrigger {
    using QuestTrigger::QuestTrigger;
    void check(TriggerState& state, int code) const;
};

} // namespace tev
