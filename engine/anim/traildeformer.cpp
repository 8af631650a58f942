/*
 * Bends a sprite's vertices back along its recent motion. start() measures how far the sprite's
 * corners lie from the pivot, update() keeps a time-ordered queue of world matrices, and deform()
 * turns a vertex's share of that extent into a delay and looks up the matrix of that moment. The
 * extent is measured only in start(), so a later change of distance mode or sprite size needs a
 * new start.
 */
#include "engine/anim/traildeformer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/exception.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

void TrailDeformer::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 1);
    SpriteDeformer::write(s);
    out << m_trail_length << m_sample_interval << m_distance_mode;
}

void TrailDeformer::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 1);
    SpriteDeformer::read(s);
    in >> m_trail_length >> m_sample_interval;
    // A version 0 record has no distance mode, so the current one stays.
    if (version >= 1)
        in >> m_distance_mode;
}

float TrailDeformer::calculate_distance(Vector2<float> p) const
{
    switch (m_distance_mode) {
    case euclidean:
        return std::sqrt(p.x * p.x + p.y * p.y);
    case horizontal:
        return std::fabs(p.x);
    case vertical:
        return std::fabs(p.y);
    default:
        log_error("Unimplemented code in function float __thiscall "
                  "tev::TrailDeformer::calculate_distance(const class tev::Vector2<float> &) const reached.",
                  "traildeformer", 47);
        return 0.0f;
    }
}

void TrailDeformer::start()
{
    SpriteBase::start();
    m_samples.clear();
    Sprite* s = sprite();
    if (!s)
        return;
    // Corners relative to the pivot, the origin deform() measures from. A 100 by 40 sprite with
    // pivot (20, 20) has a euclidean extent of about 82.5 and a horizontal one of 80.
    const Vector2<float> size = s->size();
    const Vector2<float> pivot = s->pivot();
    const Vector2<float> corners[4] = {
        {-pivot.x, size.y - pivot.y},
        {size.x - pivot.x, size.y - pivot.y},
        {size.x - pivot.x, -pivot.y},
        {-pivot.x, -pivot.y},
    };
    m_extent = calculate_distance(corners[0]);
    for (const Vector2<float>& c : corners)
        m_extent = std::max(m_extent, calculate_distance(c));
}

void TrailDeformer::update(const int& time)
{
    SpriteBase::update(time);
    SpriteTimer* timer = effective_timer();
    Sprite* s = sprite();
    if (!timer || !s)
        return;
    const i64 t = timer->elapsed();
    // Within the interval the newest sample takes the new matrix but keeps its time. With interval
    // 10 and a sample at 100, updates up to 110 overwrite it and 111 appends.
    if (!m_samples.empty() && m_samples.back().time >= t - m_sample_interval) {
        m_samples.back().matrix = s->world_matrix();
    } else {
        // Trimming happens only before an append, and makes room so that the queue never exceeds
        // max_samples.
        while (!m_samples.empty() &&
               (m_samples.front().time <= t - m_trail_length || m_samples.size() >= max_samples))
            m_samples.pop_front();
        m_samples.push_back(Sample{static_cast<i32>(t), s->world_matrix()});
    }
    s->invalidate();
}

void TrailDeformer::deform(Vertex& v)
{
    SpriteTimer* timer = effective_timer();
    Sprite* s = sprite();
    if (!timer || !timer->is_started() || !s || m_samples.empty())
        return;
    // No extent in the chosen measure: no delay can be measured, so the vertex stays.
    if (!(m_extent > 0.0f) || !std::isfinite(m_extent))
        return;
    const i64 t = timer->elapsed();
    Matrix3 inverse;
    s->world_matrix().inverse(inverse);
    // Vertices arrive in world space under the current matrix; undoing it gives the sprite's own
    // point, which any older matrix can place.
    const Vector2<float> l = inverse.transform_point(Vector2<float>(v.x, v.y));
    // With extent 100 and trail length 500, a point at distance 50 is delayed by 250; at t = 1000
    // that makes T = 750.
    const double delay = std::round(static_cast<double>(calculate_distance(l) / m_extent * static_cast<float>(m_trail_length)));
    if (!std::isfinite(delay))
        return;
    const double T = static_cast<double>(t) - delay;

    auto it = std::find_if(m_samples.begin(), m_samples.end(),
                           [T](const Sample& sample) { return static_cast<double>(sample.time) >= T; });
    // T is later than the newest sample, as it can be near the pivot: the vertex keeps its present
    // place.
    if (it == m_samples.end())
        return;
    const Vector2<float> p = it->matrix.transform_point(l);
    // The history does not reach further back than this sample, so its matrix is used unblended.
    if (it == m_samples.begin()) {
        v.x = p.x;
        v.y = p.y;
        return;
    }
    const Sample& r = *std::prev(it);
    // Equal times come only from a negative sample interval; there is nothing to blend.
    if (it->time == r.time) {
        v.x = p.x;
        v.y = p.y;
        return;
    }
    // T lies after r and not after it, so f is above 0 and at most 1. For samples at 740 and 760,
    // T = 750 gives 0.5.
    const float f = static_cast<float>((T - r.time) / static_cast<double>(it->time - r.time));
    const Vector2<float> q = r.matrix.transform_point(l);
    const Vector2<float> w = q + (p - q) * f;
    v.x = w.x;
    v.y = w.y;
}

} // namespace tev
