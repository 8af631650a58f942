#pragma once

// The new-profile dialog: the player types a name, which becomes a new profile, current, with its
// progress cleared and the profile file saved. The ok button shows only while the name is allowed
// (name_valid), and ok or Enter with a name another profile has, in any ASCII letter case, shows
// "dialogs.profile_present" and keeps the dialog open. The first profile of all cannot be refused:
// its dialog hides cancel. With no profile at all, "Player" is typed in. A new profile keeps the
// window's present mode (full screen or not) until the player chooses in the options.
//
// Skin: the Dialog keys and the named children "name" (an edit box), "ok" and "cancel". The
// message dialogs it opens are "dialogs.profile_present", with the text variable "profile".
//
// Ownership: built on the caller's stack and run modally; its children are members. The handlers
// are deferred calls owned by the dialog, so a click or Enter is handled on a later step.

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/dialog.h"
#include "engine/ui/editbox.h"

namespace tev {

class ProfileManager;

// A name a profile may have: well-formed UTF-8 with a character that is not a space, each
// character a digit, an ASCII letter, a space or a code point from U+00C0 up.
bool name_valid(const std::string& name);

class NewProfileDlg : public Dialog {
public:
    // The name typed in when there is no profile at all.
    static constexpr const char* default_name = "Player";

    NewProfileDlg(bool first, ControlIniter* initer);
    // Runs the handlers still posted while the controls are whole.
    ~NewProfileDlg() override;

    // Cancel hidden for the first profile, ok hidden until a valid name; "Player" typed in when
    // there is no profile.
    void on_attached() override;
    // "ok" makes the typed name the current profile (created, in the window's present mode), clears
    // its items and saves.
    void on_end(StrCache result) override;

    bool first() const { return m_first; }
    EditBox& name() { return m_name; }
    Button& ok() { return m_ok; }
    Button& cancel() { return m_cancel; }

private:
    void on_name_changed();
    void on_ok();

    bool m_first;
    EditBox m_name;
    Button m_ok;
    Button m_cancel;
};

// The game's profile manager; null without the game service.
ProfileManager* game_profiles();

} // namespace tev
