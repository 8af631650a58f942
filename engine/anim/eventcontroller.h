#pragma once

// Turns the progress of a sprite timer into sprite-logic events: each key pairs a time (a timer
// coefficient) with an integer, and whenever the coefficient passes a key the logic gets one event
// named event_name with that value, which sets the state field of that name and reaches the
// logic's listeners. Looping and ping-pong timers and random starting phases are handled by the
// key pass rule (KeyPass): every key fires once per pass of the coefficient over it.

#include <map>
#include <string>

#include "engine/anim/keycontroller.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"

namespace tev {

class TStream;

class EventController : public KeyController {
public:
    using Events = std::map<float, i32>;

    EventController() = default;
    // The SpriteController part, the name and the keys; the pass tracker starts afresh.
    EventController(const EventController& other);
    ~EventController() override = default;

    // Version 0: the KeyController record, event_name, key count, then (time, value) pairs. Reading
    // replaces the keys; a repeated time keeps the later value.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SpriteController keys, then "event_name" (interned as written) and "events" (the text
    // form of the keys).
    void load(const SkinPath& path) override;

    // Resets the pass tracker, then starts and applies once.
    void start() override;
    // Fires the keys the coefficient passed since the previous apply, in ascending time.
    void apply() override;

    // An untyped value is ignored; otherwise its first element is taken as a 32-bit integer.
    void set_key(float time, const KeyRecord& key) override;
    void remove_key(float time) override;
    // Also resets the pass tracker.
    void clear_keys() override;
    void move_key(float from, float to) override;
    void key_times(std::set<float>& out) const override;
    // Clears the map; one "int" record per key, number -1.
    void get_keys(KeyMap& out) const override;
    bool has_keys() const override { return !m_events.empty(); }
    // The nearest key's value as a one-element "int" array; unchanged without keys.
    void key_value(float time, ValueArray& out) const override;
    float nearest_key(float time) const override;

    // Text form: "{", then "time, value" entries without separators, "}". Reading clears the keys
    // first, passes over the opening token whatever it is, and keeps the keys read before a failure.
    void read_events(TStream& s);
    void write_events(TStream& s) const;

    const StrCache& event_name() const { return m_event_name; }
    void set_event_name(const StrCache& name) { m_event_name = name; }
    const Events& events() const { return m_events; }
    const KeyPass& pass() const { return m_pass; }

private:
    StrCache m_event_name{"event"};
    Events m_events;
    KeyPass m_pass;
};

} // namespace tev

TEV_TYPE_NAME(tev::EventController, "class tev::EventController");
