#pragma once

// The level property dialog: the time limit, the rules and the token count of the level being
// edited. It shows the field's values when it is attached and writes the edited ones back only
// when it ends with "ok"; "cancel", or a main loop stopped under it, leaves the field alone.
//
// Ends are posted: the buttons' clicks reach Dialog::end on a later scheduler step, and the first
// end wins. The time is read with parse_int and capped at a level's longest limit, ten minutes; the
// token count is stored as read. Ending "ok" with no rules item selected keeps the field's rules.
//
// Ownership: the five children are members; the field is the caller's and outlives the dialog.

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/dialog.h"
#include "engine/ui/editbox.h"
#include "engine/ui/listbox.h"

namespace tev {

class Field;

class PropertyDialog : public Dialog {
public:
    // The dialog's node in the skin.
    static constexpr const char* skin_path = "dialogs.properties";

    PropertyDialog(Field* field, ControlIniter* initer);
    ~PropertyDialog() override;

    // Fills the controls from the field.
    void on_attached() override;
    // On "ok": time, rules and token count into the field, in that order.
    void on_end(StrCache result) override;

    // One rules item from the list's "item" template, its every text variable the caption.
    void add_item(const std::string& caption);

    Field* m_field;
    EditBox m_time;
    ListBox m_rules;
    EditBox m_tokens;
    Button m_ok;
    Button m_cancel;
};

} // namespace tev
