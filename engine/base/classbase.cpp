/*
 * Answers type questions by walking base links depth first, resolving each link's descriptor
 * through the registry when the walk first reaches it. A link can therefore be added before its
 * base is registered.
 */
#include "engine/base/classbase.h"

#include "engine/base/exception.h"
#include "engine/base/rttibase.h"

namespace tev::rtti {

ClassBase* ClassBase::base_desc(const BaseLink& link) const
{
    if (link.desc)
        return link.desc;
    link.desc = Registry::instance().find_class(link.name);
    if (!link.desc)
        TEV_THROW(RTTIException, link.name, "cannot get link to this class or type is not class.");
    return link.desc;
}

bool ClassBase::is_a(const StrCache& name) const
{
    if (name == this->name())
        return true;
    for (const BaseLink& link : bases) {
        if (base_desc(link)->is_a(name))
            return true;
    }
    return false;
}

void* ClassBase::cast(void* object, const StrCache& name) const
{
    if (name == this->name() && object)
        return object;
    for (const BaseLink& link : bases) {
        // Offsets add up as the recursion unwinds: a base at 8 whose own base lies at 4 gives the
        // object's address plus 12.
        if (void* part = base_desc(link)->cast(object, name))
            return static_cast<char*>(part) + link.offset;
    }
    return nullptr;
}

void ClassBase::add_base(const StrCache& name, i32 offset)
{
    for (const BaseLink& link : bases) {
        if (link.name == name)
            return;
    }
    bases.push_back(BaseLink{name, nullptr, offset});
}

} // namespace tev::rtti
