/*
 * Keeps the count of handles on each loaded resource record, from which the manager tells when the
 * last one goes. A handle joins a record by copying a loaded handle or through resolve, which
 * loads on demand; both raise the count by one. Leaving a live record, be it by destruction,
 * assignment, a changed identity or a read, goes through release, which lowers it again.
 */
#include "engine/res/reshandle.h"

#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/res/res.h"

namespace tev {

ResHandleBase::ResHandleBase(const ResHandleBase& o) : m_type(o.m_type), m_id(o.m_id)
{
    if (SharedPtr<ResRecord> record = o.loaded()) {
        m_record = record;
        ++record->handles;
    }
}

ResHandleBase& ResHandleBase::operator=(const ResHandleBase& o)
{
    if (this == &o)
        return *this;
    // Taken before the release, which may drop the record o shares.
    SharedPtr<ResRecord> record = o.loaded();
    // Copied as well, because o may sit inside the resource that the release drops.
    const StrCache type = o.m_type;
    const ResID id = o.m_id;
    release();
    m_type = type;
    m_id = id;
    if (record) {
        m_record = record;
        ++record->handles;
    }
    return *this;
}

ResHandleBase::~ResHandleBase() { release(); }

SharedPtr<ResRecord> ResHandleBase::resolve() const
{
    if (SharedPtr<ResRecord> record = m_record.lock())
        return record;
    m_record.reset();
    if (names_nothing())
        return {};
    Res* res = Res::instance();
    if (!res)
        return {};
    ResKey key(m_type, m_id);
    SharedPtr<ResRecord> record = res->load(key, false);
    if (record) {
        m_record = record;
        // Raised once per joining: later calls return above, so ten resolves still need one
        // release.
        ++record->handles;
    }
    return record;
}

void ResHandleBase::release()
{
    SharedPtr<ResRecord> record = m_record.lock();
    m_record.reset();
    // Makes get ask again; otherwise it could return the old pointer while no record has changed.
    m_cast_at = 0;
    if (!record)
        return;
    if (Res* res = Res::instance())
        res->release_record(record);
    else
        --record->handles;
}

void ResHandleBase::clear()
{
    release();
    m_id = ResID();
}

void ResHandleBase::set_name(const FilePath& name)
{
    if (name.str() == m_id.name.str())
        return;
    release();
    m_id.name = name;
}

void ResHandleBase::set_id(const ResID& id)
{
    release();
    m_id = id;
}

void ResHandleBase::flush()
{
    SharedPtr<ResRecord> record = loaded();
    if (!record)
        return;
    if (Res* res = Res::instance())
        res->flush(record, key());
}

bool operator==(const ResHandleBase& a, const ResHandleBase& b)
{
    // Two handles that are not loaded share no record, so an empty one falls through to the
    // identities.
    SharedPtr<ResRecord> ra = a.loaded();
    if (ra && ra == b.loaded())
        return true;
    return a.m_id.number == b.m_id.number && a.m_id.name == b.m_id.name;
}

void ResHandleBase::write(TStream& s) const { s << m_id; }

void ResHandleBase::read(TStream& s)
{
    release();
    s >> m_id;
}

void ResHandleBase::write(AutoStream& s) const { s << u8(0) << m_id; }

void ResHandleBase::read(AutoStream& s)
{
    u8 version = 0;
    s >> version;
    release();
    s >> m_id;
}

} // namespace tev
