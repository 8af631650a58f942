#pragma once

// The type registry: one process-wide map from type names to descriptors, with the class and
// enumeration maps beside it. Lookups take interned names and never intern.

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/base/typedesc.h"

namespace tev::rtti {

class ClassBase;
class EnumBase;

class Registry {
public:
    // Built on the first call; never destroyed, so descriptors outlive every static object.
    static Registry& instance();

    // Takes ownership of a new descriptor and enters it: the type map (replacing a descriptor of
    // the same name), and the class map or the enum map by its kind. Returns it.
    template <class D>
    D* adopt(D* desc)
    {
        adopt_desc(std::unique_ptr<TypeDesc>(desc));
        return desc;
    }

    // The type map; a name entered before is replaced. Entries of that name in the class and enum
    // maps that name another descriptor are dropped.
    void register_type(TypeDesc* desc);
    void add_class(ClassBase* desc);
    void add_enum(EnumBase* desc);
    // The alias becomes a second key of the type map for the descriptor registered under name.
    void add_alias(const StrCache& name, const StrCache& alias);

    TypeDesc* find_type(const StrCache& name) const;
    ClassBase* find_class(const StrCache& name) const;
    EnumBase* find_enum(const StrCache& name) const;
    // RTTIException (name) " unregistered.", logged.
    TypeDesc& find_type_or_throw(const StrCache& name) const;
    // RTTIException (name) " unregistered or not a enum.", logged.
    EnumBase& find_enum_or_throw(const StrCache& name) const;

    // The registered name of a C++ type (filled by the class descriptors), for the name of an
    // object's most-derived class. Empty when the type was never registered.
    void set_runtime_name(const std::type_info& type, const StrCache& name);
    StrCache runtime_name(const std::type_info& type) const;

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

private:
    Registry() = default;
    void adopt_desc(std::unique_ptr<TypeDesc> desc);

    std::unordered_map<StrCache, TypeDesc*> m_types;
    std::unordered_map<StrCache, ClassBase*> m_classes;
    std::unordered_map<StrCache, EnumBase*> m_enums;
    std::unordered_map<std::type_index, StrCache> m_runtime_names;
    // Answers of runtime_name by type_info address, direct-mapped: the map hashes and compares the
    // type's name text, and cloning a sprite tree asks once per object. Emptied by every change of
    // the map; an address is only ever its own type, so an entry never answers for another.
    struct RuntimeNameSlot {
        const std::type_info* type = nullptr;
        StrCache name;
    };
    mutable RuntimeNameSlot m_runtime_slots[64];
    // Every descriptor ever adopted, replaced ones included: resolved base links may point at them.
    std::vector<std::unique_ptr<TypeDesc>> m_owned;
};

// Interns the alias and makes it a second key for the descriptor.
void register_type_alias(const char* alias, TypeDesc* desc);

// find_type_or_throw (type), then its is_a (base).
bool is_kind_of(const StrCache& type, const StrCache& base);

// The registered name of a C++ type; for a type never registered, "class " and its demangled
// name (which no lookup will find, so the caller's not-registered error names it).
StrCache runtime_type_name(const std::type_info& type);

} // namespace tev::rtti
