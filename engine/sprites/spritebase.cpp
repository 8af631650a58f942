/*
 * Implements the base object of the sprite tree: a node with an optional timer, a state word
 * tested against a mask and value to decide whether it is active, a non-owning pointer to its
 * parent, and a list of controllers held through SharedPtr. Time enters through tick or a parent's
 * update and passes through drive, which advances the timer, starts the object if needed and hands
 * the time on to its controllers. State words travel down the same tree through update_state, and
 * changes of activity through on_activate. Loops that take controllers out run under a
 * SpriteBaseWalk, which keeps their iterators valid. The helpers at the top limit nesting and
 * manage lifetimes while records are read.
 */
#include "engine/sprites/spritebase.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinio.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/controller.h"
#include "engine/sprites/sprite.h"

namespace tev {

namespace {

// Counts the records open at this moment, whichever stream they come from, because read() calls
// itself through read_shared.
int g_read_depth = 0;
// The innermost living keeper; each keeper remembers the one before it, so they must end in
// reverse order of creation.
SpriteParentKeeper* g_parent_keeper = nullptr;

bool is_cyclic(const SpriteTimer& t)
{
    return t.cyclic() == SpriteTimer::loop || t.cyclic() == SpriteTimer::pingpong;
}

} // namespace

SpriteReadDepth::SpriteReadDepth(Stream& s)
{
    // The test comes before the increment: if error() throws, the destructor will not run, and a
    // count already raised would stay raised.
    if (g_read_depth >= max_sprite_read_depth)
        s.error("sprite tree nested too deeply.");
    ++g_read_depth;
}

SpriteReadDepth::~SpriteReadDepth() { --g_read_depth; }

// Holds the counter itself rather than a SharedPtr. While the pin lives, use is above zero, which
// is how note() recognises a parent whose record is still being read.
ReadPin::ReadPin(SharedObject& object) : m_counter(object.counter())
{
    ++m_counter->refs;
    ++m_counter->use;
}

ReadPin::~ReadPin()
{
    --m_counter->use;
    RefCounter::release(m_counter);
}

SpriteParentKeeper::SpriteParentKeeper() : m_outer(g_parent_keeper) { g_parent_keeper = this; }

// Gives up the parents that were kept alive just for the duration of the read. A parent that
// something else holds by now survives, and the links to it stay; one held by this keeper alone is
// freed after the links to it are cleared.
SpriteParentKeeper::~SpriteParentKeeper()
{
    // Restored first, so that anything noted while parents are being freed goes to the outer
    // keeper and not to the one being destroyed.
    g_parent_keeper = m_outer;
    // The links of the objects read, by the parent kept that they name.
    std::unordered_map<const SpriteBase*, std::vector<WeakPtr<SpriteBase>>> linked;
    // Just the kept parents get an entry, so links to other parents find none below and are
    // dropped with m_links.
    for (const SharedPtr<SpriteBase>& p : m_parents)
        linked.emplace(p.get(), std::vector<WeakPtr<SpriteBase>>());
    for (auto& [object, parent] : m_links) {
        auto it = linked.find(parent);
        if (it != linked.end())
            it->second.push_back(std::move(object));
    }
    m_links.clear();
    // A parent freed may give back the last other hold on another: repeat until none is freed.
    for (bool freed = true; freed;) {
        freed = false;
        for (SharedPtr<SpriteBase>& p : m_parents) {
            // A count of 1 is the keeper's own hold. If A is held by the keeper and by B, its
            // count is 2 and it is passed over; once B is freed the count falls to 1, and the next
            // round frees A.
            if (!p || p.use_count() > 1)
                continue;
            // Objects read may have died since, or been linked elsewhere: only a live link to p goes.
            for (const WeakPtr<SpriteBase>& w : linked[p.get()]) {
                // m_parent is a plain pointer, so it must be cleared before p is freed or the
                // object would be left pointing at freed memory.
                if (SpriteBase* object = w.get(); object && object->m_parent == p.get())
                    object->m_parent = nullptr;
            }
            p.reset();
            freed = true;
        }
    }
}

// Called by read() once a parent link is set. The link is recorded for each parent, but the parent
// is kept just when its use count is zero; without a keeper nothing is recorded.
void SpriteParentKeeper::note(SpriteBase& object, SpriteBase& parent)
{
    SpriteParentKeeper* keeper = g_parent_keeper;
    if (!keeper)
        return;
    keeper->m_links.emplace_back(WeakPtr<SpriteBase>(&object), &parent);
    // A parent whose record is still open is pinned by its reader; one held by nobody is kept.
    if (parent.counter()->use == 0)
        keeper->m_parents.emplace_back(&parent);
}

// Keeps list nodes in place while a loop over the controllers calls out: removals during the loop
// only empty their node, and the outermost loop drops the empty nodes when it ends.
class SpriteBaseWalk {
public:
    explicit SpriteBaseWalk(SpriteBase& owner) : m_owner(owner) { ++m_owner.m_walk_depth; }
    ~SpriteBaseWalk()
    {
        if (--m_owner.m_walk_depth == 0 && m_owner.m_controller_holes)
            m_owner.sweep_controllers();
    }
    // A copy would lower the walk depth on destruction without having raised it.
    SpriteBaseWalk(const SpriteBaseWalk&) = delete;
    SpriteBaseWalk& operator=(const SpriteBaseWalk&) = delete;

private:
    SpriteBase& m_owner;
};

// Copies the condition, the state word and the user value, then clones the linked objects. The
// started and active flags are not taken from the source.
SpriteBase::SpriteBase(const SpriteBase& other)
    : SharedObject(other),
      PropertyOwner(other),
      m_state_mask(other.m_state_mask),
      m_state_value(other.m_state_value),
      m_user_value(other.m_user_value),
      m_state(other.m_state),
      m_transient(other.m_transient)
{
    if (other.m_parent)
        m_parent = rtti::clone(other.m_parent);
    if (other.m_timer) {
        auto* t = new SpriteTimer(*other.m_timer);
        // The copied timer must not carry on from the source's running time.
        t->reset();
        m_timer = SharedPtr<SpriteTimer>(t);
    }
    for (const SharedPtr<SpriteBase>& c : other.m_controllers) {
        // Nodes emptied during a walk over the source are left out of the copy.
        if (!c)
            continue;
        if (SpriteBase* copy = rtti::clone(c.get()))
            m_controllers.push_back(SharedPtr<SpriteBase>(copy));
    }
}

// Controllers can outlive this object through other SharedPtrs, so their back pointers are
// cleared. One that has since been given another parent keeps it.
SpriteBase::~SpriteBase()
{
    for (const SharedPtr<SpriteBase>& c : m_controllers) {
        if (c && c->m_parent == this)
            c->m_parent = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Records

void SpriteBase::write(BStream& s) const
{
    // The order of the fields from here on must match read(), which takes them back one by one.
    AutoStream& out = s;
    write_version(s, 2);
    SharedObject::write(s);
    write_shared(s, m_timer.get());
    out << m_state_mask << m_state_value;
    write_shared(s, m_parent);
    out << m_user_value;
    // Empty nodes are not written, so they must not be counted: a list of three nodes with one
    // hole gives a count of 2 followed by two controllers.
    const auto count = std::count_if(m_controllers.begin(), m_controllers.end(),
                                     [](const SharedPtr<SpriteBase>& c) { return static_cast<bool>(c); });
    write_count(s, static_cast<std::size_t>(count));
    for (const SharedPtr<SpriteBase>& c : m_controllers) {
        if (c)
            write_shared(s, c);
    }
}

// Restores what write() stored, accepting older records too: the user value is present from
// version 1 and the controllers from version 2. For older versions those members keep what they
// had.
void SpriteBase::read(BStream& s)
{
    SpriteReadDepth depth(s);
    AutoStream& in = s;
    const u8 version = read_version(s, 2);
    // Refuses a count block another object of the stream already owns: sharing it would release
    // it once too often.
    detail::read_identity(s, *this);
    // Taken after read_identity has dealt with the count block, since the pin stores the counter
    // pointer it finds at that moment.
    ReadPin pin(*this);

    SpriteTimer* timer = nullptr;
    read_shared(s, timer);
    m_timer = SharedPtr<SpriteTimer>(timer);
    in >> m_state_mask >> m_state_value;
    note_wake_change();

    SpriteBase* parent = nullptr;
    // Kept in a local until the chain above it has been checked, so that m_parent never closes a
    // loop.
    read_shared(s, parent);
    // A parent chain that came back to this object would make every upward walk endless.
    for (const SpriteBase* p = parent; p; p = p->m_parent) {
        if (p == this)
            s.error("bad object reference.");
    }
    m_parent = parent;
    note_wake_change();
    if (parent)
        SpriteParentKeeper::note(*this, *parent);

    if (version >= 1)
        in >> m_user_value;
    if (version >= 2) {
        const u32 count = read_count(s, 4);
        clear_controllers();
        for (u32 i = 0; i < count; ++i) {
            SharedPtr<SpriteBase> c;
            read_shared(s, c);
            if (!c)
                continue;
            // So would a controller that holds this object somewhere below it.
            if (c->reaches(this))
                s.error("bad object reference.");
            // Added directly and not through add_controller, which would set the parent, restart
            // the controller and overwrite its state word. Here those come from the controller's
            // own record.
            m_controllers.push_back(std::move(c));
        }
    }
    note_wake_change();
}

void SpriteBase::load(const SkinPath& path)
{
    SkinPath p(path);
    static const StrCache k_timer("timer");
    static const StrCache k_state_mask("state_mask");
    static const StrCache k_state_value("state_value");
    {
        // The key changes p for the length of this block; its end must come before the other
        // children are read from p.
        SkinKey key(p, k_timer);
        if (skin_node_exists(p)) {
            auto* t = new SpriteTimer;
            m_timer = SharedPtr<SpriteTimer>(t);
            t->load(p);
        }
    }
    // Read as the skin's integers (radix suffixes, definitions), then taken as bit patterns.
    int mask = static_cast<int>(m_state_mask);
    // The current value goes in as the starting value. The casts keep the bits: a mask of
    // 0xFFFFFFFF passes through as -1 and returns as 0xFFFFFFFF.
    read_skin_child(p, k_state_mask, mask);
    m_state_mask = static_cast<u32>(mask);
    int value = static_cast<int>(m_state_value);
    read_skin_child(p, k_state_value, value);
    m_state_value = static_cast<u32>(value);
    note_wake_change();
}

// ---------------------------------------------------------------------------------------------
// Slots

Sprite* SpriteBase::root() { return m_parent ? m_parent->root() : nullptr; }

// The cast selects the const overload; m_parent points to a non-const object, so a plain call
// would pick the other one.
const Sprite* SpriteBase::sprite() const { return m_parent ? static_cast<const SpriteBase*>(m_parent)->sprite() : nullptr; }

Sprite* SpriteBase::sprite() { return m_parent ? m_parent->sprite() : nullptr; }

SpriteLogic* SpriteBase::logic() { return m_parent ? m_parent->logic() : nullptr; }

// A cyclic timer is ignored, since it has no end to wait for. Any other timer must have been
// started and be over, and the controllers must be finished as well. An object with neither timer
// nor controllers counts as finished.
bool SpriteBase::is_finished()
{
    if (m_timer && !is_cyclic(*m_timer) && (!m_timer->is_started() || !m_timer->is_over()))
        return false;
    for (const SharedPtr<SpriteBase>& c : m_controllers) {
        if (c && !c->is_finished())
            return false;
    }
    return true;
}

void SpriteBase::visit(const Visitor& visitor, int flags)
{
    if (flags & VISIT_SELF)
        visitor(this);
    if (!(flags & (VISIT_CHILDREN | VISIT_DESCENDANTS)))
        return;
    // Works out the flags for the next level. VISIT_CHILDREN turns into VISIT_SELF there, so it
    // reaches one level down. VISIT_DESCENDANTS alone skips the direct controllers and begins with
    // theirs. Bits outside VISIT_ALL are passed on unchanged.
    int child = flags & ~VISIT_ALL;
    if (flags & VISIT_CHILDREN)
        child |= VISIT_SELF;
    if (flags & VISIT_DESCENDANTS)
        child |= VISIT_CHILDREN | VISIT_DESCENDANTS;
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        if (SharedPtr<SpriteBase> c = *it)
            c->visit(visitor, child);
    }
}

// Works from the bottom up: transient controllers are removed, the others stop their own subtrees,
// and then this object stops and rewinds.
void SpriteBase::stop_all()
{
    {
        // The inner block ends this walk before the object's own stop, so that holes are swept by
        // then unless an outer walk is running.
        SpriteBaseWalk walk(*this);
        for (auto it = m_controllers.begin(); it != m_controllers.end();) {
            SharedPtr<SpriteBase> c = *it;
            if (c && c->m_transient) {
                it = take_out(it);
                continue;
            }
            if (c)
                c->stop_all();
            ++it;
        }
    }
    stop_if_started();
    reset_timer();
    rewind(false);
}

void SpriteBase::update(const int& time)
{
    // Most objects have no controllers; they skip the walk.
    if (m_controllers.empty())
        return;
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        // The local SharedPtr keeps the controller alive even if its own update removes it from
        // the list.
        SharedPtr<SpriteBase> c = *it;
        if (!c) {
            ++it;
            continue;
        }
        if (c->is_active(false))
            drive(*c, time);
        // The controller may have been removed while it was driven, leaving the node empty.
        // Comparing with c guards take_out, which needs a filled node.
        if (*it == c && c->m_transient && c->m_timer && c->m_timer->is_started() && c->m_timer->is_over()) {
            it = take_out(it);
            continue;
        }
        ++it;
    }
}

void SpriteBase::update_state()
{
    const bool a = is_active(true);
    if (a != m_active) {
        m_active = a;
        // At this point the controllers still hold the old state word, so on_activate judges them
        // by it. The loop below then hands on the new word and has them judge again.
        on_activate(a);
    }
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        SharedPtr<SpriteBase> c = *it;
        if (c && c->m_state != m_state) {
            c->m_state = m_state;
            c->note_wake_change();
            c->update_state();
        }
    }
}

