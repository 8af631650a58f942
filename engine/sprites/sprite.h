#pragma once

// The drawn node of the sprite tree: a named, placed, coloured rectangle with an ordered list of
// child sprites, the controllers of SpriteBase and at most one deformer. Every visible thing is a
// Sprite or one of its kinds; the kinds fill the quads (build_quads) and submit them (draw_self).
//
// Geometry is lazy: setters compare and invalidate; prepare computes the world transform and the
// quads in world coordinates once before the next use, so drawing only walks the tree and hands
// vertices to the Artist.
//
// A Sprite is also a Resource: a sprite file loaded through the resource manager is one.
//
// Lists are walked front to back with the next element read after the current one is handled:
// what is appended during a walk is reached in the same walk, and what is removed meanwhile leaves
// an empty slot that the walk's end drops.

#include <concepts>
#include <functional>
#include <list>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/render/vertex.h"
#include "engine/res/resloader.h"
#include "engine/res/resource.h"
#include "engine/sprites/controller.h"
#include "engine/sprites/spritebase.h"

namespace tev {

class Artist;

// Hit-test shape (skin names "rectangle", "ellipse", "visible", "parent").
enum SpriteShape : i32 {
    shape_rectangle = 0,
    shape_ellipse = 1,
    // Answered by kinds that know their pixels; a plain sprite is never hit.
    shape_visible = 2,
    // The parent's hit test.
    shape_parent = 3,
};

// Which of its parent's attributes a sprite takes over. The skin knows the named ones as
// definitions of the same names.
enum InheritFlags : u32 {
    IF_NONE = 0,
    // The world transform is the parent's times the own one; else position is a screen position.
    IF_TRANSFORMATION = 1,
    // pivot and size copied from the parent.
    IF_RECT = 8,
    // color copied from the parent.
    IF_COLOR = 16,
    // The state word copied from the parent.
    IF_STATE = 32,
    // Unanswered data requests go to the parent; the parent's refresh reaches this sprite.
    IF_DATA = 64,
    // The deformers of the parent chain also bend this sprite's vertices (no skin name).
    IF_DEFORMERS = 128,
    IF_DEFAULT = IF_STATE | IF_DATA,
    IF_ALL = 255,
    // The colour multiplies the Artist's global colour while the children are drawn.
    IF_GLOBALCOLOR = 256,
    // Marks the sprite that receives an emitter's particles; the node itself ignores it.
    IF_ACCEPTOR = 65536,
};

// Property ids of the node (PropertyOwner).
enum SpritePropertyId : int {
    SP_POSITION = 1000,
    SP_ROTATION = 1001,
    SP_SCALE = 1002,
    SP_SIZE = 1010,
    SP_PIVOT = 1011,
    SP_COLOR = 1020,
    SP_ALPHA = 1021,
    SP_BLEND = 1022,
    SP_VISIBLE = 1030,
};

// Four vertices in the order the kind builds the corners.
struct SpriteQuad {
    Vertex v[4];
};

class Sprite : public SpriteBase, public Resource {
public:
    using Children = std::list<SharedPtr<Sprite>>;
    // Given the request, fills the answer; true when it answered.
    using DataProvider = std::function<bool(const std::string& request, std::string& answer)>;
    using SpriteVisitor = std::function<void(Sprite*)>;

    enum Visibility : i32 { visible = 0, hidden = 1, dead = 2 };

    Sprite();
    // Inside a clone scope: the SpriteBase copy, the fields, the logic and the deformer as the
    // scope's copies, each child cloned in order with this copy as its parent. No data provider,
    // not prepared.
    Sprite(const Sprite& other);
    Sprite& operator=(const Sprite&) = delete;
    // Releases children, deformer and logic without stopping them; those still held elsewhere
    // lose their link to this sprite and become roots.
    ~Sprite() override;

