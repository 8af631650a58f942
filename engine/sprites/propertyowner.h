#pragma once

// Numbered, named, typed values that any sprite, controller or deformer exposes through one
// operation, so that property controllers can animate them without knowing the class.
//
// property(op, id, data): id -1 stands for every property. The operations and what data points to:
//   PO_GET 0     buffer of n components        the owner writes the current value
//   PO_SET 1     buffer of n components        the owner applies it through its own setter
//   PO_TYPE 2    StrCache                      the component type's registered name
//   PO_NAME 3    std::string                   the display name
//   PO_COUNT 4   int                           n, the number of components
//   PO_LIST 5    PropertyOwner::Lister         called once per id (id -1: every id of the class chain)
//   PO_EXISTS 6  bool                          set to true; untouched for an unknown id
// A class answers its own ids in a fixed order and passes everything else to its base class; the
// chain ends in the default here, which logs "Property not found." for ops 0 to 4. Callers set up
// their buffer (the count, the bool) before asking.
//
// Header only: the sprite tree's libraries all inherit it and none must link this folder for it.

#include <functional>
#include <string>

#include "engine/base/exception.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"

namespace tev {

class PropertyOwner {
public:
    enum Op : int {
        PO_GET = 0,
        PO_SET = 1,
        PO_TYPE = 2,
        PO_NAME = 3,
        PO_COUNT = 4,
        PO_LIST = 5,
        PO_EXISTS = 6,
    };

    // What op 5 calls with each id.
    using Lister = std::function<void(int)>;

    virtual ~PropertyOwner() = default;

    virtual void property(int op, int id, void* data)
    {
        (void)id;
        (void)data;
        if (op >= PO_GET && op <= PO_COUNT)
            log_error("Property not found.", "propertyowner", 65);
    }

    // One step of the convention for one own property of n components of type C: true when the
    // caller must return (ops 0 to 4 and 6), false to go on (op 5 after reporting, or an id or op
    // that is not this property's). get(C*) writes the value; set(const C*) applies it.
    template <class C, class Get, class Set>
    static bool answer(int op, int id, void* data, int own_id, const char* name, int count, Get&& get, Set&& set)
    {
        if ((id != own_id && id != -1) || op < PO_GET || op > PO_EXISTS)
            return false;
        switch (op) {
        case PO_GET:
            get(static_cast<C*>(data));
            return true;
        case PO_SET:
            set(static_cast<const C*>(data));
            return true;
        case PO_TYPE:
            *static_cast<StrCache*>(data) = rtti::TypeName<C>::get();
            return true;
        case PO_NAME:
            *static_cast<std::string*>(data) = name;
            return true;
        case PO_COUNT:
            *static_cast<int*>(data) = count;
            return true;
        case PO_LIST:
            (*static_cast<const Lister*>(data))(own_id);
            return false;
        default: // PO_EXISTS
            *static_cast<bool*>(data) = true;
            return true;
        }
    }
};

} // namespace tev
