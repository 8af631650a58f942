/*
 * Keeps one map from source addresses to clone addresses and copies objects through their type
 * descriptors. Nested clones made by copy constructors share the map, because each only raises the
 * depth; it empties when the outermost scope closes.
 */
#include "engine/base/rtticlone.h"

#include <map>

#include "engine/base/exception.h"

namespace tev::rtti {

namespace {

struct CloneState {
    int depth = 0;
    std::map<const void*, void*> clones;
};

CloneState& state()
{
    static CloneState* s = new CloneState;
    return *s;
}

} // namespace

void CloneRegistry::begin() { ++state().depth; }

void CloneRegistry::end()
{
    CloneState& s = state();
    if (--s.depth <= 0)
        s.clones.clear();
}

int CloneRegistry::depth() { return state().depth; }

std::size_t CloneRegistry::size() { return state().clones.size(); }

bool CloneRegistry::contains_address(const void* source) { return state().clones.count(source) != 0; }

void* CloneRegistry::find_address(const void* source)
{
    auto it = state().clones.find(source);
    return it == state().clones.end() ? nullptr : it->second;
}

void CloneRegistry::register_address(const void* source, void* clone) { state().clones[source] = clone; }

void CloneRegistry::reserve_address(const void* source)
{
    if (source)
        state().clones[source] = nullptr;
}

namespace detail {

void* clone_object(const StrCache& name, const void* source)
{
    const TypeDesc* desc = Registry::instance().find_type(name);
    if (!desc)
        TEV_THROW(RTTIException, name, "type descriptor not found, unable to clone.");
    CloneScope scope;
    // Tested by presence, not by the address found: a reserved source is in the map with null and
    // must come back as null instead of being copied.
    if (CloneRegistry::contains_address(source))
        return CloneRegistry::find_address(source);
    void* storage = desc->allocate();
    // Recorded before the copy runs, so that parts reaching back to the source get this address.
    CloneRegistry::register_address(source, storage);
    try {
        desc->copy(source, storage);
    } catch (...) {
        // Nothing was constructed in the storage: it is freed, not destroyed.
        auto& clones = state().clones;
        // The copy may have recorded another address for this source or removed the entry, so only
        // an entry that still names this storage is erased.
        auto it = clones.find(source);
        if (it != clones.end() && it->second == storage)
            clones.erase(it);
        desc->deallocate(storage);
        throw;
    }
    return storage;
}

} // namespace detail

} // namespace tev::rtti
