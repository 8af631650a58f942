/*
 * Handles cubic segments from text to movement: parsing them, evaluating points on them, measuring
 * them by repeated halving, and turning a chain of them into timed position keys. The length of
 * each segment drives the rest, since the sum sets the duration and each share sets when its keys
 * fall. attach_curve_motion comes last in that chain: it places the sprite, builds the motion,
 * then sets up the sprite's timer before handing over the controller. The two list readers append
 * to their output, so several sources can be joined into one path.
 */
#include "engine/anim/bezier.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/sckspline.h"
#include "engine/anim/vectord.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "engine/sprites/spritebase.h"

namespace tev {

namespace {

// The sprite's position property.
constexpr int position_property = 1000;
// Keys per segment at most, whatever step a caller passes.
constexpr long max_keys_per_segment = 1 << 12;

Vector2<float> mid(Vector2<float> a, Vector2<float> b) { return (a + b) * 0.5f; }

} // namespace

Bezier Bezier::line(Vector2<float> from, Vector2<float> to)
{
    const Vector2<float> d = to - from;
    // Control points at exact thirds make point(t) run evenly along the line: from (0, 0) to (9,
    // 0) they are (3, 0) and (6, 0), and t = 0.5 gives (4.5, 0).
    return Bezier(from, from + d * (1.0f / 3.0f), from + d * (2.0f / 3.0f), to);
}

Vector2<float> Bezier::point(float t) const
{
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
}

bool Bezier::is_flat() const
{
    // The control polygon is as long as the chord only when the points lie in order on a line. For
    // (0, 0), (1, 1), (2, 1), (3, 0) it is about 3.83 against 3, so the segment is halved again. A
    // NaN difference compares false and counts as not flat.
    const long double polygon = static_cast<long double>((p1 - p0).length()) + (p2 - p1).length() + (p3 - p2).length();
    const float difference = static_cast<float>(polygon - (p3 - p0).length());
    return std::fabs(difference) < flatness;
}

void Bezier::split(Bezier& left, Bezier& right) const
{
    const Vector2<float> m01 = mid(p0, p1);
    const Vector2<float> m12 = mid(p1, p2);
    const Vector2<float> m23 = mid(p2, p3);
    const Vector2<float> m012 = mid(m01, m12);
    const Vector2<float> m123 = mid(m12, m23);
    const Vector2<float> m = mid(m012, m123);
    // left must not be the segment being split, because p3 is still read after left has been
    // written.
    left = Bezier(p0, m01, m012, m);
    right = Bezier(m, m123, m23, p3);
}

float Bezier::length() const { return length(0); }

float Bezier::length(int depth) const
{
    // The depth limit bounds the work at 2^16 chords for one segment; a segment that reaches it is
    // taken as its chord, flat or not.
    if (depth >= max_depth || is_flat())
        return (p3 - p0).length();
    Bezier left, right;
    split(left, right);
    return left.length(depth + 1) + right.length(depth + 1);
}

TStream& operator>>(TStream& s, Bezier& b)
{
    s.expect("(");
    s >> b.p0;
    s.expect(",");
    s >> b.p1;
    s.expect(",");
    s >> b.p2;
    s.expect(",");
    s >> b.p3;
    s.expect(")");
    return s;
}

TStream& operator<<(TStream& s, const Bezier& b)
{
    return s << "(" << b.p0 << "," << b.p1 << "," << b.p2 << "," << b.p3 << ")";
}

void read_bezier_list(TStream& s, std::vector<Bezier>& out)
{
    s.skip_token();
    while (!s.is("}")) {
        Bezier b;
        s >> b;
        out.push_back(b);
    }
    s.skip_token();
}

void read_curve_path(TStream& s, std::vector<Bezier>& out)
{
    std::vector<Vector2<float>> pending;
    // The operators index back from the end of pending, so this check has to come first: with too
    // few points, size() - 2 or size() - 4 would wrap around.
    const auto need = [&](const std::string& op, std::size_t n) {
        if (pending.size() < n)
            s.error("curve path operator '" + op + "' needs " + std::to_string(n) + " points.");
    };
    while (!s.eof()) {
        const std::string token = s.read_token();
        if (token == "m" || token == "M") {
            need(token, 1);
            pending.erase(pending.begin(), pending.end() - 1);
        } else if (token == "l" || token == "L") {
            need(token, 2);
            out.push_back(Bezier::line(pending[pending.size() - 2], pending.back()));
            // The end point stays queued as the start of the next operator: "0 0 m 10 0 l 10 5 l"
            // gives two joined lines, the second starting at (10, 0).
            pending.erase(pending.end() - 2);
        } else if (token == "c" || token == "C") {
            need(token, 4);
            const std::size_t i = pending.size() - 4;
            out.emplace_back(pending[i], pending[i + 1], pending[i + 2], pending[i + 3]);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i), pending.end() - 1);
        } else {
            // A token that is no operator is taken as an x, and its y must follow directly.
            const float x = string_to_float(token);
            float y;
            s >> y;
            pending.emplace_back(x, -y);
        }
    }
}

