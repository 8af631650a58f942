#pragma once

// Fields built from a few text rows, for the field's tests. Each row is one line of the board; its
// words, separated by blanks, are the cells from left to right:
//
//     #      a hole (no cell)
//     .      a plain cell
//     p1..p3 a plate of that state      i1, i2  one or two layers of ice
//     L      liana (ice state 3)        g       gloom
//     r      a road; its mask links it to the road cells beside it, with the end bit (16) when
//            fewer than two of them are roads
//
// Marks combine in one word ("p2g", "i1g"). Every cell stands at its home position. The board's
// size is the longest row by the number of rows; short rows end in holes. A word the builder does
// not know fails the test and leaves a plain cell. Tokens and other items are added by kind with
// TokenTest::place (tests/game/field/tokenfixture.h) or Field::add_item.
//
// map_bytes and write_board_map give a board as the level map the editor saves, for
// Field::read_cells or Field::load_level from a test's program folder.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/sharedptr.h"
#include "engine/base/stream.h"
#include "game/field/cell.h"
#include "game/field/field.h"

namespace tev::test {

struct BoardCell {
    bool hole = false;
    int plate = 0;
    int ice = 0;
    bool gloom = false;
    bool road = false;
};

inline BoardCell parse_board_cell(const std::string& word)
{
    BoardCell c;
    if (word == "#") {
        c.hole = true;
        return c;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char k = word[i];
        const bool digit_next = i + 1 < word.size() && std::isdigit(static_cast<unsigned char>(word[i + 1]));
        if (k == '.') {
        } else if (k == 'p' && digit_next) {
            c.plate = word[++i] - '0';
        } else if (k == 'i' && digit_next) {
            c.ice = word[++i] - '0';
        } else if (k == 'L') {
            c.ice = 3;
        } else if (k == 'g') {
            c.gloom = true;
        } else if (k == 'r') {
            c.road = true;
        } else {
            ADD_FAILURE() << "unknown board mark '" << k << "' in \"" << word << "\"";
        }
    }
    return c;
}

inline SharedPtr<Field> build_board(const std::vector<std::string>& rows)
{
    std::vector<std::vector<BoardCell>> cells;
    int width = 0;
    for (const std::string& row : rows) {
        std::istringstream words(row);
        std::vector<BoardCell>& line = cells.emplace_back();
        for (std::string w; words >> w;)
            line.push_back(parse_board_cell(w));
        width = std::max(width, static_cast<int>(line.size()));
    }
    for (std::vector<BoardCell>& line : cells)
        line.resize(static_cast<std::size_t>(width), BoardCell{true});
    const int height = static_cast<int>(cells.size());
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
                cell->set_road(links < 2 ? mask | 16 : mask);
            }
            cell->set_plate(b.plate);
            cell->set_ice(b.ice);
            cell->set_gloom(b.gloom);
            field->m_cells[static_cast<std::size_t>(y * width + x)] = cell;
        }
    }
    return field;
}

// The board's cell list record with the field bound to its map id, as a map file holds it.
inline std::vector<u8> map_bytes(const Field& field)
{
    MemBuffer buffer;
    BStream s(&buffer);
    field.bind_map_id(s);
    field.write_cells(s);
    return buffer.data();
}

// Reads a map's bytes into the field as a map file is read.
inline void read_map(Field& field, std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    field.bind_map_id(s);
    field.read_cells(s);
}

// Writes the board as the map file at the path, creating its folder.
inline void write_board_map(const Field& field, const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    const std::vector<u8> bytes = map_bytes(field);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Puts tokens on a board: one word per cell, laid out as the board's rows. "." and "#" leave the
// cell as it is; any other word goes to make, and the token it gives (when not null) is added to
// the field in that cell.
template <class Make>
void place_tokens(Field& field, const std::vector<std::string>& rows, Make make)
{
    for (std::size_t y = 0; y < rows.size(); ++y) {
        std::istringstream words(rows[y]);
        int x = 0;
        for (std::string w; words >> w; ++x) {
            if (w == "." || w == "#")
                continue;
            SharedPtr<Token> token = make(w);
            if (!token)
                continue;
            token->set_cell({x, static_cast<int>(y)});
            field.add_item(token.get());
        }
    }
}

} // namespace tev::test
