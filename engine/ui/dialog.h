#pragma once

// Dialogs: controls that end with a result, an interned id ("ok", "cancel", a button's skin id).
// A dialog is shown by attaching it, or run modally: attached over a parent while a nested
// scheduler loop runs until it has a result. An exclusive dialog ("exclusive" in its node) holds
// the mouse inside its own subtree, is the top key listener with the focus and consumes every key
// and character while it is attached. A dialog with a "backdrop" colour shades the whole screen
// behind it in that colour (times the dialog's own), so that what it covers does not compete
// with it; a "body" colour fills its own rectangle, inset by "body_inset" on each side, under its
// picture, for frame art whose middle lets the screen through.
//
// Ownership: the dialog's owner keeps it; ending detaches it, nothing destroys it.
//
// Failures: a modal run of a dialog that is attached already only logs "Unable to attach modal
// attached dialog!". An exception of a task inside a modal run detaches the dialog and passes on
// unchanged. Ending a dialog that has a result, or with "none", does nothing.

#include "engine/base/signal.h"
#include "engine/base/strcache.h"
#include "engine/ui/control.h"

namespace tev {

class Dialog : public Control {
public:
    // The result ids, interned once: no result yet, and the common ends.
    static const StrCache& result_none();
    static const StrCache& result_modal();
    static const StrCache& result_ok();
    static const StrCache& result_cancel();

    explicit Dialog(ControlIniter* initer);
    // Runs the calls still posted for the dialog (its deferred ends) while it is whole.
    ~Dialog() override;

    // The Control keys, then "exclusive" and the optional "backdrop", "body" and "body_inset".
    void read_skin() override;
    // The backdrop and the body, then the control's own picture.
    void draw(Artist& artist) override;
    // A new attach starts over with "none"; an exclusive dialog grabs the input.
    void on_attach() override;
    // An exclusive dialog gives the input back first.
    void on_detach() override;
    // Handled when the control handles it, or always by an exclusive dialog.
    bool on_button(Key key, KeyState state) override;
    bool on_char(char32_t c) override;

    // Called by end, before m_ended is emitted.
    virtual void on_end(StrCache result) { (void)result; }

    // Mode-0 capture, top key listener, focus.
    void grab_input();
    // Drops the focus it holds, its key-listener entries and its topmost capture entry.
    void release_input();
    void set_exclusive(bool exclusive);
    bool exclusive() const { return m_exclusive; }

    // Only without a result and with one other than "none": stores it, calls on_end, emits
    // m_ended and detaches the dialog.
    void end(StrCache result);
    // Attaches the dialog to the parent and steps the scheduler until it has a result; a stopped
    // Mainframe ends it with "cancel". Returns the result.
    StrCache run_modal(Control* parent);
    StrCache result() const { return m_result; }

    Socket<void(StrCache)> m_ended;

protected:
    bool m_exclusive = false;
    // Transparent: no backdrop.
    Color m_backdrop{0.0f, 0.0f, 0.0f, 0.0f};
    Color m_body{0.0f, 0.0f, 0.0f, 0.0f};
    int m_body_inset = 0;
    StrCache m_result;
};

} // namespace tev
