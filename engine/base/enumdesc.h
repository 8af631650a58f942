#pragma once

// Enumeration descriptors: names to values both ways. Text forms use the names, binary forms the
// plain 4-byte value.

#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/base/class.h"

namespace tev::rtti {

class EnumBase : public TypeDesc {
public:
    explicit EnumBase(const StrCache& name) : TypeDesc(name) {}

    // A later name for the same value replaces the earlier one as the name written back; every
    // name is accepted on input.
    void add(const std::string& name, int value);
    // RTTIException (the enumeration) "enum string interpretation <quoted name> unregistered.",
    // not logged. Names compare exactly.
    int value_of(const std::string& name) const;
    // RTTIException (the enumeration) "enum value <n> unregistered.", not logged.
    const std::string& name_of(int value) const;

    const std::map<int, std::string>& names() const { return m_names; }
    const std::map<std::string, int>& values() const { return m_values; }

private:
    std::map<int, std::string> m_names;
    std::map<std::string, int> m_values;
};

template <class E>
    requires std::is_enum_v<E>
struct ValueOps<E> {
    static_assert(sizeof(E) == 4, "enumeration values are stored in 4 bytes");

    static void* construct(void* where) { return ::new (where) E(static_cast<E>(0)); }
    static void destroy(void*) {}
    static void* copy(const void* source, void* where) { return ::new (where) E(*static_cast<const E*>(source)); }
    static void store_text(TStream& s, const E& v)
    {
        const EnumBase& desc = Registry::instance().find_enum_or_throw(TypeName<E>::get());
        s << desc.name_of(static_cast<int>(v)).c_str();
    }
    static void load_text(TStream& s, E& v)
    {
        const std::string token = s.read_token();
        const EnumBase& desc = Registry::instance().find_enum_or_throw(TypeName<E>::get());
        v = static_cast<E>(desc.value_of(token));
    }
    static void store_binary(BStream& s, const E& v) { static_cast<AutoStream&>(s) << static_cast<i32>(v); }
    static void load_binary(BStream& s, E& v)
    {
        i32 value;
        static_cast<AutoStream&>(s) >> value;
        v = static_cast<E>(value);
    }
};

template <class E>
class EnumDesc : public RealTypeDesc<E, EnumBase> {
public:
    explicit EnumDesc(const StrCache& name) : RealTypeDesc<E, EnumBase>(name) {}

    // The enumeration registered under E's name, else a new EnumDesc<E>.
    static EnumBase* instance()
    {
        Registry& registry = Registry::instance();
        if (EnumBase* found = registry.find_enum(TypeName<E>::get()))
            return found;
        return registry.adopt(new EnumDesc(TypeName<E>::get()));
    }
};

// EnumDesc<E>::instance, then add of each pair in order. Running it again changes nothing.
template <class E>
EnumBase* register_enum(std::initializer_list<std::pair<const char*, int>> names)
{
    EnumBase* desc = EnumDesc<E>::instance();
    for (const auto& [name, value] : names)
        desc->add(name, value);
    return desc;
}

// The text forms of a registered enumeration, for the stream operators of each enumeration:
// TStream& operator<<(TStream& s, GameKind v) { return rtti::write_enum(s, v); }
template <class E>
TStream& write_enum(TStream& s, E v)
{
    ValueOps<E>::store_text(s, v);
    return s;
}

template <class E>
TStream& read_enum(TStream& s, E& v)
{
    ValueOps<E>::load_text(s, v);
    return s;
}

} // namespace tev::rtti
