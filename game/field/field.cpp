#include "game/field/field.h"

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/base/rtticlone.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"

namespace tev {

namespace {

// A value copy of a layer sprite built straight into its slot, inside one clone scope in which the
// source layer stands for the slot, so the cloned children take the copy as their parent.
Sprite copy_layer(const Sprite& source, void* slot)
{
    rtti::CloneScope scope;
    rtti::CloneRegistry::register_address(rtti::most_derived(&source), slot);
    return Sprite(source);
}

} // namespace

Field::Layers::Layers(const Layers& other)
    : m_sprites{copy_layer(other.m_sprites[0], static_cast<void*>(reinterpret_cast<Sprite*>(&m_sprites))),
                copy_layer(other.m_sprites[1], static_cast<void*>(reinterpret_cast<Sprite*>(&m_sprites) + 1))}
{
}

void Field::Fighter::write(AutoStream& s) const
{
    s << u8(0) << i32(current) << i32(mana) << i32(charges);
}

void Field::Fighter::read(AutoStream& s)
{
    u8 version = 0;
    i32 values[3] = {};
    s >> version >> values[0] >> values[1] >> values[2];
    current = values[0];
    mana = values[1];
    charges = values[2];
}

Field::Field() : m_light(static_cast<std::size_t>(m_window.x * m_window.y), 1.0f)
{
    for (int i = 0; i < 2; ++i) {
        m_layers[i].add_inherit_flags(IF_ACCEPTOR);
        m_layers[i].invalidate();
    }
}

Field::~Field()
{
    // Removing runs the field's pending work (it runs also when removed); the guard turns that
    // into nothing, except for the work that holds only values.
    *m_alive.flag = false;
    if (Mainframe* mainframe = Mainframe::instance())
        mainframe->remove_task(owner_id(this));
}

} // namespace tev
