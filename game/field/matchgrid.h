#pragma once

// Run finding on a snapshot of a rectangle of the board. A MatchGrid is built fresh for each
// search and thrown away; it points at the tokens of the board without owning them, so it must
// not outlive the step that built it.
//
// A run is three or more tokens in a row or column that match the token the scan started from
// (Token::matches). Crossing runs join into one group: a token where two runs cross is listed
// again when its second run is longer than its first, and the group's size counts the repeats.

#include <functional>
#include <vector>

#include "engine/base/geometry.h"

namespace tev {

class Token;

struct MatchCell {
    // Null for an empty or missing cell.
    Token* token = nullptr;
    // The length of the run through the cell along x and along y; 0 while not scanned.
    int run_h = 0;
    int run_v = 0;
};

struct MatchGrid {
    MatchGrid() = default;
    MatchGrid(int w, int h) : width(w), height(h), cells(static_cast<std::size_t>(w * h)) {}

    bool contains(const Vector2<int>& at) const { return at.x >= 0 && at.y >= 0 && at.x < width && at.y < height; }
    MatchCell& at(const Vector2<int>& p) { return cells[static_cast<std::size_t>(p.y * width + p.x)]; }

    int width = 0;
    int height = 0;
    std::vector<MatchCell> cells;
};

// Called for every listed token of a group, with the group's size.
using MatchCallback = std::function<void(Token*, int)>;

// Scans the run through the cell on the axis (0 along x, 1 along y) and the runs crossing it,
// appending the tokens of runs of three or more to the list.
void scan_runs(MatchGrid& grid, const Vector2<int>& cell, int axis, std::vector<Token*>& out);

// Finds every group of three or more. With an empty callback it stops at the first group; else it
// calls the callback for each listed token, in list order. True when a group was found.
bool find_matches(const MatchCallback& callback, MatchGrid& grid);

} // namespace tev
