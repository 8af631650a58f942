/*
 * Keeps the process-wide maps from interned type names to descriptors and turns failed lookups
 * into logged exceptions. A descriptor enters through adopt_desc, which takes ownership, puts it
 * in the type map and then in the class or enum map by its dynamic kind. Objects come in from the
 * other side: runtime_name maps a C++ type to its registered name through a small cache, and
 * storing and cloning look the descriptor up by that name. The helpers at the end serve the
 * templates that create and read objects.
 */
#include "engine/base/rttibase.h"

#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>

#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/exception.h"
#include "engine/base/is_serializable.h"
#include "engine/base/rtti.h"
#include "engine/base/sharedptr.h"

namespace tev::rtti {

std::string template_type_name(std::string_view name, std::initializer_list<std::string> args)
{
    std::string text(name);
    text += '<';
    bool first = true;
    for (const std::string& arg : args) {
        if (!first)
            text += ',';
        text += arg;
        first = false;
    }
    // A nested template argument gets a space before the closing bracket, so A with the argument
    // B<int> gives "A<B<int> >". These texts are lookup keys, so the spacing must stay the same
    // everywhere.
    if (!text.empty() && text.back() == '>')
        text += ' ';
    text += '>';
    return text;
}

void* TypeDesc::cast(void* object, const StrCache& name) const { return name == m_name ? object : nullptr; }

bool TypeDesc::is_a(const StrCache& name) const { return name == m_name; }

// ---------------------------------------------------------------------------------------------
// Registry

Registry& Registry::instance()
{
    static Registry* registry = new Registry;
    return *registry;
}

void Registry::adopt_desc(std::unique_ptr<TypeDesc> desc)
{
    TypeDesc* d = desc.get();
    m_owned.push_back(std::move(desc));
    // Goes before add_class and add_enum: it drops an entry another descriptor left under this
    // name, so a name that changes from enumeration to class does not stay in the enum map.
    register_type(d);
    if (auto* c = dynamic_cast<ClassBase*>(d))
        add_class(c);
    else if (auto* e = dynamic_cast<EnumBase*>(d))
        add_enum(e);
}

void Registry::register_type(TypeDesc* desc)
{
    const StrCache& name = desc->name();
    m_types[name] = desc;
    auto c = m_classes.find(name);
    if (c != m_classes.end() && c->second != desc)
        m_classes.erase(c);
    auto e = m_enums.find(name);
    if (e != m_enums.end() && e->second != desc)
        m_enums.erase(e);
}

void Registry::add_class(ClassBase* desc) { m_classes[desc->name()] = desc; }

void Registry::add_enum(EnumBase* desc) { m_enums[desc->name()] = desc; }

void Registry::add_alias(const StrCache& name, const StrCache& alias)
{
    // An unknown name adds no alias and reports nothing. Only the type map gets the alias, so
    // find_class and find_enum do not find it, and it keeps pointing at this descriptor if the
    // name is registered anew later.
    if (TypeDesc* desc = find_type(name))
        m_types[alias] = desc;
}

TypeDesc* Registry::find_type(const StrCache& name) const
{
    auto it = m_types.find(name);
    return it == m_types.end() ? nullptr : it->second;
}

ClassBase* Registry::find_class(const StrCache& name) const
{
    auto it = m_classes.find(name);
    return it == m_classes.end() ? nullptr : it->second;
}

EnumBase* Registry::find_enum(const StrCache& name) const
{
    auto it = m_enums.find(name);
    return it == m_enums.end() ? nullptr : it->second;
}

TypeDesc& Registry::find_type_or_throw(const StrCache& name) const
{
    TypeDesc* desc = find_type(name);
    if (!desc)
        TEV_THROW(RTTIException, name, " unregistered.");
    return *desc;
}

EnumBase& Registry::find_enum_or_throw(const StrCache& name) const
{
    EnumBase* desc = find_enum(name);
    if (!desc)
        TEV_THROW(RTTIException, name, " unregistered or not a enum.");
    return *desc;
}

void Registry::set_runtime_name(const std::type_info& type, const StrCache& name)
{
    m_runtime_names[std::type_index(type)] = name;
    // Slots also remember types that had no name yet, so a stale slot would go on answering empty
    // after the type is registered.
    for (RuntimeNameSlot& slot : m_runtime_slots)
        slot = RuntimeNameSlot();
}

StrCache Registry::runtime_name(const std::type_info& type) const
{
    // Drops the low four address bits and keeps the next six: address 0x1230 gives 0x123, and its
    // low six bits pick slot 35. Types that share a slot displace each other, which costs a map
    // lookup but never gives a wrong name.
    RuntimeNameSlot& slot = m_runtime_slots[(reinterpret_cast<std::uintptr_t>(&type) >> 4) & 63];
    if (slot.type == &type)
        return slot.name;
    auto it = m_runtime_names.find(std::type_index(type));
    const StrCache name = it == m_runtime_names.end() ? StrCache() : it->second;
    slot.type = &type;
    slot.name = name;
    return name;
}

void register_type_alias(const char* alias, TypeDesc* desc)
{
    Registry::instance().add_alias(desc->name(), StrCache::intern(alias));
}

bool is_kind_of(const StrCache& type, const StrCache& base)
{
    // Only the type has to be registered; the base is just compared by name, so an unknown base
    // does not throw here.
    return Registry::instance().find_type_or_throw(type).is_a(base);
}

StrCache runtime_type_name(const std::type_info& type)
{
    const StrCache name = Registry::instance().runtime_name(type);
    if (!name.empty())
        return name;
    return StrCache::intern("class " + detail::demangled(type));
}

// ---------------------------------------------------------------------------------------------
// Text refusal

void refuse_text_store(const StrCache& type_name)
{
    TEV_THROW(CoreException, type_name.str() + "unable to store this type to stream.");
}

void refuse_text_load(const StrCache& type_name)
{
    TEV_THROW(CoreException, type_name.str() + "unable to load this type from stream.");
}

// ---------------------------------------------------------------------------------------------
// Creation helpers

namespace detail {

std::string demangled(const std::type_info& type)
{
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = (status == 0 && text) ? text : type.name();
    // The demangler allocates its result with malloc, so it is freed here once copied; on failure
    // the pointer is null, which free accepts.
    std::free(text);
    return result;
}

const TypeDesc& creatable(const StrCache& name)
{
    const TypeDesc* desc = Registry::instance().find_type(name);
    if (!desc)
        TEV_THROW(RTTIException, name, "type descriptor not found, unable to create instance.");
    return *desc;
}

void throw_not_kind(const StrCache& name, const std::string& expected)
{
    TEV_THROW(RTTIException, name, "is not a kind of " + expected + ", unable to create instance.");
}

void bad_object_reference(AutoStream& s)
{
    // Has to throw: the function is declared noreturn and nothing valid follows this call.
    s.error("bad object reference.");
    __builtin_unreachable();
}

bool held_by_a_handle(const BinaryIO* object)
{
    const auto* shared = dynamic_cast<const SharedObject*>(object);
    const RefCounter* counter = shared ? shared->current_counter() : nullptr;
    // The block read may be another object's (a damaged record): only a handle to this object
    // keeps it alive.
    return counter && counter->use > 0 && counter->object == static_cast<const void*>(shared);
}

} // namespace detail

} // namespace tev::rtti
