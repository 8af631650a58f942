#pragma once

// Cloning by dynamic type. Within one outermost clone every source object is cloned at most once:
// a part shared inside the graph stays shared in the clone, and a reference back into the graph
// (a cycle) points at the clone. Copy constructors clone their parts through rtti::clone.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/base/rtti.h"

namespace tev::rtti {

// The process-wide clone state: the depth of open clone scopes and the map from source objects
// (their most-derived addresses) to their clones. Outside every scope the map is empty.
class CloneRegistry {
public:
    static void begin();
    // Closes one scope; closing the outermost empties the map.
    static void end();
    static int depth();
    // Entries in the map (for tests and checks).
    static std::size_t size();

    // By most-derived address.
    static bool contains_address(const void* source);
    static void* find_address(const void* source);
    static void register_address(const void* source, void* clone);
    // The source is not to be cloned: clones of it are null.
    static void reserve_address(const void* source);

    template <class T>
    static bool contains(const T* source)
    {
        return contains_address(most_derived(source));
    }
    // The recorded clone of the source, as the same base; null for a reserved source.
    template <class T>
    static T* find(const T* source)
    {
        const void* whole = most_derived(source);
        return rebase(source, whole, find_address(whole));
    }
    template <class T>
    static void register_clone(const T* source, T* clone)
    {
        register_address(most_derived(source), const_cast<void*>(most_derived(clone)));
    }
    // A null source is ignored.
    template <class T>
    static void reserve(const T* source)
    {
        if (source)
            reserve_address(most_derived(source));
    }

    // The T part of a clone, at the same offset from its object's start as in the source.
    template <class T>
    static T* rebase(const T* source, const void* source_whole, void* clone_whole)
    {
        if (!clone_whole)
            return nullptr;
        const std::uintptr_t offset =
            reinterpret_cast<std::uintptr_t>(source) - reinterpret_cast<std::uintptr_t>(source_whole);
        return reinterpret_cast<T*>(static_cast<char*>(clone_whole) + offset);
    }
};

// Opens a clone scope for its lifetime.
class CloneScope {
public:
    CloneScope() { CloneRegistry::begin(); }
    ~CloneScope() { CloneRegistry::end(); }
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;
};

namespace detail {
// The clone of the object at source (its most-derived address) of the named class, or the one
// already made in the open scopes. A failed copy frees the storage and forgets the entry.
void* clone_object(const StrCache& name, const void* source);
} // namespace detail

// The clone of the source's most-derived object, as a T. Null gives null. An unregistered class
// fails with "type descriptor not found, unable to clone." (logged).
template <class T>
T* clone(const T* source)
{
    if (!source)
        return nullptr;
    const void* whole = most_derived(source);
    void* copy = detail::clone_object(type_name_of(source), whole);
    return CloneRegistry::rebase(source, whole, copy);
}

} // namespace tev::rtti
