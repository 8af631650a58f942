#pragma once

// Typed handles to resources: an identity, and once used a weak reference to the manager's record.
// The first use loads through the manager; later uses reach the record directly; releasing the
// last handle may drop it.

#include <typeinfo>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/base/typedesc.h"
#include "engine/res/resid.h"
#include "engine/res/resource.h"

namespace tev {

class AutoStream;
class TStream;

class ResHandleBase {
public:
    explicit ResHandleBase(const StrCache& type = StrCache()) : m_type(type) {}
    ResHandleBase(const StrCache& type, const ResID& id) : m_type(type), m_id(id) {}
    // Shares the source's record while it is loaded, counting one more handle on it.
    ResHandleBase(const ResHandleBase& o);
    // Releases first, then as the copy constructor. Assigning a handle to itself changes nothing.
    ResHandleBase& operator=(const ResHandleBase& o);
    ~ResHandleBase();

    // The record, loading it through the manager on first use (key update off). Empty without an
    // error for an empty type or name (or when there is no manager); a load failure passes on and
    // the handle stays not loaded.
    SharedPtr<ResRecord> resolve() const;
    // The record while the handle is loaded; never loads.
    SharedPtr<ResRecord> loaded() const { return m_record.lock(); }
    bool is_loaded() const { return !m_record.expired(); }
    // Hands the record back to the manager (at the last handle it may be dropped). The identity
    // stays.
    void release();
    // Releases and empties the identity.
    void clear();
    // A differing name releases the handle and takes the name (the number stays); an equal one
    // changes nothing.
    void set_name(const FilePath& name);
    // Releases and takes the identity, whether or not it differs.
    void set_id(const ResID& id);
    // Stores a loaded resource back through its loader; nothing when not loaded.
    void flush();

    const StrCache& type() const { return m_type; }
    const ResID& id() const { return m_id; }
    const FilePath& name() const { return m_id.name; }
    i32 number() const { return m_id.number; }
    ResKey key() const { return ResKey(m_type, m_id); }

    // Both loaded and sharing one record; otherwise equal names and numbers. Types are not compared.
    friend bool operator==(const ResHandleBase& a, const ResHandleBase& b);

    // Text: the identity's text form. Binary: version byte 0, then the identity. Reading releases
    // the handle first (in binary after the version byte, whose value is not checked) and does not
    // load.
    void write(TStream& s) const;
    void read(TStream& s);
    void write(AutoStream& s) const;
    void read(AutoStream& s);

protected:
    // The record while a strong handle keeps it (as loaded() would find it), without holding it.
    ResRecord* live_record() const
    {
        const RefCounter* c = m_record.counter();
        return c && c->use > 0 ? m_record.get() : nullptr;
    }

    StrCache m_type;
    ResID m_id;
    mutable WeakPtr<ResRecord> m_record;
    // The last cast of ResHandle<T>::get (source, its dynamic kind, result). Only this handle's own
    // get fills it, so it is always a cast to the handle's own type; copies start without it.
    mutable const Resource* m_cast_from = nullptr;
    mutable const std::type_info* m_cast_kind = nullptr;
    mutable void* m_cast_to = nullptr;
};

inline TStream& operator<<(TStream& s, const ResHandleBase& h)
{
    h.write(s);
    return s;
}
inline TStream& operator>>(TStream& s, ResHandleBase& h)
{
    h.read(s);
    return s;
}
inline AutoStream& operator<<(AutoStream& s, const ResHandleBase& h)
{
    h.write(s);
    return s;
}
inline AutoStream& operator>>(AutoStream& s, ResHandleBase& h)
{
    h.read(s);
    return s;
}

// A handle whose type is the registered name of T.
template <class T>
class ResHandle : public ResHandleBase {
public:
    ResHandle() : ResHandleBase(rtti::TypeName<T>::get()) {}
    explicit ResHandle(const ResID& id) : ResHandleBase(rtti::TypeName<T>::get(), id) {}
    ResHandle(const FilePath& name, i32 number = 0) : ResHandleBase(rtti::TypeName<T>::get(), ResID(name, number)) {}
    ResHandle(const char* name, i32 number = 0) : ResHandle(FilePath(name), number) {}
    ResHandle(const std::string& name, i32 number = 0) : ResHandle(FilePath(name), number) {}

    // The resource as T, loading on first use; null when nothing was loaded or the record holds
    // no T. Load failures pass on.
    T* get() const
    {
        // Drawing asks every frame: a loaded record is read without taking and dropping a hold.
        if (const ResRecord* live = live_record())
            return cast(live->resource.get());
        const SharedPtr<ResRecord> record = resolve();
        return record ? cast(record->resource.get()) : nullptr;
    }
    // As get while the handle is loaded; null otherwise (never loads).
    T* loaded_get() const
    {
        if (const ResRecord* live = live_record())
            return cast(live->resource.get());
        const SharedPtr<ResRecord> record = loaded();
        return record ? cast(record->resource.get()) : nullptr;
    }
    T* operator->() const { return get(); }
    // A strong handle to the resource, sharing its count block.
    SharedPtr<T> shared() const
    {
        SharedPtr<ResRecord> record = resolve();
        return record ? dynamic_pointer_cast<T>(record->resource) : SharedPtr<T>();
    }

private:
    T* cast(Resource* resource) const
    {
        if (!resource)
            return nullptr;
        // Drawing asks for the same resource every frame: the cast is kept while the record holds
        // an object of the same kind at the same place, which casts to the same pointer.
        const std::type_info& kind = typeid(*resource);
        if (resource != m_cast_from || m_cast_kind != &kind) {
            m_cast_from = resource;
            m_cast_kind = &kind;
            m_cast_to = dynamic_cast<T*>(resource);
        }
        return static_cast<T*>(m_cast_to);
    }
};

} // namespace tev

TEV_TYPE_NAME(tev::ResHandleBase, "class tev::ResHandleBase");

template <class T>
struct tev::rtti::TypeNameText<tev::ResHandle<T>> {
    static std::string text() { return template_type_name("class tev::ResHandle", {TypeNameText<T>::text()}); }
};