// Activation starts from the beginning: stop, timer reset, rewind, start. Deactivation just stops,
// leaving the timer as it is until the next activation. Either way the controllers are tested
// again, because their own activity depends on this object's.
void SpriteBase::on_activate(bool active)
{
    if (active) {
        stop_if_started();
        reset_timer();
        rewind(false);
        if (!m_started)
            start();
    } else {
        stop_if_started();
    }
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        SharedPtr<SpriteBase> c = *it;
        if (!c)
            continue;
        const bool ca = c->is_active(true);
        if (ca != c->m_active) {
            // Set before the call, so that code run from on_activate already sees the new value.
            c->m_active = ca;
            c->on_activate(ca);
        }
    }
}

void SpriteBase::start()
{
    m_started = true;
    m_active = is_active(true);
}

void SpriteBase::restart() { restart(true); }

// Leaves the object stopped; drive starts it again the next time it is updated.
void SpriteBase::restart(bool deep)
{
    stop_if_started();
    reset_timer();
    rewind(deep);
}

// Transient controllers do not survive a rewind; the others are stopped, reset and rewound through
// their whole subtree, whatever deep says.
void SpriteBase::rewind(bool deep)
{
    (void)deep;
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        SharedPtr<SpriteBase> c = *it;
        if (!c) {
            ++it;
            continue;
        }
        if (c->m_transient) {
            it = take_out(it);
            continue;
        }
        c->stop_if_started();
        c->reset_timer();
        c->rewind(true);
        ++it;
    }
}

