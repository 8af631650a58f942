#include "engine/sprites/sprite.h"

#include "engine/base/prefetch.h"
#include "engine/render/artist.h"
#include "engine/sprites/imagesprite.h"

// Drawing a sprite tree: each sprite draws itself, then its children under its colour.

namespace tev {

namespace {

// Most drawn sprites are images; the span covers one whole, fields and handles.
constexpr std::size_t k_draw_span = sizeof(ImageSprite);

} // namespace

void Sprite::draw_self(Artist& artist) { artist.set_render_state(m_render_state); }

void Sprite::draw(Artist& artist)
{
    if (!is_active(false) || m_visibility != visible)
        return;
    // The children are asked for now, so that their misses overlap this sprite's own drawing.
    for (const SharedPtr<Sprite>& c : m_children)
        if (const Sprite* s = c.get())
            prefetch_lines(s, k_draw_span);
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
