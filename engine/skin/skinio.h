#pragma once

// Reading skin objects from a binary stream. A stream numbers objects, count blocks and names
// with one counter and its table does not know which is which, so a damaged file may name a count
// block or a name where an object belongs. The skin readers keep, per stream, the kind of every id
// they saw bound, and refuse an id of the wrong kind before the generic readers take it for
// something it is not. Used by the node and atom readers only.

#include <algorithm>
#include <vector>

#include "engine/base/rtti.h"
#include "engine/base/sharedptr.h"
#include "engine/base/stream.h"

namespace tev::detail {

class SkinReadSession {
public:
    enum Kind : u8 { unknown = 0, object = 1, counter = 2, name = 3 };

    // Joins the session of the stream when one is open, else opens one for the reader's life.
    explicit SkinReadSession(AutoStream& s);
    ~SkinReadSession();
    SkinReadSession(const SkinReadSession&) = delete;
    SkinReadSession& operator=(const SkinReadSession&) = delete;

    Kind kind(int id) const;
    // A new id of the stream: ids beyond the stream's size cannot come from a sound file.
    void mark(int id, Kind kind);

    struct State;

private:
    State* m_state;
    bool m_owner;
};

// The next 4-byte id, without moving past it.
int peek_id(AutoStream& s);

// Before a name (StrCache) is read: fails when the id names an object or a count block.
void check_name_id(AutoStream& s);

// The object's own count block from its record: an id seen before belongs to another object.
void read_identity(BStream& s, SharedObject& object);

// Before an object reference is read: an id seen before must be an object of this read.
void check_object_id(BStream& s);
// After the object: its count block id; a new one is bound to the object's own block.
void read_handle_counter(BStream& s, SharedObject& object);

// The handle's object (type name and record the first time), then its count block. An object
// whose own record is still being read (one of open) is refused before any handle takes it: the
// tree would hold itself, and a handle released on the failure would destroy the object under its
// own reader.
template <class T>
void read_skin_handle(BStream& s, SharedPtr<T>& p, const std::vector<const T*>& open, const char* cycle_text)
{
    SkinReadSession session(s);
    check_object_id(s);
    T* object = nullptr;
    rtti::read_shared(s, object);
    if (!object) {
        p = nullptr;
        return;
    }
    if (std::find(open.begin(), open.end(), object) != open.end())
        s.error(cycle_text);
    SharedPtr<T> handle(object);
    read_handle_counter(s, *object);
    p = std::move(handle);
}

} // namespace tev::detail
