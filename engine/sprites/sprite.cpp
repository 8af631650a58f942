/*
 * Drives a tree of sprites frame by frame and passes state, activity, visibility and data changes
 * from each sprite to its children. Setters store a field and invalidate, and update prepares the
 * geometry again after the controllers and the deformer have run. To keep large trees cheap,
 * update remembers which children woke and which of those are idle, and note_wake_change makes
 * that memory stale. Calls into children go through a SpriteChildWalk, so a child may be removed
 * while its siblings are being walked. Killing only marks a sprite and hides it; the parent's next
 * update takes it out of the list.
 */
#include "engine/sprites/sprite.h"

#include <algorithm>
#include <typeinfo>

#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "engine/res/reshandledesc.h"
#include "engine/sprites/camerasprite.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/externsprite.h"
#include "engine/sprites/framesprite.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/textsprite.h"

// The sprite node: its construction, its slots (visits, updates, timers, resources), its
// properties and fields, and its visibility. Records, children, geometry and drawing are in
// spriterecord.cpp, spritechildren.cpp, spritegeometry.cpp and spritedraw.cpp.

namespace tev {

// Sprite has two bases, so this conversion needs the full class definition, which callers that
// only declare Sprite do not have. Null stays null.
SpriteBase* sprite_base(Sprite* s) { return s; }

namespace {

// The flags a node hands to its children in a visit: 1 when 2 was set, 2 and 4 when 4 was set.
int child_visit_flags(int flags)
{
    // Bits outside VISIT_ALL pass down unchanged. A call with 4 alone skips this node, hands 6 to
    // its children, and they hand 7 to theirs; a call with 2 hands down 1, so the walk ends one
    // level below.
    int child = flags & ~SpriteBase::VISIT_ALL;
    if (flags & SpriteBase::VISIT_CHILDREN)
        child |= SpriteBase::VISIT_SELF;
    if (flags & SpriteBase::VISIT_DESCENDANTS)
        child |= SpriteBase::VISIT_CHILDREN | SpriteBase::VISIT_DESCENDANTS;
    return child;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

Sprite::Sprite() = default;

// The waking list is not copied, because its iterators point into the other sprite's child list.
// The copy starts unprepared, so its matrix and quads are computed before their first use.
Sprite::Sprite(const Sprite& other)
    : SpriteBase(other),
      Resource(other),
      m_shown(other.m_shown),
      m_visibility(other.m_visibility),
      m_name(other.m_name),
      m_position(other.m_position),
      m_pivot(other.m_pivot),
      m_size(other.m_size),
      m_rotation(other.m_rotation),
      m_scale(other.m_scale),
      m_depth(other.m_depth),
      m_color(other.m_color),
      m_render_state(other.m_render_state),
      m_pick_mode(other.m_pick_mode),
      m_shape(other.m_shape),
      m_inherit(other.m_inherit),
      m_order(other.m_order)
{
    if (other.m_logic)
        m_logic = SharedPtr<SpriteLogic>(rtti::clone(other.m_logic.get()));
    if (other.m_deformer)
        m_deformer = SharedPtr<SpriteDeformer>(rtti::clone(other.m_deformer.get()));
    // Copies are appended directly rather than through add_child, which would place them by order
    // key and restart them. Empty slots, left by a walk under way on the source, are skipped.
    for (const SharedPtr<Sprite>& c : other.m_children) {
        if (!c)
            continue;
        if (Sprite* copy = rtti::clone(c.get()))
            m_children.push_back(SharedPtr<Sprite>(copy));
    }
}

Sprite::~Sprite()
{
    // What is still held elsewhere must not keep a link to this sprite.
    for (const SharedPtr<Sprite>& c : m_children) {
        // A child may already name another parent while it still stands in this list; that link
        // must survive.
        if (c && c->m_parent == this)
            c->m_parent = nullptr;
    }
    if (m_deformer)
        unlink(*m_deformer, this);
}

void Sprite::unlink(SpriteBase& object, const SpriteBase* from)
{
    // The link is a protected member of another object; reached through a member pointer named
    // in this class.
    SpriteBase* SpriteBase::*link = &Sprite::m_parent;
    // The comparison lets callers unlink without checking first: an object that has meanwhile been
    // given another parent keeps it.
    if (object.*link == from)
        object.*link = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Slots

Sprite* Sprite::root()
{
    // The parent may be something other than a sprite, with no sprite above it; its root is then
    // null and this sprite is the top.
    Sprite* top = m_parent ? m_parent->root() : nullptr;
    return top ? top : this;
}

SpriteLogic* Sprite::logic() { return m_logic ? m_logic.get() : SpriteBase::logic(); }

bool Sprite::is_finished()
{
    // A transient or inactive sprite counts as finished whatever its children do, so it never
    // holds up a parent that waits for its subtree.
    if (m_transient || !is_active(false))
        return true;
    if (!SpriteBase::is_finished())
        return false;
    // The walk stops at the first unfinished child and then returns true, hence the negation.
    // Without children the answer is true.
    return !for_each_child([](Sprite* c) { return !c->is_finished(); });
}

void Sprite::visit(const Visitor& visitor, int flags)
{
    SpriteBase::visit(visitor, flags);
    if (!(flags & (VISIT_CHILDREN | VISIT_DESCENDANTS)))
        return;
    const int child = child_visit_flags(flags);
    for_each_child([&](Sprite* c) { c->visit(visitor, child); });
    // The local handle keeps the deformer alive if the visitor replaces it during the call.
    if (SharedPtr<SpriteDeformer> d = m_deformer)
        d->visit(visitor, flags);
}

void Sprite::visit_sprites(const SpriteVisitor& visitor, int flags)
{
    if (flags & VISIT_SELF)
        visitor(this);
    if (!(flags & (VISIT_CHILDREN | VISIT_DESCENDANTS)))
        return;
    const int child = child_visit_flags(flags);
    for_each_child([&](Sprite* c) { c->visit_sprites(visitor, child); });
}

void Sprite::stop_all()
{
    {
        // The inner scope ends the walk, and with it drops the emptied slots, before the base's
        // stop_all runs. During the walk drop_child only empties a node, so the iterators stay
        // valid.
        SpriteChildWalk walk(*this);
        for (auto it = m_children.begin(); it != m_children.end();) {
            // This handle keeps the child alive through let_go and after its slot has been
            // emptied.
            SharedPtr<Sprite> c = *it;
            if (c && c->m_transient) {
                let_go(*c);
                it = drop_child(it);
                continue;
            }
            if (c)
                c->stop_all();
            ++it;
        }
    }
    SpriteBase::stop_all();
}

void Sprite::update(const int& time)
{
    SpriteBase::update(time);
    // An expired transient sprite is only marked here and still finishes this update. The mark
    // makes the parent's waking list stale, so the parent finds the dead sprite and drops it
    // later.
    if (m_transient && m_timer && m_timer->is_started() && m_timer->is_over())
        kill();
    if (m_deformer) {
        const SharedPtr<SpriteDeformer> d = m_deformer;
        tick(*d, time);
    }
    // Comes after the controllers and the deformer, so that their changes are in the geometry, and
    // before the children, which take rectangle, state and colour from a prepared parent.
    ensure_prepared();

    if (m_children.empty()) {
        // Listed as none; a child added later marks the list, and so the parent's.
        if (m_awake_stale && m_child_walks == 0) {
            m_awake.clear();
            m_awake_idle = true;
            m_awake_stale = false;
        }
        return;
    }
    SpriteChildWalk walk(*this);
    // A child is visited when its own state test holds (it is driven) or it is dead (it is
    // dropped); most rest, and reading each of them every frame costs a cache miss per child.
    auto wakes = [](const Sprite* r) { return r->m_visibility == dead || r->is_active(false); };
    // Visits a child that wakes; the walk goes on with the node returned.
    auto visit_child = [&](Children::iterator it) {
        SharedPtr<Sprite> c = *it;
        if (c->m_visibility == dead) {
            let_go(*c);
            return drop_child(it);
        }
        if (c->is_active(false))
            drive(*c, time);
        // Read only after the child has been driven, so that a sibling appended meanwhile is still
        // reached.
        return std::next(it);
    };
    auto walk_all = [&](Children::iterator it) {
        while (it != m_children.end()) {
            const Sprite* r = it->get();
            it = r && wakes(r) ? visit_child(it) : std::next(it);
        }
    };
    // An update nested in this one leaves the list of waking children to the outer walk.
    if (m_child_walks > 1) {
        walk_all(m_children.begin());
        return;
    }
    if (!m_awake_stale) {
        // Nothing that decides which children wake, or whether driving one does anything, has
        // changed since they were listed, so the others would be skipped and the idle ones do
        // nothing; once something changes, the rest of the walk reads them all.
        bool all_idle = true;
        for (Awake& a : m_awake) {
            if (a.idle)
                continue;
            // The slot may have been emptied since the list was made, so the pointer is tested
            // before use.
            const Sprite* r = a.it->get();
            const Children::iterator next = r && wakes(r) ? visit_child(a.it) : std::next(a.it);
            // The children before this one have had their turn, so the full walk resumes at the
            // next node and none is driven twice. The flag stays raised, and the next update lists
            // the children anew.
            if (m_awake_stale) {
                walk_all(next);
                return;
            }
            // Read again because driving the child may have emptied its slot. Once marked idle,
            // the entry is skipped until a change makes the list stale.
            r = a.it->get();
            a.idle = r && r->idle();
            all_idle = all_idle && a.idle;
        }
        m_awake_idle = all_idle;
        return;
    }
    // Walks every child, listing those that wake; the list holds if nothing changes meanwhile
    // and every child names this sprite as its parent (only then does a change reach here).
    m_awake_stale = false;
    // The stale flag is lowered before the walk, not after it: a change made while a child is
    // driven raises it again and must not be lost.
    m_awake.clear();
    bool own = true;
    bool all_idle = true;
    for (auto it = m_children.begin(); it != m_children.end();) {
        const Sprite* r = it->get();
        if (!r) {
            ++it;
            continue;
        }
        // One child with a foreign parent is enough to distrust the list, since that child's
        // changes are reported elsewhere. All children are then read again on every update.
        own = own && r->m_parent == this;
        if (!wakes(r)) {
            ++it;
            continue;
        }
        const Children::iterator at = it;
        it = visit_child(it);
        // A dropped child leaves an empty node behind, and the list stale.
        r = at->get();
        m_awake.push_back({at, r && r->idle()});
        all_idle = all_idle && m_awake.back().idle;
    }
    m_awake_idle = all_idle;
    // Not idle then, so no parent lists it as idle: those above need no mark.
    if (!own)
        m_awake_stale = true;
}

bool Sprite::idle() const
{
    // Any one of these gives the next update something to do: a start, a timer to check,
    // controllers or a deformer to run, geometry to prepare, or a dead sprite to drop.
    if (!m_started || m_timer || !m_controllers.empty() || m_deformer || !m_prepared || m_visibility == dead)
        return false;
    // A stale list marks no parent when it changes again, so a sprite with one is never idle.
    if (m_awake_stale || !m_awake_idle)
        return false;
    // Asked once per object and kept, and only here: in the constructor the virtual call and
    // typeid would see a plain Sprite whatever the object's final class.
    if (m_plain_update < 0)
        m_plain_update = plain_update() ? 1 : 0;
    return m_plain_update == 1;
}

// An exact type match, so a derived class is driven every frame unless it overrides this to vouch
// for its own update.
bool Sprite::plain_update() const { return typeid(*this) == typeid(Sprite); }

void Sprite::update_state()
{
    SpriteBase::update_state();
    invalidate();
    // The deformer takes the state word unconditionally, while a child takes it only with
    // IF_STATE.
    if (SharedPtr<SpriteDeformer> d = m_deformer)
        d->set_state_word(m_state);
    for_each_child([this](Sprite* c) {
        if (c->m_inherit & IF_STATE)
            c->set_state_word(m_state);
    });
}

void Sprite::on_activate(bool active)
{
    SpriteBase::on_activate(active);
    for_each_child([](Sprite* c) {
        // The chain-wide state test is compared with what the child was last told. A child whose
        // own test fails stays inactive when its parent wakes: false equals false, so neither it
        // nor its subtree is called.
        const bool a = c->is_active(true);
        if (a != c->m_active) {
            c->m_active = a;
            c->on_activate(a);
        }
    });
}

void Sprite::start()
{
    SpriteBase::start();
    const Sprite* p = parent_sprite();
    // Set directly because starting is not a change of visibility. A kind that acts on both, as a
    // sound sprite plays on start and on showing, would otherwise act twice.
    m_shown = m_visibility == visible && (!p || p->is_visible(true));
}

void Sprite::restart()
{
    SpriteBase::restart();
    invalidate();
}

void Sprite::restart(bool deep)
{
    SpriteBase::restart(deep);
    invalidate();
}

void Sprite::rewind(bool deep)
{
    SpriteBase::rewind(deep);
    // The deformer is rewound even when deep is false, since it belongs to this sprite's own look
    // and not to its children.
    if (SharedPtr<SpriteDeformer> d = m_deformer) {
        d->stop_if_started();
        d->reset_timer();
        d->rewind(true);
    }
    if (!deep)
        return;
    for_each_child([](Sprite* c) {
        // Transient children are killed rather than rewound; they stay in the list, dead, until
        // the next update drops them.
        if (c->m_transient) {
            c->kill();
            return;
        }
        c->stop_if_started();
        c->reset_timer();
        c->rewind(true);
    });
}

void Sprite::enum_resources(const ResourceVisitor& visitor)
{
    SpriteBase::enum_resources(visitor);
    if (SharedPtr<SpriteDeformer> d = m_deformer)
        d->enum_resources(visitor);
    for_each_child([&visitor](Sprite* c) {
        // Transient children are left out, so load_references does not resolve their handles
        // either.
        if (!c->m_transient)
            c->enum_resources(visitor);
    });
}

void Sprite::load_references()
{
    enum_resources([](ResHandleBase& handle) { handle.resolve(); });
}

void Sprite::build_quads() { m_quad_count = 0; }

void Sprite::on_visible_changed(bool shown)
{
    (void)shown;
    // Each child compares for itself, so the change stops at a child that is hidden on its own: it
    // was not shown before and is not shown now.
    for_each_child([](Sprite* c) { c->update_visible(); });
}

void Sprite::refresh()
{
    invalidate();
    for_each_child([](Sprite* c) {
        if (c->m_inherit & IF_DATA)
            c->refresh();
    });
}

// ---------------------------------------------------------------------------------------------
// Properties

void Sprite::property(int op, int id, void* data)
{
    using P = PropertyOwner;
    // Each answer call offers one property with its name, value count, getter and setter, and true
    // means the request was dealt with. Writing through the setters keeps the comparing and
    // invalidating in one place.
    if (P::answer<float>(
            op, id, data, SP_POSITION, "Position", 2, [this](float* v) { v[0] = m_position.x, v[1] = m_position.y; },
            [this](const float* v) { set_position(Vector2<float>(v[0], v[1])); }))
        return;
    if (P::answer<float>(
            op, id, data, SP_ROTATION, "Rotation", 1, [this](float* v) { v[0] = m_rotation; },
            [this](const float* v) { set_rotation(v[0]); }))
        return;
    if (P::answer<float>(
            op, id, data, SP_SCALE, "Scale", 2, [this](float* v) { v[0] = m_scale.x, v[1] = m_scale.y; },
            [this](const float* v) { set_scale(Vector2<float>(v[0], v[1])); }))
        return;
    if (P::answer<float>(
            op, id, data, SP_SIZE, "Size", 2, [this](float* v) { v[0] = m_size.x, v[1] = m_size.y; },
            [this](const float* v) { set_size(Vector2<float>(v[0], v[1])); }))
        return;
    if (P::answer<float>(
            op, id, data, SP_PIVOT, "Pivot", 2, [this](float* v) { v[0] = m_pivot.x, v[1] = m_pivot.y; },
            [this](const float* v) { set_pivot(Vector2<float>(v[0], v[1])); }))
        return;
    if (P::answer<float>(
            op, id, data, SP_COLOR, "Color", 3,
            [this](float* v) { v[0] = m_color.r, v[1] = m_color.g, v[2] = m_color.b; },
            [this](const float* v) {
                // The property carries three numbers, so the current alpha is put back before the
                // colour is clamped.
                Color c(v[0], v[1], v[2], m_color.a);
                set_color(c.clamp());
            }))
        return;
    if (P::answer<float>(
            op, id, data, SP_ALPHA, "Alpha", 1, [this](float* v) { v[0] = m_color.a; },
            [this](const float* v) { set_alpha(std::clamp(v[0], 0.0f, 1.0f)); }))
        return;
    // Only the blend bits are the property's: a larger value must not reach the other state bits.
    if (P::answer<int>(
            op, id, data, SP_BLEND, "Blend", 1,
            [this](int* v) { v[0] = static_cast<int>(m_render_state & render_state::blend_mask); },
            [this](const int* v) {
                set_render_state((m_render_state & ~render_state::blend_mask) |
                                 (static_cast<u32>(v[0]) & render_state::blend_mask));
            }))
        return;
    // A dead sprite reads as not visible, and writing true does not revive it, because set_hidden
    // ignores the dead.
    if (P::answer<bool>(
            op, id, data, SP_VISIBLE, "Visible", 1, [this](bool* v) { v[0] = m_visibility == visible; },
            [this](const bool* v) { set_hidden(!v[0]); }))
        return;
    SpriteBase::property(op, id, data);
}

// ---------------------------------------------------------------------------------------------
// Fields

void Sprite::set_name(const StrCache& name)
{
    m_name = name;
    invalidate();
}

void Sprite::set_position(Vector2<float> p) { change_field(m_position, p); }

void Sprite::set_pivot(Vector2<float> p) { change_field(m_pivot, p); }

void Sprite::set_size(Vector2<float> s) { change_field(m_size, s); }

void Sprite::set_rotation(float radians) { change_field(m_rotation, radians); }

void Sprite::rotate_by(float delta)
{
    // With 0 the angle is left exactly as it is, even outside -pi..pi. Otherwise 3.0 plus 0.5
    // gives 3.5, which wraps to about -2.78.
    if (delta == 0.0f)
        return;
    set_rotation(normalize_angle(m_rotation + delta));
}

void Sprite::set_scale(Vector2<float> s)
{
    if (s == m_scale)
        return;
    auto keep_off_zero = [](float x) {
        // A zero scale would flatten the transform so that it has no inverse. 0.0004 becomes 0.001
        // and -0.0004 becomes -0.001; negative zero has its sign bit set but counts as 0 and
        // becomes 0.001.
        if (std::fabs(x) < 0.001f)
            return std::signbit(x) && x != 0.0f ? -0.001f : 0.001f;
        return x;
    };
    m_scale = Vector2<float>(keep_off_zero(s.x), keep_off_zero(s.y));
    invalidate();
}

void Sprite::set_color(const Color& c) { change_field(m_color, c); }

void Sprite::set_alpha(float a) { set_color(Color(m_color.r, m_color.g, m_color.b, a)); }

void Sprite::set_rgb(const Color3& c) { set_color(Color(c, m_color.a)); }

void Sprite::set_render_state(u32 word) { change_field(m_render_state, word); }

void Sprite::set_rect(const Rect<int>& r)
{
    // The position is where the pivot lands. With pivot (16, 16) the rectangle at (100, 50) sized
    // 64 by 32 gives position (116, 66), which puts the corner at (100, 50).
    const Vector2<float> position = m_pivot + Vector2<float>(float(r.x), float(r.y));
    const Vector2<float> size(float(r.width), float(r.height));
    const Vector2<float> one(1.0f, 1.0f);
    if (position == m_position && size == m_size && m_rotation == 0.0f && m_scale == one)
        return;
    m_position = position;
    m_size = size;
    m_rotation = 0.0f;
    m_scale = one;
    invalidate();
}

void Sprite::set_local_rect(const Rect<float>& r)
{
    // The reverse of local_rect: origin (-16, -16) gives pivot (16, 16). The position stays, so
    // the rectangle moves around it.
    m_pivot = Vector2<float>(-r.x, -r.y);
    m_size = Vector2<float>(r.width, r.height);
    invalidate();
}

void Sprite::set_inherit_bits(u32 mask, u32 bits)
{
    // With inherit 104, mask 24 and bits 16, the mask leaves 96 and the result is 112: IF_RECT is
    // cleared and IF_COLOR set. Bits outside the mask are set too, but never cleared.
    m_inherit = (m_inherit & ~mask) | bits;
    invalidate();
}

void Sprite::add_inherit_flags(u32 bits)
{
    m_inherit |= bits;
    invalidate();
}

SpriteLogic* Sprite::logic_for_edit()
{
    // From then on logic() answers with this object, even while it is empty, and no longer asks
    // the parent.
    if (!m_logic)
        m_logic = SharedPtr<SpriteLogic>(new SpriteLogic);
    return m_logic.get();
}

void Sprite::set_deformer(const SharedPtr<SpriteDeformer>& deformer)
{
    // Holds the former deformer until it has been unlinked; the assignment might otherwise release
    // it.
    SharedPtr<SpriteDeformer> old = m_deformer;
    m_deformer = deformer;
    // A sprite with a deformer is never idle, so a parent that lists this one as idle has to look
    // again.
    note_wake_change();
    if (old && old != deformer)
        unlink(*old, this);
    if (deformer && deformer->parent() != this)
        deformer->set_parent(this);
    invalidate();
}

void Sprite::set_data_provider(DataProvider provider)
{
    m_data_provider = std::move(provider);
    // Children with IF_DATA may get their answers from this provider through query_data, so they
    // are refreshed along with this sprite.
    refresh();
}

bool Sprite::query_data(const std::string& request, std::string& answer)
{
    // The provider is tested first because calling an empty std::function throws. A provider that
    // returns false passes the request up the chain.
    if (m_data_provider && m_data_provider(request, answer))
        return true;
    if (m_inherit & IF_DATA) {
        if (Sprite* p = parent_sprite())
            return p->query_data(request, answer);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Visibility

bool Sprite::is_visible(bool with_parents) const
{
    if (m_visibility != visible)
        return false;
    if (!with_parents)
        return true;
    // Reads the visibility of each ancestor afresh instead of the stored m_shown, so the answer
    // holds even before update_visible has run.
    const Sprite* p = parent_sprite();
    return !p || p->is_visible(true);
}

void Sprite::set_hidden(bool hide)
{
    if (m_visibility == dead)
        return;
    const i32 v = hide ? hidden : visible;
    if (v == m_visibility)
        return;
    m_visibility = v;
    // The waking list is not marked: update looks at the state test and at death, so a hidden
    // sprite is still driven.
    update_visible();
}

void Sprite::kill()
{
    if (m_visibility == dead)
        return;
    // Set before the calls below, so that a kill from within on_kill returns at once and on_kill
    // runs a single time. update_visible then finds the sprite no longer shown and tells the
    // subtree.
    m_visibility = dead;
    note_wake_change();
    on_kill();
    update_visible();
}

void Sprite::update_visible()
{
    const Sprite* p = parent_sprite();
    const bool now = m_visibility == visible && (!p || p->is_visible(true));
    if (now == m_shown)
        return;
    // Stored before the call, so that an update_visible made from inside the handler sees no
    // change and does not call it again.
    m_shown = now;
    on_visible_changed(now);
}

// ---------------------------------------------------------------------------------------------
// Registration

void register_sprite_node_types()
{
    rtti::register_class<Sprite, SpriteBase>();
    // The numbers are the values of SpriteShape, so a new shape needs its name here as well.
    rtti::register_enum<SpriteShape>({{"rectangle", 0}, {"ellipse", 1}, {"visible", 2}, {"parent", 3}});
    register_res_handle<Sprite>();
    register_image_sprite_types();
    register_text_sprite_types();
    register_frame_sprite_types();
    register_canvas_sprite_types();
    register_extern_sprite_types();
    register_camera_sprite_types();
}

} // namespace tev
