/*
 * Makes a token wander: once the field's play time reaches a stored deadline, an update tries to
 * swap it with a random neighbour.
 */
#include "game/field/bug.h"

#include "engine/base/crtrand.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "game/field/field.h"

namespace tev {

namespace {

constexpr int k_move_interval = 500;

} // namespace

void Bug::write(BStream& s) const
{
    write_version(s, 0);
    Token::write(s);
    AutoStream& out = s;
    out << m_direction << m_next_move;
}

void Bug::read(BStream& s)
{
    read_version(s, 0);
    Token::read(s);
    AutoStream& in = s;
    in >> m_direction >> m_next_move;
}

float Bug::angle() const { return static_cast<float>(m_direction) * 1.5707964f; }

void Bug::update(int dt)
{
    Token::update(dt);
    // The play time stands still once the level is over, and so does the bug.
    if (!m_field || m_field->m_state >= gs_fail)
        return;
    // -1 means no deadline yet: a swap at 2000 followed by an update at 2016 sets the next one to
    // 2516.
    if (m_next_move == -1) {
        m_next_move = m_field->m_elapsed + k_move_interval;
        return;
    }
    if (m_next_move > m_field->m_elapsed)
        return;
    const Vector2<int> target = m_cell + direction(rand_below(4));
    const SharedPtr<Cell> c = m_field->cell(target);
    // The deadline stays passed, so the next update tries another random direction without a new
    // wait.
    if (!c || !c->m_token || !c->m_token->can_swap())
        return;
    m_field->swap(m_cell, target, false);
    m_next_move = -1;
}

} // namespace tev
