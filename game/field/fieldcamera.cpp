// The board's feel on the field clock, also while paused: the camera quake that shakes the board in
// straight segments, and the shock waves that push the tokens away from each hit cell.
#include <algorithm>
#include <cmath>

#include "engine/base/crtrand.h"
#include "game/field/field.h"

namespace tev {

void Field::update_camera(int dt)
{
    m_quake = std::max(m_quake - float(dt) * 0.001f, 0.0f);
    if (m_quake > 1.5f) {
        if (m_shake_left <= dt) {
            m_shake = m_shake_target;
            const int a = static_cast<int>((m_quake - 1.5f) * 20.0f);
            const int h = a / 2;
            // The first draw goes to y.
            const int y = rand_below(a) - h;
            const int x = rand_below(a) - h;
            m_shake_target = {x, y};
            m_shake_left = static_cast<int>((m_quake - 1.5f) * 0.6666667f * 20.0f) - dt;
        } else {
            m_shake += (m_shake_target - m_shake) * dt / m_shake_left;
            m_shake_left -= dt;
        }
    } else {
        m_shake = {0, 0};
        m_shake_target = {0, 0};
        m_shake_left = 0;
    }
    follow_head(dt);
}

namespace {

// The kick a wave gives the cell at an offset from its centre, kept for the waves of one shape
// this frame: a strike makes dozens of waves round cell centres, each over the same offsets.
struct RingShape {
    float amplitude = 0.0f, radius = 0.0f, reached = 0.0f, r = 0.0f;
    int span = -1;
    // Per offset: 0 unknown, 1 outside the ring, 2 inside with its kick.
    std::vector<unsigned char> state;
    std::vector<Vector2<float>> kick;

    void use(float a, float rad, float from, float to, int s)
    {
        if (a == amplitude && rad == radius && from == reached && to == r && s == span)
            return;
        amplitude = a;
        radius = rad;
        reached = from;
        r = to;
        span = s;
        state.assign(static_cast<std::size_t>((2 * s + 1) * (2 * s + 1)), 0);
        kick.resize(state.size());
    }
};

} // namespace

void Field::update_waves()
{
    if (m_waves.empty())
        return;
    const Rect<int> active = active_rect();
    // Whether a cell's token takes kicks, asked once a frame and only for cells some ring reaches:
    // a kick changes no answer.
    static thread_local std::vector<Token*> takers;
    static thread_local std::vector<unsigned char> asked;
    static thread_local RingShape shape;
    const std::size_t area = static_cast<std::size_t>(std::max(active.width, 0) * std::max(active.height, 0));
    asked.assign(area, 0);
    takers.resize(area);
    shape.span = -1;
    for (auto it = m_waves.begin(); it != m_waves.end();) {
        Wave& w = *it;
        const float p = w.duration > 0 ? std::min(float(m_time - w.start) / float(w.duration), 1.0f) : 1.0f;
        const float r = p * w.radius;
        // Only the cells the ring can reach this frame.
        const int x0 = static_cast<int>(std::floor((w.centre.x - r) / cell_size));
        const int y0 = static_cast<int>(std::floor((w.centre.y - r) / cell_size));
        const int x1 = static_cast<int>(std::ceil((w.centre.x + r) / cell_size));
        const int y1 = static_cast<int>(std::ceil((w.centre.y + r) / cell_size));
        // A centre on a cell's centre gives the same offsets, in whole cells, to every cell: their
        // kicks come from the shape's table (the same sums, once).
        const Vector2<int> at = pixel_to_cell(w.centre);
        const bool on_cell = cell_to_pixel(at) == w.centre && at.x - x0 <= 64 && x1 - at.x <= 64 &&
                             at.y - y0 <= 64 && y1 - at.y <= 64;
        if (on_cell)
            shape.use(w.amplitude, w.radius, w.reached, r, std::max({at.x - x0, x1 - at.x, at.y - y0, y1 - at.y}));
        for (int y = std::max(y0, active.y); y <= std::min(y1, active.y + active.height - 1); ++y)
            for (int x = std::max(x0, active.x); x <= std::min(x1, active.x + active.width - 1); ++x) {
                Vector2<float> kick;
                unsigned char* known = nullptr;
                if (on_cell) {
                    const std::size_t o = static_cast<std::size_t>((y - at.y + shape.span) * (2 * shape.span + 1) +
                                                                   (x - at.x + shape.span));
                    known = &shape.state[o];
                    if (*known == 1)
                        continue;
                    kick = shape.kick[o];
                }
                if (!known || *known == 0) {
                    const Vector2<float> d = cell_to_pixel({x, y}) - w.centre;
                    const float len = std::sqrt(d.x * d.x + d.y * d.y);
                    const bool inside = w.reached < len && len <= r;
                    if (inside)
                        kick = d * (w.amplitude / len) * (1.0f - len / w.radius);
                    if (known) {
                        *known = inside ? 2 : 1;
                        shape.kick[static_cast<std::size_t>(known - shape.state.data())] = kick;
                    }
                    if (!inside)
                        continue;
                }
                const std::size_t k = static_cast<std::size_t>((y - active.y) * active.width + (x - active.x));
                if (!asked[k]) {
                    asked[k] = 1;
                    const Cell* c = cell_at({x, y});
                    Token* t = c ? c->m_token.get() : nullptr;
                    takers[k] = t && t->can_swap() ? t : nullptr;
                }
                if (Token* t = takers[k])
                    t->m_kick += kick;
            }
        w.reached = r;
        if (m_time > w.start + w.duration)
            it = m_waves.erase(it);
        else
            ++it;
    }
}

} // namespace tev
