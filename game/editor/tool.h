#pragma once

// The level editor's tool interface: what the editor frame drives while a tool is current. The
// frame hands a tool the mouse buttons (keys 1 and 2) and the other keys pressed over the field,
// repeats apply while a button is held and the mouse moves when the tool is continuous, and lets
// it draw its preview in field pixels (cell (x, y) centred at (52x, 52y)) after the field.
//
// Ownership: a tool is always held through a SharedPtr<Tool> made from a pointer to its concrete
// class, so the handle's deleter destroys it as that class; the interface has no virtual
// destructor, and its own is protected so that nothing deletes a tool through it. The frame and
// the menu options that offer a tool share the handle. m_frame does not own: the frame sets it
// when it makes the tool current.

#include "engine/ui/control.h"

namespace tev {

class Artist;
class EditorFrame;

class Tool {
public:
    Tool() = default;
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // The tool's action for one key code; codes it has no action for do nothing.
    virtual void apply(Key key) = 0;
    // The preview, under the field's transform.
    virtual void draw(Artist& artist) = 0;
    // Whether a held mouse button repeats apply on every mouse move.
    virtual bool is_continuous() const = 0;

    EditorFrame* m_frame = nullptr;

protected:
    ~Tool() = default;
};

} // namespace tev
