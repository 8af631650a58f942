#pragma once

// The profile selection dialog: a list of the profiles by name, the current one's line yellow and
// selected. "ok" (or a double click on a line) makes the selected profile current; "delete" asks
// "dialogs.profile_delete" and removes the selected profile, then selects the first line left;
// "new" opens the new-profile dialog in its place, and a profile created there ends this dialog
// too, the new profile already current. ok and delete show only with a line selected, new only
// while fewer than 8 profiles are listed.
//
// Skin: the Dialog keys and the named children "profiles" (a list box whose node's "item" is the
// line: a sprite whose texts show the variable "profile"), "ok", "new" and "delete". The dialogs it
// opens: "dialogs.profile_delete" (with "profile"; its "ok" deletes) and "dialogs.new_profile".
//
// Ownership: built on the caller's stack and run modally; its children are members, the lines
// shared sprites of the list. The handlers are deferred calls owned by the dialog.

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/dialog.h"
#include "engine/ui/listbox.h"

namespace tev {

class SelectProfileDlg : public Dialog {
public:
    // At this many lines a new profile can no longer be made here.
    static constexpr int most_profiles = 8;
    // How long the dialog fades in, in ms.
    static constexpr int fade_in = 1000;

    explicit SelectProfileDlg(ControlIniter* initer);
    ~SelectProfileDlg() override;

    // As a dialog, then a line per profile in the manager's order, the buttons, the fade-in.
    void on_attach() override;
    // "ok" with a line selected makes its profile current.
    void on_end(StrCache result) override;

    // ok and delete hidden without a selection, new hidden from most_profiles lines.
    void update_buttons();

    const std::vector<std::string>& names() const { return m_names; }
    ListBox& list() { return m_list; }
    Button& ok() { return m_ok; }
    Button& new_button() { return m_new; }
    Button& delete_button() { return m_delete; }

private:
    void accept();
    void on_delete();
    void on_new();

    std::vector<std::string> m_names;
    ListBox m_list;
    Button m_ok;
    Button m_new;
    Button m_delete;
};

} // namespace tev
