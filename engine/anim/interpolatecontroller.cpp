/*
 * Puts interpolated values on the sprite, one attribute per controller. The base's update hands
 * apply_value the value for the timer's current coefficient, and randomize picks a varied start
 * when a run begins. Alpha, scale and colour overwrite the sprite's attribute, while spin and
 * shift add to its rotation and position.
 */
#include "engine/anim/interpolatecontroller.h"

#include "engine/sprites/sprite.h"

namespace tev {

namespace {

// value = start + (end - start) * variation * rand / 32768, one draw.
float varied(float start, float end, float variation)
{
    // With start 0.2, end 1, variation 0.5 and a draw of 16384, the fraction is 0.25 and the
    // result 0.4.
    return start + (end - start) * (variation * static_cast<float>(crt_rand()) * 3.0517578e-5f);
}

// One draw per channel, in the order r, g, b.
template <class C>
void vary_rgb(C& out, const C& start, const C& end, float variation)
{
    out.r = varied(start.r, end.r, variation);
    out.g = varied(start.g, end.g, variation);
    out.b = varied(start.b, end.b, variation);
}

} // namespace

void AlphaController::apply_value(const float& value, SpriteTimer* timer)
{
    (void)timer;
    if (Sprite* s = sprite())
        s->set_alpha(value);
}

void ScaleController::apply_value(const float& value, SpriteTimer* timer)
{
    (void)timer;
    if (Sprite* s = sprite())
        s->set_scale(value);
}

void SpinController::apply_value(const float& value, SpriteTimer* timer)
{
    const int dt = timer ? timer->delta() : 0;
    const float angle = static_cast<float>(dt) * value * 0.001f;
    if (Sprite* s = sprite())
        s->rotate_by(angle);
}

void ColorController::randomize()
{
    vary_rgb(m_from, m_start_value, m_end_value, m_variation);
    m_from.a = varied(m_start_value.a, m_end_value.a, m_variation);
}

void ColorController::apply_value(const Color& value, SpriteTimer* timer)
{
    (void)timer;
    if (Sprite* s = sprite())
        s->set_color(value);
}

void Color3Controller::randomize()
{
    vary_rgb(m_from, m_start_value, m_end_value, m_variation);
}

void Color3Controller::apply_value(const Color3& value, SpriteTimer* timer)
{
    (void)timer;
    if (Sprite* s = sprite())
        s->set_rgb(value);
}

void ShiftController::apply_value(const Vector2<float>& value, SpriteTimer* timer)
{
    (void)timer;
    // m_last survives a restart: after a run from 0 to 10, a value of 0 in the next run gives a
    // delta of -10 and takes the sprite back.
    const Vector2<float> delta = value - m_last;
    if (Sprite* s = sprite())
        s->set_position(s->position() + delta);
    m_last = value;
}

} // namespace tev
