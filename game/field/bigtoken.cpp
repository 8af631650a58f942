/*
 * Makes one token occupy a rectangle of cells and act as a unit. Entering and leaving go through
 * Token, with the cells beyond the anchor handled by for_each_other_cell, so the existing covered
 * cells share one token. A Lock adds a check on each update that looks for plates around it and
 * destroys it when none is left.
 */
#include "game/field/bigtoken.h"

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"
#include "game/field/cell.h"
#include "game/field/field.h"

namespace tev {

template <class F>
void BigToken::for_each_other_cell(F&& f) const
{
    if (!m_field)
        return;
    for (int y = 0; y < m_dims.y; ++y)
        for (int x = 0; x < m_dims.x; ++x)
            if (x != 0 || y != 0)
                if (const SharedPtr<Cell> cell = m_field->cell(m_cell + Vector2<int>(x, y)))
                    f(*cell);
}

void BigToken::write(BStream& s) const
{
    write_version(s, 0);
    Token::write(s);
}

void BigToken::read(BStream& s)
{
    read_version(s, 0);
    Token::read(s);
}

void BigToken::load(const SkinPath& path)
{
    Token::load(path);
    SkinPath p(skin_path());
    static const StrCache k_dims("dims");
    static const StrCache k_explosion("explosion");
    read_skin_child(p, k_dims, m_dims);
    read_skin_child(p, k_explosion, m_explosion);
}

Vector2<float> BigToken::sprite_position() const
{
    // Half a cell for each cell beyond the first: 2x2 adds (26, 26) to the anchor's position.
    return Token::sprite_position() + Vector2<float>(static_cast<float>(m_dims.x - 1) * 26.0f,
                                                     static_cast<float>(m_dims.y - 1) * 26.0f);
}

bool BigToken::can_fall() const
{
    if (!Token::can_fall() || !m_field)
        return false;
    const Vector2<int> g = m_field->m_gravity;
    for (int y = 0; y < m_dims.y; ++y) {
        for (int x = 0; x < m_dims.x; ++x) {
            const SharedPtr<Cell> below = m_field->cell(m_cell + Vector2<int>(x, y) + g);
            // Its own cells count as free. A 2x2 token at (3, 4) under gravity (0, 1) looks at
            // rows 5 and 6; row 5 holds the token itself, so row 6 decides.
            if (!below || (below->m_token && below->m_token.get() != this))
                return false;
        }
    }
    return true;
}

void BigToken::enter_cell()
{
    Token::enter_cell();
    for_each_other_cell([this](Cell& cell) { cell.set_token(this); });
}

void BigToken::leave_cell()
{
    // The loop counts from m_cell, so it runs while the anchor is still in place, in the reverse
    // order of enter_cell.
    for_each_other_cell([this](Cell& cell) { cell.release_token(this); });
    Token::leave_cell();
}

void BigToken::destroy(int group)
{
    if (m_explosion && m_field) {
        if (m_explosion->position() != position())
            m_explosion->set_position(position());
        m_explosion->set_transient(true);
        m_field->m_layers[0].add_child(m_explosion);
    }
    Token::destroy(group);
}

void Lock::write(BStream& s) const
{
    write_version(s, 0);
    BigToken::write(s);
}

void Lock::read(BStream& s)
{
    read_version(s, 0);
    BigToken::read(s);
}

bool Lock::held_closed() const
{
    if (!m_field)
        return false;
    // The bounds reach one cell past each side, corners included: a 2x1 lock at (5, 5) scans x 4
    // to 7 and y 4 to 6, ten cells without its own two.
    for (int y = m_cell.y - 1; y <= m_cell.y + m_dims.y; ++y) {
        for (int x = m_cell.x - 1; x <= m_cell.x + m_dims.x; ++x) {
            const bool covered = x >= m_cell.x && x < m_cell.x + m_dims.x && y >= m_cell.y && y < m_cell.y + m_dims.y;
            if (covered)
                continue;
            const SharedPtr<Cell> cell = m_field->cell({x, y});
            if (cell && cell->m_plate > 0)
                return true;
        }
    }
    return false;
}

void Lock::update(int dt)
{
    Token::update(dt);
    if (m_dying || m_removed || held_closed())
        return;
    // Set before destroy so that a later update returns early and does not open the lock twice.
    m_dying = true;
    destroy(1);
}

} // namespace tev
