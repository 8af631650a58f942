#pragma once

// The list of possible swaps of a rectangle of the board, and what destroying a token is worth by
// the field's rules. Internal to the field: Field::score_cell, Field::find_possible_swaps and
// Field::build_possible_swaps answer through these.
//
// A listing reads each cell and token of the rectangle once, in one pass in board order, into
// small flat tables (a kind and a few flags per cell, a byte of cell facts per cell), and searches
// and scores on those alone. The swaps worth searching are found on rows of bits per kind, so
// that the work per cell stays the same on large boards, with few branches that depend on the
// board (on a board of thousands of cells no predictor learns them).

#include <functional>

#include "engine/base/geometry.h"

namespace tev {

class Cell;
class Field;
class Token;
struct MatchGrid;
struct PossibleSwap;

// What destroying the token in the cell at is worth by the field's rules, the token being one that
// can be destroyed.
int rules_score(const Field& f, const Cell& c, const Vector2<int>& at, int group, const Token& t);

// Every swap of the rectangle that makes a run, scored, in row order, in the rectangle's cells.
// The tokens come from the grid when one is given (of the rectangle's size; it is left with its
// roles filled), else from the field's cells.
bool list_possible_swaps(const Field& f, const Rect<int>& r, MatchGrid* grid,
                         const std::function<void(const PossibleSwap&)>& found);

} // namespace tev
