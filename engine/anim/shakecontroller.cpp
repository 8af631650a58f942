/*
 * Moves sprites without keyframes, by random jitter in one controller and by reaction to the
 * sprite's own motion in the other. On each update the shake moves a stored offset toward a drawn
 * target and adds just that change to the sprite, so the offset stays the amount revert has to
 * take off. The splash compares world position and timer time with the last sample it kept, then
 * blends scale and rotation toward what the motion gives. Both leave the base part of their record
 * and unclaimed properties to SpriteController.
 */
#include "engine/anim/shakecontroller.h"

#include <climits>
#include <cmath>

#include "engine/base/crtrand.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"

namespace tev {

namespace {

// v limited to -h..h. The half-width is taken by its size, so that an amplitude given negative
// still bounds the offsets instead of inverting the range.
float clamp_half(float v, float h)
{
    h = std::fabs(h);
    return v < -h ? -h : (v > h ? h : v);
}

// Each axis is limited by itself, so the bound is a box and not a circle.
Vector2<float> clamp_half(Vector2<float> v, Vector2<float> h) { return {clamp_half(v.x, h.x), clamp_half(v.y, h.y)}; }

// A value in [-m/2, m/2).
float draw_offset(float m) { return static_cast<float>(crt_rand()) * m * (1.0f / 32768.0f) - m * 0.5f; }

} // namespace

// ---------------------------------------------------------------------------------------------
// ShakeController

void ShakeController::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 1);
    SpriteController::write(s);
    out << m_period << m_shift_amplitude << m_roll_amplitude;
}

void ShakeController::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 1);
    SpriteController::read(s);
    in >> m_period >> m_shift_amplitude;
    // A version 0 record ends before the roll, so m_roll_amplitude keeps the value it had before
    // the read.
    if (version >= 1)
        in >> m_roll_amplitude;
}

void ShakeController::load(const SkinPath& path)
{
    SpriteController::load(path);
    SkinPath p(path);
    static const StrCache k_period("period");
    static const StrCache k_shift("shift_amplitude");
    static const StrCache k_roll("roll_amplitude");
    read_skin_child(p, k_period, m_period);
    read_skin_child(p, k_shift, m_shift_amplitude);
    read_skin_child(p, k_roll, m_roll_amplitude);
}

void ShakeController::start()
{
    SpriteController::start();
    // What was already added becomes part of the sprite's pose, and a later revert no longer takes
    // it off. To restart from the rest pose, call revert first.
    m_shift_offset = Vector2<float>();
    m_roll_offset = 0.0f;
    m_shift_target = Vector2<float>();
    m_roll_target = 0.0f;
    draw_shift_target();
    draw_roll_target();
}

void ShakeController::draw_shift_target()
{
    // y is drawn before x; swapping the lines would give the axes each other's numbers from the
    // same random sequence.
    m_shift_target.y = draw_offset(m_shift_amplitude.y);
    m_shift_target.x = draw_offset(m_shift_amplitude.x);
}

void ShakeController::draw_roll_target() { m_roll_target = draw_offset(m_roll_amplitude); }

void ShakeController::update(const int& time)
{
    SpriteController::update(time);
    step();
}

void ShakeController::step()
{
    SpriteTimer* timer = effective_timer();
    if (!timer)
        return;
    Sprite* s = sprite();
    const Vector2<float> A = m_shift_amplitude;
    const float R = m_roll_amplitude;
    // A period of 0 or less would make the steps infinite or negative.
    const float P = static_cast<float>(m_period >= min_period ? m_period : min_period);
    const float dt = static_cast<float>(timer->delta());
    const Vector2<float> half = A * 0.5f;

    // The amplitude may have been lowered since the draw, which leaves the target outside the new
    // box.
    m_shift_target = clamp_half(m_shift_target, half);
    // The largest move in this step is A * dt / P: amplitude 1, period 100 and delta 20 allow 0.2.
    const Vector2<float> limit = A * (1.0f / (P * 0.001f)) * (dt * 0.001f);
    const Vector2<float> d = clamp_half(m_shift_target - m_shift_offset, limit);
    // Bounding the sum pulls an offset left outside a reduced box back to its edge at once, even
    // beyond the step limit.
    const Vector2<float> n = clamp_half(m_shift_offset + d, half);
    // Taken from the bounded result and not from d, so that the sprite moves by exactly what the
    // stored offset gains.
    const Vector2<float> c = n - m_shift_offset;
    // Both axes must have stopped before a new target is drawn; one that arrives early waits. A
    // delta of 0 also lands here, and the sprite does not shift in such a step.
    if (c.x == 0.0f && c.y == 0.0f) {
        draw_shift_target();
    } else {
        m_shift_offset = n;
        if (s)
            s->set_position(s->position() + c);
    }

    // The roll follows the same scheme with its own target, so it redraws independently of the
    // shift.
    m_roll_target = clamp_half(m_roll_target, R * 0.5f);
    const float r = (dt / (P * 0.001f)) * R * 0.001f;
    const float dr = clamp_half(normalize_angle(m_roll_target - m_roll_offset), r);
    const float nr = clamp_half(m_roll_offset + dr, R * 0.5f);
    const float cr = nr - m_roll_offset;
    if (cr == 0.0f) {
        draw_roll_target();
        return;
    }
    m_roll_offset = nr;
    if (s)
        s->set_rotation(s->rotation() + cr);
}

