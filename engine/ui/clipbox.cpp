/*
 * Keeps one scroll offset, m_scroll, that the wheel, the middle drag and the bars change through
 * set_scroll. A differing offset is clamped and passed to update_scrollbars, which clamps again
 * against the present sizes and writes the result to both bars. A bar's own change returns by a
 * deferred handler that reads the bar's value. Drawing shifts the fragment by the offset inside
 * the view's scissor.
 */
#include "engine/ui/clipbox.h"

#include <algorithm>

#include "engine/app/mainframe.h"
#include "engine/render/artist.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"

namespace tev {

ClipBox::ClipBox(ControlIniter* initer)
    : Control(initer), m_hor_scroll(CIChild(this, StrCache("hor_scroll"))),
      m_vert_scroll(CIChild(this, StrCache("vert_scroll")))
{
    sign_deffered(m_hor_scroll.m_value_changed, this, [this](bool final_change) { on_hor_scroll(final_change); });
    sign_deffered(m_vert_scroll.m_value_changed, this, [this](bool final_change) { on_vert_scroll(final_change); });
}

ClipBox::~ClipBox()
{
    // Detached here, while the object is still a ClipBox, so that its own on_detach runs; from
    // Control's destructor it would not.
    detach_from_parent();
    // A bar's change still posted for a clip box that never was in the tree runs now, while the
    // clip box and its bars exist.
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

void ClipBox::read_skin()
{
    static const StrCache k_ub("ub"), k_bb("bb"), k_lb("lb"), k_rb("rb"), k_fragment("fragment");
    Control::read_skin();
    SkinPath p(m_path);
    read_skin_child(p, k_ub, m_top_edge);
    read_skin_child(p, k_bb, m_bottom_edge);
    read_skin_child(p, k_lb, m_left_edge);
    read_skin_child(p, k_rb, m_right_edge);
    SharedPtr<Sprite> fragment;
    read_skin_child(p, k_fragment, fragment);
    // An empty value leaves a fragment set earlier in place.
    if (fragment)
        set_fragment(fragment);
}

// ---- geometry --------------------------------------------------------------------------------

Recti ClipBox::view_rect() const
{
    return Recti(m_left_edge, m_top_edge, m_size.x - m_left_edge - m_right_edge, m_size.y - m_top_edge - m_bottom_edge);
}

Vector2<int> ClipBox::content_size() const
{
    if (!m_fragment)
        return {0, 0};
    return {round_half_away(m_fragment->size().x), round_half_away(m_fragment->size().y)};
}

Vector2<int> ClipBox::max_scroll() const
{
    const Vector2<int> content = content_size();
    const Recti view = view_rect();
    // With a width of 200, edges of 10 and 15 and content 300 wide, the view is 175 wide and the
    // largest scroll 125; smaller content gives 0.
    return {std::max(0, content.x - view.width), std::max(0, content.y - view.height)};
}

Vector2<int> ClipBox::to_content(Vector2<int> local) const
{
    // With a left edge of 10 and a scroll of 40, local x 25 is content x 55.
    return {local.x - m_left_edge + m_scroll.x, local.y - m_top_edge + m_scroll.y};
}

void ClipBox::set_fragment(const SharedPtr<Sprite>& fragment)
{
    // The scroll and the bars keep their values until update_scrollbars runs next.
    m_fragment = fragment;
    if (m_fragment)
        m_fragment->set_position(Vector2<float>(0.0f, 0.0f));
}

void ClipBox::set_content_size(Vector2<int> size)
{
    if (!m_fragment || content_size() == size)
        return;
    m_fragment->set_size(size);
    update_scrollbars();
}

void ClipBox::set_scroll(Vector2<int> scroll)
{
    if (scroll == m_scroll)
        return;
    const Vector2<int> most = max_scroll();
    m_scroll = {std::clamp(scroll.x, 0, most.x), std::clamp(scroll.y, 0, most.y)};
    update_scrollbars();
}

void ClipBox::update_scrollbars()
{
    // Content that shrank under the scroll takes the scroll back with it, so the view never shows
    // past the content's end and the bars show the scroll as it is.
    const Vector2<int> most = max_scroll();
    m_scroll = {std::clamp(m_scroll.x, 0, most.x), std::clamp(m_scroll.y, 0, most.y)};
    const auto update = [](Slider& bar, int largest, int value) {
        bar.set_max_value(largest);
        bar.set_hidden(largest == 0);
        bar.set_value(value);
    };
    update(m_hor_scroll, most.x, m_scroll.x);
    update(m_vert_scroll, most.y, m_scroll.y);
}

void ClipBox::on_hor_scroll(bool final_change)
{
    (void)final_change;
    // Only x comes from this bar; y is kept from m_scroll.
    set_scroll({m_hor_scroll.value(), m_scroll.y});
}

void ClipBox::on_vert_scroll(bool final_change)
{
    (void)final_change;
    set_scroll({m_scroll.x, m_vert_scroll.value()});
}

void ClipBox::on_resized()
{
    Control::on_resized();
    update_scrollbars();
}

// ---- input -----------------------------------------------------------------------------------

void ClipBox::on_wheel(int delta) { set_scroll({m_scroll.x, m_scroll.y - delta / 12}); }

bool ClipBox::on_button(Key key, KeyState state)
{
    if (key != key_mouse_middle)
        return Control::on_button(key, state);
    if (state == ks_press) {
        if (is_attached())
            capture_mouse(1);
        m_dragging = true;
        m_drag_anchor = mouse_pos();
    } else if (state == ks_release && m_dragging) {
        m_dragging = false;
        if (is_attached())
            release_capture();
    }
    return true;
}

void ClipBox::on_mouse_move(const Vector2<int>& p)
{
    if (!m_dragging)
        return;
    // A move 5 to the right lowers the scroll by 5, so the content goes right. The anchor then
    // takes the new position even where the scroll was clamped, so turning back moves the content
    // at once.
    set_scroll({m_scroll.x - (p.x - m_drag_anchor.x), m_scroll.y - (p.y - m_drag_anchor.y)});
    m_drag_anchor = p;
}

void ClipBox::on_detach()
{
    m_dragging = false;
    Control::on_detach();
}

// ---- drawing ---------------------------------------------------------------------------------

void ClipBox::draw(Artist& artist)
{
    Control::draw(artist);
    if (!m_fragment)
        return;
    artist.push_scissor(view_rect());
    // The scissor is set before this shift, so it stays in the control's coordinates. With an edge
    // of 10 and a scroll of 40 the shift is -30, which puts content x 40 at the view's left edge.
    artist.push_transform(Vector2<int>(m_left_edge - m_scroll.x, m_top_edge - m_scroll.y));
    SpriteBase::tick(*m_fragment, clock_ms());
    m_fragment->draw(artist);
    artist.pop_transform();
    artist.pop_scissor();
}

} // namespace tev
