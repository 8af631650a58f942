/*
 * Does the arithmetic and the storage behind the small geometry and colour types. Matrices are
 * built, combined and inverted on nine floats laid out column by column, so the element in row r
 * and column c is m[3 * c + r]. The grid helpers turn an index into a unit vector or an angle, and
 * a vector back into an index. Text operators share templates that demand each bracket and comma,
 * while the binary ones put the bare fields in a fixed order that reader and writer must both
 * keep.
 */
#include "engine/base/geometry.h"

#include <bit>
#include <cfloat>
#include <cmath>

#include "engine/base/exception.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"

namespace tev {

int next_pow2(int v)
{
    if (v <= 0)
        return 0;
    // Above 1 << 30 the result is smaller than v. The cap also keeps bit_ceil's result inside int
    // for the cast below; 5 gives 8, and 8 stays 8.
    if (v > (1 << 30))
        return 1 << 30; // no larger power of two fits an int
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(v)));
}

Vector2<int> next_pow2(Vector2<int> v)
{
    return {next_pow2(v.x), next_pow2(v.y)};
}

Vector2<int> round_vector(Vector2<float> v)
{
    // The cast has no clamp, so each rounded component must fit an int and NaN must not get here.
    // 2.5 gives 3 and -2.5 gives -3.
    return {static_cast<int>(std::round(v.x)), static_cast<int>(std::round(v.y))};
}

namespace {

bool within_epsilon(float a, float b)
{
    // The comparison is strict and absolute. Floats from 1 upwards lie at least FLT_EPSILON apart,
    // so there it amounts to exact equality; NaN equals nothing.
    return std::fabs(a - b) < FLT_EPSILON;
}

} // namespace

bool Color::operator==(const Color& o) const
{
    return within_epsilon(r, o.r) && within_epsilon(g, o.g) && within_epsilon(b, o.b) &&
           within_epsilon(a, o.a);
}

