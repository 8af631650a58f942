#include "engine/sprites/sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/crtrand.h"
#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/render/artist.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/createfromskin.h"
#include "engine/sprites/camerasprite.h"
#include "engine/sprites/canvassprite.h"
#include "engine/sprites/externsprite.h"
#include "engine/sprites/framesprite.h"
#include "engine/sprites/imagesprite.h"
#include "engine/sprites/textsprite.h"

namespace tev {

SpriteBase* sprite_base(Sprite* s) { return s; }

namespace {

// Truncation toward zero that stays defined for values beyond the int range (and NaN).
int trunc_int(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The flags a node hands to its children in a visit: 1 when 2 was set, 2 and 4 when 4 was set.
int child_visit_flags(int flags)
{
    int child = flags & ~SpriteBase::VISIT_ALL;
    if (flags & SpriteBase::VISIT_CHILDREN)
        child |= SpriteBase::VISIT_SELF;
    if (flags & SpriteBase::VISIT_DESCENDANTS)
        child |= SpriteBase::VISIT_CHILDREN | SpriteBase::VISIT_DESCENDANTS;
    return child;
}

// True when the target lies in the object's subtree (the object included).
bool subtree_holds(SpriteBase& object, const SpriteBase* target)
{
    bool found = false;
    object.visit([&found, target](SpriteBase* o) { found = found || o == target; }, SpriteBase::VISIT_ALL);
    return found;
}

constexpr float k_degrees = 0.017453292f;

} // namespace

// Keeps the child list's nodes in place while a loop over it calls out: removals during the loop
// only empty their slot, and the outermost loop drops the empty slots when it ends.
class SpriteChildWalk {
public:
    explicit SpriteChildWalk(Sprite& owner) : m_owner(owner) { ++m_owner.m_child_walks; }
    ~SpriteChildWalk()
    {
        if (--m_owner.m_child_walks == 0 && m_owner.m_child_holes) {
            m_owner.m_child_holes = false;
            m_owner.m_children.remove_if([](const SharedPtr<Sprite>& c) { return !c; });
        }
    }
    SpriteChildWalk(const SpriteChildWalk&) = delete;
    SpriteChildWalk& operator=(const SpriteChildWalk&) = delete;

private:
    Sprite& m_owner;
};

// ---------------------------------------------------------------------------------------------
// Construction

Sprite::Sprite() = default;

Sprite::Sprite(const Sprite& other)
    : SpriteBase(other),
      Resource(other),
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
      m_visibility(other.m_visibility),
      m_order(other.m_order),
      m_shown(other.m_shown)
{
    if (other.m_logic)
        m_logic = SharedPtr<SpriteLogic>(rtti::clone(other.m_logic.get()));
    if (other.m_deformer)
        m_deformer = SharedPtr<SpriteDeformer>(rtti::clone(other.m_deformer.get()));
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
    SpriteBase* SpriteBase::* link = &Sprite::m_parent;
    if (object.*link == from)
        object.*link = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Records

void Sprite::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 4);
    SpriteBase::write(s);
    out << m_name << m_position << m_pivot << m_size << m_rotation << m_scale << m_depth << m_color
        << m_render_state << m_inherit;
    write_shared(s, m_logic.get());
    const auto count = std::count_if(m_children.begin(), m_children.end(),
                                     [](const SharedPtr<Sprite>& c) { return static_cast<bool>(c); });
    write_count(s, static_cast<std::size_t>(count));
    for (const SharedPtr<Sprite>& c : m_children) {
        if (c)
            write_shared(s, c);
    }
    out << m_visibility << m_order << m_pick_mode;
    write_shared(s, m_deformer);
    out << static_cast<i32>(m_shape);
}

void Sprite::read(BStream& s)
{
    SpriteReadDepth depth(s);
    AutoStream& in = s;
    const u8 version = read_version(s, 4);
    SpriteBase::read(s);
    ReadPin pin(*this);
    invalidate();
    m_prepared = false;

    in >> m_name >> m_position >> m_pivot >> m_size >> m_rotation >> m_scale >> m_depth >> m_color >>
        m_render_state >> m_inherit;

    SpriteLogic* logic = nullptr;
    read_shared(s, logic);
    m_logic = SharedPtr<SpriteLogic>(logic);

    if (version <= 3) {
        // Appended to those of the base record: clearing them here would free objects whose
        // ids the stream still holds (a damaged file can name them again later).
        const u32 count = read_count(s, 4);
        for (u32 i = 0; i < count; ++i) {
            SharedPtr<SpriteBase> c;
            read_shared(s, c);
            if (!c)
                continue;
            if (subtree_holds(*c, this))
                s.error("bad object reference.");
            m_controllers.push_back(std::move(c));
        }
    }

    const u32 count = read_count(s, 4);
    release_children();
    for (u32 i = 0; i < count; ++i) {
        SharedPtr<Sprite> c;
        read_shared(s, c);
        if (!c)
            continue;
        // A child holding this sprite would make every walk endless; a child that names another
        // parent would be left with a link nobody clears. A child whose own record is still open
        // further out has no parent yet.
        if (subtree_holds(*c, this) || (c->m_parent && c->m_parent != this))
            s.error("bad object reference.");
        m_children.push_back(std::move(c));
    }

    in >> m_visibility >> m_order;
    if (version >= 1)
        in >> m_pick_mode;
    if (version >= 2) {
        SharedPtr<SpriteDeformer> d;
        read_shared(s, d);
        if (d && (subtree_holds(*d, this) || (d->parent() && d->parent() != this)))
            s.error("bad object reference.");
        m_deformer = std::move(d);
    }
    if (version >= 3) {
        i32 shape = 0;
        in >> shape;
        m_shape = static_cast<SpriteShape>(shape);
    }
}

void Sprite::load(const SkinPath& path)
{
    SpriteBase::load(path);
    invalidate();
    m_name = path.empty() ? StrCache() : path.back();

    SkinPath p(path);
    static const StrCache k_position("position");
    static const StrCache k_pivot("pivot");
    static const StrCache k_size("size");
    static const StrCache k_rotation("rotation");
    static const StrCache k_scale("scale");
    static const StrCache k_depth("depth");
    static const StrCache k_color("color");
    static const StrCache k_shape("shape");
    static const StrCache k_blend_type("blend_type");
    static const StrCache k_tex_adress("tex_adress");
    static const StrCache k_inherit("inherit");

    read_skin_child(p, k_position, m_position);
    read_skin_child(p, k_pivot, m_pivot);
    read_skin_child(p, k_size, m_size);
    float degrees = 0.0f;
    read_skin_child(p, k_rotation, degrees);
    m_rotation = degrees * k_degrees;
    read_skin_child(p, k_scale, m_scale);
    read_skin_child(p, k_depth, m_depth);
    read_skin_child(p, k_color, m_color);
    read_skin_child(p, k_shape, m_shape);
    int blend = 0;
    read_skin_child(p, k_blend_type, blend);
    m_render_state = static_cast<u32>(blend) & render_state::blend_mask;
    int adress = 0;
    read_skin_child(p, k_tex_adress, adress);
    m_render_state |= (static_cast<u32>(adress) & 1u) << 8;
    int inherit = 0;
    read_skin_child(p, k_inherit, inherit);
    m_inherit = static_cast<u32>(inherit);

    for (SkinChildIterator it(path, "child"); it.valid(); it.next())
        add_child(SharedPtr<Sprite>(create_sprite<Sprite>(it.path())));
    for (SkinChildIterator it(path, "controller"); it.valid(); it.next())
        add_controller(create_controller(it.path()));
}

// ---------------------------------------------------------------------------------------------
// Slots

Sprite* Sprite::root()
{
    Sprite* top = m_parent ? m_parent->root() : nullptr;
    return top ? top : this;
}

SpriteLogic* Sprite::logic() { return m_logic ? m_logic.get() : SpriteBase::logic(); }

bool Sprite::is_finished()
{
    if (m_transient || !is_active(false))
        return true;
    if (!SpriteBase::is_finished())
        return false;
    for (const SharedPtr<Sprite>& c : m_children) {
        if (c && !c->is_finished())
            return false;
    }
    return true;
}

void Sprite::visit(const Visitor& visitor, int flags)
{
    SpriteBase::visit(visitor, flags);
    if (!(flags & (VISIT_CHILDREN | VISIT_DESCENDANTS)))
        return;
    const int child = child_visit_flags(flags);
    {
        SpriteChildWalk walk(*this);
        for (auto it = m_children.begin(); it != m_children.end(); ++it) {
            if (SharedPtr<Sprite> c = *it)
                c->visit(visitor, child);
        }
    }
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
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (SharedPtr<Sprite> c = *it)
            c->visit_sprites(visitor, child);
    }
}

