// The trigger kinds of the frame: each declaration names its number and the ids it matches.
#include "game/scripts/scriptframe.h"

namespace tev::script {

namespace {

// A kind whose class check needs only the code.
template <class T>
class Plain : public TriggerKind {
public:
    // The key is taken by value and moved on, so a caller passing a temporary pays for no second
    // string copy.
    explicit Plain(std::string key) : m_trigger(std::move(key)) {}
    QuestTrigger& trigger() override { return m_trigger; }
    void check(Step& step, TriggerState& state) override { m_trigger.check(state, step.call.code); }

private:
    T m_trigger;
};

// A kind the script tests itself after begin_check: its own code, then matches().
template <class T>
class Matching : public TriggerKind {
public:
    // The first argument is the trigger's key; the rest are the ids or numbers it matches. They
    // are forwarded as they come, so one template serves constructors with different parameter
    // lists.
    template <class... Args>
    explicit Matching(Args&&... args) : m_trigger(std::forward<Args>(args)...)
    {}
    // TriggerRecord::run calls done() and update() through this reference, so it must be the same
    // object that check() works on.
    QuestTrigger& trigger() override { return m_trigger; }
    void check(Step& step, TriggerState& state) override
    {
        // Beyond the code, the payload and the quest state are passed, so the match can depend on
        // what the event carries.
        m_trigger.check(state, step.call.code, step.call.data, &step.call.state);
    }

private:
    T m_trigger;
};

class Click : public TriggerKind {
public:
    Click(std::string key, Zone* zone1, Zone* zone2) : m_trigger(std::move(key), zone1, zone2) {}
    QuestTrigger& trigger() override { return m_trigger; }
    void check(Step& step, TriggerState& state) override
    {
        m_trigger.check(state, step.call.code, &step.call.state);
        // Kept with the call: a nested event may check this trigger again before the actions run.
        step.zone = m_trigger.m_matched_zone;
    }

private:
    ClickTrigger m_trigger;
};

// Works like Click, but reports both the matched zone and the matched thing, as either may be one
// of several alternatives.
class Use : public TriggerKind {
public:
    Use(std::string key, Zone* z1, Zone* z2, Zone* z3, StrCache t1, StrCache t2, StrCache t3)
        : m_trigger(std::move(key), z1, z2, z3, t1, t2, t3)
    {}
    QuestTrigger& trigger() override { return m_trigger; }
    void check(Step& step, TriggerState& state) override
    {
        m_trigger.check(state, step.call.code, &step.call.state);
        // Both results are copied right after the check, before another check of this trigger can
        // replace them.
        step.zone = m_trigger.m_matched_zone;
        step.thing = m_trigger.m_matched_thing;
    }

private:
    UseTrigger m_trigger;
};

// A null record stands for an unused zone slot and must stay null; taking the member's address
// through it would be undefined.
Zone* zone_of(ZoneRecord* record) { return record ? &record->zone : nullptr; }

} // namespace

TriggerRecord& Block::click(int number, ZoneRecord* zone1, ZoneRecord* zone2)
{
    return add_trigger(std::make_unique<Click>(next_key(number), zone_of(zone1), zone_of(zone2)));
}

// Takes up to three zones and three things; entries past the third are ignored. Slots left over
// stay null or empty: two zones a and b give z = {a, b, null}.
TriggerRecord& Block::use(int number, std::initializer_list<ZoneRecord*> zones,
                          std::initializer_list<const char*> things)
{
    Zone* z[3] = {};
    StrCache t[3];
    std::size_t i = 0;
    for (ZoneRecord* zone : zones) {
        if (i < 3)
            z[i++] = zone_of(zone);
    }
    // The index is reused, so things fill their own slots from 0 whatever the number of zones.
    i = 0;
    for (const char* thing : things) {
        if (i < 3) {
            t[i++] = StrCache(thing);
            // Noted inside the bound check, so the block lists just the things the trigger really
            // matches.
            note({Kind::thing, thing, {}});
        }
    }
    return add_trigger(std::make_unique<Use>(next_key(number), z[0], z[1], z[2], t[0], t[1], t[2]));
}

TriggerRecord& Block::event(int number, const std::string& event)
{
    note({Kind::event, event, {}});
    return add_trigger(std::make_unique<Matching<EventTrigger>>(next_key(number), StrCache(event)));
}

TriggerRecord& Block::thing_given(int number, const std::string& thing, int count)
{
    note({Kind::thing, thing, {}});
    return add_trigger(std::make_unique<Matching<ThingGiveTrigger>>(next_key(number), StrCache(thing), count));
}

// The trigger matches the mission by number, while the note holds text: mission 12 is noted as
// "12".
TriggerRecord& Block::mission_ended(int number, int mission, GameState result)
{
    note({Kind::mission, std::to_string(mission), {}});
    return add_trigger(std::make_unique<Matching<MissionTrigger>>(next_key(number), mission, result));
}

// Both things are noted separately, since each is an id of its own.
TriggerRecord& Block::combine(int number, const std::string& first, const std::string& second)
{
    note({Kind::thing, first, {}});
    note({Kind::thing, second, {}});
    return add_trigger(std::make_unique<Matching<CombineTrigger>>(next_key(number), StrCache(first), StrCache(second)));
}

TriggerRecord& Block::thing_click(int number, const std::string& thing)
{
    note({Kind::thing, thing, {}});
    return add_trigger(std::make_unique<Matching<ThingClickTrigger>>(next_key(number), StrCache(thing)));
}

// Enter, leave and map enter match no id, so they note nothing and Plain is enough for them.
TriggerRecord& Block::enter(int number) { return add_trigger(std::make_unique<Plain<EnterTrigger>>(next_key(number))); }

TriggerRecord& Block::leave(int number) { return add_trigger(std::make_unique<Plain<LeaveTrigger>>(next_key(number))); }

TriggerRecord& Block::map_enter(int number)
{
    return add_trigger(std::make_unique<Plain<MapEnterTrigger>>(next_key(number)));
}

} // namespace tev::script
