#pragma once

// Message dialogs: a message (the child control "legend", which carries its own look and text)
// with a row of buttons, all described by the dialog's node. Every child node tagged "button"
// becomes a Button that ends the dialog with that child's id. The end is posted (a deferred call
// owned by the dialog), so it comes on a scheduler step after the click and its other handlers.
// A FadeMessageDialog fades in from transparent over a second each time it is attached.
//
// Ownership: the dialog owns its legend and its buttons, which stay its children while it lives.
//
// Failures: the skin read fails as the dialog's, the legend's and the buttons' reads fail.

#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/ui/button.h"
#include "engine/ui/dialog.h"

namespace tev {

class MessageDialog : public Dialog {
public:
    explicit MessageDialog(ControlIniter* initer);
    ~MessageDialog() override;

    // The Dialog keys, then a button per child node tagged "button", in the skin's order. A new
    // read replaces the buttons of the last one.
    void read_skin() override;

    Control& legend() { return m_legend; }
    const std::vector<SharedPtr<Button>>& buttons() const { return m_buttons; }

protected:
    // In the child list, attached or not (an unattached dialog's children have no parent yet).
    bool has_child(const Control* c) const;
    // Detaches and releases the buttons.
    void drop_buttons();

    Control m_legend;
    std::vector<SharedPtr<Button>> m_buttons;
};

class FadeMessageDialog : public MessageDialog {
public:
    explicit FadeMessageDialog(ControlIniter* initer) : MessageDialog(initer) {}

    // From transparent white to white over 1000 ms, not waited for.
    void on_attached() override;
};

} // namespace tev
