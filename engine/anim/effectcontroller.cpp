/*
 * Waits for the timer's coefficient to pass one moment and then puts a clone of the effect sprite
 * onto the controlled sprite. start resets the pass tracker, apply asks it whether the moment was
 * passed, and a hit goes through apply_effect, which resolves the effect, to apply_to, which
 * clones it and places it according to the manner. apply_to calls itself for the sprites below
 * when recursion is on, and copy_beside handles the two manners that work on a copy of the target.
 * The key methods present the single effect time as a key list of length one.
 */
#include "engine/anim/effectcontroller.h"

#include <vector>

#include "engine/anim/eventcontroller.h"
#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/rtti.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

namespace {

// True when the target's class is the class of x or derives from it. A target of an unregistered
// class takes nothing.
bool takes_class_of(const Sprite& target, const Sprite& x)
{
    // The lookup goes by the name of the object's actual class, not the static type Sprite, so a
    // derived target accepts an effect of its base class but not the other way round.
    const rtti::ClassBase* c = rtti::Registry::instance().find_class(rtti::type_name_of(&target));
    return c && c->is_a(rtti::type_name_of(&x));
}

// Removes the controllers of type T from the object, one at a time.
template <class T>
void remove_controllers_of(Sprite& object)
{
    // The scan starts over after each removal, because removing a controller changes the list the
    // inner loop walks. The cast also matches classes derived from T.
    for (;;) {
        SpriteBase* found = nullptr;
        for (const SharedPtr<SpriteBase>& c : object.controllers()) {
            if (c && dynamic_cast<T*>(c.get())) {
                found = c.get();
                break;
            }
        }
        if (!found)
            return;
        object.remove_controller(found);
    }
}

} // namespace

// m_pass is left out on purpose of the list, so it is default-constructed. A new field has to be
// added here by hand or copies will lose it.
EffectController::EffectController(const EffectController& other)
    : KeyController(other),
      m_effect(other.m_effect),
      m_effect_time(other.m_effect_time),
      m_manner(other.m_manner),
      m_recursive(other.m_recursive)
{
}

// ---------------------------------------------------------------------------------------------
// Records

void EffectController::write(BStream& s) const
{
    AutoStream& out = s;
    // The order of the fields is the format: read must take them in the same sequence, and a
    // further field needs a higher version and a check there.
    write_version(s, 1);
    KeyController::write(s);
    out << m_effect << m_effect_time << static_cast<i32>(m_manner) << m_recursive;
}

void EffectController::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 1);
    KeyController::read(s);
    i32 manner;
    in >> m_effect >> m_effect_time >> manner;
    // The number is not checked, so the unnamed 3 survives reading; values without a case end in
    // the default branch of apply_to.
    m_manner = static_cast<ApplyManner>(manner);
    // A version 0 record leaves m_recursive as it was, which is false on a newly built controller.
    if (version >= 1)
        in >> m_recursive;
}

void EffectController::load(const SkinPath& path)
{
    KeyController::load(path);
    SkinPath p(path);
    static const StrCache k_effect_time("effect_time");
    static const StrCache k_effect("effect");
    static const StrCache k_manner("manner");
    read_skin_child(p, k_effect_time, m_effect_time);
    read_skin_child(p, k_effect, m_effect);
    read_skin_child(p, k_manner, m_manner);
}

// ---------------------------------------------------------------------------------------------
// Running

void EffectController::start()
{
    // Must precede the base start, which already applies once and would otherwise be judged
    // against the previous run.
    m_pass.reset();
    SpriteController::start();
}

void EffectController::apply()
{
    SpriteTimer* timer = effective_timer();
    if (!timer)
        return;
    m_pass.seed_random_start(*timer);
    const float c = timer->coefficient();
    const KeyPass::Mode mode = m_pass.mode(c);
    const bool passed = m_pass.passes(mode, c, m_effect_time);
    // The tracker is finished on each apply that has a timer, hit or not, and before the effect
    // changes the sprite tree.
    m_pass.finish(mode, c);
    if (passed)
        apply_effect(sprite());
}

SharedPtr<Sprite> EffectController::resolve_effect() const
{
    try {
        return m_effect.shared();
    } catch (const Exception&) {
        // The manager has logged why; a missing effect only means that nothing is played.
        return SharedPtr<Sprite>();
    }
}

