#include "game/field/matchgrid.h"

#include "game/field/matchcells.h"

#include "game/field/token.h"

namespace tev {

namespace {

template <int Axis>
int& run_on(MatchCell& c)
{
    return Axis == 0 ? c.run_h : c.run_v;
}

// Scans the run through the cell on the axis (0 along x, 1 along y) and the runs crossing it,
// appending the tokens of runs of three or more to the list. Cells are addressed by index: this
// runs for every cell of the board each frame.
template <int Axis>
void scan_runs(MatchGrid& grid, int x, int y, std::vector<int>& out)
{
    constexpr int other = 1 - Axis;
    MatchCell* cells = grid.cells.data();
    const int index = y * grid.width + x;
    MatchCell& e = cells[index];
    if (!e.token || run_on<Axis>(e) != 0)
        return;
    const MatchRole role = e.role;
    const int stride = Axis == 0 ? 1 : grid.width;
    const int along = Axis == 0 ? x : y;
    const int length = Axis == 0 ? grid.width : grid.height;
    // Every neighbour is compared with the scanned token, never with the one before it.
    int first = along;
    while (first > 0 && role.leads_to(cells[index + (first - 1 - along) * stride].role))
        --first;
    int last = along;
    while (last + 1 < length && role.leads_to(cells[index + (last + 1 - along) * stride].role))
        ++last;
    const int count = last - first + 1;
    const int start = index + (first - along) * stride;
    for (int k = 0, i = start; k < count; ++k, i += stride) {
        MatchCell& m = cells[i];
        if (count >= 3 && count > run_on<other>(m))
            out.push_back(i);
        run_on<Axis>(m) = count;
    }
    if (count < 3)
        return;
    for (int k = first; k <= last; ++k)
        scan_runs<other>(grid, Axis == 0 ? k : x, Axis == 0 ? y : k, out);
}

void read_roles(MatchGrid& grid)
{
    for (MatchCell& c : grid.cells)
        c.role = c.token ? c.token->match_role() : MatchRole();
}

// Calls on_group() for every group in list order, its cells in group; stops when it answers false.
template <class OnGroup>
bool find_groups(MatchGrid& grid, bool roles_given, std::vector<int>& group, OnGroup on_group)
{
    for (MatchCell& c : grid.cells)
        c.run_h = c.run_v = 0;
    if (!roles_given)
        read_roles(grid);
    bool found = false;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            if (!grid.cells[static_cast<std::size_t>(y * grid.width + x)].token)
                continue;
            group.clear();
            scan_runs<0>(grid, x, y, group);
            scan_runs<1>(grid, x, y, group);
            if (group.size() < 3)
                continue;
            found = true;
            if (!on_group())
                return true;
            // The callback may have changed what matches (a token dying, gloom cleared).
            if (!roles_given)
                read_roles(grid);
        }
    }
    return found;
}

} // namespace

bool find_matches(const MatchCallback& callback, MatchGrid& grid, bool roles_given)
{
    std::vector<int> group;
    return find_groups(grid, roles_given, group, [&] {
        if (!callback)
            return false;
        const int size = static_cast<int>(group.size());
        for (int i : group)
            callback(grid.cells[static_cast<std::size_t>(i)].token, size);
        return true;
    });
}

bool find_matched_cells(const std::function<void(int, int)>& callback, MatchGrid& grid, std::vector<int>& group)
{
    return find_groups(grid, true, group, [&] {
        if (!callback)
            return false;
        const int size = static_cast<int>(group.size());
        for (int i : group)
            callback(i, size);
        return true;
    });
}

} // namespace tev
