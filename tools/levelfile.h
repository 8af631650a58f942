#pragma once

// A level written as text, m<N>.level (the story's boards, tools/story/boards/), which the level
// writer turns into the level map "maps/m<N>.map". One statement per line; blank lines and lines starting with "//"
// are skipped:
//
//     row <words>              one board row, top first, in the words of tools/boardrows.h
//     item <skin path> <x> <y> an item made from the skin node (of the class the node names) and
//                              put at cell (x, y); "prize <n>" after it gives a token the
//                              mission's prize n to carry
//     start <x> <y>            the road's start cell, for trail boards
//     rules <name>             normal, trail or fight; without it trail when a start is given,
//                              else normal
//
// The map holds the board centred on the screen. Tokens are not listed: the level start fills
// the board.
//
// Failures: parse_level_text throws an Exception naming the file and line ("m101.level:4: ...")
// for an unknown statement, a missing or malformed number, an unknown board mark, a board of no
// rows or beyond max_board cells a side, and a text over max_text bytes. build_level throws the
// same way for a cell outside the board or on a hole, and passes on the skin's errors of an item
// node.

#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "game/data/gameenums.h"

namespace tev {

class Field;

struct LevelText {
    struct Placed {
        std::string path;
        Vector2<int> cell;
        int line = 0;
        // The mission prize a token carries; -1 for none.
        int prize = -1;
    };

    static constexpr int max_board = 64;
    static constexpr std::size_t max_text = 1 << 20;

    std::string name;
    std::vector<std::string> rows;
    std::vector<Placed> items;
    bool has_start = false;
    Vector2<int> start{0, 0};
    int start_line = 0;
    GameRules rules = gr_normal;
};

LevelText parse_level_text(const std::string& text, const std::string& name);

// The level's board as a field: cells, rules, start, the view centred on the board, and the items
// (which needs the skin service).
SharedPtr<Field> build_level(const LevelText& level);

// Registers what the game's tools read and write: the engine's types and the game's, as the
// program registers them.
void register_game_tool_types();

} // namespace tev
