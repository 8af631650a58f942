/*
 * Builds and combines the 4x4 row-vector matrices and applies them to points. The builders start
 * from the identity a new Matrix4 holds and set just the cells that differ.
 */
#include "platform/gfx/matrix.h"

namespace tev::gfx {

// Compares exactly, with no tolerance, so equal transforms reached by different arithmetic may
// differ.
bool Matrix4::operator==(const Matrix4& o) const
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != o.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

Matrix4 matrix_multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

Matrix4 matrix_translation(float x, float y, float z)
{
    Matrix4 out;
    out.m[3][0] = x;
    out.m[3][1] = y;
    out.m[3][2] = z;
    return out;
}

// Each pair of bounds must differ, or a division by zero results. With l = 0 and r = 800, x = 800
// gives 800 * 2 / 800 - 1 = 1.
Matrix4 matrix_ortho_off_center_lh(float l, float r, float b, float t, float zn, float zf)
{
    Matrix4 out;
    out.m[0][0] = 2.0f / (r - l);
    out.m[1][1] = 2.0f / (t - b);
    out.m[2][2] = 1.0f / (zf - zn);
    out.m[3][0] = (l + r) / (l - r);
    out.m[3][1] = (t + b) / (b - t);
    out.m[3][2] = zn / (zn - zf);
    return out;
}

Vec4 transform_point(const Matrix4& m, float x, float y, float z)
{
    Vec4 v{x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
           x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
           x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
           x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
    // Skipping w = 0 avoids a division by zero; w itself is returned undivided.
    if (v.w != 0.0f && v.w != 1.0f) {
        v.x /= v.w;
        v.y /= v.w;
        v.z /= v.w;
    }
    return v;
}

} // namespace tev::gfx
