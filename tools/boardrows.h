#pragma once

// Boards of the match-3 field written as text rows, for the level writer and the field's tests.
// Each row is one line of the board; its words, separated by blanks, are the cells from left to
// right:
//
//     #      a hole (no cell)
//     .      a plain cell
//     p1..p3 a plate of that state      i1, i2  one or two layers of ice
//     L      liana (ice state 3)        g       gloom
//     r      a road; its mask links it to the road cells beside it, with the end bit (16) when
//            fewer than two of them are roads
//
// Marks combine in one word ("p2g", "i1g"). Every cell stands at its home position. The board's
// size is the longest row by the number of rows; short rows end in holes.
//
// Failures: a word with a mark the rows do not know is reported to the caller's handler with the
// word; the cell then takes only the marks that were understood.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "game/field/field.h"

namespace tev {

struct BoardCell {
    bool hole = false;
    int plate = 0;
    int ice = 0;
    bool gloom = false;
    bool road = false;
};

// Called with the word and the mark in it that is not known.
using BoardMarkHandler = std::function<void(const std::string& word, char mark)>;

// The cell of one word; each unknown mark goes to the handler.
BoardCell parse_board_cell(const std::string& word, const BoardMarkHandler& unknown);

// A field holding only the rows' cell table (grid and size alike), no items.
SharedPtr<Field> build_board(const std::vector<std::string>& rows, const BoardMarkHandler& unknown);

} // namespace tev
