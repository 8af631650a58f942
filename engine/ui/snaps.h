#pragma once

// The UI toolkit's snapping enumerations, read by name from the skin. XSnap says what a control's
// x is measured from; a talk balloon's "align" is one too. Its name table is registered by
// register_ui_types; an unknown name fails in the enumeration descriptor.

#include "engine/base/typedesc.h"
#include "engine/base/types.h"

namespace tev {

class TStream;

enum XSnap : i32 {
    xs_left = 0,
    xs_center = 1,
    xs_right = 2,
    xs_prev_brother = 3,
};

TStream& operator<<(TStream& s, XSnap v);
TStream& operator>>(TStream& s, XSnap& v);

// The toolkit's registration block: its enumerations' name tables.
void register_ui_types();

} // namespace tev

TEV_TYPE_NAME(tev::XSnap, "enum tev::XSnap");
