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

// What a token's matching depends on (Token::match_role): a token matches another when it may
// lead, the other may join, and their kinds are equal.
struct MatchRole {
    int gen = -1;
    bool leads = false;
    bool joins = false;

    bool leads_to(const MatchRole& other) const { return leads && other.joins && gen == other.gen; }
};

struct MatchCell {
    // Null for an empty or missing cell.
    Token* token = nullptr;
    // The token's role, read by find_matches as it starts; an empty cell neither leads nor joins.
    MatchRole role;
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

// Finds every group of three or more. With an empty callback it stops at the first group; else it
// calls the callback for each listed token, in list order. True when a group was found. The tokens'
// roles are read as the search starts and again after each group's callbacks; with roles_given the
// grid's roles are taken as they stand instead, for a caller that has filled them (a search before
// on the same tokens leaves them filled) and whose callback changes nothing matching depends on.
bool find_matches(const MatchCallback& callback, MatchGrid& grid, bool roles_given = false);

} // namespace tev