void Sprite::stop_all()
{
    {
        SpriteChildWalk walk(*this);
        for (auto it = m_children.begin(); it != m_children.end();) {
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
    if (m_transient && m_timer && m_timer->is_started() && m_timer->is_over())
        kill();
    if (SharedPtr<SpriteDeformer> d = m_deformer)
        tick(*d, time);
    ensure_prepared();

    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end();) {
        SharedPtr<Sprite> c = *it;
        if (!c) {
            ++it;
            continue;
        }
        if (c->m_visibility == dead) {
            let_go(*c);
            it = drop_child(it);
            continue;
        }
        if (c->is_active(false))
            drive(*c, time);
        ++it;
    }
}

void Sprite::update_state()
{
    SpriteBase::update_state();
    invalidate();
    if (SharedPtr<SpriteDeformer> d = m_deformer)
        d->set_state_word(m_state);
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        SharedPtr<Sprite> c = *it;
        if (c && (c->m_inherit & IF_STATE))
            c->set_state_word(m_state);
    }
}

void Sprite::on_activate(bool active)
{
    SpriteBase::on_activate(active);
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        SharedPtr<Sprite> c = *it;
        if (!c)
            continue;
        const bool a = c->is_active(true);
        if (a != c->m_active) {
            c->m_active = a;
            c->on_activate(a);
        }
    }
}

