#pragma once

// The reflection side of resource handles: the value operations a handle descriptor calls (the
// handle's own storage forms, no virtual operations) and the registration of ResHandle<T> with its
// link to ResHandleBase. The subsystem owning a resource class registers its handle with
// register_res_handle<T>() in its own registration block.

#include <new>

#include "engine/base/class.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/res/reshandle.h"

template <class T>
struct tev::rtti::ValueOps<tev::ResHandle<T>> {
    using Handle = tev::ResHandle<T>;
    static void* construct(void* where) { return ::new (where) Handle(); }
    static void destroy(void* object) { static_cast<Handle*>(object)->~Handle(); }
    static void* copy(const void* source, void* where) { return ::new (where) Handle(*static_cast<const Handle*>(source)); }
    static void store_text(TStream& s, const Handle& v) { v.write(s); }
    static void load_text(TStream& s, Handle& v) { v.read(s); }
    static void store_binary(BStream& s, const Handle& v) { v.write(static_cast<AutoStream&>(s)); }
    static void load_binary(BStream& s, Handle& v) { v.read(static_cast<AutoStream&>(s)); }
};

namespace tev {

template <class T>
rtti::ClassDesc<ResHandle<T>>* register_res_handle()
{
    return rtti::register_class<ResHandle<T>, ResHandleBase>();
}

// The resources block of register_all: the abstract handle base.
void register_resource_types();

} // namespace tev
