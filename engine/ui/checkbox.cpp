/*
 * Turns the control's click signal into a deferred toggle of the checked flag and adds that flag
 * to the sprite's state.
 */
#include "engine/ui/checkbox.h"

#include "engine/app/mainframe.h"

namespace tev {

CheckBox::CheckBox(ControlIniter* initer) : Control(initer)
{
    sign_deffered(m_click, this, [this] { toggle(); });
}

CheckBox::~CheckBox()
{
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

void CheckBox::toggle()
{
    m_checked = !m_checked;
    m_changed.emit();
}

void CheckBox::sprite_state(Sprite* sprite, unsigned& mask, unsigned& state)
{
    Control::sprite_state(sprite, mask, state);
    // Masked even when unchecked, so that a cleared flag reaches the sprite too.
    mask |= vf_checked;
    if (m_checked)
        state |= vf_checked;
}

} // namespace tev
