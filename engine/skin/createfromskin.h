#pragma once

// Objects made from skin values: a node whose value is a registered class name ("class
// tev::Button") describes an object of that class, configured by the node's children.
// create_sprite, the sprite form with its prototype cache, is the sprite tree's (engine/sprites).

#include <memory>
#include <type_traits>

#include "engine/base/rtti.h"
#include "engine/skin/skinreader.h"

namespace tev::rtti {

// A new object (owned by the caller) of the class the node's value names, loaded from the same
// node through its SkinIO side; null for an empty value. An unregistered name fails with "type
// descriptor not found, unable to create instance.", an abstract class with "is abstract type.",
// a missing node with "node not found [". When the object's own loading fails, the object is
// destroyed and the failure passes on.
template <class T>
T* create_from_skin(const SkinPath& path)
{
    static_assert(std::has_virtual_destructor_v<T>, "created objects are deleted through T");
    StrCache name;
    read_skin_value(path, name);
    if (name.empty())
        return nullptr;
    std::unique_ptr<T> object(create<T>(name));
    if constexpr (std::is_base_of_v<SkinIO, T>) {
        static_cast<SkinIO&>(*object).load(path);
    } else if (SkinIO* io = dynamic_cast<SkinIO*>(object.get())) {
        io->load(path);
    }
    return object.release();
}

} // namespace tev::rtti
