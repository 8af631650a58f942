/*
 * Fires integer events as a timer's coefficient passes their key times. apply() asks m_pass which
 * keys were passed, gathers their values and sends them to the logic, all under the one name in
 * m_event_name. The map holds one value per time and is filled from a record, from skin text or
 * through the key methods. Starting or clearing the keys resets m_pass, so that no progress is
 * carried over from an earlier run.
 */
#include "engine/anim/eventcontroller.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/anim/keytimes.h"
#include "engine/anim/spline.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/spritelogic.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

EventController::EventController(const EventController& other)
    : KeyController(other), m_event_name(other.m_event_name), m_events(other.m_events)
{
}

// ---------------------------------------------------------------------------------------------
// Records

void EventController::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    KeyController::write(s);
    out << m_event_name;
    write_count(s, m_events.size());
    for (const auto& [time, value] : m_events)
        out << time << value;
}

void EventController::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    KeyController::read(s);
    in >> m_event_name;
    m_events.clear();
    // An entry is a float time and an i32 value, 4 + 4 = 8 bytes.
    const u32 count = read_count(s, 8);
    for (u32 i = 0; i < count; ++i) {
        float time;
        i32 value;
        in >> time >> value;
        // A NaN would break the ordering of the map.
        check_key_time(s, time);
        // If a record repeats a time, the later entry replaces the earlier one.
        m_events.insert_or_assign(time, value);
    }
}

void EventController::load(const SkinPath& path)
{
    KeyController::load(path);
    SkinPath p(path);
    static const StrCache k_event_name("event_name");
    static const StrCache k_events("events");
    read_skin_child(p, k_event_name, m_event_name);
    std::string text;
    read_skin_child(p, k_events, text);
    StringStream stream(text);
    read_events(stream.stream());
}

void EventController::read_events(TStream& s)
{
    m_events.clear();
    read_key_text(s, m_events, [](TStream& in) {
        i32 value;
        in >> value;
        return value;
    });
}

void EventController::write_events(TStream& s) const
{
    write_key_text(s, m_events, [](TStream& out, i32 value) { out << value; });
}

// ---------------------------------------------------------------------------------------------
// Running

void EventController::start()
{
    // Reset ahead of the base start, so anything that runs from there already meets a fresh pass.
    m_pass.reset();
    SpriteController::start();
}

void EventController::apply()
{
    SpriteTimer* timer = effective_timer();
    SpriteLogic* logic = this->logic();
    // Leaves before m_pass is touched, so its state stays as it was while there is no running
    // timer, no logic or no event.
    if (!timer || !timer->is_started() || !logic || m_events.empty())
        return;
    m_pass.seed_random_start(*timer);
    const float c = timer->coefficient();
    // Chosen once, so every key and finish() are judged by the same mode and coefficient.
    const KeyPass::Mode mode = m_pass.mode(c);
    std::vector<i32> fired;
    for (const auto& [time, value] : m_events) {
        if (m_pass.passes(mode, c, time))
            fired.push_back(value);
    }
    // The pass is closed before any listener runs, so one that leads back into apply() does not
    // find it half done.
    m_pass.finish(mode, c);
    if (fired.empty())
        return;

    // Listeners may change the keys, or drop this controller or the logic: everything the events
    // need is taken first, and the logic is held while they run.
    SpriteLogic::Event event;
    event.sprite = sprite();
    event.name = m_event_name;
    SharedPtr<SpriteLogic> hold;
    // Held only if the logic already has a shared owner. Otherwise this pointer would be the sole
    // one, and letting go of it would take the count from 1 to 0 and destroy the logic.
    if (const RefCounter* rc = logic->current_counter(); rc && rc->use > 0)
        hold = SharedPtr<SpriteLogic>(logic);
    for (i32 value : fired) {
        event.value = value;
        logic->fire(event);
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void EventController::set_key(float time, const KeyRecord& key)
{
    // Turns the first element of the value into an i32: a float loses its fraction (2.9 becomes
    // 2), a bool becomes 1 or 0, and another type of at least four bytes gives its first four as
    // they are. An untyped or empty value, a smaller type or a NaN time leaves the map unchanged.
    const rtti::TypeDesc* type = key.value.type();
    if (!type || key.value.size() == 0 || std::isnan(time))
        return;
    const void* first = key.value.at(0);
    i32 value;
    if (type->name() == rtti::TypeName<int>::get())
        value = *static_cast<const int*>(first);
    else if (type->name() == rtti::TypeName<float>::get())
        value = static_cast<i32>(*static_cast<const float*>(first));
    else if (type->name() == rtti::TypeName<bool>::get())
        value = *static_cast<const bool*>(first) ? 1 : 0;
    else if (type->size() >= sizeof(i32))
        std::memcpy(&value, first, sizeof value);
    else
        return;
    m_events.insert_or_assign(time, value);
}

void EventController::remove_key(float time) { m_events.erase(time); }

void EventController::clear_keys()
{
    m_events.clear();
    m_pass.reset();
}

// A key already at the new time is overwritten: with 5 at time 1 and 7 at time 2, moving 1 to 2
// leaves only 5 at time 2.
void EventController::move_key(float from, float to)
{
    if (from == to || std::isnan(to))
        return;
    const auto it = m_events.find(from);
    if (it == m_events.end())
        return;
    // Copied out first, because erase() makes the iterator invalid.
    const i32 value = it->second;
    m_events.erase(it);
    m_events.insert_or_assign(to, value);
}

void EventController::key_times(std::set<float>& out) const { insert_key_times(m_events, out); }

void EventController::get_keys(KeyMap& out) const
{
    out.clear();
    for (const auto& [time, value] : m_events) {
        KeyRecord& record = out[time];
        // Stored as a single int, which set_key() takes back unchanged.
        record.value.assign(rtti::TypeName<int>::get(), &value, 1);
        record.number = -1.0f;
    }
}

void EventController::key_value(float time, ValueArray& out) const
{
    // A negative result means there is no key to report, and out is left as the caller passed it.
    const float t = nearest_key(time);
    if (t < 0.0f)
        return;
    const auto it = m_events.find(t);
    if (it != m_events.end())
        out.assign(rtti::TypeName<int>::get(), &it->second, 1);
}

float EventController::nearest_key(float time) const { return nearest_key_time(m_events, time); }

} // namespace tev
