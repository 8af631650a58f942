// The field's effect layers, its view point and the background that scrolls with it.
#include "game/field/field.h"

namespace tev {

void Field::add_effect(int layer, const SharedPtr<Sprite>& sprite)
{
    // Fleeting: the layer drops it once its timer has run out. A null sprite is refused (logged)
    // by add_child.
    if (sprite)
        sprite->set_transient(true);
    m_layers[layer].add_child(sprite);
    ++m_frame_events;
}

void Field::remove_effect(Sprite* sprite)
{
    if (!sprite)
        return;
    Sprite& layer = m_layers[0];
    bool found = false;
    for (const SharedPtr<Sprite>& child : layer.children())
        found = found || child.get() == sprite;
    if (!found)
        return;
    if (sprite->is_prepared())
        sprite->invalidate();
    layer.remove_child(sprite);
}

void Field::set_view_point(const Vector2<float>& point)
{
    if (point == m_view_point)
        return;
    m_view_point = point;
    // A board without cells on an axis has nothing to scroll across there.
    const float width = float(m_size.x) * cell_size;
    const float height = float(m_size.y) * cell_size;
    set_background_scroll({width > 0.0f ? (point.x + screen_centre.x) / width : 0.0f,
                           height > 0.0f ? (point.y + screen_centre.y) / height : 0.0f});
}

void Field::set_background_scroll(const Vector2<float>& scroll)
{
    if (scroll == m_background_scroll)
        return;
    m_background_scroll = scroll;
    if (m_rules != gr_trail || !m_background)
        return;
    m_background->for_each_child([&scroll](Sprite* child) { scroll_sprite(*child, scroll); }, false);
}

void scroll_sprite(Sprite& sprite, const Vector2<float>& scroll)
{
    sprite.set_inherit_bits(IF_TRANSFORMATION, 0);
    // set_inherit_bits invalidated it; set_position invalidates again only for a new position.
    const Vector2<float> base = sprite.pivot();
    const Vector2<float> size = sprite.size();
    sprite.set_position(Vector2<float>(base.x + scroll.x * (Field::screen_size.x - size.x),
                                       base.y + scroll.y * (Field::screen_size.y - size.y)));
}

} // namespace tev
