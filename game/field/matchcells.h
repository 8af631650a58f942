#pragma once

// Run finding that names the listed cells by their index in the grid, for the move listing, which
// keeps what it read of each token beside the grid.

#include <functional>
#include <vector>

#include "game/field/matchgrid.h"

namespace tev {

// find_matches with the grid's roles taken as they stand, calling back with each listed cell's
// index and its group's size; group is the storage for the group being listed.
bool find_matched_cells(const std::function<void(int, int)>& callback, MatchGrid& grid, std::vector<int>& group);

} // namespace tev