    // Version 4: the SpriteBase record, name, position, pivot, size, rotation, scale, depth,
    // color, render_state, inherit, logic, [controllers up to version 3], children, visibility,
    // order, pick_mode (from 1), deformer (from 2), shape (from 3). Fields an older record lacks
    // keep their values. A child list that would make the tree hold itself, or a child or
    // deformer claimed by another parent, fails with "bad object reference.".
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SpriteBase keys, then name (the path's last id), "position", "pivot", "size",
    // "rotation" (degrees), "scale", "depth", "color", "shape", "blend_type", "tex_adress",
    // "inherit" (all mandatory, stored without setters), then the children tagged "child" and the
    // controllers tagged "controller".
    void load(const SkinPath& path) override;

    // ---- SpriteBase slots -------------------------------------------------------------------
    // The topmost sprite.
    Sprite* root() override;
    const Sprite* sprite() const override { return this; }
    Sprite* sprite() override { return this; }
    // True when transient or the own state test fails; else the base's answer and every child's.
    bool is_finished() override;
    // The own logic, else the parent's.
    SpriteLogic* logic() override;
    // The controllers, then the children (child flags) and the deformer (the caller's flags).
    void visit(const Visitor& visitor, int flags) override;
    // Transient children are dropped, the others get stop_all; then the base's stop_all.
    void stop_all() override;
    // Controllers, the transient end, the deformer, prepare, then the children (dead ones dropped).
    void update(const int& time) override;
    // True when driving the sprite would do nothing: started, no timer, controllers or deformer,
    // prepared, a kind without an update of its own, and no child it would drive but idle ones.
    // Whatever can change that tells the parent (note_wake_change), which then drives it again.
    bool idle() const;
    // The base's, invalidate, then the state word handed to the deformer and the IF_STATE children.
    void update_state() override;
    void on_activate(bool active) override;
    // The base's start, then the shown flag (without on_visible_changed).
    void start() override;
    // The base's restart, then invalidate.
    void restart() override;
    void restart(bool deep);
    // The base's rewind, the deformer rewound; when deep, transient children killed and the others
    // stopped, reset and rewound.
    void rewind(bool deep) override;
    // The controllers, the deformer, then every child that is not transient.
    void enum_resources(const ResourceVisitor& visitor) override;

    // Resolves every resource handle of the subtree.
    void load_references() override;

    // ---- own slots --------------------------------------------------------------------------
    // VISIT_SELF calls the visitor with this sprite; VISIT_CHILDREN and VISIT_DESCENDANTS pass the
    // walk to the child sprites (not the controllers).
    virtual void visit_sprites(const SpriteVisitor& visitor, int flags);
    // Fills the quads in local coordinates; a plain sprite has none.
    virtual void build_quads();
    // Called with the new shown value whenever it changes; recomputes the children's.
    virtual void on_visible_changed(bool shown);
    // Runs once when the sprite dies.
    virtual void on_kill() {}
    // Invalidates, then refreshes each child with IF_DATA.
    virtual void refresh();
    // The world transform and the quads (transformed, then deformed); hands rectangle, state and
    // colour down to the children.
    virtual void prepare();
    // The own content; a plain sprite only sets its render state.
    virtual void draw_self(Artist& artist);
    // After the children.
    virtual void draw_post(Artist& artist) { (void)artist; }
    // A point in world coordinates against the shape.
    virtual bool hit_test(const Vector2<float>& point) const;

    // Ids 1000 to 1030, then the base's.
    void property(int op, int id, void* data) override;

    // ---- fields -----------------------------------------------------------------------------
    const StrCache& name() const { return m_name; }
    void set_name(const StrCache& name);
    const Vector2<float>& position() const { return m_position; }
    void set_position(Vector2<float> p);
    void set_position(Vector2<int> p) { set_position(Vector2<float>(float(p.x), float(p.y))); }
    void move_by(Vector2<float> delta) { set_position(m_position + delta); }
    const Vector2<float>& pivot() const { return m_pivot; }
    void set_pivot(Vector2<float> p);
    void set_pivot(Vector2<int> p) { set_pivot(Vector2<float>(float(p.x), float(p.y))); }
    // pivot := size / 2.
    void center_pivot() { set_pivot(m_size * 0.5f); }
    const Vector2<float>& size() const { return m_size; }
    void set_size(Vector2<float> s);
    void set_size(Vector2<int> s) { set_size(Vector2<float>(float(s.x), float(s.y))); }
    float rotation() const { return m_rotation; }
    void set_rotation(float radians);
    // Nothing for 0; else the sum brought into -pi..pi.
    void rotate_by(float delta);
    const Vector2<float>& scale() const { return m_scale; }
    // Components closer to 0 than 0.001 become 0.001 with their sign (0 becomes +0.001).
    void set_scale(Vector2<float> s);
    void set_scale(float s) { set_scale(Vector2<float>(s, s)); }
    float depth() const { return m_depth; }
    void set_depth(float d) { m_depth = d; }
    const Color& color() const { return m_color; }
    void set_color(const Color& c);
    void set_alpha(float a);
    void set_rgb(const Color3& c);
    u32 render_state() const { return m_render_state; }
    void set_render_state(u32 word);
    // position := pivot + origin, size := the rectangle's size, no rotation, scale 1.
    void set_rect(const Rect<int>& r);
    // pivot := -origin, size := the rectangle's size; always invalidates.
    void set_local_rect(const Rect<float>& r);
    i32 pick_mode() const { return m_pick_mode; }
    // 0: nothing here can be picked; 1: only children; other: children, then the sprite.
    void set_pick_mode(i32 mode) { m_pick_mode = mode; }
    SpriteShape shape() const { return m_shape; }
    void set_shape(SpriteShape shape) { m_shape = shape; }
    u32 inherit() const { return m_inherit; }
    // inherit := (inherit & ~mask) | bits; always invalidates.
    void set_inherit_bits(u32 mask, u32 bits);
    void add_inherit_flags(u32 bits);
    i32 order() const { return m_order; }
    // The grouping key add_child uses; -1 is none.
    void set_order(i32 order) { m_order = order; }

    SpriteLogic* own_logic() const { return m_logic.get(); }
    // The own logic, made empty first when there is none.
    SpriteLogic* logic_for_edit();
    void set_logic(const SharedPtr<SpriteLogic>& logic) { m_logic = logic; }

    const SharedPtr<SpriteDeformer>& deformer() const { return m_deformer; }
    // Attaches (and restarts) a deformer whose parent is another object, then invalidates.
    void set_deformer(const SharedPtr<SpriteDeformer>& deformer);

    // Stores it and refreshes.
    void set_data_provider(DataProvider provider);
    // This sprite's provider, then, while IF_DATA is set, the parent's; true once one answers.
    bool query_data(const std::string& request, std::string& answer);

    // ---- children ---------------------------------------------------------------------------
    // A null child only logs "Can't add null sprite". The child is attached (and restarted) when
    // its parent is another object, inserted before `before` (at the end when that is not a
    // child), or, without `before`, at the end when its order is -1, else before the first child
    // of equal order; then it inherits. The child is not looked for in the list, nor taken out of
    // a former parent's: callers remove it there first.
    void add_child(const SharedPtr<Sprite>& child, Sprite* before = nullptr);
    // Stops and detaches a child and takes it out; anything else is left alone.
    void remove_child(Sprite* child);
    // Empties the child and controller lists and drops the deformer, without stopping them; what
    // is still held elsewhere loses its link to this sprite.
    void clear();
    // Moves a child before `before` (to the end when null or not a child); logs "Can't reorder
    // null sprite" or "Can't reorder absent sprite" otherwise.
    void reorder_child(Sprite* child, Sprite* before);
    // Takes the source's children, controllers and deformer, in that order, each stopped and
    // detached, given a copy of the source's timer when it has none, and the source's transient flag.
    void merge(const SharedPtr<Sprite>& source);
    Sprite* first_child() const;
    Sprite* next_child(const Sprite* child) const;
    Sprite* prev_child(const Sprite* child) const;
    // Depth first, this sprite first: the first sprite of that name (whose own state test holds
    // when only_active).
    Sprite* find(const StrCache& name, bool only_active);
    // find (name, true) here; then each ancestor and its direct children, nearest first.
    Sprite* find_relative(const StrCache& name);
    // The one walk over the children: f(Sprite*) on each child in order (backward on request),
    // and when recursive on each child's children right after it. The list keeps its nodes while f
    // runs: a child removed meanwhile only empties its slot, which the walk skips, and each child
    // is held for the length of its call. When f returns bool, true stops the walk, and the result
    // says whether it was stopped.
    enum class ChildOrder { forward, backward };
    template <class F>
    bool for_each_child(F&& f, bool recursive = false, ChildOrder order = ChildOrder::forward);
    const Children& children() const { return m_children; }
    // The parent when it is a sprite (or a sprite's controller: its sprite).
    Sprite* parent_sprite() const;

    // ---- visibility -------------------------------------------------------------------------
    i32 visibility() const { return m_visibility; }
    bool is_dead() const { return m_visibility == dead; }
    // visibility 0, and the parents' when asked.
    bool is_visible(bool with_parents) const;
    // Nothing for a dead sprite.
    void set_hidden(bool hidden);
    // Final: on_kill runs once; the parent drops the sprite on its next update.
    void kill();
    // Recomputes shown and calls on_visible_changed when it changed.
    void update_visible();
    // visibility is 0 here and in every ancestor (as last computed).
    bool shown() const { return m_shown; }

    // ---- geometry ---------------------------------------------------------------------------
    // Marks the sprite and its prepared descendants for a new prepare.
    void invalidate();
    bool is_prepared() const { return m_prepared; }
    // The prepared state (world matrix, quads) is a cache of the fields: the queries below fill it
    // on demand and are const.
    void ensure_prepared() const;
    const Matrix3& world_matrix() const;
    Vector2<float> world_position() const;
    // The parent's world transform with IF_TRANSFORMATION, else the identity.
    Matrix3 parent_world_matrix();
    // (-pivot, size).
    Rect<float> local_rect() const;
    // local_rect with each number truncated toward zero.
    Rect<int> local_rect_int() const;
    // The placement in the parent's frame ignoring rotation and scale, truncated.
    Rect<int> parent_rect() const;
    Vector2<float> center() const;
    Vector2<float> world_center();
    // The topmost sprite of this subtree under the point (children last to first, then this
    // sprite unless pick_mode is 1); null when none.
    Sprite* pick(const Vector2<float>& point);
    // A point drawn uniformly over parent_rect until it passes hit_test; after max_random_tries
    // misses the rectangle's centre.
    Vector2<float> random_point();
    static constexpr int max_random_tries = 1000;
    // Nothing unless the own state test holds and the sprite is visible; else prepare, draw_self,
    // the children (under the sprite's colour with IF_GLOBALCOLOR), draw_post.
    void draw(Artist& artist);

    // The quads after prepare (world coordinates).
    const SpriteQuad* quads() const { return m_quads; }
    u32 quad_count() const { return m_quad_count; }

protected:
    // Stores the value in the field and invalidates, unless it is already there.
    template <class T>
    void change_field(T& field, const T& value)
    {
        if (value == field)
            return;
        field = value;
        invalidate();
    }

    // Room for n quads, the one held in the node serving a single quad; the contents are unset.
    SpriteQuad* set_quad_count(u32 n);
    SpriteQuad* quad_storage() { return m_quads; }

    // Rectangle, state and colour handed down as the child's flags ask.
    static void inherit_from_parent(Sprite* parent, Sprite* child);

private:
    // Every child that woke in the last update's full walk was idle after it (see m_awake).
    bool m_awake_idle = false;
    // Whether the kind's update is the plain sprite's: -1 not asked yet.
    mutable signed char m_plain_update = -1;

protected:
    // What the update and draw walks test of every sprite, laid out next to the base's state so
    // that the test of a sprite that is passed over reads few cache lines.
    mutable bool m_prepared = false;
    bool m_shown = true;
    i32 m_visibility = visible;
    SharedPtr<SpriteDeformer> m_deformer;
    StrCache m_name;
    Vector2<float> m_position;
    Vector2<float> m_pivot;
    Vector2<float> m_size{32.0f, 32.0f};
    float m_rotation = 0.0f;
    Vector2<float> m_scale{1.0f, 1.0f};
    float m_depth = 0.0f;
    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    u32 m_render_state = 0;
    i32 m_pick_mode = 1;
    SpriteShape m_shape = shape_rectangle;
    SharedPtr<SpriteLogic> m_logic;
    u32 m_inherit = IF_DEFAULT;
    Children m_children;
    i32 m_order = -1;
    DataProvider m_data_provider;
    mutable Matrix3 m_world;

    // True when the object's own class adds nothing to the plain sprite's update (each kind that
    // keeps the plain update answers for itself only, so a class derived from it answers false).
    virtual bool plain_update() const;

private:
    friend class SpriteChildWalk;

    // Erases the node, or empties it while a walk is under way.
    Children::iterator drop_child(Children::iterator it);
    Children::iterator find_child(const Sprite* child);
    Children::const_iterator find_child(const Sprite* child) const;
    // Stops and detaches a child that is leaving the list.
    void let_go(Sprite& child);
    // Clears every child's link to this sprite, then empties the list.
    void release_children();
    // Clears the object's parent link when it is this sprite.
    static void unlink(SpriteBase& object, const SpriteBase* from);

    SpriteQuad m_quad;
    SpriteQuad* m_quads = &m_quad;
    u32 m_quad_count = 0;
    std::vector<SpriteQuad> m_more_quads;
    int m_child_walks = 0;
    bool m_child_holes = false;
    // A child that woke in the last update's full walk; idle when driving it did nothing and
    // would do nothing again (see idle).
    struct Awake {
        Children::iterator it;
        bool idle = false;
    };
    // The children that woke in the last update's full walk, in list order (see update).
    std::vector<Awake> m_awake;
};

// Keeps the child list's nodes in place while a walk over it calls out: removals during the walk
// only empty their slot, and the outermost walk drops the empty slots when it ends.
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

template <class F>
bool Sprite::for_each_child(F&& f, bool recursive, ChildOrder order)
{
    SpriteChildWalk walk(*this);
    auto one = [&](const SharedPtr<Sprite>& slot) {
        SharedPtr<Sprite> c = slot;
        if (!c)
            return false;
        if constexpr (std::is_same_v<std::invoke_result_t<F&, Sprite*>, bool>) {
            if (f(c.get()))
                return true;
        } else {
            f(c.get());
        }
        return recursive && c->for_each_child(f, true, order);
    };
    if (order == ChildOrder::forward) {
        for (auto it = m_children.begin(); it != m_children.end(); ++it) {
            if (one(*it))
                return true;
        }
    } else {
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            if (one(*it))
                return true;
        }
    }
    return false;
}

// Reads sprite files: one Sprite stored as a shared handle, whose tree follows inside it.
class SpriteLoader : public SimpleResLoader {
public:
    SharedPtr<Resource> load_from_file(const ResKey& key, const SharedPtr<ResFile>& file) override;
};

template <class T>
struct SkinValueMaker; // engine/skin/skinreader.h

// A new sprite (owned by the caller) from the skin value at the path: null for an empty value, a
// clone of the path's prototype for "class <name>", a clone of the loaded sprite file otherwise;
// null too when the sprite made is no T. Defined for T = Sprite and T = TextSprite, with the one
// prototype cache.
template <class T>
T* create_sprite(const SkinPath& path);

// The skin readers make the sprites that SharedPtr<Sprite> and SharedPtr<TextSprite> values
// describe through create_sprite.
template <class T>
    requires std::derived_from<T, Sprite>
struct SkinValueMaker<T> {
    static T* make(const SkinPath& path) { return create_sprite<T>(path); }
};

// The class branch of create_sprite: the path's prototype (made from the node on first use) cloned.
SharedPtr<Sprite> create_sprite_from_class(const SkinPath& path);
// The prototype create_sprite clones for a "class <name>" value at the path (made on first use);
// null for any other value. Resources loaded on it are shared by every later clone.
SharedPtr<Sprite> sprite_prototype(const SkinPath& path);
// The controller (or deformer) the node at the path names, from the controller prototype cache.
SharedPtr<SpriteBase> create_controller(const SkinPath& path);
// Empties both prototype caches (tests).
void drop_sprite_prototypes();

// Registration of the node's classes and enumeration (part of register_sprite_types).
void register_sprite_node_types();

} // namespace tev

TEV_TYPE_NAME(tev::Sprite, "class tev::Sprite");
TEV_TYPE_NAME(tev::SpriteShape, "enum tev::SpriteShape");
