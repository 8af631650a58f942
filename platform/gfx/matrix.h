#pragma once

// 4x4 device matrices in the Direct3D layout: row vectors, v' = v * M, so m[3][0..2] is the
// translation and a * b applies a first. The renderer's own 2D transforms stay Matrix3 (engine);
// these only feed the device's world, view and projection slots.

namespace tev::gfx {

struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static constexpr Matrix4 identity() { return Matrix4(); }
    bool operator==(const Matrix4& o) const;
    bool operator!=(const Matrix4& o) const { return !(*this == o); }
};

// a * b: a point is transformed by a, then by b.
Matrix4 matrix_multiply(const Matrix4& a, const Matrix4& b);
Matrix4 matrix_translation(float x, float y, float z);
// Left-handed off-centre orthographic projection: x in [l, r] to [-1, 1], y in [b, t] to [-1, 1],
// z in [zn, zf] to [0, 1]. With b below t on screen (b > t in top-down units) y is flipped.
Matrix4 matrix_ortho_off_center_lh(float l, float r, float b, float t, float zn, float zf);

// The point (x, y, z, 1) times m, divided by w.
struct Vec4 {
    float x, y, z, w;
};
Vec4 transform_point(const Matrix4& m, float x, float y, float z);

} // namespace tev::gfx
