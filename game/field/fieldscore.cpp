// Move scoring: what destroying a cell is worth, the swaps that make runs, and the list of
// possible swaps with the choice among them by skill.
#include <algorithm>
#include <cstdint>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "game/field/block.h"
#include "game/field/cargo.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/field/matchgrid.h"

namespace tev {

namespace {

int normal_score(const Field& f, const Cell& c, const Vector2<int>& at)
{
    int s = (c.m_ice > 0 ? 1000 : 0) + (c.m_plate != 0 ? 2000 : 0);
    for (int d = 0; d < 4; ++d) {
        const SharedPtr<Cell> n = f.cell(at + direction(d));
        if (n && n->m_gloom)
            s += 500;
    }
    // Clearing the way below a block brings it nearer to the bottom.
    for (Vector2<int> p = at - f.m_gravity; const SharedPtr<Cell> up = f.cell(p); p -= f.m_gravity) {
        if (dynamic_cast<const Block*>(up->m_token.get())) {
            s += 5000;
            break;
        }
    }
    return s;
}

int sign(int v) { return (v > 0) - (v < 0); }

// Ice, and the cells straight ahead of the head, where the road needs clearing.
int trail_score(const Field& f, const Cell& c, const Vector2<int>& at)
{
    int s = c.m_ice > 0 ? 1000 : 0;
    if (const SharedPtr<Head> head = f.m_head.lock()) {
        const Vector2<int> d = at - head->m_cell;
        if (Vector2<int>(sign(d.x), sign(d.y)) == direction(head->m_direction))
            s += 5000;
    }
    return s;
}

int fight_score(const Token& t, int group)
{
    int s = group > 3 ? 3 : 0;
    if (const auto* cargo = dynamic_cast<const Cargo*>(&t)) {
        if (cargo->m_type == ct_attack || cargo->m_type == ct_heal || cargo->m_type == ct_mana)
            s += cargo->m_count;
    }
    return s;
}

// Loose, symmetric: used only to rule swaps out before the exact search.
bool joins(MatchGrid& grid, const Token& t, const Vector2<int>& p)
{
    if (!grid.contains(p))
        return false;
    const Token* o = grid.at(p).token;
    // The kind first: it rules out most neighbours before the fuller test.
    return o && o->m_gen == t.m_gen && (t.matches(*o) || o->matches(t));
}

bool run_through(MatchGrid& grid, const Vector2<int>& at)
{
    const Token* t = grid.at(at).token;
    if (!t)
        return false;
    for (int axis = 0; axis < 2; ++axis) {
        const Vector2<int> step = axis == 0 ? Vector2<int>(1, 0) : Vector2<int>(0, 1);
        int count = 1;
        for (Vector2<int> p = at - step; count < 3 && joins(grid, *t, p); p -= step)
            ++count;
        for (Vector2<int> p = at + step; count < 3 && joins(grid, *t, p); p += step)
            ++count;
        if (count >= 3)
            return true;
    }
    return false;
}

// Whether the exchange could make a run through one of its cells.
bool may_match(MatchGrid& grid, const Vector2<int>& a, const Vector2<int>& b)
{
    if (!grid.contains(b) || !grid.at(a).token || !grid.at(b).token)
        return false;
    std::swap(grid.at(a).token, grid.at(b).token);
    const bool found = run_through(grid, a) || run_through(grid, b);
    std::swap(grid.at(a).token, grid.at(b).token);
    return found;
}

// The part of the grid within two cells of a and b. On a board without runs every run a swap
// makes passes through a or b, and so does every run crossing it: all of them lie in this window,
// and the search over it lists what the search over the whole grid would, in the same order.
MatchGrid window(MatchGrid& grid, const Vector2<int>& a, const Vector2<int>& b, Vector2<int>& corner)
{
    corner = {std::max(0, a.x - 2), std::max(0, a.y - 2)};
    const Vector2<int> end{std::min(grid.width, b.x + 3), std::min(grid.height, b.y + 3)};
    MatchGrid sub(end.x - corner.x, end.y - corner.y);
    for (int y = 0; y < sub.height; ++y)
        for (int x = 0; x < sub.width; ++x)
            sub.at({x, y}).token = grid.at(corner + Vector2<int>(x, y)).token;
    return sub;
}

} // namespace

int Field::score_cell(const Vector2<int>& at, int group, const Token* token) const
{
    const SharedPtr<Cell> c = cell(at);
    if (!c)
        return 0;
    const Token* t = token ? token : c->m_token.get();
    if (!t || !t->can_destroy())
        return 0;
    switch (m_rules) {
    case gr_normal:
        return normal_score(*this, *c, at);
    case gr_trail:
        return trail_score(*this, *c, at);
    case gr_fight:
        return fight_score(*t, group);
    default:
        return 0;
    }
}

bool Field::test_swap(MatchGrid& grid, const Vector2<int>& origin, const Vector2<int>& a,
                      const Vector2<int>& b, int* sum) const
{
    if (!grid.contains(a) || !grid.contains(b))
        return false;
    Token* ta = grid.at(a).token;
    Token* tb = grid.at(b).token;
    if (!ta || !tb || !ta->can_swap() || !tb->can_swap())
        return false;
    std::swap(grid.at(a).token, grid.at(b).token);
    MatchCallback score;
    if (sum) {
        score = [&](Token* t, int group) {
            const Vector2<int> p = t == ta ? origin + b : t == tb ? origin + a : t->m_cell;
            *sum += score_cell(p, group, t);
        };
    }
    const bool found = find_matches(score, grid);
    std::swap(grid.at(a).token, grid.at(b).token);
    return found;
}

bool Field::find_possible_swaps(MatchGrid& grid, const Vector2<int>& origin,
                                const std::function<void(const PossibleSwap&)>& found) const
{
    // A board that already holds a run makes every swap match; only a board without one can be
    // searched around each swap.
    const bool local = !find_matches(MatchCallback(), grid);
    bool any = false;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const Vector2<int> a{x, y};
            for (const Vector2<int> b : {Vector2<int>(x + 1, y), Vector2<int>(x, y + 1)}) {
                int sum = 0;
                bool hit = false;
                if (!local) {
                    hit = test_swap(grid, origin, a, b, &sum);
                } else if (may_match(grid, a, b)) {
                    Vector2<int> corner;
                    MatchGrid sub = window(grid, a, b, corner);
                    hit = test_swap(sub, origin + corner, a - corner, b - corner, &sum);
                }
                if (hit) {
                    any = true;
                    found({a, b, sum});
                }
            }
        }
    }
    return any;
}

