// The field's geometry: cells to pixels and back, the view and active rectangles, the light of
// the view window, and the level's mission and fighters.
#include "game/field/field.h"
#include "game/field/head.h"

#include "game/data/gamedata.h"

namespace tev {

namespace {

// v / 52 rounded half away from zero: add 0.5 with the value's sign, then truncate.
int to_cell(float v)
{
    // For -30 the quotient is about -0.58; adding -0.5 gives -1.08, which truncates to -1. Adding
    // +0.5 instead would give 0.
    const float q = v * (1.0f / Field::cell_size);
    const float half = q > 0.0f ? 0.5f : (q < 0.0f ? -0.5f : 0.0f);
    return static_cast<int>(q + half);
}

} // namespace

Vector2<float> Field::cell_to_pixel(const Vector2<int>& cell)
{
    // This point is the cell's centre, not its corner, which is why pixel_to_cell rounds to the
    // nearest cell.
    return {float(cell.x) * cell_size, float(cell.y) * cell_size};
}

Vector2<int> Field::pixel_to_cell(const Vector2<float>& pixel) { return {to_cell(pixel.x), to_cell(pixel.y)}; }

SharedPtr<Cell> Field::cell(const Vector2<int>& at) const
{
    // Each axis is checked by itself: an x past the row's end would otherwise index into the next
    // row. Callers may therefore probe neighbours off the table and get null, as for a hole.
    if (at.x < 0 || at.y < 0 || at.x >= m_grid.x || at.y >= m_grid.y)
        return nullptr;
    const std::size_t index = static_cast<std::size_t>(at.y) * static_cast<std::size_t>(m_grid.x) +
                              static_cast<std::size_t>(at.x);
    return index < m_cells.size() ? m_cells[index] : nullptr;
}

Rect<int> Field::view_rect() const
{
    const Vector2<int> c = pixel_to_cell(m_view_point + screen_centre);
    // The halves are whole numbers, 11 and 8, so the view spans c.x - 11 to c.x + 10 and c.y - 8
    // to c.y + 8. It isn't clipped to the table.
    return {c.x - 22 / 2, c.y - 17 / 2, 22, 17};
}

Rect<int> Field::active_rect() const
{
    if (m_rules != gr_trail)
        return {0, 0, m_size.x, m_size.y};
    const Vector2<int> c = road_view_cell();
    return {c.x - 8, c.y - 5, 17, 11};
}

Vector2<int> Field::road_view_cell() const
{
    // Looks two cells ahead of the head; once the head is gone, a cell near the board's middle
    // stands in.
    if (const SharedPtr<Head> head = m_head.lock())
        return head->m_cell + direction(head->m_direction) * 2;
    return {m_size.x / 2 + 1, m_size.y / 2 + 1};
}

float* Field::light_at(const Vector2<int>& at)
{
    // The light is stored relative to the view's top left cell, so the same entry serves another
    // cell once the view moves.
    const Rect<int> r = view_rect();
    const Vector2<int> d{at.x - r.x, at.y - r.y};
    if (d.x < 0 || d.y < 0 || d.x >= m_window.x || d.y >= m_window.y)
        return nullptr;
    return &m_light[static_cast<std::size_t>(d.y) * static_cast<std::size_t>(m_window.x) + static_cast<std::size_t>(d.x)];
}

bool Field::is_inside(const Vector2<float>& point) const
{
    // The outline is kept in view coordinates, so the board point is shifted by the view point
    // first.
    const Vector2<float> p = point - m_view_point;
    for (const Rect<float>& r : m_outline)
        if (r.contains(p))
            return true;
    return false;
}

MissionData& Field::mission() const { return GameData::mission(m_level); }

const MissionPrize* Field::prize(int index) const
{
    const MissionData& m = mission();
    if (index < 0 || static_cast<std::size_t>(index) >= m.m_prizes.size())
        return nullptr;
    return &m.m_prizes[static_cast<std::size_t>(index)];
}

} // namespace tev
