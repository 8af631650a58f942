/*
 * Gives a class that cannot be instantiated its entry in the type registry.
 * register_abstract_class finds or creates the one descriptor through instance, then links it to
 * its base by name and offset. Operations that would need an object throw, while alignment and
 * deallocation still answer.
 */
#pragma once

// The descriptor of an abstract class: it takes part in is_a and cast, and every value operation
// fails with "is abstract type." (not logged).

#include "engine/base/class.h"

namespace tev::rtti {

template <class T, class Base>
class AbstractTypeDesc : public Base {
public:
    explicit AbstractTypeDesc(const StrCache& name) : Base(name) {}

    void* construct(void*) const override { throw abstract_error(); }
    void destroy(void*) const override { throw abstract_error(); }
    void* copy(const void*, void*) const override { throw abstract_error(); }
    u32 size() const override { throw abstract_error(); }
    void store_text(TStream&, const void*) const override { throw abstract_error(); }
    void store_binary(BStream&, const void*) const override { throw abstract_error(); }
    void load_text(TStream&, void*) const override { throw abstract_error(); }
    void load_binary(BStream&, void*) const override { throw abstract_error(); }
    u32 align() const override { return static_cast<u32>(alignof(T)); }
    void* allocate() const override { throw abstract_error(); }
    // Does nothing rather than throw: allocate never hands out storage, so there is none to
    // release.
    void deallocate(void*) const override {}

private:
    RTTIException abstract_error() const { return RTTIException(this->name(), "is abstract type."); }
};

template <class T>
class AbstractClassDesc : public AbstractTypeDesc<T, CppClass<T>> {
public:
    explicit AbstractClassDesc(const StrCache& name) : AbstractTypeDesc<T, CppClass<T>>(name) {}

    // As ClassDesc<T>::instance, for an abstract T.
    static AbstractClassDesc* instance()
    {
        const StrCache& name = TypeName<T>::get();
        Registry& registry = Registry::instance();
        if (ClassBase* found = registry.find_class(name)) {
            // A concrete descriptor already filed under this name fails the cast, so one name
            // cannot be both abstract and concrete.
            if (auto* desc = dynamic_cast<AbstractClassDesc*>(found))
                return desc;
            TEV_THROW(RTTIException, name, "type redifinition.");
        }
        AbstractClassDesc* desc = registry.adopt(new AbstractClassDesc(name));
        registry.set_runtime_name(typeid(T), name);
        return desc;
    }
};

template <class T, class Base = void>
AbstractClassDesc<T>* register_abstract_class()
{
    AbstractClassDesc<T>* desc = AbstractClassDesc<T>::instance();
    // base_offset does address arithmetic only, so no T object is needed, but Base must be a
    // non-virtual base. The link is added on each call, even when the descriptor already existed.
    if constexpr (!std::is_void_v<Base>)
        desc->add_base(TypeName<Base>::get(), base_offset<T, Base>());
    return desc;
}

} // namespace tev::rtti
