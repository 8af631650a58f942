#pragma once

// Mouse cursors. A hardware cursor is a Cursor resource shown by the main window; the two built-in
// ones, "default.cur" (the system arrow) and "empty.cur" (no cursor), are filed by the window when
// it is created, and every other one comes from a cursor, icon or animated-cursor file through the
// CursorLoader. The cursor records of the skin, which pair a hardware cursor with a sprite, are the
// sprite layer's (engine/sprites/uicursorset.h).
//
// Layer: engine/window; nothing here makes sprites.

#include <memory>

#include "engine/base/typedesc.h"
#include "engine/res/reshandle.h"
#include "engine/res/resloader.h"
#include "engine/res/resource.h"

namespace tev {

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

} // namespace tev

TEV_TYPE_NAME(tev::Cursor, "class tev::Cursor");
