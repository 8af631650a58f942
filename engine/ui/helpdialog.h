#pragma once

// The help dialog: a small box with a help text near the mouse that closes with "ok" on the next
// release of any key or mouse button that reaches it. Its text sprite ("reference" in its node)
// is drawn by the dialog itself; the help text is appended to the text that node gives. Keys reach
// it only while it is a key listener, which an exclusive dialog is; the program's
// "ui.help_dialog" is exclusive.
//
// Failures: the skin read fails as the dialog's and the text sprite's reads fail.

#include <string>

#include "engine/sprites/textsprite.h"
#include "engine/ui/dialog.h"

namespace tev {

class HelpDialog : public Dialog {
public:
    explicit HelpDialog(ControlIniter* initer);
    ~HelpDialog() override;

    // The Dialog keys; the text sprite loads itself from "reference".
    void read_skin() override;
    // The dialog's sprite, then the text over it.
    void draw(Artist& artist) override;
    // A release ends the dialog with "ok"; anything else as a dialog.
    bool on_button(Key key, KeyState state) override;
    // Attached, the dialog places itself near the mouse, inside its parent, and fits its text.
    void on_resized() override;

    // Appends to the text.
    void set_text(const std::string& text);
    const TextSprite& text() const { return m_text; }

protected:
    TextSprite m_text;
};

} // namespace tev
