/*
 * Builds a Field from text rows in two passes: the rows are first parsed into a rectangular table
 * of BoardCell, then each entry that is not a hole becomes a Cell. The table must be complete
 * before the second pass, because a road's mask also depends on neighbours in later words and
 * rows.
 */
#include "tools/boardrows.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "game/field/cell.h"

namespace tev {

BoardCell parse_board_cell(const std::string& word, const BoardMarkHandler& unknown)
{
    BoardCell c;
    if (word == "#") {
        c.hole = true;
        return c;
    }
    // Marks apply left to right, so a later one of the same kind wins: "p1p3" gives plate 3. A
    // digit out of range is not consumed, so "p4" reports both 'p' and '4'.
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char k = word[i];
        const char next = i + 1 < word.size() ? word[i + 1] : '\0';
        if (k == '.') {
        } else if (k == 'p' && next >= '1' && next <= '3') {
            c.plate = word[++i] - '0';
        } else if (k == 'i' && next >= '1' && next <= '2') {
            c.ice = word[++i] - '0';
        } else if (k == 'L') {
            c.ice = 3;
        } else if (k == 'g') {
            c.gloom = true;
        } else if (k == 'r') {
            c.road = true;
        } else if (unknown) {
            unknown(word, k);
        }
    }
    return c;
}

SharedPtr<Field> build_board(const std::vector<std::string>& rows, const BoardMarkHandler& unknown)
{
    std::vector<std::vector<BoardCell>> cells;
    int width = 0;
    for (const std::string& row : rows) {
        std::istringstream words(row);
        std::vector<BoardCell>& line = cells.emplace_back();
        for (std::string w; words >> w;)
            line.push_back(parse_board_cell(w, unknown));
        width = std::max(width, static_cast<int>(line.size()));
    }
    // The braces set the first member, hole, so this padding relies on BoardCell's member order.
    for (std::vector<BoardCell>& line : cells)
        line.resize(static_cast<std::size_t>(width), BoardCell{true});
    const int height = static_cast<int>(cells.size());
    // The bounds are tested before the table is indexed, so callers may ask about places off the
    // board.
    auto is_road = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && !cells[y][x].hole && cells[y][x].road;
    };

    SharedPtr<Field> field(new Field);
    field->m_grid = {width, height};
    field->m_size = {width, height};
    field->m_cells.assign(static_cast<std::size_t>(width * height), nullptr);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const BoardCell& b = cells[y][x];
            // The slot of a hole stays null.
            if (b.hole)
                continue;
            SharedPtr<Cell> cell(new Cell);
            cell->set_position(Field::cell_to_pixel({x, y}));
            if (b.road) {
                int mask = 0;
                int links = 0;
                for (int d = 0; d < 4; ++d) {
                    const Vector2<int> v = direction(d);
                    if (is_road(x + v.x, y + v.y)) {
                        mask |= 1 << d;
                        ++links;
                    }
                }
                // One road neighbour in direction 2 gives mask 4 and one link, so 4 | 16 = 20; a
                // lone road gets 16.
                cell->set_road(links < 2 ? mask | 16 : mask);
            }
            cell->set_plate(b.plate);
            cell->set_ice(b.ice);
            cell->set_gloom(b.gloom);
            // Slots run row by row: at width 5, cell (2, 1) is slot 7.
            field->m_cells[static_cast<std::size_t>(y * width + x)] = cell;
        }
    }
    return field;
}

} // namespace tev
