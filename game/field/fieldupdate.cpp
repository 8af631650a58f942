// The field's frame: the play rules in their fixed order, then what runs even while paused or
// after the end (the fly-in and fall-out, the light sweep, the effect layers).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/app/mainframe.h"
#include "game/field/field.h"

namespace tev {

namespace {

constexpr int k_max_step = 40;
constexpr int k_spares_a_frame = 4;
constexpr int k_sweep_in_ms = 1250;
constexpr int k_sweep_out_ms = 1000;

// Calls f(cell, x, y) for every cell of the table, rows outer.
template <class F>
void for_each_cell(Field& field, F f)
{
    const int stride = field.m_grid.x;
    if (stride <= 0)
        return;
    for (std::size_t k = 0; k < field.m_cells.size(); ++k)
        if (Cell* c = field.m_cells[k].get())
            f(*c, static_cast<int>(k) % stride, static_cast<int>(k) / stride);
}

} // namespace

void Field::update(int dt, bool paused)
{
    if (dt <= 0)
        return;
    dt = std::min(dt, k_max_step);
    m_time += dt;
    m_frame_events = 0;
    if (!paused) {
        update_items(dt);
        // Tested once: a rule that ends the level lets the others of this frame still run.
        // The liana rules go between the match step and gravity.
        if (m_state < gs_fail) {
            match_step(dt);
            update_liana(dt);
            apply_gravity();
            check_progress();
            purge_items();
            update_road(dt);
        }
        start_due_talks();
    }
    update_motion(dt);
    update_camera(dt);
    update_waves();
    preview_powerup();
    update_sweep();
    play_event_sounds();
    SpriteBase::tick(m_layers[0], m_time);
    SpriteBase::tick(m_layers[1], clock_ms());
    // A frame that made no token, hit nothing and added no effect makes spares for the next
    // refill, a few at a time.
    if (!paused && m_state < gs_fail && m_frame_events == 0)
        stock_spare_tokens(k_spares_a_frame);
}

void Field::update_motion(int dt)
{
    if (m_state == gs_fly_in) {
        bool arrived = true;
        for_each_cell(*this, [&](Cell& c, int x, int y) {
            const Vector2<float> home = cell_to_pixel({x, y});
            const Vector2<float> to = home - c.m_position;
            const float dist = std::sqrt(to.x * to.x + to.y * to.y);
            if (dist < FLT_EPSILON) {
                c.set_position(home);
                c.set_scale(1.0f);
                return;
            }
            arrived = false;
            const float step = float(dt);
            c.set_position(dist <= step ? home : c.m_position + Vector2<float>(to.x * step / dist, to.y * step / dist));
            c.set_scale(1.0f + 0.002f * dist);
        });
        if (arrived) {
            for_each_cell(*this, [](Cell& c, int, int) { c.blink(); });
            set_state(gs_border_in);
        }
    }
    if (m_falling) {
        const int span = m_size.y * 50;
        const int elapsed = m_time - m_state_time;
        // A board without rows has no delays to wait for.
        const float share = span > 0 ? float(elapsed) / float(span) : std::numeric_limits<float>::infinity();
        for_each_cell(*this, [&](Cell& c, int, int) {
            if (c.m_falling || c.m_fall_delay <= share)
                c.fall(dt);
        });
        if (m_state == gs_fall_out && elapsed > span + 250)
            set_state(gs_gone);
        if (elapsed > 3000)
            m_falling = false;
    }
}

void Field::update_sweep()
{
    if (m_state != gs_border_in && m_state != gs_border_out)
        return;
    const bool in = m_state == gs_border_in;
    const int duration = in ? k_sweep_in_ms : k_sweep_out_ms;
    const int elapsed = m_time - m_state_time;
    float t = std::clamp(float(elapsed) / float(duration), 0.0f, 1.0f);
    const int w = m_window.x;
    const int v = m_window.y;
    int rows = v;
    if (!in) {
        t = 1.0f - t;
        rows = v + w - 2;
    }
    const float k = float(rows) * t;
    const int k0 = static_cast<int>(k);
    const float f = k - float(k0);
    for (std::size_t i = 0; i < m_light.size() && w > 0; ++i) {
        const int x = static_cast<int>(i) % w;
        const int y = static_cast<int>(i) / w;
        // Sweeping in, odd columns lag two rows; sweeping out, a diagonal from the right.
        const int depth = in ? y + 2 * (x % 2) : y + (w - 1 - x);
        if (depth > k0 + 3)
            m_light[i] = 0.0f;
        else if (depth <= k0)
            m_light[i] = 1.0f;
        else
            m_light[i] = (float(k0 - depth + 3) + f) / 3.0f;
    }
    if (elapsed < duration)
        return;
    if (in)
        set_state(gs_play);
    else if (m_rules != gr_trail)
        set_state(gs_fall_out);
}

} // namespace tev
