// The stream identity of a shared object's own count block.
#include "engine/base/sharedptr.h"
#include "engine/base/stream.h"

namespace tev {

void SharedObject::write(BStream& s) const
{
    // A count block has no payload of its own: the id is all.
    s.write_id(m_counter);
}

void SharedObject::read(BStream& s)
{
    RefCounter::release(m_counter);
    const int id = s.read_id();
    if (id == -1)
        return;
    RefCounter* c = static_cast<RefCounter*>(const_cast<void*>(s.find_object(id, AutoStream::IdKind::counter)));
    if (!c) {
        c = detail::checked_allocate();
        s.bind(c, id, AutoStream::IdKind::counter);
    }
    ++c->refs;
    m_counter = c;
}

} // namespace tev
