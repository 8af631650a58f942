/*
 * Stores a sprite with its links in a versioned binary record, and fills a sprite from such a
 * record or from a skin node. write and read keep the same field order, with the base record
 * first, and read uses the version to tell which parts a record has. Linked objects can be named
 * more than once in a stream, so read checks children, controllers and the deformer for cycles
 * before keeping them. Both ways of loading invalidate the cached geometry before they replace the
 * sprite's own fields.
 */
#include "engine/sprites/sprite.h"

#include <algorithm>

#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/createfromskin.h"
#include "engine/skin/skinreader.h"

// The sprite's binary record and its skin node.

namespace tev {

namespace {

// True when the target lies in the object's subtree (the object included).
bool subtree_holds(SpriteBase& object, const SpriteBase* target)
{
    // The visit is not cut short after a match, so found has to hold on to an earlier true.
    bool found = false;
    object.visit([&found, target](SpriteBase* o) { found = found || o == target; }, SpriteBase::VISIT_ALL);
    return found;
}

// Pi / 180: a skin rotation of 90 becomes about 1.5708 radians.
constexpr float k_degrees = 0.017453292f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

void Sprite::write(BStream& s) const
{
    AutoStream& out = s;
    // Any change of the field order has to be made in read as well. A new field belongs at the end
    // under a higher version, as read takes the parts by version number. Version 4 no longer lists
    // controllers in this part of the record.
    write_version(s, 4);
    SpriteBase::write(s);
    out << m_name << m_position << m_pivot << m_size << m_rotation << m_scale << m_depth << m_color
        << m_render_state << m_inherit;
    write_shared(s, m_logic.get());
    // Only filled slots are counted, to match the loop below. Counting empty ones too would make
    // read take the fields after the list for children.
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
            // A controller whose subtree holds this sprite would close a loop of owning handles,
            // and a walk through it would not end.
            if (subtree_holds(*c, this))
                s.error("bad object reference.");
            m_controllers.push_back(std::move(c));
        }
    }

    const u32 count = read_count(s, 4);
    // Children are replaced, while the controllers of older records above are appended.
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
    mark_awake_stale();

    in >> m_visibility >> m_order;
    note_wake_change();
    // Each later version adds one part: 1 the pick mode, 2 the deformer, 3 the shape. A version 1
    // record ends after the pick mode and leaves the deformer and shape as they were.
    if (version >= 1)
        in >> m_pick_mode;
    if (version >= 2) {
        SharedPtr<SpriteDeformer> d;
        read_shared(s, d);
        // The deformer is held to the same rule as a child: it may not contain this sprite or name
        // another parent.
        if (d && (subtree_holds(*d, this) || (d->parent() && d->parent() != this)))
            s.error("bad object reference.");
        m_deformer = std::move(d);
        note_wake_change();
    }
    if (version >= 3) {
        i32 shape = 0;
        in >> shape;
        // The number is not checked against the enumeration; hit_test answers false for a shape it
        // does not know.
        m_shape = static_cast<SpriteShape>(shape);
    }
}

void Sprite::load(const SkinPath& path)
{
    SpriteBase::load(path);
    invalidate();
    // The name is the last element of the skin path, or empty for an empty path.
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
    // The skin gives degrees, while m_rotation holds the radians that prepare passes to cos and
    // sin.
    float degrees = 0.0f;
    read_skin_child(p, k_rotation, degrees);
    m_rotation = degrees * k_degrees;
    read_skin_child(p, k_scale, m_scale);
    read_skin_child(p, k_depth, m_depth);
    read_skin_child(p, k_color, m_color);
    read_skin_child(p, k_shape, m_shape);
    int blend = 0;
    read_skin_child(p, k_blend_type, blend);
    // This assignment replaces the whole render state, so it has to come before the address bit is
    // added below.
    m_render_state = static_cast<u32>(blend) & render_state::blend_mask;
    int adress = 0;
    read_skin_child(p, k_tex_adress, adress);
    // Only the lowest bit counts and it goes to bit 8: 1 and 3 both give 0x100, 2 gives 0.
    m_render_state |= (static_cast<u32>(adress) & 1u) << 8;
    int inherit = 0;
    read_skin_child(p, k_inherit, inherit);
    m_inherit = static_cast<u32>(inherit);

    // Children are attached through add_child, whereas read fills its list directly, and they come
    // before the controllers.
    for (SkinChildIterator it(path, "child"); it.valid(); it.next())
        add_child(SharedPtr<Sprite>(create_sprite<Sprite>(it.path())));
    for (SkinChildIterator it(path, "controller"); it.valid(); it.next())
        add_controller(create_controller(it.path()));
}

} // namespace tev
