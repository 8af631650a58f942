/*
 * Shows a hint for an owner control and keeps its box beside the mouse. A call to show records the
 * owner and sizes the box, later mouse moves place it, and a hover change away from the owner
 * hides it and clears the owner. Hover changes are handled at once, but mouse moves arrive as
 * posted calls, so the destructor has to deal with those still waiting.
 */
#include "engine/ui/tooltip.h"

#include <algorithm>
#include <cstdlib>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"

namespace tev {

Tooltip::Tooltip(ControlIniter* initer) : Control(initer) {}

Tooltip::~Tooltip()
{
    // Its own on_detach will not run once this part is gone: nothing may reach it afterwards.
    m_dying = true;
    disconnect();
    // Disconnecting first stops new moves from being posted; this call then flushes those already
    // posted, whose handler sees m_dying and does nothing.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

void Tooltip::read_skin()
{
    static const StrCache k_max_length("max_length"), k_aspect("aspect"), k_shift("shift");
    Control::read_skin();
    SkinPath p(m_path);
    read_skin_child(p, k_max_length, m_max_length);
    read_skin_child(p, k_aspect, m_aspect);
    read_skin_child(p, k_shift, m_shift);
}

void Tooltip::on_attached()
{
    if (!m_ui)
        return;
    if (m_ui->window()) {
        sign_deffered(m_ui->window()->mouse_move_signal, this, [this](Vector2<int> mouse) {
            if (!m_dying)
                follow_mouse(mouse);
        });
    }
    sign_instant(m_ui->m_hover_changed, this, [this](Control* hovered) { on_hover_changed(hovered); });
}

void Tooltip::on_detach()
{
    disconnect();
    Control::on_detach();
}

void Tooltip::disconnect()
{
    if (!m_ui)
        return;
    m_ui->m_hover_changed.disconnect_owner(this);
    if (m_ui->window())
        m_ui->window()->mouse_move_signal.disconnect_owner(this);
}

void Tooltip::show(Control* owner, const std::string& text)
{
    static const StrCache k_canvas("canvas"), k_caption("caption");
    auto* canvas = m_sprite ? dynamic_cast<CanvasSprite*>(m_sprite->find(k_canvas, false)) : nullptr;
    auto* caption = m_sprite ? dynamic_cast<TextSprite*>(m_sprite->find(k_caption, false)) : nullptr;
    // Checked before the owner, the visibility and the text are touched, so a failed call changes
    // none of them.
    if (!canvas || !caption) {
        log_error("Tooltip sprite needs a CanvasSprite \"canvas\" and a TextSprite \"caption\".", __FILE__,
                  __LINE__);
        return;
    }
    m_owner = owner;
    set_hidden(false);
    caption->set_text(text);
    const int width = m_max_length + (canvas->top_def() - canvas->top()) + (canvas->bottom_def() - canvas->bottom());
    // The order matters: the canvas is fitted around the caption's final size, and the tooltip
    // then takes the canvas's size rounded to integers.
    caption->fit_size(std::max(width, 1), m_aspect);
    canvas->fit_content(caption->size().x, caption->size().y);
    set_size({round_int(canvas->size().x), round_int(canvas->size().y)});
}

void Tooltip::follow_mouse(Vector2<int> mouse)
{
    if (!m_parent || !m_ui)
        return;
    Vector2<int> p = mouse;
    m_parent->to_local(p);
    const Vector2<int> screen = m_ui->window() ? m_ui->window()->design_size() : m_ui->root()->size();
    const int w = m_sx;
    const int h = m_sy;
    static constexpr int directions[4][2] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& d : directions) {
        // Corner a lies one shift from the mouse, and b one box further the same way. For mouse
        // (100, 20), shift (10, 10) and a 50 by 20 box, both places above give a top of -10 and
        // fail; right-below gives (110, 30).
        const Vector2<int> a(p.x + d[0] * m_shift.x, p.y + d[1] * m_shift.y);
        const Vector2<int> b(a.x + d[0] * w, a.y + d[1] * h);
        const Recti r(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(w), std::abs(h));
        if (r.x >= 0 && r.y >= 0 && r.x + r.width - 1 < screen.x && r.y + r.height - 1 < screen.y) {
            set_position({r.x, r.y});
            return;
        }
    }
}

void Tooltip::draw(Artist& artist)
{
    if (m_cover && m_cover->visible())
        return;
    Control::draw(artist);
}

void Tooltip::on_hover_changed(Control* hovered)
{
    // A null hovered counts as leaving the owner too. With no owner set there is nothing to hide,
    // so hover changes are ignored until the next show.
    if (!m_owner || hovered == m_owner)
        return;
    hide();
    m_owner = nullptr;
}

} // namespace tev
