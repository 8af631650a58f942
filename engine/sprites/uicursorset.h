#pragma once

// The cursor records of the skin. A UICursor is the cursor record a skin node describes, with both
// the hardware cursor (engine/window/uicursor.h) and the software one (a sprite the UI draws at the
// mouse); a UICursorSet holds the named cursors of a play frame. They make sprites, so they live in
// the sprite layer, above the window.

#include <functional>
#include <map>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skinpath.h"
#include "engine/window/uicursor.h"

namespace tev {

class Sprite;

// The cursor record of a skin node: "hardware" names the cursor file, loaded when first used;
// "software" describes the cursor sprite (possibly none).
class UICursor {
public:
    ResHandle<Cursor> hardware;
    SharedPtr<Sprite> software;

    // Reads "hardware" (a differing name releases the handle and takes the name), then makes the
    // sprite of the child "software" (a clone of its prototype or sprite file; none for an empty
    // value), replacing the record's. Both keys are mandatory.
    void load(const SkinPath& path);
};

// The named cursors of a play frame, read from the frame node's child "cursor" (each child one
// cursor, its name the id), and the one selected.
class UICursorSet {
public:
    // Hands the selected record, hardware cursor and software sprite, to the control whose cursor
    // the set controls (which takes each one that differs from its own).
    using Owner = std::function<void(UICursor& cursor)>;

    explicit UICursorSet(Owner owner = Owner()) : m_owner(std::move(owner)) {}

    void set_owner(Owner owner) { m_owner = std::move(owner); }
    // Loads every child of "<frame>.cursor" into its entry (made when missing); entries not named
    // there stay.
    void load(const SkinPath& frame);
    // Nothing for the current id; an unknown id logs "Cursor not found." and changes nothing.
    void select(StrCache id);

    StrCache current() const { return m_current; }
    const std::map<StrCache, UICursor>& cursors() const { return m_cursors; }
    std::map<StrCache, UICursor>& cursors() { return m_cursors; }

private:
    Owner m_owner;
    std::map<StrCache, UICursor> m_cursors;
    StrCache m_current;
};

// A sprite driven by a clock of its own (the location and game frames keep one each).
struct SpriteClock {
    // The owner's own use.
    int owner_value = 0;
    // Milliseconds advanced so far.
    int clock = 0;
    SharedPtr<Sprite> sprite;
};

// Adds the elapsed milliseconds to the clock, then ticks the sprite (if any) to the clock.
void advance_sprite_clock(SpriteClock& record, int elapsed_ms);

// Brings the sprite to its clock, then runs clock and sprite on in 50 ms steps until the sprite
// is finished or the clock has grown by the given milliseconds, with the sound sprites silenced:
// a room so shows at once how it looks that much later, without the sounds of that time.
void advance_room_sprite(SpriteClock& record, int ms);

} // namespace tev
