#pragma once

// The descriptor templates: the value operations of a type (ValueOps<T>), the concrete class
// descriptor ClassDesc<T>, the fundamental descriptor FundamentalDesc<T>, and the registration
// helpers that append base links with their real offsets.
//
// ValueOps<T> of a class calls T's default constructor, copy constructor, virtual destructor, its
// BinaryIO::write and read, and its TextIO::write and read or the text refusal. A type that stores
// itself otherwise specialises ValueOps (as the fundamentals and the count block do here).

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/base/classbase.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/is_serializable.h"
#include "engine/base/rttibase.h"
#include "engine/base/sharedptr.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

TEV_TYPE_NAME(tev::FilePath, "class tev::FilePath");
TEV_TYPE_NAME(tev::RefCounter, "struct tev::RefCounter");

template <>
struct tev::MinBinarySize<tev::FilePath> : std::integral_constant<tev::u32, 4> {};

namespace tev::rtti {

template <class T>
struct ValueOps {
    static void* construct(void* where) { return ::new (where) T(); }
    static void destroy(void* object) { static_cast<T*>(object)->~T(); }
    static void* copy(const void* source, void* where) { return ::new (where) T(*static_cast<const T*>(source)); }
    static void store_text(TStream& s, const T& v) { is_serializable<T>::store(s, v); }
    static void load_text(TStream& s, T& v) { is_serializable<T>::load(s, v); }
    static void store_binary(BStream& s, const T& v)
    {
        static_assert(std::is_convertible_v<const T*, const BinaryIO*>,
                      "a registered class implements BinaryIO, or specialises ValueOps");
        static_cast<const BinaryIO&>(v).write(s);
    }
    static void load_binary(BStream& s, T& v) { static_cast<BinaryIO&>(v).read(s); }
};

// A value stored through the plain stream operators in both forms.
template <class T>
struct StreamValueOps {
    static void* construct(void* where) { return ::new (where) T(); }
    static void destroy(void* object) { static_cast<T*>(object)->~T(); }
    static void* copy(const void* source, void* where) { return ::new (where) T(*static_cast<const T*>(source)); }
    static void store_text(TStream& s, const T& v) { s << v; }
    static void load_text(TStream& s, T& v) { s >> v; }
    static void store_binary(BStream& s, const T& v) { static_cast<AutoStream&>(s) << v; }
    static void load_binary(BStream& s, T& v) { static_cast<AutoStream&>(s) >> v; }
};

template <> struct ValueOps<int> : StreamValueOps<int> {};
template <> struct ValueOps<float> : StreamValueOps<float> {};
template <> struct ValueOps<bool> : StreamValueOps<bool> {};
template <> struct ValueOps<std::string> : StreamValueOps<std::string> {};
template <> struct ValueOps<FilePath> : StreamValueOps<FilePath> {};

// The count block: a copy holds no references, storage writes and reads nothing, and a load
// clears the use count and the deleter.
template <>
struct ValueOps<RefCounter> {
    static void* construct(void* where) { return ::new (where) RefCounter{0, 0, nullptr, nullptr}; }
    static void destroy(void*) {}
    static void* copy(const void* source, void* where)
    {
        const RefCounter& c = *static_cast<const RefCounter*>(source);
        return ::new (where) RefCounter{0, c.use, c.deleter, c.object};
    }
    static void store_text(TStream&, const RefCounter&) {}
    static void load_text(TStream&, RefCounter& v) { v.use = 0; v.deleter = nullptr; }
    static void store_binary(BStream&, const RefCounter&) {}
    static void load_binary(BStream&, RefCounter& v) { v.use = 0; v.deleter = nullptr; }
};

namespace detail {

// Storage as `new T` takes it, so that `delete` of the object releases it.
template <class T>
void* allocate_for()
{
    if constexpr (requires { T::operator new(sizeof(T)); })
        return T::operator new(sizeof(T));
    else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return ::operator new(sizeof(T), std::align_val_t(alignof(T)));
    else
        return ::operator new(sizeof(T));
}

template <class T>
void deallocate_for(void* storage)
{
    if constexpr (requires { T::operator delete(storage); })
        T::operator delete(storage);
    else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(storage, std::align_val_t(alignof(T)));
    else
        ::operator delete(storage);
}

} // namespace detail

// The value operations of T on top of a descriptor base (TypeDesc, CppClass<T> or EnumBase).
template <class T, class Base>
class RealTypeDesc : public Base {
public:
    explicit RealTypeDesc(const StrCache& name) : Base(name) {}