void Sprite::start()
{
    SpriteBase::start();
    const Sprite* p = parent_sprite();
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
    if (SharedPtr<SpriteDeformer> d = m_deformer) {
        d->stop_if_started();
        d->reset_timer();
        d->rewind(true);
    }
    if (!deep)
        return;
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        SharedPtr<Sprite> c = *it;
        if (!c)
            continue;
        if (c->m_transient) {
            c->kill();
            continue;
        }
        c->stop_if_started();
        c->reset_timer();
        c->rewind(deep);
    }
}

void Sprite::enum_resources(const ResourceVisitor& visitor)
{
    SpriteBase::enum_resources(visitor);
    if (SharedPtr<SpriteDeformer> d = m_deformer)
        d->enum_resources(visitor);
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        SharedPtr<Sprite> c = *it;
        if (c && !c->m_transient)
            c->enum_resources(visitor);
    }
}

void Sprite::load_references()
{
    enum_resources([](ResHandleBase& handle) { handle.resolve(); });
}

void Sprite::build_quads() { m_quad_count = 0; }

void Sprite::on_visible_changed(bool shown)
{
    (void)shown;
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (SharedPtr<Sprite> c = *it)
            c->update_visible();
    }
}

void Sprite::refresh()
{
    invalidate();
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        SharedPtr<Sprite> c = *it;
        if (c && (c->m_inherit & IF_DATA))
            c->refresh();
    }
}

void Sprite::draw_self(Artist& artist) { artist.set_render_state(m_render_state); }

// ---------------------------------------------------------------------------------------------
// Properties

