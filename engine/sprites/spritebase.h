#pragma once

// The common base of everything in the sprite tree: sprites, controllers and deformers. One life
// cycle (start, update, stop, restart, rewind, stop_all), one notion of time (an own timer, else
// the parent's), one activity rule (the state word masked with state_mask equals state_value), and
// an ordered list of child controllers driven by update.
//
// Ownership runs from parent to child (the controller list holds shared handles); the parent link
// is a plain back pointer that a dying parent clears in its remaining children.
//
// Time is the frame time in milliseconds. An object with its own timer is driven at most once per
// time value; one without is driven on every call.

#include <functional>
#include <list>
#include <utility>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/skin/skinobject.h"
#include "engine/sprites/propertyowner.h"
#include "engine/sprites/spritelogic.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

class BStream;
class ResHandleBase;
class Stream;
class Sprite;

class SpriteBase : public SharedObject, public SkinIO, public PropertyOwner {
public:
    using Visitor = std::function<void(SpriteBase*)>;
    // The same callback type as Resource::enum_resources, so a sprite's override serves both.
    using ResourceVisitor = std::function<void(ResHandleBase&)>;
    using Controllers = std::list<SharedPtr<SpriteBase>>;

    // Flags of visit.
    enum : int {
        VISIT_SELF = 1,
        VISIT_CHILDREN = 2,
        VISIT_DESCENDANTS = 4, // everything below the direct children
        VISIT_ALL = 7,
    };

    SpriteBase() = default;
    // Used by cloning (inside a clone scope): the parent becomes the scope's copy of the source's
    // parent (copied with its whole tree when the scope has not met it yet, none when reserved);
    // the timer a reset copy; the controllers clones in the same order. Not started, not active.
    SpriteBase(const SpriteBase& other);
    SpriteBase& operator=(const SpriteBase&) = delete;
    // Releases the controllers and the timer without stopping them; controllers still held
    // elsewhere lose their link to this object.
    ~SpriteBase() override;

    // Version 2: identity, timer, state_mask, state_value, parent, user_value (from 1), controllers
    // (from 2). A version 0 record leaves user_value and the controllers, version 1 the controllers.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // "timer" (optional: a new timer loaded from that node when the node exists), "state_mask",
    // "state_value". Derived loaders call this one first.
    void load(const SkinPath& path) override;

    // ---- slots ----------------------------------------------------------------------------
    // The parent's; null without a parent.
    virtual Sprite* root();
    virtual const Sprite* sprite() const;
    virtual Sprite* sprite();
    // Finished when the own non-cyclic timer (if any) is over and every controller is finished.
    virtual bool is_finished();
    // The parent's logic; null without a parent.
    virtual SpriteLogic* logic();
    // flags: VISIT_SELF calls the visitor with this object; VISIT_CHILDREN and VISIT_DESCENDANTS
    // pass the walk to the controllers.
    virtual void visit(const Visitor& visitor, int flags);
    // Drops the transient controllers, stop_all on the others, then stops, resets and rewinds this.
    virtual void stop_all();
    // Drives the controllers whose own state test holds, then removes the transient ones whose
    // timer is over.
    virtual void update(const int& time);
    // Recomputes the active flag (on_activate when it changed), then pushes the state word down.
    virtual void update_state();
    virtual void on_activate(bool active);
    // Sets started and computes the active flag. Derived starts add their work after this.
    virtual void start();
    // Hook run when a started object stops (only through stop_if_started and its callers).
    virtual void stop() {}
    // Stop if started, reset the timer, rewind (deep).
    virtual void restart();
    // Drops the transient controllers; the others are stopped, reset and rewound deeply.
    virtual void rewind(bool deep);
    // Passes the visitor to every controller that is not transient.
    virtual void enum_resources(const ResourceVisitor& visitor);

