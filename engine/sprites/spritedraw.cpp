#include "engine/sprites/sprite.h"

#include "engine/render/artist.h"

// Drawing a sprite tree: each sprite draws itself, then its children under its colour.

namespace tev {

void Sprite::draw_self(Artist& artist) { artist.set_render_state(m_render_state); }

void Sprite::draw(Artist& artist)
{
    if (!is_active(false) || m_visibility != visible)
        return;
    ensure_prepared();
    draw_self(artist);
    const bool tinted = (m_inherit & IF_GLOBALCOLOR) != 0;
    if (tinted)
        artist.push_color(m_color);
    // A child that would draw nothing is passed over before it is held: most children of a
    // state-switched sprite are inactive, and holding each would touch its count for nothing.
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        const Sprite* slot = it->get();
        if (!slot || !slot->is_active(false) || slot->m_visibility != visible)
            continue;
        const SharedPtr<Sprite> c = *it;
        c->draw(artist);
    }
    if (tinted)
        artist.pop_color();
    draw_post(artist);
}

} // namespace tev