void Sprite::property(int op, int id, void* data)
{
    using P = PropertyOwner;
    if (P::answer<float>(
            op, id, data, SP_POSITION, "Position", 2,
            [this](float* v) { v[0] = m_position.x, v[1] = m_position.y; },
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
    if (delta == 0.0f)
        return;
    set_rotation(normalize_angle(m_rotation + delta));
}

void Sprite::set_scale(Vector2<float> s)
{
    if (s == m_scale)
        return;
    auto keep_off_zero = [](float x) {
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
    m_pivot = Vector2<float>(-r.x, -r.y);
    m_size = Vector2<float>(r.width, r.height);
    invalidate();
}

void Sprite::set_inherit_bits(u32 mask, u32 bits)
{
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
    if (!m_logic)
        m_logic = SharedPtr<SpriteLogic>(new SpriteLogic);
    return m_logic.get();
}

void Sprite::set_deformer(const SharedPtr<SpriteDeformer>& deformer)
{
    SharedPtr<SpriteDeformer> old = m_deformer;
    m_deformer = deformer;
    if (old && old != deformer)
        unlink(*old, this);
    if (deformer && deformer->parent() != this)
        deformer->set_parent(this);
    invalidate();
}

void Sprite::set_data_provider(DataProvider provider)
{
    m_data_provider = std::move(provider);
    refresh();
}

bool Sprite::query_data(const std::string& request, std::string& answer)
{
    if (m_data_provider && m_data_provider(request, answer))
        return true;
    if (m_inherit & IF_DATA) {
        if (Sprite* p = parent_sprite())
            return p->query_data(request, answer);
    }
    return false;
}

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

Sprite::Children::iterator Sprite::drop_child(Children::iterator it)
{
    if (m_child_walks > 0) {
        *it = nullptr;
        m_child_holes = true;
        return std::next(it);
    }
    return m_children.erase(it);
}

void Sprite::let_go(Sprite& child)
{
    child.stop_if_started();
    if (child.m_parent == this)
        child.m_parent = nullptr;
}

void Sprite::release_children()
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        if (*it && (*it)->m_parent == this)
            (*it)->m_parent = nullptr;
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
    if (before) {
        pos = find_child(before);
    } else if (child->m_order != -1) {
        const i32 order = child->m_order;
        pos = std::find_if(m_children.begin(), m_children.end(),
                           [order](const SharedPtr<Sprite>& c) { return c && c->m_order == order; });
    }
    m_children.insert(pos, child);
    inherit_from_parent(this, child.get());
}

void Sprite::remove_child(Sprite* child)
{
    if (!child)
        return;
    auto it = find_child(child);
    if (it == m_children.end())
        return;
    SharedPtr<Sprite> keep = *it;
    let_go(*keep);
    drop_child(it);
}

void Sprite::clear()
{
    release_children();
    release_controllers();
    if (m_deformer) {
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
}

void Sprite::merge(const SharedPtr<Sprite>& source)
{
    if (!source || source.get() == this)
        return;
    auto adopt = [&source](SpriteBase& object) {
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
    while (it != m_children.begin() && it != m_children.end()) {
        --it;
        if (*it)
            return it->get();
    }
    return nullptr;
}

Sprite* Sprite::find(const StrCache& name, bool only_active)
{
    if (m_name == name && (!only_active || is_active(false)))
        return this;
    for (const SharedPtr<Sprite>& c : m_children) {
        if (!c)
            continue;
        if (Sprite* found = c->find(name, only_active))
            return found;
    }
    return nullptr;
}

Sprite* Sprite::find_relative(const StrCache& name)
{
    if (Sprite* found = find(name, true))
        return found;
    for (Sprite* a = parent_sprite(); a; a = a->parent_sprite()) {
        if (a->m_name == name && a->is_active(false))
            return a;
        for (const SharedPtr<Sprite>& c : a->m_children) {
            if (c && c->m_name == name && c->is_active(false))
                return c.get();
        }
    }
    return nullptr;
}

void Sprite::for_each_child(const ChildFunction& f, bool recursive)
{
    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        SharedPtr<Sprite> c = *it;
        if (!c)
            continue;
        f(c.get());
        if (recursive)
            c->for_each_child(f, true);
    }
}

Sprite* Sprite::parent_sprite() const { return m_parent ? m_parent->sprite() : nullptr; }

void Sprite::inherit_from_parent(Sprite* parent, Sprite* child)
{
    if (child->m_inherit & IF_RECT) {
        child->m_pivot = parent->m_pivot;
        child->m_size = parent->m_size;
        child->invalidate();
    }
    if ((child->m_inherit & IF_STATE) && child->m_state != parent->m_state) {
        child->m_state = parent->m_state;
        child->update_state();
    }
    if ((child->m_inherit & IF_COLOR) && child->m_color != parent->m_color) {
        child->m_color = parent->m_color;
        child->invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// Visibility

bool Sprite::is_visible(bool with_parents) const
{
    if (m_visibility != visible)
        return false;
    if (!with_parents)
        return true;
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
    update_visible();
}

void Sprite::kill()
{
    if (m_visibility == dead)
        return;
    m_visibility = dead;
    on_kill();
    update_visible();
}

void Sprite::update_visible()
{
    const Sprite* p = parent_sprite();
    const bool now = m_visibility == visible && (!p || p->is_visible(true));
    if (now == m_shown)
        return;
    m_shown = now;
    on_visible_changed(now);
}

// ---------------------------------------------------------------------------------------------
// Geometry

void Sprite::invalidate()
{
    if (!m_prepared)
        return;
    m_prepared = false;
    for (const SharedPtr<Sprite>& c : m_children) {
        if (c)
            c->invalidate();
    }
}

void Sprite::ensure_prepared()
{
    if (m_prepared)
        return;
    prepare();
    m_prepared = true;
}

const Matrix3& Sprite::world_matrix()
{
    ensure_prepared();
    return m_world;
}

Vector2<float> Sprite::world_position()
{
    ensure_prepared();
    return {m_world.m[6], m_world.m[7]};
}

Matrix3 Sprite::parent_world_matrix()
{
    if (m_inherit & IF_TRANSFORMATION) {
        if (Sprite* p = parent_sprite()) {
            p->ensure_prepared();
            return p->m_world;
        }
    }
    return Matrix3();
}

Rect<float> Sprite::local_rect() const { return Rect<float>(-m_pivot.x, -m_pivot.y, m_size.x, m_size.y); }

Rect<int> Sprite::local_rect_int() const
{
    return Rect<int>(trunc_int(-m_pivot.x), trunc_int(-m_pivot.y), trunc_int(m_size.x), trunc_int(m_size.y));
}

Rect<int> Sprite::parent_rect() const
{
    return Rect<int>(trunc_int(-m_pivot.x) + trunc_int(m_position.x), trunc_int(-m_pivot.y) + trunc_int(m_position.y),
                     trunc_int(m_size.x), trunc_int(m_size.y));
}

Vector2<float> Sprite::center() const
{
    return {-m_pivot.x + m_size.x / 2.0f, -m_pivot.y + m_size.y / 2.0f};
}

Vector2<float> Sprite::world_center()
{
    ensure_prepared();
    return m_world.transform_point(center());
}

SpriteQuad* Sprite::set_quad_count(u32 n)
{
    if (n <= 1) {
        m_quads = &m_quad;
    } else {
        if (m_more_quads.size() < n)
            m_more_quads.resize(n);
        m_quads = m_more_quads.data();
    }
    m_quad_count = n;
    return m_quads;
}

void Sprite::prepare()
{
    // The parent first: its prepare may hand this sprite a new rectangle before the quads are built.
    const Matrix3 p = parent_world_matrix();
    build_quads();

    const float c = std::cos(m_rotation);
    const float s = std::sin(m_rotation);
    const float l0 = m_scale.x * c, l1 = m_scale.x * s;
    const float l3 = -m_scale.y * s, l4 = m_scale.y * c;
    const float l6 = m_position.x, l7 = m_position.y;
    const float* P = p.m;
    m_world = Matrix3(P[0] * l0 + P[3] * l1, P[1] * l0 + P[4] * l1, 0.0f,
                      P[0] * l3 + P[3] * l4, P[1] * l3 + P[4] * l4, 0.0f,
                      P[0] * l6 + P[3] * l7 + P[6], P[1] * l6 + P[4] * l7 + P[7], 1.0f);

    // Deformers that ask for the world matrix meanwhile must not prepare again.
    m_prepared = true;
    const float* W = m_world.m;
    SpriteDeformer* own = m_deformer.get();
    const bool chain = (m_inherit & IF_DEFORMERS) != 0 && m_parent;
    for (u32 q = 0; q < m_quad_count; ++q) {
        for (Vertex& v : m_quads[q].v) {
            const float x = v.x, y = v.y;
            v.x = W[0] * x + W[3] * y + W[6];
            v.y = W[1] * x + W[4] * y + W[7];
            if (own)
                own->apply(v);
            if (!chain)
                continue;
            for (Sprite *below = this, *above = parent_sprite(); above && (below->m_inherit & IF_DEFORMERS);
                 below = above, above = above->parent_sprite()) {
                if (above->m_deformer)
                    above->m_deformer->apply(v);
            }
        }
    }
    m_prepared = false;

    SpriteChildWalk walk(*this);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (SharedPtr<Sprite> child = *it)
            inherit_from_parent(this, child.get());
    }
}

bool Sprite::hit_test(const Vector2<float>& point)
{
    if (m_shape == shape_parent) {
        Sprite* p = parent_sprite();
        return p && p->hit_test(point);
    }
    if (m_shape != shape_rectangle && m_shape != shape_ellipse)
        return false;
    ensure_prepared();
    Matrix3 inverse;
    m_world.inverse(inverse);
    const Vector2<float> l = inverse.transform_point(point);

    Rect<float> r = local_rect();
    if (r.width < 0.0f) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0.0f) {
        r.y += r.height;
        r.height = -r.height;
    }
    if (!(l.x >= r.x && l.y >= r.y && l.x < r.x + r.width && l.y < r.y + r.height))
        return false;
    if (m_shape == shape_rectangle)
        return true;
    const float dx = (l.x - (r.x + r.width * 0.5f)) / r.width;
    const float dy = (l.y - (r.y + r.height * 0.5f)) / r.height;
    return dx * dx + dy * dy <= 0.25f;
}

Sprite* Sprite::pick(const Vector2<float>& point)
{
    if (m_pick_mode == 0)
        return nullptr;
    if (!is_active(false) || m_visibility != visible)
        return nullptr;
    {
        SpriteChildWalk walk(*this);
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            SharedPtr<Sprite> c = *it;
            if (!c)
                continue;
            if (Sprite* found = c->pick(point))
                return found;
        }
    }
    if (m_pick_mode == 1)
        return nullptr;
    return hit_test(point) ? this : nullptr;
}

Vector2<float> Sprite::random_point()
{
    const Rect<int> ri = parent_rect();
    const Rect<float> r(float(ri.x), float(ri.y), float(ri.width), float(ri.height));
    // No point may ever pass (an empty rectangle, a shape nothing hits, a placement away from the
    // parent rectangle): the search gives up.
    for (int i = 0; i < max_random_tries; ++i) {
        const float y = r.y + float(crt_rand()) * r.height / 32768.0f;
        const float x = r.x + float(crt_rand()) * r.width / 32768.0f;
        if (hit_test(Vector2<float>(x, y)))
            return {x, y};
    }
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

void Sprite::draw(Artist& artist)
{
    if (!is_active(false) || m_visibility != visible)
        return;
    ensure_prepared();
    draw_self(artist);
    const bool tinted = (m_inherit & IF_GLOBALCOLOR) != 0;
    if (tinted)
        artist.push_color(m_color);
    {
        SpriteChildWalk walk(*this);
        for (auto it = m_children.begin(); it != m_children.end(); ++it) {
            if (SharedPtr<Sprite> c = *it)
                c->draw(artist);
        }
    }
    if (tinted)
        artist.pop_color();
    draw_post(artist);
}

// ---------------------------------------------------------------------------------------------
// Registration

void register_sprite_node_types()
{
    rtti::register_class<Sprite, SpriteBase>();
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
