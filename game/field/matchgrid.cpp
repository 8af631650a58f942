#include "game/field/matchgrid.h"

#include "game/field/token.h"

namespace tev {

namespace {

int& run_on(MatchCell& c, int axis) { return axis == 0 ? c.run_h : c.run_v; }

} // namespace

void scan_runs(MatchGrid& grid, const Vector2<int>& cell, int axis, std::vector<Token*>& out)
{
    MatchCell& e = grid.at(cell);
    if (!e.token || run_on(e, axis) != 0)
        return;
    const Token& token = *e.token;
    const Vector2<int> step = axis == 0 ? Vector2<int>(1, 0) : Vector2<int>(0, 1);
    // Every neighbour is compared with the scanned token, never with the one before it.
    auto joins = [&](const Vector2<int>& p) {
        return grid.contains(p) && grid.at(p).token && token.matches(*grid.at(p).token);
    };
    int count = 1;
    Vector2<int> start = cell;
    while (joins(start - step)) {
        start -= step;
        ++count;
    }
    Vector2<int> end = cell;
    while (joins(end + step)) {
        end += step;
        ++count;
    }
    const int other = 1 - axis;
    for (Vector2<int> q = start;; q += step) {
        MatchCell& m = grid.at(q);
        if (count >= 3 && count > run_on(m, other))
            out.push_back(m.token);
        run_on(m, axis) = count;
        if (q == end)
            break;
    }
    if (count < 3)
        return;
    for (Vector2<int> q = start;; q += step) {
        scan_runs(grid, q, other, out);
        if (q == end)
            break;
    }
}

bool find_matches(const MatchCallback& callback, MatchGrid& grid)
{
    for (MatchCell& c : grid.cells)
        c.run_h = c.run_v = 0;
    bool found = false;
    std::vector<Token*> group;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            if (!grid.at({x, y}).token)
                continue;
            group.clear();
            scan_runs(grid, {x, y}, 0, group);
            scan_runs(grid, {x, y}, 1, group);
            if (group.size() < 3)
                continue;
            if (!callback)
                return true;
            found = true;
            const int size = static_cast<int>(group.size());
            for (Token* t : group)
                callback(t, size);
        }
    }
    return found;
}

} // namespace tev
