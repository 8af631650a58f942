// The level editor's changes to the board: cells added and removed, roads reshaped, the board
// cropped or grown, single items taken off. They keep the table, the items and the road in step.
#include <algorithm>
#include <functional>

#include "game/field/field.h"

namespace tev {

namespace {

bool in_table(const Vector2<int>& grid, const Vector2<int>& at)
{
    return at.x >= 0 && at.y >= 0 && at.x < grid.x && at.y < grid.y;
}

} // namespace

void Field::create_cell(const Vector2<int>& at)
{
    if (!in_table(m_grid, at))
        return;
    SharedPtr<Cell>& entry = m_cells[static_cast<std::size_t>(at.y * m_grid.x + at.x)];
    if (entry)
        return;
    entry = SharedPtr<Cell>(new Cell);
    entry->set_position(cell_to_pixel(at));
}

void Field::remove_cell(const Vector2<int>& at)
{
    if (!in_table(m_grid, at))
        return;
    SharedPtr<Cell>& entry = m_cells[static_cast<std::size_t>(at.y * m_grid.x + at.x)];
    if (!entry)
        return;
    if (entry->m_token)
        remove_item(entry->m_token.get());
    entry = nullptr;
    for_each_cell_in({at.x - 1, at.y - 1, 3, 3}, [this](const Vector2<int>& p) { update_road_shape(p); });
}

void Field::update_road_shape(const Vector2<int>& at)
{
    const SharedPtr<Cell> c = cell(at);
    if (!c || c->m_road == 0)
        return;
    int mask = 0;
    int roads = 0;
    for (int d = 0; d < 4; ++d) {
        const SharedPtr<Cell> next = cell(at + direction(d));
        if (next && next->m_road != 0) {
            mask |= 1 << d;
            ++roads;
        }
    }
    if (roads == 1 && at != m_start)
        mask |= 16;
    c->set_road(mask == 0 ? 16 : mask);
}

void Field::for_each_cell_in(const Rect<int>& r, const std::function<void(const Vector2<int>&)>& f)
{
    if (!f)
        throw std::bad_function_call();
    Rect<int> inside(0, 0, m_grid.x, m_grid.y);
    inside.intersect(r);
    for (int y = inside.y; y < inside.bottom(); ++y)
        for (int x = inside.x; x < inside.right(); ++x)
            if (m_cells[static_cast<std::size_t>(y * m_grid.x + x)])
                f({x, y});
}

void Field::crop(const Rect<int>& rect)
{
    Rect<int> r = rect;
    // The editor's empty selection (0, 0, -1, -1) empties the board.
    if (r.width < 0 || r.height < 0)
        r.width = r.height = 0;
    if (r == Rect<int>(0, 0, m_size.x, m_size.y))
        return;
    for (int y = 0; y < m_size.y; ++y)
        for (int x = 0; x < m_size.x; ++x) {
            if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom())
                continue;
            // A big token loses this covered cell: it leaves the board as a whole.
            const SharedPtr<Cell> c = cell({x, y});
            if (c && c->m_token)
                remove_item(c->m_token.get());
        }
    std::vector<SharedPtr<Cell>> table(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    Rect<int> kept(0, 0, m_size.x, m_size.y);
    kept.intersect(r);
    for (int y = kept.y; y < kept.bottom(); ++y)
        for (int x = kept.x; x < kept.right(); ++x)
            table[static_cast<std::size_t>((y - r.y) * r.width + (x - r.x))] =
                std::move(m_cells[static_cast<std::size_t>(y * m_grid.x + x)]);
    m_grid = {r.width, r.height};
    m_cells = std::move(table);
    m_size = m_grid;
    reset_cell_positions();
    const Vector2<int> by{-r.x, -r.y};
    for (const SharedPtr<Item>& item : m_items)
        item->shift(by);
    if (m_rules == gr_trail)
        m_start += by;
}

void Field::remove_item(Item* item)
{
    if (!item || item->m_field != this)
        return;
    // Held until it is out of every list: the field's may be the last reference.
    const SharedPtr<Item> keep(item);
    item->on_detached();
    for (auto& [layer, list] : m_by_layer)
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    item->m_field = nullptr;
    m_items.remove_if([item](const SharedPtr<Item>& p) { return p.get() == item; });
}

} // namespace tev
