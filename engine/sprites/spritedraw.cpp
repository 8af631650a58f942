#include "engine/sprites/sprite.h"

#include "engine/render/artist.h"
#include "engine/sprites/imagesprite.h"

// Drawing a sprite tree: each sprite draws itself, then its children under its colour.

namespace tev {

void Sprite::draw_self(Artist& artist) { artist.set_render_state(m_render_state); }

void Sprite::draw(Artist& artist)
{
    if (!is_active(false) || m_visibility != visible)
        return;
    // What the walk reads of a child is asked for ahead: the list node two steps ahead, the next
    // child's state and visibility one step ahead, and the whole of a child that will draw before
    // its drawing starts, so that its misses overlap one another instead of coming one by one.
    // Hints only: the walk itself follows the list as it is.
    const auto ask_node = [this](Children::const_iterator at) {
        if (at != m_children.cend())
            __builtin_prefetch(&*at);
    };
    const auto ask_test = [](const Sprite* s) {
        if (s) {
            __builtin_prefetch(&s->m_state);
            __builtin_prefetch(&s->m_visibility);
        }
    };
    if (!m_children.empty()) {
        ask_test(m_children.front().get());
        ask_node(std::next(m_children.cbegin()));
    }
    ensure_prepared();
    draw_self(artist);
    const bool tinted = (m_inherit & IF_GLOBALCOLOR) != 0;
    if (tinted)
        artist.push_color(m_color);
    // A child that would draw nothing is passed over before it is held: most children of a
    // state-switched sprite are inactive, and holding each would touch its count for nothing.
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (const auto next = std::next(it); next != m_children.end()) {
            ask_test(next->get());
            ask_node(std::next(next));
        }
        const Sprite* slot = it->get();
        if (!slot || !slot->is_active(false) || slot->m_visibility != visible)
            continue;
        prefetch_sprite(slot);
        __builtin_prefetch(it->counter(), 1);
        const SharedPtr<Sprite> c = *it;
        c->draw(artist);
    }
    if (tinted)
        artist.pop_color();
    draw_post(artist);
}

} // namespace tev