void Field::build_possible_swaps()
{
    m_possible.clear();
    const Rect<int> r = active_rect();
    MatchGrid grid = match_grid(r);
    find_possible_swaps(grid, {r.x, r.y}, [this](const PossibleSwap& p) { m_possible.push_back(p); });
    std::sort(m_possible.begin(), m_possible.end(),
              [](const PossibleSwap& l, const PossibleSwap& r) { return l.score > r.score; });
    for (PossibleSwap& p : m_possible) {
        p.a += Vector2<int>(r.x, r.y);
        p.b += Vector2<int>(r.x, r.y);
    }
}

std::pair<Vector2<int>, Vector2<int>> Field::random_possible_swap(int skill) const
{
    const int n = static_cast<int>(m_possible.size());
    if (n == 0)
        return {{-1, -1}, {-1, -1}};
    int l = n;
    if (m_rules == gr_normal || m_rules == gr_trail) {
        if (m_possible.front().score >= 1000)
            l = static_cast<int>(std::count_if(m_possible.begin(), m_possible.end(),
                                               [](const PossibleSwap& p) { return p.score >= 1000; }));
    } else if (m_rules == gr_fight) {
        const std::int64_t m = n - 1;
        if (m > 0) {
            const std::int64_t b = 100 - skill;
            const std::int64_t q = b * m / 100;
            const std::int64_t t = (q + 1) * 100 / m;
            const std::int64_t lo = q * 100 / m;
            const std::int64_t v = crt_rand() * (t - lo) / 32768;
            l = static_cast<int>(v < t - b ? q + 1 : q);
        }
        // A skill above 100 gives a negative share: the best move, as at 100.
        l = std::clamp(l, 1, n);
    } else {
        TEV_UNREACHABLE();
    }
    const PossibleSwap& p = m_possible[static_cast<std::size_t>(l > 0 ? rand_below(l) : 0)];
    return {p.a, p.b};
}

} // namespace tev
