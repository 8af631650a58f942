/*
 * Growing and shrinking both hang on one time mark. update() sets it on the first update that sees
 * a border state, and scale() turns the field time since then into a factor from 0 to 1. The mark
 * is dropped between the two border states, so that the going can start a span of its own.
 */
#include "game/field/decor.h"

#include <algorithm>

#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/skin/skinreader.h"
#include "game/field/field.h"

namespace tev {

namespace {

// scale() holds the same span as the factor 0.0025, which is 1 / 400; change both together.
constexpr int k_grow_time = 400;

bool is_border_state(GameState state) { return state == gs_border_in || state == gs_border_out; }

} // namespace

void Decor::write(BStream& s) const
{
    write_version(s, 0);
    Item::write(s);
    AutoStream& out = s;
    out << m_angle;
}

void Decor::read(BStream& s)
{
    read_version(s, 0);
    Item::read(s);
    AutoStream& in = s;
    in >> m_angle;
}

void Decor::shift(const Vector2<int>& cells)
{
    m_position += Vector2<float>(cells.x * Field::cell_size, cells.y * Field::cell_size);
}

Vector2<float> Decor::scale() const
{
    const GameState state = m_field ? m_field->m_state : gs_play;
    if (!is_border_state(state))
        return m_scale;
    if (m_mark == -1)
        return state == gs_border_in ? Vector2<float>(0.0f, 0.0f) : Vector2<float>(1.0f, 1.0f);
    // 100 ms after the mark t is 0.25: a quarter of m_scale coming in, three quarters going.
    const float t = std::clamp((m_field->m_time - m_mark) * 0.0025f, 0.0f, 1.0f);
    return m_scale * (state == gs_border_in ? t : 1.0f - t);
}

bool Decor::is_drawn() const
{
    // The range relies on the order of GameState: a state listed between the two border states
    // counts as shown.
    return Item::is_drawn() && m_field->m_state >= gs_border_in && m_field->m_state <= gs_border_out;
}

void Decor::update(int dt)
{
    Item::update(dt);
    if (!m_field)
        return;
    const GameState state = m_field->m_state;
    const int now = m_field->m_time;
    // A mark still left from the coming in would put t at 1 straight away, and the decoration
    // would vanish as the going starts; hence the reset in the other branch.
    if (m_mark == -1 && is_border_state(state))
        m_mark = now;
    else if (m_mark != -1 && !is_border_state(state) && now - m_mark >= k_grow_time)
        m_mark = -1;
}

void Decor::load(const SkinPath& path)
{
    Item::load(path);
    static const StrCache k_bottom("bottom");
    read_skin_child(skin_path(), k_bottom, m_bottom);
    if (m_size == Vector2<float>(0.0f, 0.0f) && m_sprite) {
        m_size = m_sprite->size();
        m_sprite->center_pivot();
    }
}

} // namespace tev
