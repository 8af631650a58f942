#include "engine/anim/curvetarget.h"

#include <utility>

#include "engine/base/crtrand.h"
#include "engine/base/strcache.h"
#include "engine/base/tstream.h"

namespace tev {

i32 CurveParticleTarget::pick_point() { return rand_below(index_count); }

Vector2<float> CurveParticleTarget::point(i32 index)
{
    if (m_segments.empty())
        return {};
    // Float products in this order: index 6000 of lengths 30 and 70 lands on 30 exactly.
    float d = static_cast<float>(index) * m_total_length * 5e-5f;
    if (d > m_total_length)
        d = m_total_length;
    std::size_t i = 0;
    for (; i < m_lengths.size(); ++i) {
        if (d - m_lengths[i] < 0.0f)
            break;
        d -= m_lengths[i];
    }
    if (i >= m_lengths.size())
        return {};
    // The walk stops only where the length exceeds what is left, so it is above 0 here.
    Vector2<float> p = m_segments[i].point(d / m_lengths[i]);
    if (m_transformed)
        p = m_transform.transform_point(p);
    return p;
}

void CurveParticleTarget::load(const SkinPath& path)
{
    static const StrCache k_curves("curves");
    static const StrCache k_ai_curves("ai_curves");
    // Read whole before anything changes: a half-read chain would leave lengths and segments apart.
    std::vector<Bezier> segments;
    std::string text;
    read_skin_child(path, k_curves, text);
    {
        StringStream s(text);
        read_bezier_list(s.stream(), segments);
    }
    read_skin_child(path, k_ai_curves, text);
    {
        StringStream s(text);
        read_curve_path(s.stream(), segments);
    }
    set_segments(std::move(segments));
}

void CurveParticleTarget::set_segments(std::vector<Bezier> segments)
{
    m_segments = std::move(segments);
    m_lengths.clear();
    m_lengths.reserve(m_segments.size());
    m_total_length = 0.0f;
    for (const Bezier& b : m_segments) {
        m_lengths.push_back(b.length());
        m_total_length += m_lengths.back();
    }
}

} // namespace tev
