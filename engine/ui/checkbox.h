#pragma once

// The check box: a control whose checked flag flips on every click and shows in its sprite's state
// bit 16 ("VF_CHECKED"). The flip is posted: a click leaves the flag as it was until the scheduler
// runs the toggle, which then emits m_changed. The owner reads and writes m_checked directly; a
// direct write emits nothing. Nothing in the skin sets the flag.

#include "engine/base/signal.h"
#include "engine/ui/control.h"

namespace tev {

class CheckBox : public Control {
public:
    explicit CheckBox(ControlIniter* initer);
    // Runs a toggle still posted while the box is whole.
    ~CheckBox() override;

    // Flips the flag, then emits m_changed.
    void toggle();
    // The control's bits, and 16 while checked.
    void sprite_state(Sprite* sprite, unsigned& mask, unsigned& state) override;

    Socket<void()> m_changed;
    bool m_checked = false;
};

} // namespace tev