void SpriteBase::enum_resources(const ResourceVisitor& visitor)
{
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        SharedPtr<SpriteBase> c = *it;
        if (c && !c->m_transient)
            c->enum_resources(visitor);
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

bool SpriteBase::drive(SpriteBase& object, const int& time)
{
    if (SpriteTimer* t = object.m_timer.get()) {
        // Lets an object with a timer run once per time value: a second call with time 40 returns
        // false and updates nothing. Objects without a timer are updated on each call.
        if (t->is_started() && t->current_time() == time)
            return false;
        t->update(time);
    }
    // Starting comes after the timer update and before the object's update, so start() finds the
    // timer already at the current time.
    if (!object.m_started)
        object.start();
    object.update(time);
    return true;
}

void SpriteBase::tick(SpriteBase& object, const int& now)
{
    if (object.is_active(false))
        drive(object, now);
}

void SpriteBase::stop_if_started()
{
    if (!m_started)
        return;
    // The flag is cleared after stop(), which therefore still sees the object as started.
    stop();
    m_started = false;
    note_wake_change();
}

void SpriteBase::reset_timer()
{
    if (m_timer)
        m_timer->reset();
}

bool SpriteBase::is_active(bool with_parents) const
{
    // With mask 0x6 and value 0x2, state 0x3 matches (0x3 & 0x6 is 0x2) and state 0x5 does not (it
    // gives 0x4). Mask 0 with value 0 matches any state, while a value with bits outside the mask
    // matches none.
    if ((m_state & m_state_mask) != m_state_value)
        return false;
    return !with_parents || !m_parent || m_parent->is_active(true);
}

// ---------------------------------------------------------------------------------------------
// Controllers

void SpriteBase::add_controller(const SharedPtr<SpriteBase>& controller)
{
    if (!controller) {
        log_error("Can't add NULL controller", "SpriteBase", 218);
        return;
    }
    // Adding the same controller twice has no effect.
    if (std::find(m_controllers.begin(), m_controllers.end(), controller) != m_controllers.end())
        return;
    // The wake change is noted while the old parent is still set. The old parent's list is not
    // touched here, which is why the destructor and release_controllers compare m_parent before
    // clearing it.
    if (controller->m_parent != this) {
        controller->note_wake_change();
        controller->m_parent = this;
        controller->restart();
    }
    if (controller->m_state != m_state) {
        controller->m_state = m_state;
        controller->note_wake_change();
        // Needs the parent link set above, because the activity test climbs through it.
        controller->update_state();
    }
    m_controllers.push_back(controller);
    note_wake_change();
}

void SpriteBase::remove_controller(SpriteBase* controller)
{
    // A null pointer would match an emptied node in the search below, and take_out would then
    // dereference it.
    if (!controller)
        return;
    SpriteBaseWalk walk(*this);
    auto it = std::find_if(m_controllers.begin(), m_controllers.end(),
                           [controller](const SharedPtr<SpriteBase>& c) { return c.get() == controller; });
    if (it != m_controllers.end())
        take_out(it);
}

void SpriteBase::clear_controllers()
{
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        if (*it)
            it = take_out(it);
        else
            ++it;
    }
}

