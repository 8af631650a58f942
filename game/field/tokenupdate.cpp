// The token's frame: visibility fade, hover shine, the move with its landing bounce, the kick.
#include <algorithm>
#include <cmath>

#include "game/field/field.h"
#include "game/field/token.h"

namespace tev {

namespace {

// Advances a token by one frame of dt milliseconds: update() handles the fade and the shine, then
// either steps the running move or, once one has ended, starts a bounce. move_step() ends a move
// on its target, and land() turns the fall count into a second, short move that move_step()
// carries out in later frames.
float dot(const Vector2<float>& a, const Vector2<float>& b) { return a.x * b.x + a.y * b.y; }

// The "shine" sprite below the token's sprite, not the sprite itself.
Sprite* find_shine(Sprite& sprite)
{
    static const StrCache k_shine("shine");
    for (Sprite* child = sprite.first_child(); child; child = sprite.next_child(child))
        if (Sprite* found = child->find(k_shine, false))
            return found;
    return nullptr;
}

} // namespace

void Token::update(int dt)
{
    const bool was_moving = m_moving;
    Item::update(dt);

    const int visibility = is_visible() ? 2 : 1;
    if (visibility != m_visibility) {
        m_alpha_target = visibility == 2 ? 1.0f : 0.3f;
        m_visibility = visibility;
    }

    // -1 marks a hover as used up, so it gives at most one shine.
    if (m_hovered && m_hover_time != -1 && m_field && m_field->m_time - m_hover_time > 150) {
        if ((sprite_state() & 3u) == 0u)
            set_sprite_state(3, 2);
        m_hover_time = -1;
    }
    if ((sprite_state() & 3u) == 2u) {
        Sprite* shine = find_shine(*m_sprite);
        const SpriteTimer* timer = shine ? shine->timer() : nullptr;
        if (!shine || (timer && timer->is_over())) {
            set_sprite_state(3, 0);
            m_hover_time = -1;
        }
    }

    if (m_fade_time > 0) {
        const float step = static_cast<float>(dt) / static_cast<float>(m_fade_time);
        if (m_alpha_target > m_alpha)
            m_alpha = std::min(m_alpha + step, m_alpha_target);
        else if (m_alpha_target < m_alpha)
            m_alpha = std::max(m_alpha - step, m_alpha_target);
    } else {
        m_alpha = m_alpha_target;
    }

    // A move that arrives in this frame bounces in the next at the earliest.
    if (m_moving)
        move_step(dt);
    else if (!was_moving && m_fall_count > 0)
        land();

    // With dt 20, k is 0.2: a kick of 10 drops to 8 and an offset of 0 rises to 1.6.
    const float k = static_cast<float>(dt) * 0.01f;
    m_kick += (Vector2<float>(0.0f, 0.0f) - m_kick) * k;
    m_kick_offset += (m_kick - m_kick_offset) * k;
}

void Token::move_step(int dt)
{
    const Vector2<float> d = m_target - m_position;
    const float D = dot(d, d);
    if (D > 0.0f) {
        // Only the part of the velocity along d is kept, so a changed target leaves no sideways
        // drift.
        m_velocity = d * (dot(m_velocity, d) / D);
        m_velocity += d * (static_cast<float>(dt) * m_acceleration * 0.001f / std::sqrt(D));
        const float speed = m_velocity.length();
        if (speed > m_max_speed && speed > 0.0f)
            m_velocity = m_velocity * (std::max(m_max_speed, 0.0f) / speed);
    }
    // At speed 600 and dt 16 the step is 9.6: with 10 left the token moves on, with 9 it snaps to
    // the target. A velocity pointing away from the target does not count as arrival while
    // distance remains.
    const Vector2<float> step = m_velocity * (static_cast<float>(dt) * 0.001f);
    // At the target already, the move ends here: stepping would divide by a zero distance.
    if (D > 0.0f && (D > dot(step, step) || dot(m_velocity, d) <= 0.0f)) {
        m_position += step;
    } else {
        m_position = m_target;
        m_moving = false;
        m_landing = true;
        snap_to_cell();
    }
    if (m_landing && m_field)
        mark_moved();
}

void Token::land()
{
    // One unit back along the old velocity gives the bounce a distance to cover; at zero,
    // move_step() would end it at once.
    const float speed = m_velocity.length();
    if (speed > 0.0f)
        m_position -= m_velocity * (1.0f / speed);
    const int c = std::min(m_fall_count, 6);
    // One fall gives 0.4 of m_bounce_speed; six or more give 1.4.
    const float s = static_cast<float>(c + 1) * 0.2f * m_bounce_speed;
    Vector2<float> g(0.0f, 1.0f);
    if (m_field && m_field->m_gravity != Vector2<int>(0, 0)) {
        g = Vector2<float>(static_cast<float>(m_field->m_gravity.x), static_cast<float>(m_field->m_gravity.y));
        g = g * (1.0f / g.length());
    }
    start_move(true, Field::cell_to_pixel(m_cell), g * -s, s, m_bounce_acceleration);
    m_fall_count = 0;
}

} // namespace tev
