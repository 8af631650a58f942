/*
 * Streams XSnap values by name through the enumeration descriptors; register_ui_types supplies the
 * name table, so it has to run before either operator is used.
 */
#include "engine/ui/snaps.h"

#include "engine/base/enumdesc.h"
#include "engine/base/tstream.h"

namespace tev {

TStream& operator<<(TStream& s, XSnap v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, XSnap& v) { return rtti::read_enum(s, v); }

void register_ui_types()
{
    rtti::register_enum<XSnap>(
        {{"left", xs_left}, {"center", xs_center}, {"right", xs_right}, {"prev_brother", xs_prev_brother}});
}

} // namespace tev
