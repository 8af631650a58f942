#include "game/field/matchgrid.h"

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
void scan_runs(MatchGrid& grid, int x, int y, std::vector<Token*>& out)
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
            out.push_back(m.token);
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

} // namespace

bool find_matches(const MatchCallback& callback, MatchGrid& grid, bool roles_given)
{
    for (MatchCell& c : grid.cells)
        c.run_h = c.run_v = 0;
    if (!roles_given)
        read_roles(grid);
    bool found = false;
    std::vector<Token*> group;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            if (!grid.at({x, y}).token)
                continue;
            group.clear();
            scan_runs<0>(grid, x, y, group);
            scan_runs<1>(grid, x, y, group);
            if (group.size() < 3)
                continue;
            if (!callback)
                return true;
            found = true;
            const int size = static_cast<int>(group.size());
            for (Token* t : group)
                callback(t, size);
            // The callback may have changed what matches (a token dying, gloom cleared).
            if (!roles_given)
                read_roles(grid);
        }
    }
    return found;
}

} // namespace tev