// Unlike clear_controllers, this lets the controllers go without stopping them, and leaves alone
// the parent link of those that now belong elsewhere.
void SpriteBase::release_controllers()
{
    SpriteBaseWalk walk(*this);
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        if (*it && (*it)->m_parent == this)
            (*it)->m_parent = nullptr;
        it = *it ? drop_controller(it) : std::next(it);
    }
}

// Both branches return the position after the removed node, so callers continue from the result
// and must not advance again.
SpriteBase::Controllers::iterator SpriteBase::drop_controller(Controllers::iterator it)
{
    if (m_walk_depth > 0) {
        *it = nullptr;
        m_controller_holes = true;
        return std::next(it);
    }
    return m_controllers.erase(it);
}

SpriteBase::Controllers::iterator SpriteBase::take_out(Controllers::iterator it)
{
    // Keeps the controller alive until the end of this method, even if the list held the last
    // reference. The node must not be empty.
    SharedPtr<SpriteBase> c = *it;
    // Stopped while the parent link is still set, so that stop() can still look up the tree.
    c->stop_if_started();
    c->m_parent = nullptr;
    return drop_controller(it);
}

void SpriteBase::sweep_controllers()
{
    // Runs when no walk is open, as erasing nodes would break a loop's iterator. The nodes are
    // already empty, so no controller is freed here.
    m_controller_holes = false;
    m_controllers.remove_if([](const SharedPtr<SpriteBase>& c) { return !c; });
}

