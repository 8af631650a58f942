/*
 * Decides whether a quest message meets a script's rule, and records the result. check refills the
 * caller's TriggerState through begin_check and sets m_fired from the message code and, in some
 * kinds, the data or the quest state. update then turns an enabled firing into the done key, or
 * answers a query. Both calls need the same code and state, with the script's own conditions and
 * actions between them. UseTrigger and ClickTrigger also keep what they matched in the object, so
 * those fields speak for the last check alone.
 */
#include "game/data/questtrigger.h"

#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/quest.h"
#include "game/data/questdata.h"
#include "game/data/zone.h"

namespace tev {

namespace {

// Whether the player has the whole thing; nothing without a current profile.
bool has_complete(StrCache thing)
{
    const Profile* profile = Profile::current();
    return profile && profile->has_thing(thing);
}

// The first zone of a list (ending at null) that is active.
const Zone* first_active(const std::array<Zone*, 4>& zones)
{
    // The first null ends the list, so a zone placed after it is not looked at. A list without
    // zones gives null, and the hints built on it are then empty.
    for (const Zone* zone : zones) {
        if (!zone)
            return nullptr;
        if (zone->state() == Zone::active)
            return zone;
    }
    return nullptr;
}

StrCache clicked_thing(QuestData* data)
{
    // The cast gives null for other data and for null data, so an empty id can mean a click on
    // nothing or no click message at all. Callers that must tell these apart test the type
    // themselves.
    const auto* click = dynamic_cast<const QDClickThing*>(data);
    return click ? click->m_thing : StrCache();
}

} // namespace

bool QuestTrigger::done() const
{
    // Without a profile a trigger reads as not done, so begin_check leaves it pending.
    Profile* profile = Profile::current();
    return profile && profile->tag(m_key, 0) != 0;
}

void QuestTrigger::begin_check(TriggerState& state, int code) const
{
    state.m_enabled = true;
    // Has to stay above the reset: during qc_reset a trigger finished in the old game still counts
    // as not pending, and becomes pending at the next check.
    state.m_pending = !done();
    state.m_counted = true;
    if (code == qc_reset) {
        if (Profile* profile = Profile::current())
            profile->set_tag(m_key, 0);
    }
}

void QuestTrigger::update(int location, int code, QuestData* data, QuestState* quest_state, const TriggerState& state,
                          int sub_room) const
{
    if (code == qc_location_usable) {
        auto* query = dynamic_cast<QDLocationUsable*>(data);
        if (!query || location == -1)
            return;
        // A query for part 2 skips a trigger of part 1 and also one with the default -1; a query
        // with -1 takes them all.
        if (query->m_sub_room != -1 && query->m_sub_room != sub_room)
            return;
        // The hint and m_enabled matter just when the query asks for a hint; otherwise a disabled
        // trigger that is still pending counts. m_usable is set to true and never to false here,
        // so one such trigger is enough for the location.
        const bool counts = !query->m_need_hint || (state.m_enabled && !hint().empty());
        if (counts && state.m_pending)
            query->m_usable = true;
        return;
    }
    if (code == qc_get_hints) {
        auto* query = dynamic_cast<QDGetHints*>(data);
        if (!query || !state.m_pending || !state.m_enabled)
            return;
        std::string text = hint();
        if (!text.empty())
            query->m_hints.emplace(location, std::move(text));
        return;
    }
    // The key is written at the first enabled firing, but m_handled is set at repeats too, because
    // m_fired takes no account of done().
    if (state.m_enabled && state.m_fired) {
        if (!done()) {
            if (Profile* profile = Profile::current())
                profile->set_tag(m_key, 1);
        }
        if (quest_state)
            quest_state->m_handled = true;
    }
    // A trigger whose script cleared m_counted stays out of both numbers. Two counted triggers,
    // one of them done, add 2 to m_total and 1 to m_done.
    if (code == qc_get_completion && state.m_counted) {
        if (auto* query = dynamic_cast<QDGetCompletion*>(data)) {
            ++query->m_total;
            if (done())
                ++query->m_done;
        }
    }
}

void EventTrigger::check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const
{
    begin_check(state, code);
    // A finished trigger fires again on a matching event; a script that wants its actions run once
    // has to clear m_enabled when m_pending is false.
    state.m_fired = code == qc_event && matches(data, quest_state);
}

bool EventTrigger::matches(QuestData* data, QuestState*) const
{
    const auto* event = dynamic_cast<const QDEvent*>(data);
    return event && event->m_event == m_event;
}

void ThingGiveTrigger::check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const
{
    begin_check(state, code);
    state.m_fired = code == qc_thing_give && matches(data, quest_state);
}

bool ThingGiveTrigger::matches(QuestData* data, QuestState*) const
{
    const auto* gift = dynamic_cast<const QDThingGive*>(data);
    if (!gift || gift->m_thing != m_thing)
        return false;
    // The gift carries the slot's total after the piece was added. For a thing of 3 components,
    // count 0 matches at totals 3, 4 and above, while count 2 matches at total 2 alone.
    if (m_count == 0)
        return gift->m_count >= GameData::thing(m_thing).m_components;
    return gift->m_count == m_count;
}

void MissionTrigger::check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const
{
    begin_check(state, code);
    state.m_fired = code == qc_complete_mission && matches(data, quest_state);
}

bool MissionTrigger::matches(QuestData* data, QuestState*) const
{
    const auto* outcome = dynamic_cast<const QDCompleteMission*>(data);
    // The right mission with another result leaves the trigger unfired.
    return outcome && outcome->m_mission == m_mission && outcome->m_result == m_result;
}

void CombineTrigger::check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const
{
    begin_check(state, code);
    state.m_fired = code == qc_click_thing && matches(data, quest_state);
}

bool CombineTrigger::matches(QuestData* data, QuestState* quest_state) const
{
    // Without the type test, foreign data would pass for a click on nothing and could match a
    // trigger that has an empty id.
    if (!quest_state || !dynamic_cast<const QDClickThing*>(data))
        return false;
    const StrCache clicked = clicked_thing(data);
    const StrCache held = quest_state->m_held_thing;
    // With "rope" and "hook", clicking rope while holding hook matches, and so does the reverse.
    // Quest::click_thing posts no message for an incomplete thing, so a half-collected one does
    // not get here that way.
    return (clicked == m_first && held == m_second) || (clicked == m_second && held == m_first);
}

std::string CombineTrigger::hint() const
{
    if (!has_complete(m_first) || !has_complete(m_second))
        return std::string();
    return "!" + m_first.str() + " !" + m_second.str();
}

void ThingClickTrigger::check(TriggerState& state, int code, QuestData* data, QuestState* quest_state) const
{
    begin_check(state, code);
    state.m_fired = code == qc_click_thing && matches(data, quest_state);
}

bool ThingClickTrigger::matches(QuestData* data, QuestState* quest_state) const
{
    // With something in hand the same click is a matter for CombineTrigger, so the hand has to be
    // empty here.
    return quest_state && dynamic_cast<const QDClickThing*>(data) && clicked_thing(data) == m_thing &&
        quest_state->m_held_thing.empty();
}

std::string ThingClickTrigger::hint() const { return has_complete(m_thing) ? "!" + m_thing.str() : std::string(); }

void UseTrigger::check(TriggerState& state, int code, QuestState* quest_state)
{
    begin_check(state, code);
    // Cleared ahead of the early returns, so that a message of another kind or a missed click
    // leaves no match from an earlier check.
    state.m_fired = false;
    m_matched_thing = StrCache();
    m_matched_zone = nullptr;
    if (code != qc_mouse_click || !quest_state)
        return;
    // With zones given, the pointed zone must be one of them; without, the click counts anywhere
    // and m_matched_zone stays null.
    if (m_zones[0]) {
        for (Zone* zone : m_zones) {
            if (!zone)
                return; // the pointed zone is none of ours
            if (zone == quest_state->m_pointed_zone) {
                m_matched_zone = zone;
                break;
            }
        }
    }
    // The empty entry stops the search before the comparison, so an empty hand does not match an
    // unused entry.
    for (const StrCache& thing : m_things) {
        if (thing.empty())
            break;
        if (thing == quest_state->m_held_thing) {
            m_matched_thing = thing;
            break;
        }
    }
    // The thing alone decides, since a missed zone has already returned. The right zone with the
    // wrong thing leaves m_matched_zone set while m_fired is false.
    state.m_fired = !m_matched_thing.empty();
}

std::string UseTrigger::hint() const
{
    const Zone* zone = first_active(m_zones);
    if (!zone)
        return std::string();
    // The order of the list decides: with "rope" then "hook", hook alone complete and zone "well"
    // active, the hint is "!hook *well".
    for (const StrCache& thing : m_things) {
        if (thing.empty())
            break;
        if (has_complete(thing))
            return "!" + thing.str() + " *" + zone->m_name;
    }
    return std::string();
}

void ClickTrigger::check(TriggerState& state, int code, QuestState* quest_state)
{
    begin_check(state, code);
    state.m_fired = false;
    m_matched_zone = nullptr;
    if (code != qc_mouse_click || !quest_state || !quest_state->m_held_thing.empty())
        return;
    // No zones means a click anywhere, and the script then finds m_matched_zone null.
    if (!m_zones[0]) {
        state.m_fired = true;
        return;
    }
    for (Zone* zone : m_zones) {
        if (!zone)
            return;
        if (zone == quest_state->m_pointed_zone) {
            m_matched_zone = zone;
            state.m_fired = true;
            return;
        }
    }
}

std::string ClickTrigger::hint() const
{
    // A trigger without zones has none to name, so its hint is empty and it does not answer a
    // location query that needs a hint.
    const Zone* zone = first_active(m_zones);
    return zone ? "*" + zone->m_name : std::string();
}

void LeaveTrigger::check(TriggerState& state, int code) const
{
    begin_check(state, code);
    // The message code alone decides, here and in the two kinds below; no data is looked at.
    state.m_fired = code == qc_leave_location;
}

void EnterTrigger::check(TriggerState& state, int code) const
{
    begin_check(state, code);
    state.m_fired = code == qc_location_shown;
}

void MapEnterTrigger::check(TriggerState& state, int code) const
{
    begin_check(state, code);
    state.m_fired = code == qc_map_shown;
}

} // namespace tev
