#pragma once

// What drawing is made of, apart from who draws it: the vertex the Artist's operations take, the
// primitive kinds, and the render-state word sprites carry. Light on purpose: the sprite tree and
// fonts hold vertices and states without compiling the Artist or the device interface.

#include "engine/base/geometry.h"
#include "engine/base/types.h"

namespace tev {

// What the drawing operations take: position before the current transform, colour (1 = full),
// two pairs of texture coordinates.
struct Vertex {
    float x = 0.0f;
    float y = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;

    constexpr Vertex() = default;
    constexpr Vertex(float x_, float y_, const Color& c, float u0_ = 0.0f, float v0_ = 0.0f, float u1_ = 0.0f,
                     float v1_ = 0.0f)
        : x(x_), y(y_), r(c.r), g(c.g), b(c.b), a(c.a), u0(u0_), v0(v0_), u1(u1_), v1(v1_)
    {
    }
    Vector2<float> position() const { return {x, y}; }
    Color color() const { return {r, g, b, a}; }
    void set_color(const Color& c)
    {
        r = c.r;
        g = c.g;
        b = c.b;
        a = c.a;
    }
};

enum class PrimitiveKind : i32 { lines = 0, triangles = 1, quads = 2 };

// The render-state word sprites carry.
namespace render_state {
constexpr u32 blend_mask = 0x7;
constexpr u32 blend_alpha = 0;           // source alpha over
constexpr u32 blend_additive = 1;        // added by source alpha
constexpr u32 blend_multiply = 2;        // destination × source
constexpr u32 blend_opaque = 3;          // copy
constexpr u32 blend_inverse_add = 4;     // (1 − destination) × source added
constexpr u32 blend_double_multiply = 5; // destination × source × 2
constexpr u32 wrap = 0x100;              // wrap addressing instead of clamp
constexpr u32 second_blend = 0x200;      // second texture blended by the factor's alpha, not modulated
// The bits whose change reaches the device.
constexpr u32 device_bits = 0x3FF;
} // namespace render_state

} // namespace tev