    // ---- life cycle -----------------------------------------------------------------------
    // How a tree is driven from outside: nothing when the object's own state test fails, or when
    // its timer has started and already stands at now; otherwise the timer advances, the object
    // starts if it has not, and updates.
    static void tick(SpriteBase& object, const int& now);
    // restart with the rewind flag given.
    void restart(bool deep);
    // stop(), then started = false; nothing when not started.
    void stop_if_started();
    // The own timer's reset, when there is one.
    void reset_timer();

    // (state & state_mask) == state_value, and the parent chain's test when asked.
    bool is_active(bool with_parents) const;

    // ---- controllers ----------------------------------------------------------------------
    // A null handle only logs "Can't add NULL controller". A controller already in the list stays
    // where it is. Otherwise it is attached (and restarted) when its parent is another object, takes
    // this object's state word, and is appended.
    void add_controller(const SharedPtr<SpriteBase>& controller);
    // Stops, detaches and removes a controller of this object; anything else is left alone.
    void remove_controller(SpriteBase* controller);
    // Every controller stopped if started and detached, then the list emptied.
    void clear_controllers();
    // The list emptied without stopping anyone; controllers still held elsewhere lose their link
    // to this object.
    void release_controllers();
    // The list in update order. While update walks it, a controller removed meanwhile leaves an
    // empty handle in its place until the walk ends.
    const Controllers& controllers() const { return m_controllers; }

    // ---- parent ---------------------------------------------------------------------------
    SpriteBase* parent() const { return m_parent; }
    // When p differs: stores it and restarts.
    void set_parent(SpriteBase* p);
    // Stop if started, clear the parent (the owner's list is not touched).
    void detach();
    bool is_descendant_of(const SpriteBase* ancestor) const;

    // ---- timer ----------------------------------------------------------------------------
    // Takes a counted reference (a new timer becomes owned by its holders); then stops if
    // started, resets the timer and rewinds deeply, also when the timer did not change.
    void set_timer(SpriteTimer* timer);
    SpriteTimer* timer() const { return m_timer.get(); }
    // The own timer, else the parent's effective timer; none at the top.
    SpriteTimer* effective_timer() const;

    // ---- state word -----------------------------------------------------------------------
    u32 state() const { return m_state; }
    void set_state_word(u32 s);
    // (state & ~mask) | (bits & mask).
    void set_state_bits(u32 mask, u32 bits);
    u32 state_mask() const { return m_state_mask; }
    u32 state_value() const { return m_state_value; }
    // Stores the condition without recomputing anything (as a record or the skin does).
    void set_state_condition(u32 mask, u32 value)
    {
        m_state_mask = mask;
        m_state_value = value;
        note_wake_change();
    }
    // Both to 0 (the test then always holds) and update_state, when either was not 0.
    void reset_state_condition();

    // Named fields of the state word, through the logic's table.
    const SpriteLogic::EventEntry* state_field(const StrCache& name);
    // The field's value; 0 without such a field.
    i32 state(const StrCache& name);
    // Merges the value into the field; nothing without such a field.
    void set_state(const StrCache& name, i32 value);
    void set_state(const StrCache& name, const StrCache& value_name);
    // The name of the field's current value; empty without logic or field.
    StrCache state_name(const StrCache& name);

    // ---- flags ----------------------------------------------------------------------------
    bool is_started() const { return m_started; }
    // The last computed activity.
    bool active() const { return m_active; }
    bool transient() const { return m_transient; }
    void set_transient(bool on) { m_transient = on; }
    u32 user_value() const { return m_user_value; }
    void set_user_value(u32 v) { m_user_value = v; }

protected:
    // The state test held: the timer advances unless it already stands at the time, the object
    // starts if it has not, and updates. False when it was skipped.
    static bool drive(SpriteBase& object, const int& time);
    // The parent's list of children its update visits is out of date: this object's state test,
    // its death, its place under the parent, or whether driving it would do anything may have
    // changed.
    void note_wake_change()
    {
        if (m_parent)
            m_parent->mark_awake_stale();
    }
    // This object's list is out of date, and so are those above it: a parent may skip a child
    // whose update would do nothing, and that depends on the child's list. A list already out of
    // date has marked those above it when it became so.
    void mark_awake_stale()
    {
        for (SpriteBase* o = this; o && !o->m_awake_stale; o = o->m_parent)
            o->m_awake_stale = true;
    }

