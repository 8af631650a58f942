#pragma once

// Creation by type name and polymorphic storage.
//
// A pointer to an object of a registered class is stored as a 4-byte stream id (-1 for null),
// followed the first time by the type name of the object's most-derived class and the object's own
// record. Reading creates the object by that name and binds it before it reads its record, so
// references back to it from inside resolve to it.

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/base/class.h"

namespace tev::rtti {

// The object's most-derived object: its identity, whatever base it is reached through.
template <class T>
const void* most_derived(const T* p)
{
    if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<const void*>(p);
    else
        return p;
}

// The registered name of the object's most-derived class; for null, T's own name.
template <class T>
StrCache type_name_of(const T* p)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_polymorphic_v<U>) {
        if (p)
            return runtime_type_name(typeid(*p));
    }
    if constexpr (has_type_name<U>)
        return TypeName<U>::get();
    else
        return p ? runtime_type_name(typeid(U)) : StrCache();
}

namespace detail {

// The descriptor for a creation; RTTIException (name) "type descriptor not found, unable to
// create instance." (logged) when there is none.
const TypeDesc& creatable(const StrCache& name);
// RTTIException (name) "is not a kind of <expected>, unable to create instance." (logged).
[[noreturn]] void throw_not_kind(const StrCache& name, const std::string& expected);
std::string demangled(const std::type_info& type);

template <class T>
std::string expected_name()
{
    if constexpr (has_type_name<T>)
        return TypeName<T>::get().str();
    else
        return demangled(typeid(T));
}

// The T part of a value built by desc at object, or null when the value is no T. A T with a
// BinaryIO base is found by the language's own conversion; others by the registered links.
template <class T>
T* to_kind(const TypeDesc& desc, void* object)
{
    if constexpr (std::is_convertible_v<T*, BinaryIO*>) {
        if (BinaryIO* io = desc.binary_io(object))
            return dynamic_cast<T*>(io);
    }
    if constexpr (has_type_name<T>) {
        return static_cast<T*>(desc.cast(object, TypeName<T>::get()));
    } else {
        static_assert(std::is_convertible_v<T*, BinaryIO*>, "T needs a type name or a BinaryIO base");
        return nullptr;
    }
}

} // namespace detail

// A new default-constructed object of the named class, owned by the caller (delete it through
// its virtual destructor). A name that is not registered fails ("type descriptor not found, unable
// to create instance."), an abstract class with "is abstract type.", and a class that is not a T
// with "is not a kind of ..." (nothing is left behind).
template <class T>
T* create(const StrCache& name)
{
    const TypeDesc& desc = detail::creatable(name);
    void* storage = desc.allocate();
    void* object;
    try {
        object = desc.construct(storage);
    } catch (...) {
        desc.deallocate(storage);
        throw;
    }
    T* result = nullptr;
    try {
        result = detail::to_kind<T>(desc, object);
    } catch (...) {
        desc.destroy(object);
        desc.deallocate(storage);
        throw;
    }
    if (!result) {
        desc.destroy(object);
        desc.deallocate(storage);
        detail::throw_not_kind(name, detail::expected_name<T>());
    }
    return result;
}

// Reads a type name (interned-string form) and creates an object of it.
template <class T>
T* create_from_stream(BStream& s)
{
    StrCache name;
    static_cast<AutoStream&>(s) >> name;
    return create<T>(name);
}

// Writes the polymorphic reference record. The object's class must be registered (" unregistered."
// otherwise, before anything is written), so that every record written can be read back.
template <class T>
void write_shared(BStream& s, const T* object)
{
    AutoStream& out = s;
    if (!object) {
        out << i32(-1);
        return;
    }
    const StrCache name = type_name_of(object);
    const TypeDesc& desc = Registry::instance().find_type_or_throw(name);
    const void* whole = most_derived(object);
    if (!out.write_id(whole))
        return;
    out << name;
    desc.store_binary(s, whole);
}

namespace detail {
// An id read for an object that is no object of the stream, or no T.
[[noreturn]] void bad_object_reference(AutoStream& s);
// A half-read object that a handle made from inside its own record already holds: that handle
// frees it, so the reader must not.
bool held_by_a_handle(const BinaryIO* object);

// A shared object made by a read takes the count block it read as its own. A block another object
// of the stream took already ("bad object reference.") would let two objects share one count: the
// first handle released would destroy the other's object and leave its own without an owner.
inline void claim_counter(AutoStream& s, SharedObject& object)
{
    RefCounter* c = object.current_counter();
    if (!c)
        return;
    if (c->object && c->object != static_cast<void*>(&object))
        bad_object_reference(s);
    tev::detail::shared_object_counter(&object);
}
} // namespace detail

// Reads one polymorphic reference record. A new object that fails to read its record is deleted,
// unless a reference back to it from inside the record gave it a strong handle, and the failure
// passes on.
template <class T>
void read_shared(BStream& s, T*& object)
{
    static_assert(std::is_convertible_v<T*, BinaryIO*>, "polymorphic storage is for BinaryIO classes");
    AutoStream& in = s;
    const int id = in.read_id();
    if (id == -1) {
        object = nullptr;
        return;
    }
    // Objects are bound by their BinaryIO part, from which any of their bases can be reached. An
    // id below 0 stands for an object only when the reader bound it before the read (a level map
    // binds its field to -100); the stream never makes new objects for such ids.
    if (const void* known = in.find_object(id, AutoStream::IdKind::object)) {
        T* found = dynamic_cast<T*>(static_cast<BinaryIO*>(const_cast<void*>(known)));
        if (!found)
            detail::bad_object_reference(in);
        object = found;
        return;
    }
    if (id < 0)
        detail::bad_object_reference(in);
    T* created = create_from_stream<T>(s);
    BinaryIO* io = created;
    in.bind(io, id, AutoStream::IdKind::object);
    try {
        io->read(s);
        if (auto* shared = dynamic_cast<SharedObject*>(io))
            detail::claim_counter(in, *shared);
    } catch (...) {
        if (!detail::held_by_a_handle(io))
            delete io;
        throw;
    }
    object = created;
}

// A shared handle: the record of its object, then (for a non-null object) the identity of its
// count block.
template <class T>
void write_shared(BStream& s, const SharedPtr<T>& p)
{
    write_shared(s, p.get());
    if (p)
        s.write_id(p.counter());
}

// The handle's object, then its count block. Objects stored through handles are SharedObjects,
// whose handles always use the object's own count block: the block read is bound to it.
template <class T>
void read_shared(BStream& s, SharedPtr<T>& p)
{
    static_assert(std::is_base_of_v<SharedObject, T>, "shared handles are stored for SharedObjects");
    T* object = nullptr;
    read_shared(s, object);
    if (!object) {
        p = nullptr;
        return;
    }
    // The handle first, so that a short read below does not leave a new object without an owner.
    SharedPtr<T> handle(object);
    const int id = s.read_id();
    if (id >= 0 && !s.find_object(id, AutoStream::IdKind::counter))
        s.bind(object->counter(), id, AutoStream::IdKind::counter);
    p = std::move(handle);
}

} // namespace tev::rtti

namespace tev {
using rtti::read_shared;
using rtti::write_shared;
} // namespace tev