void ShakeController::revert()
{
    // Subtracting keeps movement that others gave the sprite. A second call takes off 0, and since
    // the targets stay, the next step shakes on from the rest pose.
    if (Sprite* s = sprite()) {
        s->set_position(s->position() - m_shift_offset);
        s->set_rotation(s->rotation() - m_roll_offset);
    }
    m_shift_offset = Vector2<float>();
    m_roll_offset = 0.0f;
}

void ShakeController::property(int op, int id, void* data)
{
    if (answer<float>(
            op, id, data, SP_SHAKE_PERIOD, "Shake Period", 1,
            [this](float* out) { *out = static_cast<float>(m_period) * 0.001f; },
            [this](const float* in) {
                // Seconds become whole milliseconds: 0.0125 gives 12, while 0.004 gives 4 and is
                // raised to 10. The bounds are checked before the cast, which is undefined for NaN
                // or values beyond i32. set_period stores unchecked, so step applies the minimum
                // again.
                const double ms = std::trunc(static_cast<double>(*in) * 1000.0);
                if (std::isnan(ms) || ms < min_period)
                    m_period = min_period;
                else
                    m_period = ms > INT_MAX ? INT_MAX : static_cast<i32>(ms);
            }))
        return;
    if (answer<float>(
            op, id, data, SP_SHAKE_SHIFT, "Shake Shift", 2,
            [this](float* out) { out[0] = m_shift_amplitude.x, out[1] = m_shift_amplitude.y; },
            [this](const float* in) {
                // fmax returns its other operand for NaN, so NaN becomes 0 just as negative
                // amplitudes do.
                m_shift_amplitude = Vector2<float>(std::fmax(in[0], 0.0f), std::fmax(in[1], 0.0f));
            }))
        return;
    if (answer<float>(
            op, id, data, SP_SHAKE_ROLL, "Shake Roll", 1, [this](float* out) { *out = m_roll_amplitude; },
            [this](const float* in) { m_roll_amplitude = *in; }))
        return;
    SpriteController::property(op, id, data);
}

// ---------------------------------------------------------------------------------------------
// SplashController

void SplashController::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 0);
    SpriteController::write(s);
    out << m_normal_speed << m_smoothness;
}

void SplashController::read(BStream& s)
{
    AutoStream& in = s;
    read_version(s, 0);
    SpriteController::read(s);
    in >> m_normal_speed >> m_smoothness;
}

void SplashController::start()
{
    // The reference sample must be set before the base start, whose apply would otherwise measure
    // from the previous run.
    if (Sprite* s = sprite())
        m_last_position = s->world_position();
    m_last_time = 0;
    SpriteController::start();
}

void SplashController::apply()
{
    SpriteTimer* timer = effective_timer();
    Sprite* s = sprite();
    if (!timer || !s)
        return;
    const Vector2<float> p = s->world_position();
    const i32 now = timer->time();
    // The sum is widened so that it cannot overflow. Passing this test also keeps dt above 0 for
    // the division below. After the timer goes back, nothing happens until it is again more than
    // 20 past the old sample.
    if (static_cast<i64>(now) <= static_cast<i64>(m_last_time) + 20)
        return;
    const Vector2<float> d = p - m_last_position;
    const float dt = static_cast<float>(static_cast<i64>(now) - m_last_time);
    // Without a normal speed there is no measure for the stretch.
    if (m_normal_speed != 0.0f) {
        // Speed per second relative to the normal speed: 10 units in 50 ms at normal speed 100
        // give k = 2. From scale 1 with smoothness 0.25, sx becomes 1.25.
        const float k = d.length() * (1.0f / m_normal_speed) / (dt * 0.001f);
        const float sx = std::fmax(1.0f, s->scale().x + (k - s->scale().x) * m_smoothness);
        s->set_scale(Vector2<float>(sx, 1.0f));
    }
    // A resting sprite has no direction; atan2(0, 0) would turn it toward angle 0.
    if (d.x != 0.0f || d.y != 0.0f) {
        const float delta = normalize_angle(std::atan2(d.y, d.x) - s->rotation());
        s->set_rotation(s->rotation() + delta * m_smoothness);
    }
    // Skipped calls leave the sample alone, so short frames add up: at 16 ms each, every second
    // one is measured over 32 ms.
    m_last_position = p;
    m_last_time = now;
}

void SplashController::property(int op, int id, void* data)
{
    if (answer<float>(
            op, id, data, SP_NORMAL_SPEED, "Normal Speed", 1, [this](float* out) { *out = m_normal_speed; },
            [this](const float* in) { m_normal_speed = *in; }))
        return;
    if (answer<float>(
            op, id, data, SP_SPLASH_SMOOTHNESS, "Splash Smoothness", 1,
            [this](float* out) { *out = m_smoothness; }, [this](const float* in) { m_smoothness = *in; }))
        return;
    SpriteController::property(op, id, data);
}

} // namespace tev