    SpriteBase* m_parent = nullptr;
    SharedPtr<SpriteTimer> m_timer;
    Controllers m_controllers;
    u32 m_state_mask = 0;
    u32 m_state_value = 0;
    u32 m_user_value = 0;
    bool m_started = false;
    u32 m_state = 0;
    bool m_transient = false;
    bool m_active = false;
    // Set by a child (or a change of the child list) whenever the children an update must visit
    // may differ from those it last listed (Sprite::update).
    bool m_awake_stale = true;

private:
    friend class SpriteBaseWalk;
    friend class SpriteParentKeeper;

    // Removes the node, or empties it while update walks the list (the walk drops it later).
    Controllers::iterator drop_controller(Controllers::iterator it);
    // Stop if started, detach and drop.
    Controllers::iterator take_out(Controllers::iterator it);
    void sweep_controllers();
    // True when the object is this one or lies below it (through the visit walk).
    bool reaches(const SpriteBase* target);

    int m_walk_depth = 0;
    // A node was emptied during a walk: the outermost walk's end drops the empty nodes.
    bool m_controller_holes = false;
};

// Deepest nesting of sprite-tree records read inside one another.
constexpr int max_sprite_read_depth = 256;

// Counts one level of record nesting for its life; a stream nested deeper fails with "sprite tree
// nested too deeply." instead of exhausting the stack. SpriteBase::read holds one; a class that
// reads further objects after its base record (a sprite's children) holds its own around them.
class SpriteReadDepth {
public:
    explicit SpriteReadDepth(Stream& s);
    ~SpriteReadDepth();
    SpriteReadDepth(const SpriteReadDepth&) = delete;
    SpriteReadDepth& operator=(const SpriteReadDepth&) = delete;
};

// One use of an object's own count block for the life of a read. Handles to the object made and
// dropped by what is met inside its record (a parent written in full that then fails, a prototype
// that names its holder) cannot destroy it under its own reader; the use is given back without
// destroying anything, since the object's creator takes it over.
class ReadPin {
public:
    explicit ReadPin(SharedObject& object);
    ~ReadPin();
    ReadPin(const ReadPin&) = delete;
    ReadPin& operator=(const ReadPin&) = delete;

private:
    RefCounter* m_counter;
};

// Owner, for one read of a sprite file, of the parents that records bring in full and nobody holds:
// a record written from a child carries its parent that way, and its reader keeps only the child.
// At its end each such parent still held by nothing else is freed, after the links to it from the
// objects read are cleared. Reads outside a keeper leave such a parent to their caller.
class SpriteParentKeeper {
public:
    SpriteParentKeeper();
    ~SpriteParentKeeper();
    SpriteParentKeeper(const SpriteParentKeeper&) = delete;
    SpriteParentKeeper& operator=(const SpriteParentKeeper&) = delete;

    // A record of the object named the parent (SpriteBase::read).
    static void note(SpriteBase& object, SpriteBase& parent);

private:
    SpriteParentKeeper* m_outer;
    std::vector<SharedPtr<SpriteBase>> m_parents;
    std::vector<std::pair<WeakPtr<SpriteBase>, const SpriteBase*>> m_links;
};

// The registration block of the sprite tree (run by register_all).
void register_sprite_types();
// The classes of this folder's foundation: SpriteBase, SpriteController, SpriteDeformer,
// SpriteTimer, SpriteLogic and the timer's enumerations.
void register_sprite_base_types();
// The sound sprite (soundsprite.cpp).
void register_sound_sprite_types();

} // namespace tev

TEV_TYPE_NAME(tev::SpriteBase, "class tev::SpriteBase");