CurveMotion make_curve_motion(const std::vector<Bezier>& path, float speed, i32 min_duration, float step,
                              std::set<float>* end_times)
{
    CurveMotion motion;
    if (path.empty() || !(speed > 0.0f))
        return motion;

    std::vector<float> lengths;
    lengths.reserve(path.size());
    float total = 0.0f;
    for (const Bezier& b : path) {
        lengths.push_back(b.length());
        total += lengths.back();
    }

    // The longer time wins: a path of 500 at speed 250 takes 2 s, but a min_duration of 3000
    // stretches it to 3 s and a period of 3000.
    const float seconds = std::max(static_cast<float>(min_duration) * 0.001f, total / speed);
    const float ms = seconds * 1000.0f;
    // Truncated; a duration beyond the int range (a tiny speed) is held at its end.
    motion.period = ms >= 2147483520.0f ? 2147483520 : std::max(1, static_cast<int>(ms));

    SharedPtr<SCKSpline> controller(new SCKSpline);
    controller->set_spline_type(SCKSpline::cubic);
    controller->set_property_id(position_property);

    if (end_times)
        end_times->clear();
    // A path of no length puts every key at 0: the sprite stands at the path's end point.
    const float inverse = total > 0.0f ? 1.0f / total : 0.0f;
    float travelled = 0.0f;
    for (std::size_t j = 0; j < path.size(); ++j) {
        const float l = lengths[j];
        // The number of intervals is the length over the step, rounded: length 95 with step 10
        // gives 9.5 and so 10. Short segments, a step of 0 or below and a ratio that is NaN stay
        // at one interval, which keeps the division by n valid.
        const float ratio = step > 0.0f ? l / step : 1.0f;
        long n = 1;
        if (ratio >= static_cast<float>(max_keys_per_segment))
            n = max_keys_per_segment;
        else if (ratio >= 1.0f)
            n = std::lround(ratio);
        // Both ends are sampled, so at a joint the end of one segment and the start of the next
        // are added at the same time.
        for (long i = 0; i <= n; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(n);
            const Vector2<float> q = path[j].point(s);
            // With lengths 30 and 70, the middle of the second segment gets (0.5 * 70 + 30) / 100
            // = 0.65. The clamp catches rounding that would push the last key past 1.
            const float time = std::clamp((s * l + travelled) * inverse, 0.0f, 1.0f);
            controller->add_key(time, VectorD<float>(q), -1.0f);
            // Lengths 30 and 70 yield 0.3 and 1. Being a set, end_times holds fewer entries than
            // the path has segments when a segment of no length repeats a time.
            if (i == n && end_times)
                end_times->insert(time);
        }
        travelled += l;
    }
    motion.controller = controller;
    return motion;
}

void attach_curve_motion(SpriteBase* sprite, const std::vector<Bezier>& path, float speed, i32 min_duration,
                         SpriteTimer::CoeffLaw law, float step, std::set<float>* end_times)
{
    // Covers both cases in which make_curve_motion returns no controller, so the one attached
    // below is not empty.
    if (!sprite || path.empty() || !sprite->timer() || !(speed > 0.0f))
        return;
    float start[2] = {path.front().p0.x, path.front().p0.y};
    sprite->property(PropertyOwner::PO_SET, position_property, start);

    CurveMotion motion = make_curve_motion(path, speed, min_duration, step, end_times);
    SpriteTimer* timer = sprite->timer();
    timer->set_period(motion.period); // resets the run as well
    timer->set_coeff_law(law);
    sprite->add_controller(motion.controller);
}

} // namespace tev
