#pragma once

// The descriptor of a class: its registered bases, walked by name for is_a and cast.

#include <vector>

#include "engine/base/typedesc.h"

namespace tev::rtti {

class ClassBase : public TypeDesc {
public:
    struct BaseLink {
        StrCache name;
        // Resolved on first use and kept.
        mutable ClassBase* desc = nullptr;
        // Bytes from the start of the class's object to the start of its base part.
        i32 offset = 0;
    };

    explicit ClassBase(const StrCache& name) : TypeDesc(name) {}

    // The base's class descriptor, looked up by name on first use. A name that is no registered
    // class fails with RTTIException (link name) "cannot get link to this class or type is not
    // class." (logged); the link stays unresolved.
    ClassBase* base_desc(const BaseLink& link) const;

    // Own name, or any base's is_a, depth first in list order.
    bool is_a(const StrCache& name) const override;
    // Own name: the object; else the first base (in list order) whose cast is not null, plus the
    // link's offset. A null object gives null.
    void* cast(void* object, const StrCache& name) const override;

    // Appends a link {name, unresolved, offset} unless one of that name is there already, so that
    // registration can run more than once.
    void add_base(const StrCache& name, i32 offset);

    std::vector<BaseLink> bases;
};

} // namespace tev::rtti
