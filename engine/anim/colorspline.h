#pragma once

// The colour spline: keys of a Color, interpolated straight in all four channels (nothing clamped),
// held by the frame manager's fades with times in seconds. It has no class descriptor: its owners
// hold it as a member. Binary form: a 4-byte key count, then per key the time and the colour's 16
// bytes. Text form: "{", each key as its time, ", " and the colour's text form, a blank between
// keys, "}".

#include "engine/anim/spline.h"
#include "engine/base/geometry.h"

namespace tev {

using ColorSpline = LinearSpline<float, Color>;

extern template class KeyedSpline<float, Color, Color>;
extern template class LinearSpline<float, Color>;

} // namespace tev