Color& Color::clamp()
{
    // NaN fails both comparisons and passes through unchanged.
    auto c = [](float& v) { v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    c(r);
    c(g);
    c(b);
    c(a);
    return *this;
}

bool Color3::operator==(const Color3& o) const
{
    return within_epsilon(r, o.r) && within_epsilon(g, o.g) && within_epsilon(b, o.b);
}

Matrix3 Matrix3::from_transform(Vector2<float> scale, float angle, Vector2<float> position)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Scales first, then rotates, then moves. With scale (2, 3), a quarter turn and position (10,
    // 20), the point (1, 0) becomes (2, 0), then (0, 2), then (10, 22).
    return Matrix3(scale.x * c, scale.x * s, 0.0f, -scale.y * s, scale.y * c, 0.0f, position.x,
                   position.y, 1.0f);
}

Matrix3 Matrix3::multiply(const Matrix3& a, const Matrix3& b)
{
    const float* x = a.m;
    const float* y = b.m;
    // Each group of three lines is one column of the result: a applied to that column of b.
    return Matrix3(x[0] * y[0] + x[3] * y[1] + x[6] * y[2],
                   x[1] * y[0] + x[4] * y[1] + x[7] * y[2],
                   x[2] * y[0] + x[5] * y[1] + x[8] * y[2],
                   x[0] * y[3] + x[3] * y[4] + x[6] * y[5],
                   x[1] * y[3] + x[4] * y[4] + x[7] * y[5],
                   x[2] * y[3] + x[5] * y[4] + x[8] * y[5],
                   x[0] * y[6] + x[3] * y[7] + x[6] * y[8],
                   x[1] * y[6] + x[4] * y[7] + x[7] * y[8],
                   x[2] * y[6] + x[5] * y[7] + x[8] * y[8]);
}

void Matrix3::inverse(Matrix3& out) const
{
    // Rows of the matrix: (a b c), (d e f), (g h i).
    const float a = m[0], b = m[3], c = m[6];
    const float d = m[1], e = m[4], f = m[7];
    const float g = m[2], h = m[5], i = m[8];
    // Cofactors of the first row, used both for the determinant and as the first column of the
    // inverse. All nine elements are already copied to locals, so out may be this same matrix. For
    // a scale of 2 with translation (10, 20) the determinant is 4, and the inverse has scale 0.5
    // and translation (-5, -10).
    const float ca = e * i - f * h;
    const float cb = f * g - d * i;
    const float cc = d * h - e * g;
    const float inv = 1.0f / (a * ca + b * cb + c * cc);
    out = Matrix3(ca * inv, cb * inv, cc * inv,
                  (c * h - b * i) * inv, (a * i - c * g) * inv, (b * g - a * h) * inv,
                  (b * f - c * e) * inv, (c * d - a * f) * inv, (a * e - b * d) * inv);
}

Matrix3& Matrix3::invert()
{
    Matrix3 out;
    inverse(out);
    return *this = out;
}

float Matrix3::angle() const
{
    // Looks at the X axis alone, so a negative X scale shows up as an extra half turn.
    return std::atan2(m[1], m[0]);
}

Vector2<float> Matrix3::scale() const
{
    // Doubles keep the squares of very large or very small floats from overflowing or vanishing.
    // Lengths carry no sign, so mirroring is lost.
    const double x0 = m[0], x1 = m[1], y0 = m[3], y1 = m[4];
    return {static_cast<float>(std::sqrt(x0 * x0 + x1 * x1)),
            static_cast<float>(std::sqrt(y0 * y0 + y1 * y1))};
}

void Matrix3::translate(Vector2<float> t)
{
    // Same as multiplying by a translation on the right, for a matrix whose bottom row is (0, 0,
    // 1). Under a scale of 2, t = (3, 0) moves the origin by 6.
    m[6] += m[0] * t.x + m[3] * t.y;
    m[7] += m[1] * t.x + m[4] * t.y;
}

bool Matrix3::operator==(const Matrix3& o) const
{
    // Exact comparison, unlike the colours: matrices that differ only by rounding are unequal.
    for (int k = 0; k < 9; ++k)
        if (m[k] != o.m[k])
            return false;
    return true;
}

Vector2<int> direction(int index)
{
    static const Vector2<int> units[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // In C++ the remainder keeps the sign of the index, hence the added 4: -1 gives -1, then 3,
    // which is (0, -1).
    return units[((index % 4) + 4) % 4];
}

float direction_angle(int index)
{
    // The index is not wrapped here: 5 gives five quarter turns, not one.
    return static_cast<float>(index) * 1.5707964f;
}

int direction_index(Vector2<int> v)
{
    // Reducing to signs drops the length, so (7, 0) matches (1, 0) and gives 0.
    const int sx = (v.x > 0) - (v.x < 0);
    const int sy = (v.y > 0) - (v.y < 0);
    for (int i = 0; i < 4; ++i)
        if (direction(i) == Vector2<int>(sx, sy))
            return i;
    log_error("Invalid vector.", "types", 64);
    // 0 is also the index of (1, 0), so only the log entry tells a bad vector from that direction.
    return 0;
}

float normalize_angle(float angle)
{
    constexpr float pi = 3.14159265358979f;
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: three
    // quarters of a turn becomes minus one quarter.
    angle = std::fmod(angle, 2.0f * pi);
    if (angle > pi)
        angle -= 2.0f * pi;
    else if (angle < -pi)
        angle += 2.0f * pi;
    return angle;
}

// Text forms.

namespace {

template <class T>
TStream& write_vector(TStream& s, const Vector2<T>& v)
{
    s << "(" << v.x << "," << v.y << ")";
    return s;
}

template <class T>
TStream& read_vector(TStream& s, Vector2<T>& v)
{
    // Components go straight into v, so when a later symbol is missing the earlier ones have
    // already changed.
    s.expect("(");
    s >> v.x;
    s.expect(",");
    s >> v.y;
    s.expect(")");
    return s;
}

template <class T>
TStream& write_rect(TStream& s, const Rect<T>& r)
{
    s << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
    return s;
}

template <class T>
TStream& read_rect(TStream& s, Rect<T>& r)
{
    s.expect("(");
    s >> r.x;
    s.expect(",");
    s >> r.y;
    s.expect(",");
    s >> r.width;
    s.expect(",");
    s >> r.height;
    s.expect(")");
    return s;
}

// Leaves the closing bracket to the caller, since a Color may still have a fourth channel before
// it.
void read_rgb(TStream& s, float& r, float& g, float& b)
{
    s.expect("(");
    s >> r;
    s.expect(",");
    s >> g;
    s.expect(",");
    s >> b;
}

} // namespace

TStream& operator<<(TStream& s, const Vector2<int>& v) { return write_vector(s, v); }
TStream& operator<<(TStream& s, const Vector2<float>& v) { return write_vector(s, v); }
TStream& operator>>(TStream& s, Vector2<int>& v) { return read_vector(s, v); }
TStream& operator>>(TStream& s, Vector2<float>& v) { return read_vector(s, v); }

TStream& operator<<(TStream& s, const Color& c)
{
    s << "(" << c.r << ", " << c.g << ", " << c.b;
    if (c.a != 1.0f)
        s << ", " << c.a;
    s << ")";
    return s;
}

TStream& operator>>(TStream& s, Color& c)
{
    read_rgb(s, c.r, c.g, c.b);
    if (!s.eof() && s.is(",")) {
        s.skip_token();
        s >> c.a;
    } else {
        // Without this, c would keep the alpha it held before the read.
        c.a = 1.0f;
    }
    s.expect(")");
    return s;
}

TStream& operator<<(TStream& s, const Color3& c)
{
    s << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    return s;
}

TStream& operator>>(TStream& s, Color3& c)
{
    read_rgb(s, c.r, c.g, c.b);
    s.expect(")");
    return s;
}

TStream& operator<<(TStream& s, const Rect<int>& r) { return write_rect(s, r); }
TStream& operator<<(TStream& s, const Rect<float>& r) { return write_rect(s, r); }
TStream& operator>>(TStream& s, Rect<int>& r) { return read_rect(s, r); }
TStream& operator>>(TStream& s, Rect<float>& r) { return read_rect(s, r); }

// Binary forms. Values are read into a copy first, so a short read leaves the target unchanged.

namespace {

// Integer callers name i32 to fix the stored type; float callers let it be deduced.
template <class T>
AutoStream& write_fields(AutoStream& s, std::initializer_list<T> fields)
{
    for (T f : fields)
        s << f;
    return s;
}

} // namespace

AutoStream& operator<<(AutoStream& s, const Vector2<int>& v) { return write_fields<i32>(s, {v.x, v.y}); }
AutoStream& operator<<(AutoStream& s, const Vector2<float>& v) { return write_fields(s, {v.x, v.y}); }

AutoStream& operator>>(AutoStream& s, Vector2<int>& v)
{
    Vector2<int> t;
    s >> t.x >> t.y;
    v = t;
    return s;
}

AutoStream& operator>>(AutoStream& s, Vector2<float>& v)
{
    Vector2<float> t;
    s >> t.x >> t.y;
    v = t;
    return s;
}

// Alpha is written even when it is 1, unlike in the text form.
AutoStream& operator<<(AutoStream& s, const Color& c) { return write_fields(s, {c.r, c.g, c.b, c.a}); }

AutoStream& operator>>(AutoStream& s, Color& c)
{
    Color t;
    s >> t.r >> t.g >> t.b >> t.a;
    c = t;
    return s;
}

AutoStream& operator<<(AutoStream& s, const Color3& c) { return write_fields(s, {c.r, c.g, c.b}); }

AutoStream& operator>>(AutoStream& s, Color3& c)
{
    Color3 t;
    s >> t.r >> t.g >> t.b;
    c = t;
    return s;
}

AutoStream& operator<<(AutoStream& s, const Rect<int>& r)
{
    return write_fields<i32>(s, {r.x, r.y, r.width, r.height});
}

AutoStream& operator<<(AutoStream& s, const Rect<float>& r)
{
    return write_fields(s, {r.x, r.y, r.width, r.height});
}

AutoStream& operator>>(AutoStream& s, Rect<int>& r)
{
    Rect<int> t;
    s >> t.x >> t.y >> t.width >> t.height;
    r = t;
    return s;
}

AutoStream& operator>>(AutoStream& s, Rect<float>& r)
{
    Rect<float> t;
    s >> t.x >> t.y >> t.width >> t.height;
    r = t;
    return s;
}

AutoStream& operator<<(AutoStream& s, const Matrix3& m)
{
    // Nine floats in storage order, column by column, with the bottom row included.
    for (float f : m.m)
        s << f;
    return s;
}

AutoStream& operator>>(AutoStream& s, Matrix3& m)
{
    Matrix3 t;
    for (float& f : t.m)
        s >> f;
    m = t;
    return s;
}

} // namespace tev