// Includes the object itself, so a controller that is the target is found too. The visit does not
// end early on a match.
bool SpriteBase::reaches(const SpriteBase* target)
{
    bool found = false;
    visit([&found, target](SpriteBase* o) { found = found || o == target; }, VISIT_ALL);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Parent and timer

void SpriteBase::set_parent(SpriteBase* p)
{
    if (p == m_parent)
        return;
    // Noted on both sides of the change, once with the old parent in place and once with the new.
    // The parent's controller list is not altered.
    note_wake_change();
    m_parent = p;
    note_wake_change();
    restart();
}

// Stops the object but, unlike set_parent, neither resets the timer nor rewinds.
void SpriteBase::detach()
{
    stop_if_started();
    note_wake_change();
    m_parent = nullptr;
}

bool SpriteBase::is_descendant_of(const SpriteBase* ancestor) const
{
    if (!ancestor)
        return false;
    // Starts at the parent, so an object is not its own descendant.
    for (const SpriteBase* p = m_parent; p; p = p->m_parent) {
        if (p == ancestor)
            return true;
    }
    return false;
}

void SpriteBase::set_timer(SpriteTimer* timer)
{
    // Replaced before the reset, so that it is the new timer that gets reset. Null is accepted and
    // makes effective_timer look to the parents.
    m_timer = SharedPtr<SpriteTimer>(timer);
    note_wake_change();
    stop_if_started();
    reset_timer();
    rewind(true);
}

SpriteTimer* SpriteBase::effective_timer() const
{
    if (m_timer)
        return m_timer.get();
    return m_parent ? m_parent->effective_timer() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// State word

void SpriteBase::set_state_word(u32 s)
{
    if (s == m_state)
        return;
    m_state = s;
    note_wake_change();
    update_state();
}

// Bits outside the mask are ignored: state 0xF with mask 0x6 and bits 0x2 gives 0x9 | 0x2, which
// is 0xB.
void SpriteBase::set_state_bits(u32 mask, u32 bits) { set_state_word((m_state & ~mask) | (bits & mask)); }

// With mask and value both zero the object's own test always passes, so activity depends on the
// parents alone. The state word is kept.
void SpriteBase::reset_state_condition()
{
    if (m_state_mask == 0 && m_state_value == 0)
        return;
    m_state_mask = 0;
    m_state_value = 0;
    note_wake_change();
    update_state();
}

// Returns null when no logic is found up the tree, so callers check the result.
const SpriteLogic::EventEntry* SpriteBase::state_field(const StrCache& name)
{
    SpriteLogic* l = logic();
    return l ? l->event(l->find_event(name)) : nullptr;
}

i32 SpriteBase::state(const StrCache& name)
{
    const SpriteLogic::EventEntry* field = state_field(name);
    // An unknown name gives 0, which callers cannot tell from a field whose value is 0.
    return field ? field->decode(m_state) : 0;
}

void SpriteBase::set_state(const StrCache& name, i32 value)
{
    const SpriteLogic::EventEntry* field = state_field(name);
    if (!field)
        return;
    const u32 mask = field->mask();
    // The encoded value is masked again so that it cannot spill into the bits of neighbouring
    // fields.
    set_state_word((m_state & ~mask) | (field->encode(value) & mask));
}

void SpriteBase::set_state(const StrCache& name, const StrCache& value_name)
{
    const SpriteLogic::EventEntry* field = state_field(name);
    if (!field)
        return;
    set_state(name, field->value_index(value_name));
}

StrCache SpriteBase::state_name(const StrCache& name)
{
    const SpriteLogic::EventEntry* field = state_field(name);
    return field ? field->value_name(field->decode(m_state)) : StrCache();
}

// ---------------------------------------------------------------------------------------------
// Registration

void register_sprite_base_types()
{
    // Registered first, since the controller and deformer entries name it as their base.
    rtti::register_class<SpriteBase>();
    rtti::register_class<SpriteController, SpriteBase>();
    rtti::register_class<SpriteDeformer, SpriteBase>();
    rtti::register_class<SpriteTimer>();
    rtti::register_class<SpriteLogic>();
    // The numbers tie each name to an enumerator's value, so they must change together with the
    // enum.
    rtti::register_enum<SpriteTimer::Cyclic>({{"none", 0}, {"loop", 1}, {"pingpong", 2}});
    rtti::register_enum<SpriteTimer::CoeffLaw>({{"linear", 0},
                                                {"cos", 1},
                                                {"sin", 2},
                                                {"fullsin", 3},
                                                {"random", 4},
                                                {"reverse", 5},
                                                {"linear_swing", 6}});
}

void register_sprite_types()
{
    register_sprite_base_types();
    register_sprite_node_types();
    register_sound_sprite_types();
}

} // namespace tev
