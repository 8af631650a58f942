/*
 * Carries quest events to the tags, global tags, zones and triggers a script has declared. The
 * chained setters store rules, and those given a field, file, thing or token name also note it in
 * the block; conditions and actions wait until run() receives an event. A zone's run() sets its
 * hint, state and pointer answer, while a trigger's run() settles whether it is enabled, pending
 * and counted before it acts and updates. They work on one Call passed by reference, through which
 * a trigger marks the event as handled or ended.
 */
#include "engine/base/exception.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/scripts/scriptframe.h"

namespace tev::script {

// ---- Tags ---------------------------------------------------------------------------------------

void TagRecord::run(Call& call, int, int)
{
    // A shared record leaves the reset to its owner.
    if (!m_owner)
        tag.init(call.code);
    // The bindings below run for shared records too; only the reset above is skipped for them.
    const QuestTag& bound = target();
    if (!m_ways.empty() && call.code == qc_rooms_connected) {
        if (auto* query = dynamic_cast<QDRoomsConnected*>(call.data)) {
            // Each pair of rooms adds the tag as a requirement to the query, so several way rules
            // can hang on one tag.
            for (const auto& [a, b] : m_ways)
                query->require_tag(a, b, &bound);
        }
    }
    if (!m_location_field.empty())
        bound.bind_location_state(&call.quest, call.code, call.data, m_location_field);
    if (!m_map_field.empty())
        bound.bind_map_state(&call.quest, call.code, call.data, m_map_field);
    for (const When& when : m_when) {
        if (when.music)
            bound.play_music_when(&call.quest, call.code, call.data, when.value, when.file);
        else
            bound.play_ambient_when(&call.quest, call.code, call.data, when.value, when.file);
    }
}

// One field is kept per record, so a second call replaces the first.
TagRecord& TagRecord::location_state(const std::string& field)
{
    m_location_field = StrCache(field);
    m_block->note({Kind::location_state, field, {}});
    return *this;
}

TagRecord& TagRecord::way_rule(int a, int b)
{
    m_ways.emplace_back(a, b);
    return *this;
}

TagRecord& TagRecord::map_state(const std::string& field)
{
    m_map_field = StrCache(field);
    m_block->note({Kind::map_state, field, {}});
    return *this;
}

TagRecord& TagRecord::music_when(int value, const std::string& file)
{
    m_when.push_back({value, file, true});
    m_block->note({Kind::music, file, {}});
    return *this;
}

TagRecord& TagRecord::ambient_when(int value, const std::string& file)
{
    m_when.push_back({value, file, false});
    m_block->note({Kind::music, file, {}});
    return *this;
}

// ---- Global tags --------------------------------------------------------------------------------

void GlobalTagRecord::run(Call& call, int, int)
{
    // The engine builds its global tags before any script runs.
    const QuestTag* tag = call.quest.m_global_tags[m_which].get();
    // Without the engine's tag there is nothing to bind, and the record does nothing for this
    // event.
    if (!tag)
        return;
    for (const Binding& binding : m_bindings) {
        switch (binding.what) {
        case What::state: tag->bind_location_state(&call.quest, call.code, call.data, binding.field); break;
        case What::music: tag->play_music_when(&call.quest, call.code, call.data, binding.value, binding.file); break;
        case What::ambient:
            tag->play_ambient_when(&call.quest, call.code, call.data, binding.value, binding.file);
            break;
        }
    }
}

// Bindings go into a list, so one global tag can feed several fields, unlike
// TagRecord::location_state, which keeps one.
GlobalTagRecord& GlobalTagRecord::location_state(const std::string& field)
{
    m_bindings.push_back({What::state, StrCache(field), 0, {}});
    m_block->note({Kind::location_state, field, {}});
    return *this;
}

GlobalTagRecord& GlobalTagRecord::music_when(int value, const std::string& file)
{
    m_bindings.push_back({What::music, StrCache(), value, file});
    m_block->note({Kind::music, file, {}});
    return *this;
}

GlobalTagRecord& GlobalTagRecord::ambient_when(int value, const std::string& file)
{
    m_bindings.push_back({What::ambient, StrCache(), value, file});
    m_block->note({Kind::music, file, {}});
    return *this;
}

// ---- Zones --------------------------------------------------------------------------------------

namespace {

// True only for a change of this very tag, compared by address. A null tag or a payload of another
// type gives false.
bool changes(const QuestTag* tag, int code, QuestData* data)
{
    if (code != qc_tag_change)
        return false;
    const auto* change = dynamic_cast<const QDTagChange*>(data);
    return change && tag && change->m_tag == tag;
}

} // namespace

// The zone handles the event first, so that the hint, glint and state set below override what it
// did itself.
void ZoneRecord::run(Call& call, int room, int sub)
{
    zone.handle(call.data, call.code, &call.state);
    const int code = call.code;
    // A thing or token the content lacks costs the zone its hint, not the visit: the game data has
    // logged it.
    if (code == qc_load_location && !m_hint_thing.empty()) {
        try {
            zone.m_hint = GameData::thing(m_hint_thing).m_desc;
        } catch (const Exception&) {}
    }
    // Runs after the thing hint, so the token's name wins when both are set and found.
    if (code == qc_load_location && !m_hint_token.empty()) {
        try {
            zone.m_hint = GameData::cargo(m_hint_token).m_name;
        } catch (const Exception&) {}
    }
    if (code == qc_start && m_no_glint)
        zone.m_glint = false;
    // Only an active zone is adjusted: a passage that is hidden stays hidden, and an active one
    // drops to shown while its room is not usable.
    if (code == qc_load_location && m_passage >= 0 && zone.state() == Zone::active)
        zone.set_state(call.quest.room_usable(m_passage) ? Zone::active : Zone::shown);
    // Comes after the passage rule, so a state function has the last word. It is asked again when
    // its tag changes, otherwise only when the location loads.
    if (m_state && (code == qc_load_location || changes(m_state_tag, code, call.data))) {
        Step step{call, room, sub};
        zone.set_state(m_state(step));
    }
    if (code != qc_get_pointed_zone)
        return;
    auto* query = dynamic_cast<QDGetPointedZone*>(call.data);
    // The query names one zone; the others must leave the answer alone.
    if (!query || query->m_zone != &zone)
        return;
    const StrCache held = call.state.m_held_thing;
    if (m_passage >= 0 && held.empty()) {
        // With an empty hand, a room that has a mission and is not yet opened shows the mission
        // cursor; once opened, or without a mission, it shows the plain move cursor.
        const bool mission = GameData::instance()->room(m_passage).m_mission.get() != nullptr;
        query->m_cursor = quest_cursor(
            mission && call.quest.room_status(m_passage) != rs_opened ? QuestCursor::mission_move : QuestCursor::move);
    }
    Step step{call, room, sub};
    // Later rules overwrite earlier ones, and all of them overwrite the passage cursor, so the
    // order of declaration matters. A rule without a held thing matches only an empty hand, unless
    // it is an always rule.
    for (const Pointer& pointer : m_cursors) {
        if (pointer.always) {
            query->m_cursor = pointer.cursor;
            query->m_cursor_state = pointer.cursor_state;
        } else if (pointer.held == held && (!pointer.when || pointer.when(step))) {
            query->m_cursor = pointer.cursor;
        }
    }
}

ZoneRecord& ZoneRecord::cursor(QuestCursor cursor)
{
    m_cursors.push_back({StrCache(), quest_cursor(cursor), {}});
    return *this;
}

ZoneRecord& ZoneRecord::cursor(QuestCursor cursor, const std::string& held)
{
    m_cursors.push_back({StrCache(held), quest_cursor(cursor), {}});
    m_block->note({Kind::thing, held, {}});
    return *this;
}

// An empty held thing is stored, so the condition is tested only while nothing is held.
ZoneRecord& ZoneRecord::cursor(QuestCursor cursor, Cond when)
{
    for (const Name& name : when.names)
        m_block->note(name);
    m_cursors.push_back({StrCache(), quest_cursor(cursor), std::move(when.test)});
    return *this;
}

ZoneRecord& ZoneRecord::cursor(QuestCursor cursor, const std::string& held, Cond when)
{
    m_block->note({Kind::thing, held, {}});
    for (const Name& name : when.names)
        m_block->note(name);
    m_cursors.push_back({StrCache(held), quest_cursor(cursor), std::move(when.test)});
    return *this;
}

// Applies whatever is held, and is the one kind of rule that also sets the cursor state.
ZoneRecord& ZoneRecord::cursor_always(QuestCursor cursor, int cursor_state)
{
    m_cursors.push_back({StrCache(), quest_cursor(cursor), {}, true, cursor_state});
    return *this;
}

ZoneRecord& ZoneRecord::hint_of_thing(const std::string& thing)
{
    m_hint_thing = StrCache(thing);
    m_block->note({Kind::thing, thing, {}});
    return *this;
}

ZoneRecord& ZoneRecord::hint_of_token(const std::string& token)
{
    m_hint_token = StrCache(token);
    m_block->note({Kind::token, token, {}});
    return *this;
}

ZoneRecord& ZoneRecord::no_glint()
{
    m_no_glint = true;
    return *this;
}

ZoneRecord& ZoneRecord::passage(int room)
{
    m_passage = room;
    return *this;
}

// The tag's address is kept and compared on every tag change, so it must be the one the change
// event reports. With a null tag the state is worked out only when the location loads.
ZoneRecord& ZoneRecord::state_from(std::function<int(Step&)> state, const TagRecord* tag)
{
    m_state = std::move(state);
    m_state_tag = tag ? &tag->target() : nullptr;
    return *this;
}

// ---- Triggers -----------------------------------------------------------------------------------

void TriggerRecord::run(Call& call, int room, int sub)
{
    // The zone queries reach tags and zones only.
    if (call.code > 18)
        return;
    TriggerState state;
    Step step{call, room, sub, &state};
    // Fills in the trigger's own view of the event; everything below adjusts that state before
    // update() receives it.
    m_kind->check(step, state);
    // A once trigger that is done is disabled, so neither its actions nor its mission run again.
    if (m_once && state.m_enabled)
        state.m_enabled = !trigger().done();
    // Enabled and pending are read only when the trigger fired, by a mission step's outcome and by
    // the usability and hint queries: on any other event the conditions (a room's status is a
    // nested query, a thing's record a lookup) would be asked for nothing.
    const bool queried = call.code == qc_location_usable || call.code == qc_get_hints;
    if (state.m_fired || queried || (m_mission && call.code == qc_complete_mission)) {
        // All conditions must hold; the first false one stops the loop, and the rest are not
        // tested.
        for (const Cond& cond : m_conds) {
            if (!state.m_enabled)
                break;
            state.m_enabled = cond.test(step);
        }
    }
    if (queried) {
        for (const Cond& cond : m_pending) {
            if (!state.m_pending)
                break;
            state.m_pending = cond.test(step);
        }
        // These set pending outright instead of narrowing it, so the last one decides, even over a
        // false result from the loop above.
        for (const Cond& cond : m_pending_is)
            state.m_pending = cond.test(step);
    }
    // Placed after the pending rules so that silent overrides them.
    if (m_silent)
        state.m_pending = false;
    if (m_silent || m_not_counted)
        state.m_counted = false;
    if (call.code == qc_get_completion) {
        for (const Cond& cond : m_uncounted) {
            if (!state.m_counted)
                break;
            // The sense is reversed here: one condition that holds takes the trigger out of the
            // count.
            state.m_counted = !cond.test(step);
        }
    }

    bool acted = false;
    // Actions run in the order they were declared, and before the mission starts.
    if (state.m_enabled && state.m_fired) {
        acted = true;
        for (const Action& action : m_actions)
            action.run(step);
        if (m_mission) {
            call.quest.start_mission(m_mission);
            // Starting the mission is not yet success. The fire is withdrawn so that update()
            // below does not see it; it is set again when the mission is won.
            state.m_fired = false;
            call.state.m_handled = true;
        }
    }
    if (m_mission && state.m_enabled && call.code == qc_complete_mission) {
        const auto* outcome = dynamic_cast<const QDCompleteMission*>(call.data);
        // Only a win of this trigger's own mission counts; any other result leaves it unfired. The
        // conditions were tested again for this event, so one that has turned false since the
        // start blocks the win actions.
        if (outcome && outcome->m_mission == m_mission && outcome->m_result == gs_win) {
            state.m_fired = true;
            acted = true;
            for (const Action& action : m_win)
                action.run(step);
        }
    }
    // Must come last, as it passes on the final enabled, fired, pending and counted values.
    trigger().update(room, call.code, call.data, &call.state, state, sub);
    // Starting the mission and winning it both count as acting; a trigger that fired while
    // disabled does not end the event.
    if (m_ends && acted)
        call.ended = true;
}

void TriggerRecord::note(const std::vector<Name>& names)
{
    for (const Name& name : names)
        m_block->note(name);
}

TriggerRecord& TriggerRecord::once()
{
    m_once = true;
    return *this;
}

TriggerRecord& TriggerRecord::silent()
{
    m_silent = true;
    return *this;
}

TriggerRecord& TriggerRecord::ends_event()
{
    m_ends = true;
    return *this;
}

TriggerRecord& TriggerRecord::when(Cond cond)
{
    // The names are noted before the move, which may leave the condition empty. The other setters
    // here keep the same order.
    note(cond.names);
    m_conds.push_back(std::move(cond));
    return *this;
}

// Conditions from several calls add up, and all must hold for the trigger to stay pending.
TriggerRecord& TriggerRecord::pending_while(Cond cond)
{
    note(cond.names);
    m_pending.push_back(std::move(cond));
    return *this;
}

TriggerRecord& TriggerRecord::pending_is(Cond cond)
{
    note(cond.names);
    m_pending_is.push_back(std::move(cond));
    return *this;
}

TriggerRecord& TriggerRecord::not_counted()
{
    m_not_counted = true;
    return *this;
}

TriggerRecord& TriggerRecord::not_counted_while(Cond cond)
{
    note(cond.names);
    m_uncounted.push_back(std::move(cond));
    return *this;
}

// May be called more than once; new actions go after those already stored.
TriggerRecord& TriggerRecord::then(Actions actions)
{
    for (Action& action : actions) {
        note(action.names);
        m_actions.push_back(std::move(action));
    }
    return *this;
}

// Number 0 reads as no mission in run(). A second call replaces the number but adds its win
// actions to the earlier ones.
TriggerRecord& TriggerRecord::mission(int mission, Actions win)
{
    m_mission = mission;
    m_block->note({Kind::mission, std::to_string(mission), {}});
    for (Action& action : win) {
        note(action.names);
        m_win.push_back(std::move(action));
    }
    return *this;
}

} // namespace tev::script
