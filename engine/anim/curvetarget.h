#pragma once

// A particle target whose indices are spread evenly along a chain of cubic Bezier segments, so
// that a cloud of particles settles into the shape of the curves. The curves come from the skin:
// "curves" holds a brace list of Bezier records, "ai_curves" curve path text appended after them.

#include <vector>

#include "engine/anim/bezier.h"
#include "engine/anim/particletarget.h"
#include "engine/base/geometry.h"
#include "engine/skin/skinreader.h"

namespace tev {

class CurveParticleTarget : public ParticleTarget, public SkinIO {
public:
    // Indices run from 0 up to, but not including, this; index i stands at i / index_count of the
    // chain's length.
    static constexpr i32 index_count = 20000;

    CurveParticleTarget() = default;
    // Every field copied; the self handle is the copy's own.
    CurveParticleTarget(const CurveParticleTarget& other) = default;
    CurveParticleTarget& operator=(const CurveParticleTarget& other) = default;
    ~CurveParticleTarget() override = default;

    // rand * 20000 / 32768 for one draw of the run-time generator.
    i32 pick_point() override;
    // The point at index / 20000 of the total length; the parameter within the segment is the
    // length fraction itself. (0, 0) without segments or past the last one; mapped through the
    // transform once one is set.
    Vector2<float> point(i32 index) override;

    // "curves", then "ai_curves", both mandatory. A failure leaves the curves as they were.
    void load(const SkinPath& path) override;

    // Replaces the chain and measures it again.
    void set_segments(std::vector<Bezier> segments);
    void set_transform(const Matrix3& matrix)
    {
        m_transform = matrix;
        m_transformed = true;
    }

    const std::vector<Bezier>& segments() const { return m_segments; }
    const std::vector<float>& lengths() const { return m_lengths; }
    float total_length() const { return m_total_length; }
    bool transformed() const { return m_transformed; }
    const Matrix3& transform() const { return m_transform; }

private:
    std::vector<Bezier> m_segments;
    std::vector<float> m_lengths;
    float m_total_length = 0.0f;
    bool m_transformed = false;
    Matrix3 m_transform;
};

} // namespace tev
