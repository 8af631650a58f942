#pragma once

// Small value types for positions, sizes, colours, clip rectangles and 2D transforms, with the grid
// direction helpers. Text forms go through TStream, binary forms through the binary streams (geometry.cpp).

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tev {

class TStream;
class AutoStream;

template <class T>
struct Vector2 {
    T x{};
    T y{};

    constexpr Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(T s) const
    {
        if constexpr (std::is_floating_point_v<T>) {
            const T inv = T(1) / s;
            return {x * inv, y * inv};
        } else {
            return {x / s, y / s};
        }
    }
    Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    Vector2& operator*=(const Vector2& o) { return *this = *this * o; }
    Vector2& operator*=(T s) { return *this = *this * s; }
    Vector2& operator/=(T s) { return *this = *this / s; }
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    T length() const { return static_cast<T>(std::sqrt(x * x + y * y)); }
    // The vector scaled to the given length: v * length / |v|.
    Vector2 set_length(T new_length) const { return *this * new_length / length(); }
};

// Half away from zero, held inside the int range (NaN gives 0).
inline int round_int(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(std::round(v), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

using Vector2i = Vector2<int>;
using Vector2f = Vector2<float>;

template <class T>
constexpr Vector2<T> operator*(T s, const Vector2<T>& v)
{
    return v * s;
}

// Each component the smallest power of two not below it; 1 stays 1, 0 or less becomes 0.
Vector2<int> next_pow2(Vector2<int> v);
int next_pow2(int v);
// Halves away from zero.
Vector2<int> round_vector(Vector2<float> v);

struct Color3;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    explicit Color(const Color3& c, float a_ = 1.0f);

    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return *this * (1.0f / s); }
    Color& operator+=(const Color& o) { return *this = *this + o; }
    Color& operator-=(const Color& o) { return *this = *this - o; }
    Color& operator*=(float s) { return *this = *this * s; }
    // Each channel within FLT_EPSILON, no relative tolerance.
    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }
    // Limits each channel to 0..1 in place.
    Color& clamp();
};

struct Color3 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr Color3() = default;
    constexpr Color3(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    explicit constexpr Color3(const Color& c) : r(c.r), g(c.g), b(c.b) {}

    constexpr Color3 operator+(const Color3& o) const { return {r + o.r, g + o.g, b + o.b}; }
    constexpr Color3 operator-(const Color3& o) const { return {r - o.r, g - o.g, b - o.b}; }
    constexpr Color3 operator*(float s) const { return {r * s, g * s, b * s}; }
    constexpr Color3 operator/(float s) const { return *this * (1.0f / s); }
    // Each channel within FLT_EPSILON, as for Color.
    bool operator==(const Color3& o) const;
    bool operator!=(const Color3& o) const { return !(*this == o); }
};

inline Color::Color(const Color3& c, float a_) : r(c.r), g(c.g), b(c.b), a(a_) {}

// a + (b - a) * t, per component.
template <class T>
T lerp(const T& a, const T& b, float t)
{
    return a + (b - a) * t;
}

template <class T>
struct Rect {
    T x{};
    T y{};
    T width{};
    T height{};

    constexpr Rect() = default;
    constexpr Rect(T x_, T y_, T w_, T h_) : x(x_), y(y_), width(w_), height(h_) {}

    constexpr T right() const { return x + width; }
    constexpr T bottom() const { return y + height; }
    constexpr bool operator==(const Rect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }

    // Replaces the rectangle by its intersection with other. An empty result keeps the larger
    // left and top edges, with width or height 0.
    Rect& intersect(const Rect& other)
    {
        const T left = x > other.x ? x : other.x;
        const T top = y > other.y ? y : other.y;
        const T r = right() < other.right() ? right() : other.right();
        const T b = bottom() < other.bottom() ? bottom() : other.bottom();
        x = left;
        y = top;
        width = r - left > T(0) ? r - left : T(0);
        height = b - top > T(0) ? b - top : T(0);
        return *this;
    }
    // left <= p.x < right and top <= p.y < bottom.
    constexpr bool contains(const Vector2<T>& p) const
    {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

using Recti = Rect<int>;
using Rectf = Rect<float>;

// A 3x3 matrix stored column by column for 2D affine transforms of column vectors: (m0, m1, m2)
// is the X axis, (m3, m4, m5) the Y axis, (m6, m7, m8) the translation. The default is identity.
struct Matrix3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    constexpr Matrix3() = default;
    constexpr Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                      float m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }

    static constexpr Matrix3 identity() { return Matrix3(); }
    // m0 = sx cos a, m1 = sx sin a, m3 = -sy sin a, m4 = sy cos a, translation = position.
    static Matrix3 from_transform(Vector2<float> scale, float angle, Vector2<float> position);
    // a * b: applied to a point, b acts first.
    static Matrix3 multiply(const Matrix3& a, const Matrix3& b);
    Matrix3 operator*(const Matrix3& b) const { return multiply(*this, b); }

    // (m0 x + m3 y + m6, m1 x + m4 y + m7).
    Vector2<float> transform_point(Vector2<float> p) const
    {
        return {m[0] * p.x + m[3] * p.y + m[6], m[1] * p.x + m[4] * p.y + m[7]};
    }
    // (m0 x + m3 y, m1 x + m4 y): no translation.
    Vector2<float> transform_vector(Vector2<float> v) const
    {
        return {m[0] * v.x + m[3] * v.y, m[1] * v.x + m[4] * v.y};
    }

    // The general inverse by cofactors; a singular matrix gives non-finite values.
    void inverse(Matrix3& out) const;
    Matrix3& invert();

    // atan2(m1, m0), in radians.
    float angle() const;
    // The lengths of the two axes.
    Vector2<float> scale() const;
    // A translation in the matrix's own axes.
    void translate(Vector2<float> t);

    bool operator==(const Matrix3& o) const;
    bool operator!=(const Matrix3& o) const { return !(*this == o); }
};

// Grid directions: 0 (1, 0), 1 (0, 1), 2 (-1, 0), 3 (0, -1); the index is taken modulo 4,
// negative indices wrapping upwards.
Vector2<int> direction(int index);
// index * pi / 2.
float direction_angle(int index);
// The index whose unit vector has the signs of v's components; (0, 0) and diagonals log
// "Invalid vector." and give 0.
int direction_index(Vector2<int> v);

// An angle reduced by fmod 2 pi into -pi..pi.
float normalize_angle(float angle);

// Text forms. Vectors: "(" x "," y ")" without blanks. Colours: "(r, g, b)" when a is exactly 1,
// else "(r, g, b, a)"; reading takes an optional fourth channel (1 when absent). Rectangles:
// "(" x "," y "," width "," height ")". Missing symbols fail through TStream::expect.
TStream& operator<<(TStream& s, const Vector2<int>& v);
TStream& operator<<(TStream& s, const Vector2<float>& v);
TStream& operator>>(TStream& s, Vector2<int>& v);
TStream& operator>>(TStream& s, Vector2<float>& v);
inline TStream& read_text(TStream& s, Vector2<int>& v) { return s >> v; }
inline TStream& read_text(TStream& s, Vector2<float>& v) { return s >> v; }
TStream& operator<<(TStream& s, const Color& c);
TStream& operator>>(TStream& s, Color& c);
TStream& operator<<(TStream& s, const Color3& c);
TStream& operator>>(TStream& s, Color3& c);
TStream& operator<<(TStream& s, const Rect<int>& r);
TStream& operator<<(TStream& s, const Rect<float>& r);
TStream& operator>>(TStream& s, Rect<int>& r);
TStream& operator>>(TStream& s, Rect<float>& r);

// Binary forms: the fields in order, 4 bytes each, little-endian, no version byte (a Color is its
// 16 bytes r, g, b, a). A short read fails with "unexpected end of buffer.".
AutoStream& operator<<(AutoStream& s, const Vector2<int>& v);
AutoStream& operator<<(AutoStream& s, const Vector2<float>& v);
AutoStream& operator>>(AutoStream& s, Vector2<int>& v);
AutoStream& operator>>(AutoStream& s, Vector2<float>& v);
AutoStream& operator<<(AutoStream& s, const Color& c);
AutoStream& operator>>(AutoStream& s, Color& c);
AutoStream& operator<<(AutoStream& s, const Color3& c);
AutoStream& operator>>(AutoStream& s, Color3& c);
AutoStream& operator<<(AutoStream& s, const Rect<int>& r);
AutoStream& operator<<(AutoStream& s, const Rect<float>& r);
AutoStream& operator>>(AutoStream& s, Rect<int>& r);
AutoStream& operator>>(AutoStream& s, Rect<float>& r);
AutoStream& operator<<(AutoStream& s, const Matrix3& m);
AutoStream& operator>>(AutoStream& s, Matrix3& m);

} // namespace tev
