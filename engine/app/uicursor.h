#pragma once

// Mouse cursors. A hardware cursor is a Cursor resource shown by the main window; the two built-in
// ones, "default.cur" (the system arrow) and "empty.cur" (no cursor), are filed by the window when
// it is created, and every other one comes from a cursor, icon or animated-cursor file through the
// CursorLoader. A UICursor is the cursor record a skin node describes, with both the hardware
// cursor and the software one (a sprite the UI draws at the mouse); a UICursorSet holds the named
// cursors of a play frame.
//
// The records read their sprites through the sprite tree (uicursorset.cpp), so only what uses them
// links the sprite library.

#include <functional>
#include <map>
#include <memory>

#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/res/reshandle.h"
#include "engine/res/resloader.h"
#include "engine/res/resource.h"
#include "engine/skin/skinpath.h"

namespace tev {

class Sprite;

namespace sdl {
class Cursor;
}

// A hardware cursor resource.
class Cursor : public Resource {
public:
    Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
};

// A cursor the platform shows. Holding no platform cursor (a file that could not be made into
// one, or "empty.cur") it hides the mouse like any other resource would.
class WinCursor : public Cursor {
public:
    explicit WinCursor(std::unique_ptr<sdl::Cursor> cursor = nullptr);
    ~WinCursor() override;

    const sdl::Cursor* handle() const { return m_cursor.get(); }

private:
    std::unique_ptr<sdl::Cursor> m_cursor;
};

// Cursor files by extension: "cur", "ani" and "ico" give a WinCursor (with no platform cursor when
// the file cannot be decoded or shown), any other extension no resource.
class CursorLoader : public SimpleResLoader {
public:
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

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

} // namespace tev

TEV_TYPE_NAME(tev::Cursor, "class tev::Cursor");
