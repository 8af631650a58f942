/*
 * Moves or turns the sprite according to the time its timer advanced. MoveController keeps a
 * running speed that its accelerations change at each update, then shifts the sprite by that speed
 * plus a momentary pull toward a target point. TurnController turns the sprite by its speed. Both
 * run SpriteController's update first and stop there without a timer.
 */
#include "engine/anim/movecontroller.h"

#include <algorithm>
#include <cmath>

#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"

namespace tev {

namespace {
// Radial and tangential accelerations smaller than this count as zero, so on their own they cause
// no target lookup.
constexpr float k_epsilon = 1.1920929e-7f;
} // namespace

// ---------------------------------------------------------------------------------------------
// MoveController

void MoveController::load(const SkinPath& path)
{
    SpriteController::load(path);
    SkinPath p(path);
    static const StrCache k_speed("speed");
    static const StrCache k_acceleration("acceleration");
    read_skin_child(p, k_speed, m_speed);
    read_skin_child(p, k_acceleration, m_acceleration);
}

void MoveController::update(const int& time)
{
    SpriteController::update(time);
    const SpriteTimer* timer = effective_timer();
    if (!timer)
        return;
    // The cap on the step keeps one long frame from throwing the sprite far; dt is in seconds.
    const float dt = static_cast<float>(std::min(timer->delta(), max_step)) * 0.001f;
    // The speed changes before the move: speed 100 with acceleration 50 and dt 0.1 becomes 105 and
    // moves the sprite by 10.5.
    m_speed += m_acceleration * dt;

    Sprite* s = sprite();
    if (!s)
        return;

    Vector2<float> pull(0.0f, 0.0f);
    const bool radial = std::fabs(m_radial_acceleration) >= k_epsilon;
    const bool tangential = std::fabs(m_tangential_acceleration) >= k_epsilon;
    if (radial || tangential || m_attraction_period > 0) {
        if (ParticleTarget* target = ParticleTarget::resolve(m_target)) {
            const Vector2<float> p = target->point(m_target_index);
            const Vector2<float> d = s->world_position() - p;
            // The pull is not added to m_speed, so it does not build up. At distance 50 with a
            // period of 500 it is 100 per second toward the point, and a dt of 0.1 covers 10.
            if (m_attraction_period > 0)
                pull = -d / (static_cast<float>(m_attraction_period) * 0.001f);
            // Standing on the point gives no direction: the radial and tangential terms wait.
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            if (length > 0.0f && std::isfinite(length)) {
                // u points away from the target, so a positive radial acceleration pushes the
                // sprite outwards and a negative one draws it in.
                const Vector2<float> u = d / length;
                if (radial)
                    m_speed += u * (m_radial_acceleration * dt);
                if (tangential)
                    m_speed += Vector2<float>(-u.y, u.x) * (m_tangential_acceleration * dt);
            }
        }
    }
    s->move_by((m_speed + pull) * dt);
}

// ---------------------------------------------------------------------------------------------
// TurnController

void TurnController::update(const int& time)
{
    SpriteController::update(time);
    const SpriteTimer* timer = effective_timer();
    if (!timer)
        return;
    // The step is not capped here: 500 ms at speed 2 turns the sprite by 1.
    const float angle = static_cast<float>(timer->delta()) * 0.001f * m_speed;
    if (Sprite* s = sprite())
        s->rotate_by(angle);
}

} // namespace tev
