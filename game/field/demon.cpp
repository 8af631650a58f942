/*
 * A demon runs through two countdowns, m_wait and then m_fade, and ends by raising m_removed.
 * update() works on one stage per call and checks the target first, so a token that is gone or
 * dying ends the demon before the penalty can fall due. The kill is counted in on_detached(), not
 * in update(), so both endings share it.
 */
#include "game/field/demon.h"

#include <algorithm>

#include "engine/base/crtrand.h"
#include "engine/base/rtti.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "game/field/field.h"

namespace tev {

void Demon::write(BStream& s) const
{
    write_version(s, 0);
    Item::write(s);
    write_shared(s, m_target.lock());
    AutoStream& out = s;
    out << m_wait << m_fade;
}

void Demon::read(BStream& s)
{
    read_version(s, 0);
    Item::read(s);
    SharedPtr<Token> target;
    read_shared(s, target);
    m_target = target;
    m_read_hold = target;
    AutoStream& in = s;
    in >> m_wait >> m_fade;
}

Vector2<float> Demon::position() const
{
    if (const SharedPtr<Token> token = m_target.lock())
        return token->position();
    return m_position;
}

void Demon::on_attached()
{
    Item::on_attached();
    m_wait = 10000 + rand_below(20000);
    m_fade = fade_ms;
}

void Demon::on_detached()
{
    Item::on_detached();
    if (m_field)
        ++m_field->m_demons_killed;
}

void Demon::update(int dt)
{
    Item::update(dt);
    const SharedPtr<Token> token = m_target.lock();
    if (!token || token->m_dying) {
        m_removed = true;
        return;
    }
    // Time left over from one stage is not carried into the next: a wait of 10 with dt 16 ends at
    // -6, and fading starts on the next update.
    if (m_wait > 0) {
        m_wait -= dt;
    } else if (m_fade > 0) {
        m_fade -= dt;
        const Color red(1.0f, 0.0f, 0.0f, 1.0f);
        const Color white(1.0f, 1.0f, 1.0f, 1.0f);
        // The last step may overshoot; the colour stops at red.
        const float left = std::max(static_cast<float>(m_fade), 0.0f) / static_cast<float>(fade_ms);
        if (m_sprite)
            m_sprite->set_color(lerp(red, white, left));
    } else if (!m_removed) {
        // Charged once: m_removed bars this branch if update() runs again before the purge.
        if (m_field)
            m_field->add_elapsed(penalty_ms);
        m_removed = true;
    }
}

} // namespace tev
