/*
 * Keeps a sprite's ordered child list usable while it is being walked, and keeps parent links in
 * step with it. Removals go through one helper that erases a node, or only empties it during a
 * walk, so readers of the list must expect null handles. Adding sets the parent first, then
 * inserts, then copies inherited values down. Changes to the list also mark the list of children
 * to update as stale. Lookups by pointer are linear.
 */
#include "engine/sprites/sprite.h"

#include <algorithm>

#include "engine/base/exception.h"

// The sprite's children: adding, removing, reordering and merging them, the sibling walks and the
// searches by name.

namespace tev {

// ---------------------------------------------------------------------------------------------
// Children

Sprite::Children::iterator Sprite::find_child(const Sprite* child)
{
    return std::find_if(m_children.begin(), m_children.end(),
                        [child](const SharedPtr<Sprite>& c) { return c.get() == child; });
}

Sprite::Children::const_iterator Sprite::find_child(const Sprite* child) const
{
    return std::find_if(m_children.begin(), m_children.end(),
                        [child](const SharedPtr<Sprite>& c) { return c.get() == child; });
}

// Returns the position after the dropped child in both cases, so a caller's loop can go on from
// it. During a walk the node must stay, because erasing it would invalidate an iterator resting on
// it.
Sprite::Children::iterator Sprite::drop_child(Children::iterator it)
{
    mark_awake_stale();
    if (m_child_walks > 0) {
        *it = nullptr;
        m_child_holes = true;
        return std::next(it);
    }
    return m_children.erase(it);
}

void Sprite::let_go(Sprite& child)
{
    // Stopping comes before unlinking, so the stop hook can still reach the timer, logic and root
    // it gets through its parent.
    child.stop_if_started();
    if (child.m_parent == this)
        child.m_parent = nullptr;
}

void Sprite::release_children()
{
    mark_awake_stale();
    for (auto it = m_children.begin(); it != m_children.end();) {
        if (*it && (*it)->m_parent == this)
            (*it)->m_parent = nullptr;
        // Nodes already emptied are stepped over, not dropped again; during a walk the list
        // therefore keeps its length and holds only null handles.
        it = *it ? drop_child(it) : std::next(it);
    }
}

void Sprite::add_child(const SharedPtr<Sprite>& child, Sprite* before)
{
    if (!child) {
        log_error("Can't add null sprite", "sprite", 521);
        return;
    }
    // A sprite placed below itself would make every walk of the tree endless.
    if (child.get() == this || is_descendant_of(child.get())) {
        log_error("Can't add sprite below itself", "sprite", 521);
        return;
    }
    if (child->m_parent != this)
        child->set_parent(this);

    Children::iterator pos = m_children.end();
    // An explicit sibling wins over the child's order, and an absent one means the end. An order
    // is matched for equality, not sorted: with orders 1, 2, 2, 3 a new 2 lands before the first
    // 2, while a new 5 is appended.
    if (before) {
        pos = find_child(before);
    } else if (child->m_order != -1) {
        const i32 order = child->m_order;
        pos = std::find_if(m_children.begin(), m_children.end(),
                           [order](const SharedPtr<Sprite>& c) { return c && c->m_order == order; });
    }
    m_children.insert(pos, child);
    mark_awake_stale();
    inherit_from_parent(this, child.get());
}

void Sprite::remove_child(Sprite* child)
{
    if (!child)
        return;
    auto it = find_child(child);
    if (it == m_children.end())
        return;
    // Holds the child until return, as the list's handle may be the last one and the child is
    // still used while it stops.
    SharedPtr<Sprite> keep = *it;
    let_go(*keep);
    drop_child(it);
}

void Sprite::clear()
{
    release_children();
    release_controllers();
    if (m_deformer) {
        // Must precede the reset below, which may destroy the deformer.
        unlink(*m_deformer, this);
        m_deformer = nullptr;
    }
}

void Sprite::reorder_child(Sprite* child, Sprite* before)
{
    if (!child) {
        log_error("Can't reorder null sprite", "sprite", 553);
        return;
    }
    auto it = find_child(child);
    if (it == m_children.end()) {
        log_error("Can't reorder absent sprite", "sprite", 560);
        return;
    }
    auto pos = before ? find_child(before) : m_children.end();
    if (pos == it)
        return;
    // Splicing keeps every node in place, so a walk under way stays valid.
    m_children.splice(pos, m_children, it);
    mark_awake_stale();
}

// Moves children, controllers and deformer out of the source. Each is detached before it is
// adopted and attached here.
void Sprite::merge(const SharedPtr<Sprite>& source)
{
    if (!source || source.get() == this)
        return;
    auto adopt = [&source](SpriteBase& object) {
        // A part without its own timer ran on the source's and would lose it by moving, so it gets
        // a separate copy.
        if (!object.timer() && source->timer())
            object.set_timer(new SpriteTimer(*source->timer()));
        object.set_transient(source->transient());
    };

    while (Sprite* first = source->first_child()) {
        auto it = source->find_child(first);
        SharedPtr<Sprite> c = *it;
        source->drop_child(it);
        source->let_go(*c);
        adopt(*c);
        add_child(c);
    }
    for (;;) {
        SharedPtr<SpriteBase> c;
        // The search starts afresh each round because removing a controller can invalidate the
        // iterator; null handles left by a walk are skipped.
        for (const SharedPtr<SpriteBase>& e : source->controllers()) {
            if (e) {
                c = e;
                break;
            }
        }
        if (!c)
            break;
        source->remove_controller(c.get());
        adopt(*c);
        add_controller(c);
    }
    if (SharedPtr<SpriteDeformer> d = source->m_deformer) {
        source->m_deformer = nullptr;
        d->stop_if_started();
        unlink(*d, source.get());
        adopt(*d);
        set_deformer(d);
    }
}

Sprite* Sprite::first_child() const
{
    for (const SharedPtr<Sprite>& c : m_children) {
        if (c)
            return c.get();
    }
    return nullptr;
}

Sprite* Sprite::next_child(const Sprite* child) const
{
    if (!child)
        return nullptr;
    auto it = find_child(child);
    if (it == m_children.end())
        return nullptr;
    for (++it; it != m_children.end(); ++it) {
        if (*it)
            return it->get();
    }
    return nullptr;
}

Sprite* Sprite::prev_child(const Sprite* child) const
{
    if (!child)
        return nullptr;
    auto it = find_child(child);
    // An absent child gives end, which must not enter the loop, or the last child would be
    // returned as its predecessor.
    while (it != m_children.begin() && it != m_children.end()) {
        --it;
        if (*it)
            return it->get();
    }
    return nullptr;
}

// Depth first, this sprite before its children. An inactive sprite is not matched itself, yet its
// children are still searched.
Sprite* Sprite::find(const StrCache& name, bool only_active)
{
    if (m_name == name && (!only_active || is_active(false)))
        return this;
    Sprite* found = nullptr;
    for_each_child([&](Sprite* c) { return (found = c->find(name, only_active)) != nullptr; });
    return found;
}

// Searches the whole subtree here, but above it only each ancestor and its direct children,
// nearest first; a sibling's child is not found.
Sprite* Sprite::find_relative(const StrCache& name)
{
    if (Sprite* found = find(name, true))
        return found;
    for (Sprite* a = parent_sprite(); a; a = a->parent_sprite()) {
        if (a->m_name == name && a->is_active(false))
            return a;
        Sprite* found = nullptr;
        if (a->for_each_child([&](Sprite* c) { return c->m_name == name && c->is_active(false) && (found = c); }))
            return found;
    }
    return nullptr;
}

Sprite* Sprite::parent_sprite() const { return m_parent ? m_parent->sprite() : nullptr; }

void Sprite::inherit_from_parent(Sprite* parent, Sprite* child)
{
    if (child->m_inherit & IF_RECT) {
        child->m_pivot = parent->m_pivot;
        child->m_size = parent->m_size;
        child->invalidate();
    }
    // The whole state word is copied, and only on a difference, which spares an unchanged child
    // the recomputation that update_state pushes down.
    if ((child->m_inherit & IF_STATE) && child->m_state != parent->m_state) {
        child->m_state = parent->m_state;
        child->note_wake_change();
        child->update_state();
    }
    if ((child->m_inherit & IF_COLOR) && child->m_color != parent->m_color) {
        child->m_color = parent->m_color;
        child->invalidate();
    }
}

} // namespace tev