    void* construct(void* where) const override { return where ? ValueOps<T>::construct(where) : nullptr; }
    void destroy(void* object) const override
    {
        if (object)
            ValueOps<T>::destroy(object);
    }
    void* copy(const void* source, void* where) const override
    {
        return where ? ValueOps<T>::copy(source, where) : nullptr;
    }
    u32 size() const override { return static_cast<u32>(sizeof(T)); }
    void store_text(TStream& s, const void* object) const override
    {
        ValueOps<T>::store_text(s, *static_cast<const T*>(object));
    }
    void store_binary(BStream& s, const void* object) const override
    {
        ValueOps<T>::store_binary(s, *static_cast<const T*>(object));
    }
    void load_text(TStream& s, void* object) const override { ValueOps<T>::load_text(s, *static_cast<T*>(object)); }
    void load_binary(BStream& s, void* object) const override
    {
        ValueOps<T>::load_binary(s, *static_cast<T*>(object));
    }
    u32 align() const override { return static_cast<u32>(alignof(T)); }
    void* allocate() const override { return detail::allocate_for<T>(); }
    void deallocate(void* storage) const override { detail::deallocate_for<T>(storage); }
    u32 min_binary_size() const override
    {
        if constexpr (std::is_enum_v<T>)
            return 4;
        else
            return tev::min_binary_size<T> > 0 ? tev::min_binary_size<T> : 1;
    }
    BinaryIO* binary_io(void* object) const override
    {
        if constexpr (std::is_convertible_v<T*, BinaryIO*>)
            return object ? static_cast<T*>(object) : nullptr;
        else
            return (void)object, nullptr;
    }
};

template <class T>
class CppClass : public ClassBase {
public:
    explicit CppClass(const StrCache& name) : ClassBase(name) {}
};

// The descriptor of a concrete class T.
template <class T>
class ClassDesc : public RealTypeDesc<T, CppClass<T>> {
public:
    explicit ClassDesc(const StrCache& name) : RealTypeDesc<T, CppClass<T>>(name) {}

    // The one descriptor of T, registered on the first call. A name taken by another kind of
    // class descriptor fails with "type redifinition.".
    static ClassDesc* instance()
    {
        const StrCache& name = TypeName<T>::get();
        Registry& registry = Registry::instance();
        if (ClassBase* found = registry.find_class(name)) {
            if (auto* desc = dynamic_cast<ClassDesc*>(found))
                return desc;
            TEV_THROW(RTTIException, name, "type redifinition.");
        }
        ClassDesc* desc = registry.adopt(new ClassDesc(name));
        registry.set_runtime_name(typeid(T), name);
        return desc;
    }
};

// The descriptor of a value type: int, float, bool, the standard string, FilePath.
template <class T>
class FundamentalDesc : public RealTypeDesc<T, TypeDesc> {
public:
    explicit FundamentalDesc(const StrCache& name) : RealTypeDesc<T, TypeDesc>(name) {}

    // Whatever is registered under T's name, else a new FundamentalDesc<T>.
    static TypeDesc* instance()
    {
        const StrCache& name = TypeName<T>::get();
        Registry& registry = Registry::instance();
        if (TypeDesc* found = registry.find_type(name))
            return found;
        return registry.adopt(new FundamentalDesc(name));
    }
};

// Bytes from the start of a D to its B part. B must be a non-virtual base.
template <class D, class B>
i32 base_offset()
{
    static_assert(std::is_base_of_v<B, D>, "not a base");
    // A well-aligned stand-in address: a derived-to-base conversion of a non-virtual base is
    // arithmetic only.
    constexpr std::uintptr_t probe = std::uintptr_t(1) << 20;
    const B* base = static_cast<const B*>(reinterpret_cast<const D*>(probe));
    return static_cast<i32>(reinterpret_cast<std::uintptr_t>(base) - probe);
}

// ClassDesc<T>::instance, then the link to Base (when given) with its real offset.
template <class T, class Base = void>
ClassDesc<T>* register_class()
{
    ClassDesc<T>* desc = ClassDesc<T>::instance();
    if constexpr (!std::is_void_v<Base>)
        desc->add_base(TypeName<Base>::get(), base_offset<T, Base>());
    return desc;
}

} // namespace tev::rtti
