#include "engine/skin/skinio.h"

namespace tev::detail {

void read_identity(BStream& s, SharedObject& object)
{
    const int id = s.read_id();
    if (id >= 0 && s.find_object(id))
        s.error("count block of another object.");
    const u32 origin = SO_CURRENT;
    s.seek(-4, origin);
    object.SharedObject::read(s);
}

} // namespace tev::detail
