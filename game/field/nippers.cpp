/*
 * Carries the nippers through a walk driven by the field's clock. start puts the item on a cell
 * and calls step, which hits the ice there, settles a direction and stamps the time, or marks the
 * item removed. update then slides the drawn position toward the next cell and, once the step time
 * has passed, moves the cell on and calls step again.
 */
#include "game/field/nippers.h"

#include <numbers>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "game/data/gamerecords.h"
#include "game/data/profile.h"
#include "game/field/field.h"

namespace tev {

namespace {

// The nippers level's turn limit (param2) and step time (param3); none without a profile.
PowerupLevel nippers_level()
{
    const Profile* profile = Profile::current();
    return profile ? profile->powerup_level_info(pu_nippers) : PowerupLevel{};
}

bool iced(const Field& f, const Vector2<int>& at)
{
    const SharedPtr<Cell> c = f.cell(at);
    return c && c->m_ice > 0;
}

} // namespace

void Nippers::write(BStream& s) const
{
    write_version(s, 0);
    Item::write(s);
    AutoStream& out = s;
    out << m_walk_position << m_angle << m_step_start << m_cell << m_direction << m_turns;
}

void Nippers::read(BStream& s)
{
    read_version(s, 0);
    Item::read(s);
    AutoStream& in = s;
    in >> m_walk_position >> m_angle >> m_step_start >> m_cell >> m_direction >> m_turns;
}

void Nippers::start(const Vector2<int>& cell)
{
    m_cell = cell;
    m_direction = -1;
    m_walk_position = Field::cell_to_pixel(cell);
    m_step_start = -1;
    m_turns = 0;
    step();
}

void Nippers::step()
{
    if (!m_field || !m_field->cell(m_cell)) {
        m_removed = true;
        return;
    }
    // The cut comes before the search, and only neighbouring cells are searched, so the cell just
    // cut is never a candidate.
    if (iced(*m_field, m_cell))
        m_field->hit_cell(m_cell, 1, 1);
    std::vector<int> ways;
    auto choose = [&] {
        if (ways.empty()) {
            m_removed = true;
            return false;
        }
        m_direction = ways[static_cast<std::size_t>(rand_below(static_cast<int>(ways.size())))];
        return true;
    };
    if (m_direction == -1) {
        for (int d = 0; d < 4; ++d)
            if (iced(*m_field, m_cell + direction(d)))
                ways.push_back(d);
        if (!choose())
            return;
        m_turns = 1;
    } else if (!iced(*m_field, m_cell + direction(m_direction))) {
        // The first direction already counted as 1, so with a param2 of 3 two changes pass (2,
        // then 3) and the next, making 4, removes the item. Going straight on skips this branch
        // and costs nothing.
        if (++m_turns > nippers_level().m_param2) {
            m_removed = true;
            return;
        }
        // Never straight on (it has no ice) and never back.
        for (int d = 0; d < 4; ++d)
            if (d != m_direction && d != (m_direction + 2) % 4 && iced(*m_field, m_cell + direction(d)))
                ways.push_back(d);
        if (!choose())
            return;
    }
    m_step_start = m_field->m_time;
    m_angle = float(m_direction) * std::numbers::pi_v<float> / 2.0f;
}

void Nippers::update(int dt)
{
    Item::update(dt);
    if (m_step_start == -1 || !m_field || m_removed)
        return;
    const int step_time = nippers_level().m_param3;
    const float t = step_time > 0 ? float(m_field->m_time - m_step_start) / float(step_time) : 1.0f;
    const Vector2<float> from = Field::cell_to_pixel(m_cell);
    const Vector2<float> to = Field::cell_to_pixel(m_cell + direction(m_direction));
    // One cell at most per update, even with a step time of 0. Time past the end is not carried
    // over: a 200 ms step noticed at 215 starts the next one at 215.
    if (t >= 1.0f) {
        m_cell = m_cell + direction(m_direction);
        m_walk_position = to;
        m_step_start = -1;
        step();
        return;
    }
    m_walk_position = from + (to - from) * t;
}

} // namespace tev
