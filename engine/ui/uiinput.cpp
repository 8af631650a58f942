// The window's input routed to the tree: mouse to the hovered control, keys and characters to the
// key listeners.
#include "engine/app/mainframe.h"
#include "engine/render/artist.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"

namespace tev {

void UI::on_mouse_move(const Vector2<int>& pos)
{
    m_mouse = pos;
    forget_press();
    if (m_hovered) {
        Vector2<int> p = pos;
        m_hovered->to_local(p);
        m_hovered->on_mouse_move(p);
    }
    // With a mode 1 capture on top, the hovered control stays as it is, however far the mouse
    // moves.
    if (!m_captures.empty() && m_captures.back().mode == 1)
        return;
    Control* old = m_hovered;
    update_hover();
    // A control that has just become hovered missed the call above, so it gets this move too, in
    // its own coordinates; an unchanged one is not told twice.
    if (m_hovered && m_hovered != old) {
        Vector2<int> p = pos;
        m_hovered->to_local(p);
        m_hovered->on_mouse_move(p);
    }
}

void UI::on_mouse_enter()
{
    if (!has_mouse_capture())
        update_hover();
}

void UI::on_mouse_leave()
{
    if (!has_mouse_capture() && m_hovered)
        drop_hover();
}

void UI::on_key(Key key, KeyState state)
{
    m_key.emit(key, state);
    if (key > last_mouse_key) {
        offer([key, state](Control* c) { return c->on_button(key, state); });
        return;
    }
    if (!is_mouse_key(key))
        return;
    Control* target = m_hovered;
    if (!target || !target->is_visible(target->flags()) || !target->is_enabled(target->flags()))
        return;
    KeyState delivered = state;
    if (state == ks_press) {
        const int now = clock_ms();
        // Subtracting as unsigned keeps the interval right when the clock wraps: a press 100
        // before the wrap and one 100 after it are 200 apart.
        const int since = static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(m_last_press_time));
        // Two presses pair up only when they are of the same key and within m_dblclick_time;
        // otherwise this press becomes the first of a possible pair.
        if (m_last_press_key == key && since <= m_dblclick_time) {
            delivered = ks_double_click;
            forget_press();
        } else {
            m_last_press_time = now;
            m_last_press_key = key;
        }
    }
    target->on_button(key, delivered);
}

void UI::on_char(char32_t c)
{
    offer([c](Control* listener) { return listener->on_char(c); });
}

void UI::on_wheel(int delta)
{
    if (m_hovered)
        m_hovered->on_wheel(delta);
}

void UI::on_resize()
{
    // The window's pixels no longer match the last presented frame.
    if (m_screen)
        m_screen->mark_stale();
    if (m_root && m_window) {
        m_root->set_size(m_window->design_size());
        m_root->update_layout(false);
    }
    update_cursor();
}

void UI::offer(const std::function<bool(Control*)>& handler)
{
    // By index into the stack as it stands at each step: handlers add and remove listeners.
    for (std::size_t i = m_key_listeners.size(); i > 0;) {
        --i;
        // A handler may have shortened the list below i. With 5 listeners, if the one at 4 removes
        // three, i becomes 3, lies past the 2 left and is set to 2, so the next step offers to
        // index 1.
        if (i >= m_key_listeners.size()) {
            i = m_key_listeners.size();
            continue;
        }
        Control* c = m_key_listeners[i];
        // A disabled or hidden listener is passed over, and those below it still get their turn.
        if (!c->is_enabled(c->flags()) || !c->is_visible(c->flags()))
            continue;
        if (handler(c))
            return;
    }
}

} // namespace tev
