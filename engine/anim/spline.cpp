/*
 * Holds the parts of the splines that need not be templates, and the one place where their common
 * instances are generated. The spline templates call the value overloads and the time check while
 * streaming keys, and curve segments call the easing function for each evaluation.
 */
#include "engine/anim/spline.h"

#include <cmath>

#include "engine/anim/colorspline.h"
#include "engine/base/class.h"

namespace tev {

AutoStream& write_spline_value(AutoStream& s, const VectorD<float>& v) { return s << v; }
AutoStream& read_spline_value(AutoStream& s, VectorD<float>& v) { return s >> v; }
AutoStream& write_spline_value(AutoStream& s, const Color& c) { return s << c; }
AutoStream& read_spline_value(AutoStream& s, Color& c) { return s >> c; }
TStream& write_spline_value(TStream& s, const VectorD<float>& v) { return s << v; }
TStream& read_spline_value(TStream& s, VectorD<float>& v) { return s >> v; }
TStream& write_spline_value(TStream& s, const Color& c) { return s << c; }
TStream& read_spline_value(TStream& s, Color& c) { return s >> c; }

// NaN compares neither less nor greater, so std::map would take it for equal to whatever key it
// meets. Infinite times pass.
void check_key_time(Stream& s, float time)
{
    if (std::isnan(time))
        s.error("invalid key time.");
}

float curve_fraction(float curvature, float s)
{
    float c = curvature;
    // Negated so that NaN takes this branch along with negative values.
    if (!(c >= 0.0f))
        c = 0.5f;
    // At 1 the tangent of pi/2 in floats is about -2.3e7, and the formula rounds to 0.5 at the end
    // of the segment: held at the start value to the end instead.
    if (c >= 1.0f)
        return s >= 1.0f ? 1.0f : 0.0f;
    // Curvature 0.5 gives k = 1 and u = s. At s = 0.5, curvature 0.25 gives about 0.71 and 0.75
    // about 0.29.
    const float k = std::tan(c * 1.5707964f);
    const float u = s / (k + (1.0f - k) * s);
    return std::isfinite(u) ? u : 0.0f;
}

// The header declares the VectorD instances extern, so their code has to be generated here.
template class KeyedSpline<float, VectorD<float>, VectorD<float>>;
template class KeyedSpline<float, VectorD<float>, CubicRecord<VectorD<float>>>;
template class KeyedSpline<float, VectorD<float>, CurveRecord<VectorD<float>>>;
template class LinearSpline<float, VectorD<float>>;
template class CubicSpline<float, VectorD<float>>;
template class CurveSpline<float, VectorD<float>>;
template class KeyedSpline<float, Color, Color>;
template class LinearSpline<float, Color>;

void register_spline_types()
{
    rtti::register_class<LinearSpline<float, VectorD<float>>>();
    rtti::register_class<CubicSpline<float, VectorD<float>>>();
    rtti::register_class<CurveSpline<float, VectorD<float>>>();
}

} // namespace tev