void EffectController::apply_effect(Sprite* target)
{
    if (!target)
        return;
    // The shared pointer keeps the effect alive through the whole recursion, which only holds a
    // reference to it.
    const SharedPtr<Sprite> effect = resolve_effect();
    if (effect)
        apply_to(target, *effect);
}

void EffectController::apply_to(Sprite* target, const Sprite& effect)
{
    // What lies below the target now: the sprites the effect adds are not descended into, so the
    // recursion ends.
    std::vector<SharedPtr<Sprite>> below;
    if (m_recursive)
        target->for_each_child([&below](Sprite* c) { below.push_back(SharedPtr<Sprite>(c)); }, false);

    // Each target gets a clone of its own, so the shared effect stays unchanged. With recursion, a
    // target with two children, one of which has a child itself, takes four clones.
    SharedPtr<Sprite> x(rtti::clone(&effect));
    if (x) {
        x->set_transient(true);
        // The switch runs on the plain number because 3 is no enumerator. For merge, copy and 3, a
        // target whose class does not fit drops the clone without a message.
        switch (static_cast<i32>(m_manner)) {
        case child:
            target->add_child(x);
            break;
        case merge:
            if (takes_class_of(*target, *x))
                target->merge(x);
            break;
        case copy:
        case 3:
            if (takes_class_of(*target, *x))
                copy_beside(target, x);
            break;
        default:
            log_error("Unimplemented code in function void __thiscall "
                      "tev::EffectController::apply_effect(class tev::Sprite *) reached.",
                      "effectcontroller", 160);
            break;
        }
    }

    // The list holds shared pointers, so these sprites stay valid even if placing the effect
    // changed the target's children.
    for (const SharedPtr<Sprite>& c : below)
        apply_to(c.get(), effect);
}

void EffectController::copy_beside(Sprite* target, const SharedPtr<Sprite>& x)
{
    rtti::CloneScope scope;
    rtti::CloneRegistry::reserve(target->parent());
    SharedPtr<Sprite> y(rtti::clone(target));
    if (!y)
        return;
    y->set_transient(true);
    // Reached with manner 3 as well: there the copy is emptied and shows only what the effect
    // brings, while manner copy keeps the target's content.
    if (m_manner != copy)
        y->clear();
    // The copy must not start effects or events of its own.
    remove_controllers_of<EffectController>(*y);
    remove_controllers_of<EventController>(*y);
    // The effect's timer moves to the copy, which takes it before x lets go because t is only a
    // raw pointer. Without one, y's timer is not touched here.
    if (SpriteTimer* t = x->timer()) {
        y->set_timer(t);
        x->set_timer(nullptr);
    }
    // The transient mark now sits on y, the sprite that enters the tree, so x gives it up before
    // being merged.
    x->set_transient(false);
    y->merge(x);
    // Inserting before the target's next sibling puts the copy directly after the target. A target
    // without a parent sprite takes the copy as its own child.
    if (Sprite* parent = target->parent_sprite())
        parent->add_child(y, parent->next_child(target));
    else
        target->add_child(y);
}

void EffectController::enum_resources(const ResourceVisitor& visitor)
{
    SpriteBase::enum_resources(visitor);
    visitor(m_effect);
}

// ---------------------------------------------------------------------------------------------
// Keys

void EffectController::set_key(float time, const KeyRecord& key)
{
    (void)key;
    // Moves the one key instead of adding another: setting 0.2 and then 0.7 leaves a single key at
    // 0.7.
    m_effect_time = time;
}

void EffectController::move_key(float from, float to)
{
    (void)from;
    m_effect_time = to;
}

void EffectController::get_keys(KeyMap& out) const
{
    // An entry already in the map at this time is overwritten. The 0 only fills the value, since
    // set_key ignores the record and takes the time alone.
    KeyRecord& record = out[m_effect_time];
    const float zero = 0.0f;
    record.value.assign(rtti::TypeName<float>::get(), &zero, 1);
    record.number = -1.0f;
}

TStream& operator<<(TStream& s, EffectController::ApplyManner v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, EffectController::ApplyManner& v) { return rtti::read_enum(s, v); }

} // namespace tev
