#pragma once

// The button: a control that clicks on the mouse, as every control does, and also on its hot keys
// ("keys" in its node, a braced list of key names) while it is attached; a right press on it shows
// its help text ("help") in the help dialog, held open until that button is released.
//
// Failures: the skin read fails with the skin's "node not found" when "keys" or "help" is missing,
// and with the text reader's error for an unknown key name or a list without its "}"; the keys
// read before the failure stay.

#include <set>
#include <string>

#include "engine/ui/control.h"

namespace tev {

class Button : public Control {
public:
    explicit Button(ControlIniter* initer);

    // The Control keys, then "keys" and "help".
    void read_skin() override;
    // A press of a hot key clicks and is handled; anything else goes to the control.
    bool on_button(Key key, KeyState state) override;
    // With hot keys, the button joins the UI's key listeners while attached.
    void on_attach() override;
    void on_detach() override;

    // Runs the help dialog "ui.help_dialog" with the help text modally over the root; nothing
    // without a help text or a UI.
    virtual void show_help();

    const std::set<Key>& keys() const { return m_keys; }
    const std::string& help() const { return m_help; }

protected:
    std::set<Key> m_keys;
    std::string m_help;
};

} // namespace tev
