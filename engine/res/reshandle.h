#pragma once

// Typed handles to resources: an identity, and once used a weak reference to the manager's record.
// The first use loads through the manager; later uses reach the record directly; releasing the
// last handle may drop it.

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
    bool names_nothing() const { return m_type.empty() || m_id.name.empty(); }
    // The record while a strong handle keeps it (as loaded() would find it), without holding it.
    ResRecord* live_record() const
    {
        const RefCounter* c = m_record.counter();
        return c && c->use > 0 ? m_record.get() : nullptr;
    }

    StrCache m_type;
    ResID m_id;
    mutable WeakPtr<ResRecord> m_record;
    // The last answer of ResHandle<T>::get and the count of record changes it was made at (0: none).
    // Only this handle's own get fills it, so it is always a cast to the handle's own type; copies
    // start without it, and letting go of the record drops it.
    mutable u64 m_cast_at = 0;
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
        T* answer = nullptr;
        if (answer_while_loaded(answer))
            return answer;
        if (const SharedPtr<ResRecord> record = resolve())
            return cast(record->resource.get());
        // An empty identity stays nothing until it changes, which lets go of the answer.
        return names_nothing() ? cast(nullptr) : nullptr;
    }
    // As get while the handle is loaded; null otherwise (never loads).
    T* loaded_get() const
    {
        T* answer = nullptr;
        answer_while_loaded(answer);
        return answer;
    }
    T* operator->() const { return get(); }
    // A strong handle to the resource, sharing its count block.
    SharedPtr<T> shared() const
    {
        SharedPtr<ResRecord> record = resolve();
        return record ? dynamic_pointer_cast<T>(record->resource) : SharedPtr<T>();
    }

private:
    // Drawing asks every frame: the last answer stands while no record has changed, so neither the
    // record nor the resource is read again. False when the handle has no live record.
    bool answer_while_loaded(T*& answer) const
    {
        if (m_cast_at == RecordChanges::now()) {
            answer = static_cast<T*>(m_cast_to);
            return true;
        }
        if (const ResRecord* live = live_record()) {
            answer = cast(live->resource.get());
            return true;
        }
        return false;
    }
    // Called with the resource of the handle's live record (or nothing for an empty identity); the
    // answer is kept with the count of changes it was made at.
    T* cast(Resource* resource) const
    {
        m_cast_to = resource ? dynamic_cast<T*>(resource) : nullptr;
        m_cast_at = RecordChanges::now();
        return static_cast<T*>(m_cast_to);
    }
};

} // namespace tev

TEV_TYPE_NAME(tev::ResHandleBase, "class tev::ResHandleBase");

template <class T>
struct tev::rtti::TypeNameText<tev::ResHandle<T>> {
    static std::string text() { return template_type_name("class tev::ResHandle", {TypeNameText<T>::text()}); }
};
