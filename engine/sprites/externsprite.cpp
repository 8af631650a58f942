#include "engine/sprites/externsprite.h"

#include <algorithm>

#include "engine/base/class.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"

namespace tev {

namespace {

// The holder is reserved in the clone scope before the Sprite part copies the children, so the
// copy starts without it: a kept copy of the holder would sit beside the fresh one of the next
// start. (Sprites are copied only through rtti::clone, which opens the scope.)
const ExternSprite& without_holder(const ExternSprite& other)
{
    if (rtti::CloneRegistry::depth() > 0)
        rtti::CloneRegistry::reserve(other.holder());
    return other;
}

} // namespace

ExternSprite::ExternSprite(const ExternSprite& other) : Sprite(without_holder(other)), m_pattern(other.m_pattern) {}

void ExternSprite::write(BStream& s) const
{
    write_version(s, 0);
    // The holder is no part of the record: it leaves the list for the Sprite part and returns to
    // its place afterwards, also when writing fails.
    auto& children = const_cast<Children&>(m_children);
    Children aside;
    Children::iterator place = children.end();
    if (m_holder) {
        auto it = std::find(children.begin(), children.end(), m_holder);
        if (it != children.end()) {
            place = std::next(it);
            aside.splice(aside.begin(), children, it);
        }
    }
    struct Restore {
        Children& children;
        Children& aside;
        Children::iterator place;
        ~Restore()
        {
            if (!aside.empty())
                children.splice(place, aside);
        }
    } restore{children, aside, place};

    Sprite::write(s);
    static_cast<AutoStream&>(s) << m_pattern;
}

void ExternSprite::read(BStream& s)
{
    read_version(s, 0);
    Sprite::read(s);
    // The children were replaced: any former holder has left the list.
    m_holder = nullptr;
    static_cast<AutoStream&>(s) >> m_pattern;
}

void ExternSprite::start()
{
    Sprite::start();
    instantiate();
}

void ExternSprite::enum_resources(const ResourceVisitor& visitor)
{
    Sprite::enum_resources(visitor);
    visitor(m_pattern);
}

void ExternSprite::property(int op, int id, void* data)
{
    if (PropertyOwner::answer<ResHandle<Sprite>>(
            op, id, data, SP_PATTERN, "Pattern", 1, [this](ResHandle<Sprite>* v) { v[0] = m_pattern; },
            [this](const ResHandle<Sprite>* v) { set_pattern(v[0]); }))
        return;
    Sprite::property(op, id, data);
}

void ExternSprite::set_pattern(const ResHandle<Sprite>& pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    instantiate();
}

void ExternSprite::instantiate()
{
    if (m_holder) {
        SharedPtr<Sprite> old = m_holder;
        m_holder = nullptr;
        if (old->parent() == this)
            remove_child(old.get());
    }
    Sprite* pattern = m_pattern.get();
    if (!pattern)
        return;

    SharedPtr<Sprite> holder(new Sprite);
    holder->set_inherit_bits(0xFF, 0xFF);
    holder->invalidate();
    holder->set_transient(true);
    holder->add_child(SharedPtr<Sprite>(rtti::clone<Sprite>(pattern)));
    m_holder = holder;
    add_child(holder);
}

void register_extern_sprite_types() { rtti::register_class<ExternSprite, Sprite>(); }

} // namespace tev
