#pragma once

// Reading shared handles of skin objects from a binary stream, with the checks a damaged file
// needs beyond the stream's own id kinds. Used by the node and atom readers only.

#include <algorithm>
#include <vector>

#include "engine/base/rtti.h"
#include "engine/base/sharedptr.h"
#include "engine/base/stream.h"

namespace tev::detail {

// The object's own count block from its record. Its id appears first there in a sound file; one
// seen before belongs to another object, and sharing it would let one object's handles destroy
// the other.
void read_identity(BStream& s, SharedObject& object);

// The handle's object (type name and record the first time), then its count block. An object
// whose own record is still being read (one of open) is refused before any handle takes it: the
// tree would hold itself, and a handle released on the failure would destroy the object under its
// own reader.
template <class T>
void read_skin_handle(BStream& s, SharedPtr<T>& p, const std::vector<const T*>& open, const char* cycle_text)
{
    T* object = nullptr;
    rtti::read_shared(s, object);
    if (!object) {
        p = nullptr;
        return;
    }
    if (std::find(open.begin(), open.end(), object) != open.end())
        s.error(cycle_text);
    SharedPtr<T> handle(object);
    const int id = s.read_id();
    if (id >= 0 && !s.find_object(id, AutoStream::IdKind::counter))
        s.bind(object->counter(), id, AutoStream::IdKind::counter);
    p = std::move(handle);
}

} // namespace tev::detail
