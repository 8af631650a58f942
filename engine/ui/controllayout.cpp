// A control's skin keys and its layout: position and size from the skin values and the snaps.
#include "engine/ui/control.h"

#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/ui.h"

namespace tev {

namespace {

// One axis of the position: the offset v measured by the snap (0 start, 1 centre, 2 end,
// 3 previous brother) in a parent of the given extent; b_pos and b_ext are the brother's when
// there is one.
int place_axis(int snap, int v, int extent, int parent_extent, const Control* brother, int b_pos, int b_ext)
{
    switch (snap) {
    case 1:
        return (parent_extent - extent) / 2 + v;
    case 2:
        return parent_extent - extent - v;
    case 3:
        if (v > 0)
            return brother ? b_pos + b_ext - 1 + v : v;
        if (v < 0)
            return brother ? b_pos - extent + v : parent_extent - extent + v;
        return brother ? (2 * b_pos + b_ext - extent - 1) / 2 + 1 : (parent_extent - extent) / 2;
    default:
        return v;
    }
}

} // namespace

void Control::read_skin()
{
    static const StrCache k_x("x"), k_y("y"), k_z("z"), k_sx("sx"), k_sy("sy");
    static const StrCache k_x_snap("x_snap"), k_y_snap("y_snap"), k_sx_snap("sx_snap"), k_sy_snap("sy_snap"),
        k_z_snap("z_snap");
    static const StrCache k_hidden("hidden"), k_disabled("disabled"), k_transparency("transparency"),
        k_dblclicks("dblclicks");
    static const StrCache k_hw_cursor("hw_cursor"), k_sw_cursor("sw_cursor"), k_sprite("sprite"),
        k_cursor("cursor");

    SkinPath p(m_path);
    read_skin_child(p, k_x, m_x);
    read_skin_child(p, k_y, m_y);
    read_skin_child(p, k_z, m_z);
    read_skin_child(p, k_sx, m_sx);
    read_skin_child(p, k_sy, m_sy);
    read_skin_child(p, k_x_snap, m_x_snap);
    read_skin_child(p, k_y_snap, m_y_snap);
    read_skin_child(p, k_sx_snap, m_sx_snap);
    read_skin_child(p, k_sy_snap, m_sy_snap);
    read_skin_child(p, k_z_snap, m_z_snap);
    m_pos = {m_x, m_y};
    m_size = {m_sx, m_sy};

    // The word is written directly: a control is read before it is attached, and its children
    // take the inherited bits when they are attached.
    auto read_flag = [&](StrCache key, unsigned bit) {
        bool on = false;
        read_skin_child(p, key, on);
        m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
    };
    read_flag(k_hidden, f_hidden);
    read_flag(k_disabled, f_disabled);
    Transparency t = tr_none;
    read_skin_child(p, k_transparency, t);
    m_flags = (m_flags & ~unsigned(tr_full)) | (static_cast<unsigned>(t) & tr_full);
    read_flag(k_dblclicks, f_dblclicks);

    read_skin_child(p, k_hw_cursor, m_cursor.hardware);
    read_skin_child(p, k_sw_cursor, m_cursor.software);
    SharedPtr<Sprite> sprite = m_sprite;
    read_skin_child(p, k_sprite, sprite);
    set_sprite(sprite);

    // A "cursor" without "hardware" is no record: a play frame's named cursors stand there.
    static const StrCache k_hardware("hardware");
    if (skin_node_exists(p + k_cursor + k_hardware)) {
        UICursor cursor;
        cursor.load(p + k_cursor);
        set_cursor(cursor);
    }
}

void Control::update_layout(bool force)
{
    if (!place(force))
        return;
    // Each following sibling may be placed after this one; the walk ends at one that stays.
    for (Control* b = next_brother(); b && b->place(false); b = b->next_brother()) {
    }
}

bool Control::place(bool force)
{
    const bool mouse_was_inside = m_ui && local_rect().contains(mouse_pos());
    int w = m_sx;
    int h = m_sy;
    int x = m_x;
    int y = m_y;
    if (m_parent) {
        const Vector2<int> parent_size = m_parent->m_size;
        if (m_sx_snap == ss_relative)
            w = parent_size.x + m_sx;
        if (m_sy_snap == ss_relative)
            h = parent_size.y + m_sy;
        const Control* b = (m_x_snap == xs_prev_brother || m_y_snap == ys_prev_brother) ? prev_brother() : nullptr;
        const Vector2<int> b_pos = b ? b->m_pos : Vector2<int>{0, 0};
        const Vector2<int> b_size = b ? b->m_size : Vector2<int>{0, 0};
        x = place_axis(m_x_snap, m_x, w, parent_size.x, b, b_pos.x, b_size.x);
        y = place_axis(m_y_snap, m_y, h, parent_size.y, b, b_pos.y, b_size.y);
    }
    const Vector2<int> old_pos = m_pos;
    const Vector2<int> old_size = m_size;
    m_pos = {x, y};
    m_size = {w, h};
    const bool moved = m_pos != old_pos;
    const bool resized = m_size != old_size;
    if (!moved && !resized && !force)
        return false;
    if (moved || force)
        on_moved();
    if (resized || force)
        on_resized();
    if (m_ui && (mouse_was_inside || local_rect().contains(mouse_pos())))
        m_ui->update_hover();
    return true;
}

void Control::on_resized()
{
    update_layout(false);
    if (m_sprite && (m_sprite->inherit() & IF_RECT)) {
        m_sprite->set_pivot(Vector2<float>(0.0f, 0.0f));
        m_sprite->set_size(Vector2<float>(float(m_size.x), float(m_size.y)));
        m_sprite->invalidate();
    }
    for_each_child([](Control* c) { c->update_layout(false); });
}

void Control::set_x(int x)
{
    m_x = x;
    update_layout(false);
}

void Control::set_position(Vector2<int> p)
{
    m_x = p.x;
    m_y = p.y;
    update_layout(false);
}

void Control::set_size(Vector2<int> s)
{
    m_sx = s.x;
    m_sy = s.y;
    update_layout(false);
}

void Control::set_x_snap(XSnap snap)
{
    if (snap == m_x_snap)
        return;
    m_x_snap = snap;
    update_layout(false);
}

void Control::reset_snaps()
{
    m_x_snap = xs_left;
    m_y_snap = ys_top;
    m_sx_snap = ss_absolute;
    m_sy_snap = ss_absolute;
    update_layout(false);
}

} // namespace tev
