#pragma once

// The snapping rules of a control's layout: what its x and y are measured from (the parent's left,
// centre or right edge, or the previous sibling), whether a size is absolute or an offset from the
// parent's, and the depth class that orders siblings. Read from the skin by their registered
// names (register_ui_types); an unknown name fails as the enumeration reader does.

#include "engine/base/typedesc.h"

namespace tev {

class TStream;

enum XSnap : int { xs_left = 0, xs_center = 1, xs_right = 2, xs_prev_brother = 3 };
enum YSnap : int { ys_top = 0, ys_center = 1, ys_bottom = 2, ys_prev_brother = 3 };
enum SSnap : int { ss_absolute = 0, ss_relative = 1 };
enum ZSnap : int { zs_bottom = 0, zs_normal = 1, zs_top = 2, zs_topmost = 3 };

// By registered name.
TStream& operator<<(TStream& s, XSnap v);
TStream& operator>>(TStream& s, XSnap& v);
TStream& operator<<(TStream& s, YSnap v);
TStream& operator>>(TStream& s, YSnap& v);
TStream& operator<<(TStream& s, SSnap v);
TStream& operator>>(TStream& s, SSnap& v);
TStream& operator<<(TStream& s, ZSnap v);
TStream& operator>>(TStream& s, ZSnap& v);

} // namespace tev

TEV_TYPE_NAME(tev::XSnap, "enum tev::XSnap");
TEV_TYPE_NAME(tev::YSnap, "enum tev::YSnap");
TEV_TYPE_NAME(tev::SSnap, "enum tev::SSnap");
TEV_TYPE_NAME(tev::ZSnap, "enum tev::ZSnap");
