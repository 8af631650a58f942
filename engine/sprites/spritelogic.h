#pragma once

// Meaning for a sprite's 32-bit state word: a table of named bit fields ("events"), each with
// optional names for its values, and the signal through which the game learns that an event
// happened. A sprite owns at most one logic and shares it with its subtree.

#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/skin/skinobject.h"

namespace tev {

class BStream;
class Sprite;
class SpriteBase;

// The SpriteBase part of a sprite; defined with Sprite.
SpriteBase* sprite_base(Sprite* sprite);

// Its skin load does nothing: the tables come from sprite files.
class SpriteLogic : public SharedObject, public SkinIO {
public:
    // What the signal carries: the sprite the event happened on, the event's name, the field's new
    // value.
    struct Event {
        Sprite* sprite = nullptr;
        StrCache name;
        i32 value = 0;
    };

    // One named bit field of the state word. Widths and shifts come from files: the arithmetic
    // keeps to the word's 32 bits whatever they hold.
    struct EventEntry {
        StrCache name;
        i32 width = 0;
        // The name at index i names the value i.
        std::vector<StrCache> value_names;
        i32 shift = 0;

        // The width bits starting at bit shift (bits outside the word dropped).
        u32 mask() const;
        // (word & mask) >> shift.
        i32 decode(u32 word) const;
        // value << shift; the caller masks the result.
        u32 encode(i32 value) const;
        // The name's index among the value names; else its text read as an integer with a radix
        // suffix (b, h, o); text that is no number gives 0.
        i32 value_index(const StrCache& value_name) const;
        // The value's name when it has a non-empty one; else the value as decimal text.
        StrCache value_name(i32 value) const;
    };

    SpriteLogic() = default;
    // The table is copied; the copy's signal starts without connections.
    SpriteLogic(const SpriteLogic&) = default;
    SpriteLogic& operator=(const SpriteLogic&) = default;
    ~SpriteLogic() override = default;

    // Version 0: entry count, then per entry a flag (1: value names follow), name, width, shift and
    // the value names. Reading resizes the table to the count; an entry read with flag 0 keeps the
    // value names it had.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // Index of the first entry of that name, or -1.
    int find_event(const StrCache& name) const;
    const EventEntry* event(int index) const;

    // Sets the named field on the sprite of the event that owns this logic (the first one found
    // walking up from the event's sprite, or the top), then emits the event to every handler; a name
    // that is not in the table only emits.
    void fire(const Event& event) { fire_from(event.sprite ? sprite_base(event.sprite) : nullptr, event); }
    // fire with the walk starting at the given object.
    void fire_from(SpriteBase* start, const Event& event);

    std::vector<EventEntry>& events() { return m_events; }
    const std::vector<EventEntry>& events() const { return m_events; }

    Socket<void(Event)> event_socket;

private:
    std::vector<EventEntry> m_events;
};

} // namespace tev

TEV_TYPE_NAME(tev::SpriteLogic, "class tev::SpriteLogic");
