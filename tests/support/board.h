#pragma once

// Fields built from a few text rows, for the field's tests, in the words of the level writer's
// rows (tools/boardrows.h: # . p1..p3 i1 i2 L g r, combined as in "p2g"). A word the rows do not
// know fails the test and leaves the marks that were understood. Tokens and other items are added
// by kind with TokenTest::place (tests/game/field/tokenfixture.h) or Field::add_item.
//
// map_bytes and write_board_map give a board as the level map the editor saves, for
// Field::read_cells or Field::load_level from a test's program folder.

#include <gtest/gtest.h>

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
#include "tools/boardrows.h"

namespace tev::test {

inline BoardMarkHandler fail_on_unknown_mark()
{
    return [](const std::string& word, char mark) {
        ADD_FAILURE() << "unknown board mark '" << mark << "' in \"" << word << "\"";
    };
}

inline BoardCell parse_board_cell(const std::string& word)
{
    return tev::parse_board_cell(word, fail_on_unknown_mark());
}

inline SharedPtr<Field> build_board(const std::vector<std::string>& rows)
{
    return tev::build_board(rows, fail_on_unknown_mark());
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
