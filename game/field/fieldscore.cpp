// Move scoring: what destroying a cell is worth, the swaps that make runs, and the list of
// possible swaps with the choice among them by skill.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "game/field/field.h"
#include "game/field/matchgrid.h"
#include "game/field/movelisting.h"

namespace tev {

namespace {

int cell_score(const Field& f, const Vector2<int>& at, int group, const Token* token)
{
    const Cell* c = f.cell_at(at);
    if (!c)
        return 0;
    const Token* t = token ? token : c->m_token.get();
    if (!t || !t->can_destroy())
        return 0;
    return rules_score(f, *c, at, group, *t);
}

// One swap tried on the grid, scored by asking the tokens.
bool scored_swap(const Field& f, MatchGrid& grid, const Vector2<int>& origin, const Vector2<int>& a,
                 const Vector2<int>& b, int* sum)
{
    if (!grid.contains(a) || !grid.contains(b))
        return false;
    Token* ta = grid.at(a).token;
    Token* tb = grid.at(b).token;
    if (!ta || !tb || !ta->can_swap() || !tb->can_swap())
        return false;
    std::swap(grid.at(a).token, grid.at(b).token);
    std::swap(grid.at(a).role, grid.at(b).role);
    MatchCallback score;
    if (sum) {
        score = [&](Token* t, int group) {
            const Vector2<int> p = t == ta ? origin + b : t == tb ? origin + a : t->m_cell;
            *sum += cell_score(f, p, group, t);
        };
    }
    const bool found = find_matches(score, grid);
    std::swap(grid.at(a).token, grid.at(b).token);
    std::swap(grid.at(a).role, grid.at(b).role);
    return found;
}

} // namespace

int Field::score_cell(const Vector2<int>& at, int group, const Token* token) const
{
    return cell_score(*this, at, group, token);
}

bool Field::test_swap(MatchGrid& grid, const Vector2<int>& origin, const Vector2<int>& a, const Vector2<int>& b,
                      int* sum) const
{
    return scored_swap(*this, grid, origin, a, b, sum);
}

bool Field::find_possible_swaps(MatchGrid& grid, const Vector2<int>& origin,
                                const std::function<void(const PossibleSwap&)>& found) const
{
    return list_possible_swaps(*this, {origin.x, origin.y, grid.width, grid.height}, &grid, found);
}

void Field::build_possible_swaps()
{
    m_possible.clear();
    const Rect<int> r = active_rect();
    list_possible_swaps(*this, r, nullptr, [this](const PossibleSwap& p) { m_possible.push_back(p); });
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
