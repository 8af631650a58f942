#pragma once

// Cubic Bezier segments in the plane, their arc length by subdivision down to a flatness
// threshold, their text form, and the builder that sends a sprite along a path of them with an
// SCKSpline on its position.

#include <set>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/types.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

class SCKSpline;
class SpriteBase;
class TStream;

struct Bezier {
    Vector2<float> p0; // start
    Vector2<float> p1; // first control point
    Vector2<float> p2; // second control point
    Vector2<float> p3; // end

    // Below this difference between the control polygon and the chord a segment counts as flat.
    static constexpr float flatness = 0.05f;
    // Deepest subdivision in length: points that are not finite, or so far out that float steps
    // exceed the threshold, would otherwise never come out flat.
    static constexpr int max_depth = 16;

    Bezier() = default;
    Bezier(Vector2<float> a, Vector2<float> b, Vector2<float> c, Vector2<float> d) : p0(a), p1(b), p2(c), p3(d) {}
    // A straight segment: control points at a third and two thirds of the way.
    static Bezier line(Vector2<float> from, Vector2<float> to);

    // p0 u^3 + p1 3t u^2 + p2 3t^2 u + p3 t^3, with u = 1 - t.
    Vector2<float> point(float t) const;
    // The chord of a flat segment, else the sum of the lengths of its two halves.
    float length() const;
    // |p1 - p0| + |p2 - p1| + |p3 - p2| - |p3 - p0|, summed in extended precision, below 0.05.
    bool is_flat() const;
    // de Casteljau at 0.5.
    void split(Bezier& left, Bezier& right) const;

    bool operator==(const Bezier& o) const { return p0 == o.p0 && p1 == o.p1 && p2 == o.p2 && p3 == o.p3; }

private:
    float length(int depth) const;
};

// "(" p0 "," p1 "," p2 "," p3 ")", each point in the vector text form; separators are checked.
TStream& operator>>(TStream& s, Bezier& b);
TStream& operator<<(TStream& s, const Bezier& b);

// A brace list of Bezier records: the opening token is passed over unchecked, then records are
// appended up to "}", which is taken too.
void read_bezier_list(TStream& s, std::vector<Bezier>& out);

// Curve path text, read to the end of the text and its segments appended. Coordinate pairs queue
// points (y negated on input: paths drawn with y up come out with y down); operators follow their
// points: "m"/"M" drops all queued points but the last, "l"/"L" appends a straight segment between
// the last two and drops the first of them, "c"/"C" appends a cubic segment of the last four and
// drops the first three. An operator with too few points fails with "curve path operator '<op>'
// needs <n> points.", a pair cut short with the text stream's end-of-file error, and a token that is
// no number as the float conversion fails.
void read_curve_path(TStream& s, std::vector<Bezier>& out);

// The movement along a path, before it is attached: the position controller and the timer period.
struct CurveMotion {
    SharedPtr<SCKSpline> controller; // empty when the path is empty or the speed not above 0
    i32 period = 0;                  // ms
};

// Times the journey from the path's length and the speed (at least min_duration ms, at least
// 1 ms), and fills a cubic SCKSpline on the position (property 1000) with points sampled about
// every step distance units along each segment, at times proportional to the distance travelled.
// end_times, when given, is cleared and receives the time at which each segment ends.
CurveMotion make_curve_motion(const std::vector<Bezier>& path, float speed, i32 min_duration, float step,
                              std::set<float>* end_times = nullptr);

// Moves the sprite to the path's start, gives its own timer the period and the law, and attaches
// the controller of make_curve_motion. Nothing happens without a sprite, a path, an own timer or a
// speed above 0. The position is set through the sprite's position property (1000).
void attach_curve_motion(SpriteBase* sprite, const std::vector<Bezier>& path, float speed, i32 min_duration,
                         SpriteTimer::CoeffLaw law, float step, std::set<float>* end_times = nullptr);

} // namespace tev
