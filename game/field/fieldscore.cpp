// Move scoring: what destroying a cell is worth, the swaps that make runs, and the list of
// possible swaps with the choice among them by skill.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/exception.h"
#include "game/field/cargo.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/field/matchcells.h"
#include "game/field/matchgrid.h"

namespace tev {

namespace {

// For every cell of the board, whether walking from it against gravity through consecutive cells
// meets a block: worked out once per listing in one pass along gravity, so that scoring a cell no
// longer walks its column. Knows nothing (and costs nothing) on a board without blocks.
class BlocksUpstream {
public:
    explicit BlocksUpstream(const Field& f) : m_width(f.m_grid.x)
    {
        const Vector2<int> g = f.m_gravity;
        if (f.m_rules != gr_normal || f.m_blocks <= 0 || std::abs(g.x) + std::abs(g.y) != 1)
            return;
        m_above.assign(static_cast<std::size_t>(f.m_grid.x) * static_cast<std::size_t>(f.m_grid.y), 0);
        // Each cell's upstream neighbour is visited before it.
        const int x0 = g.x < 0 ? f.m_grid.x - 1 : 0;
        const int y0 = g.y < 0 ? f.m_grid.y - 1 : 0;
        const int dx = g.x < 0 ? -1 : 1;
        const int dy = g.y < 0 ? -1 : 1;
        for (int j = 0, y = y0; j < f.m_grid.y; ++j, y += dy)
            for (int i = 0, x = x0; i < f.m_grid.x; ++i, x += dx) {
                const Vector2<int> up{x - g.x, y - g.y};
                const Cell* c = f.cell_at(up);
                if (c && ((c->m_token && c->m_token->is_block()) || m_above[index(up)]))
                    m_above[index({x, y})] = 1;
            }
        m_known = true;
    }

    // Whether the table was worked out; without it the column is walked.
    bool known() const { return m_known; }
    bool above(const Vector2<int>& at) const { return m_above[index(at)] != 0; }

private:
    std::size_t index(const Vector2<int>& at) const
    {
        return static_cast<std::size_t>(at.y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(at.x);
    }

    int m_width;
    bool m_known = false;
    std::vector<unsigned char> m_above;
};

// The walk itself, for single cells scored outside a listing.
bool block_upstream(const Field& f, const Vector2<int>& at)
{
    if (f.m_blocks <= 0)
        return false;
    for (Vector2<int> p = at - f.m_gravity; const Cell* up = f.cell_at(p); p -= f.m_gravity)
        if (up->m_token && up->m_token->is_block())
            return true;
    return false;
}

int normal_score(const Field& f, const Cell& c, const Vector2<int>& at, const BlocksUpstream* blocks)
{
    int s = (c.m_ice > 0 ? 1000 : 0) + (c.m_plate != 0 ? 2000 : 0);
    for (int d = 0; d < 4; ++d) {
        const Cell* n = f.cell_at(at + direction(d));
        if (n && n->m_gloom)
            s += 500;
    }
    // Clearing the way below a block brings it nearer to the bottom.
    if (blocks && blocks->known() ? blocks->above(at) : block_upstream(f, at))
        s += 5000;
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
    if (const Cargo* cargo = t.as_cargo()) {
        if (cargo->m_type == ct_attack || cargo->m_type == ct_heal || cargo->m_type == ct_mana)
            s += cargo->m_count;
    }
    return s;
}

// Loose, symmetric: used only to rule swaps out before the exact search. Reads the roles the
// listing's first search left in the grid; the swapped partner's cell holds the role it gets.
bool joins(const MatchGrid& grid, const MatchRole& t, const Vector2<int>& p, const Vector2<int>& other,
           const MatchRole& moved)
{
    if (!grid.contains(p))
        return false;
    const MatchCell& o = grid.cells[static_cast<std::size_t>(p.y * grid.width + p.x)];
    if (!o.token)
        return false;
    const MatchRole& r = p == other ? moved : o.role;
    // The kind first: it rules out most neighbours before the fuller test.
    return r.gen == t.gen && (t.leads_to(r) || r.leads_to(t));
}

// Whether the role, put at `at` while `other` holds `moved`, would lie in a line of three.
bool run_through(const MatchGrid& grid, const Vector2<int>& at, const MatchRole& role, const Vector2<int>& other,
                 const MatchRole& moved)
{
    for (int axis = 0; axis < 2; ++axis) {
        const Vector2<int> step = axis == 0 ? Vector2<int>(1, 0) : Vector2<int>(0, 1);
        int count = 1;
        for (Vector2<int> p = at - step; count < 3 && joins(grid, role, p, other, moved); p -= step)
            ++count;
        for (Vector2<int> p = at + step; count < 3 && joins(grid, role, p, other, moved); p += step)
            ++count;
        if (count >= 3)
            return true;
    }
    return false;
}

// Exchanges two entries' tokens with their roles.
void exchange(MatchGrid& grid, const Vector2<int>& a, const Vector2<int>& b)
{
    std::swap(grid.at(a).token, grid.at(b).token);
    std::swap(grid.at(a).role, grid.at(b).role);
}

// Whether the exchange could make a run through one of its cells, tried without making it. Two
// tokens of the same role exchange nothing that matching sees.
bool may_match(const MatchGrid& grid, const Vector2<int>& a, const Vector2<int>& b)
{
    if (!grid.contains(b))
        return false;
    const MatchCell& ca = grid.cells[static_cast<std::size_t>(a.y * grid.width + a.x)];
    const MatchCell& cb = grid.cells[static_cast<std::size_t>(b.y * grid.width + b.x)];
    if (!ca.token || !cb.token)
        return false;
    const MatchRole& ra = ca.role;
    const MatchRole& rb = cb.role;
    if (ra.gen == rb.gen && ra.leads == rb.leads && ra.joins == rb.joins)
        return false;
    return run_through(grid, a, rb, b, ra) || run_through(grid, b, ra, a, rb);
}

// The part of the grid within two cells of a and b, into sub (its storage reused). On a board
// without runs every run a swap makes passes through a or b, and so does every run crossing it:
// all of them lie in this window, and the search over it lists what the search over the whole grid
// would, in the same order. They lie on the rows and columns of a and b, too: the window's other
// cells are left empty, since a run of fewer than three through them lists nothing.
void window(const MatchGrid& grid, const Vector2<int>& a, const Vector2<int>& b, Vector2<int>& corner, MatchGrid& sub)
{
    corner = {std::max(0, a.x - 2), std::max(0, a.y - 2)};
    const Vector2<int> end{std::min(grid.width, b.x + 3), std::min(grid.height, b.y + 3)};
    sub.width = end.x - corner.x;
    sub.height = end.y - corner.y;
    sub.cells.resize(static_cast<std::size_t>(sub.width * sub.height));
    for (int y = 0; y < sub.height; ++y)
        for (int x = 0; x < sub.width; ++x) {
            const Vector2<int> p = corner + Vector2<int>(x, y);
            MatchCell& to = sub.at({x, y});
            if (p.x != a.x && p.x != b.x && p.y != a.y && p.y != b.y) {
                to.token = nullptr;
                to.role = MatchRole();
                continue;
            }
            const MatchCell& from = grid.cells[static_cast<std::size_t>(p.y * grid.width + p.x)];
            to.token = from.token;
            to.role = from.role;
        }
}

int cell_score(const Field& f, const Vector2<int>& at, int group, const Token* token, const BlocksUpstream* blocks)
{
    const Cell* c = f.cell_at(at);
    if (!c)
        return 0;
    const Token* t = token ? token : c->m_token.get();
    if (!t || !t->can_destroy())
        return 0;
    switch (f.m_rules) {
    case gr_normal: return normal_score(f, *c, at, blocks);
    case gr_trail: return trail_score(f, *c, at);
    case gr_fight: return fight_score(*t, group);
    default: return 0;
    }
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
    exchange(grid, a, b);
    MatchCallback score;
    if (sum) {
        score = [&](Token* t, int group) {
            const Vector2<int> p = t == ta ? origin + b : t == tb ? origin + a : t->m_cell;
            *sum += cell_score(f, p, group, t, nullptr);
        };
    }
    const bool found = find_matches(score, grid);
    exchange(grid, a, b);
    return found;
}

// What the move listing reads of a token once, so that trying swaps touches no token: whether it
// may swap and be destroyed, the cell it stands in, and in fights what it carries.
struct TokenFacts {
    bool swaps = false;
    bool destroys = false;
    Vector2<int> home;
    int carried = 0;
};

// What one listing knows of the board: the facts of the tokens of its grid (by grid entry, as they
// stand before any swap), and what destroying a token is worth in each cell, worked out when first
// asked. Nothing the listing does changes any of it.
class Listing {
public:
    Listing(const Field& f, MatchGrid& grid, const Vector2<int>& origin)
        : m_field(f),
          m_blocks(f),
          m_origin(origin),
          m_width(grid.width),
          m_height(grid.height)
    {
        const std::size_t n = grid.cells.size();
        m_facts.resize(n);
        m_worth.assign(n, -1);
        for (std::size_t i = 0; i < n; ++i) {
            MatchCell& m = grid.cells[i];
            const Token* t = m.token;
            if (!t) {
                m.role = MatchRole();
                continue;
            }
            TokenFacts& facts = m_facts[i];
            m.role = t->match_role();
            facts.swaps = t->can_swap();
            facts.destroys = t->can_destroy();
            facts.home = t->m_cell;
            if (f.m_rules == gr_fight && facts.destroys)
                facts.carried = fight_score(*t, 0);
        }
    }

    const TokenFacts& facts(const Vector2<int>& at) const
    {
        return m_facts[static_cast<std::size_t>(at.y * m_width + at.x)];
    }

    // What destroying the token of these facts in the field's cell is worth.
    int worth(const TokenFacts& facts, const Vector2<int>& cell, int group)
    {
        if (!facts.destroys)
            return 0;
        if (m_field.m_rules == gr_fight)
            return m_field.cell_at(cell) ? fight_score_of(facts.carried, group) : 0;
        const Vector2<int> at = cell - m_origin;
        if (at.x < 0 || at.y < 0 || at.x >= m_width || at.y >= m_height)
            return cell_worth(cell);
        int& w = m_worth[static_cast<std::size_t>(at.y * m_width + at.x)];
        if (w < 0)
            w = cell_worth(cell);
        return w;
    }

    std::vector<int>& group() { return m_group; }

private:
    static int fight_score_of(int carried, int group) { return carried + (group > 3 ? 3 : 0); }

    int cell_worth(const Vector2<int>& cell) const
    {
        const Cell* c = m_field.cell_at(cell);
        if (!c)
            return 0;
        switch (m_field.m_rules) {
        case gr_normal: return normal_score(m_field, *c, cell, &m_blocks);
        case gr_trail: return trail_score(m_field, *c, cell);
        default: return 0;
        }
    }

    const Field& m_field;
    const BlocksUpstream m_blocks;
    Vector2<int> m_origin;
    int m_width;
    int m_height;
    std::vector<TokenFacts> m_facts;
    std::vector<int> m_worth;
    std::vector<int> m_group;
};

// One swap tried on the listing's grid, or on a window of it whose corner is at offset: scored from
// what the listing read, the two exchanged tokens in each other's cell, the others in their own.
bool listed_swap(Listing& listing, MatchGrid& grid, const Vector2<int>& offset, const Vector2<int>& a,
                 const Vector2<int>& b, const Vector2<int>& origin, int& sum)
{
    if (!grid.contains(a) || !grid.contains(b))
        return false;
    const Vector2<int> at_a = offset + a;
    const Vector2<int> at_b = offset + b;
    if (!grid.at(a).token || !grid.at(b).token || !listing.facts(at_a).swaps || !listing.facts(at_b).swaps)
        return false;
    exchange(grid, a, b);
    // Everything the callback needs behind one pointer, so that making it allocates nothing.
    struct Scoring {
        Listing& listing;
        int width;
        Vector2<int> offset;
        Vector2<int> at_a;
        Vector2<int> at_b;
        Vector2<int> origin;
        int& sum;

        void add(int i, int group) const
        {
            const Vector2<int> at = offset + Vector2<int>(i % width, i / width);
            if (at == at_a)
                sum += listing.worth(listing.facts(at_b), origin + at_a, group);
            else if (at == at_b)
                sum += listing.worth(listing.facts(at_a), origin + at_b, group);
            else {
                const TokenFacts& facts = listing.facts(at);
                sum += listing.worth(facts, facts.home, group);
            }
        }
    } scoring{listing, grid.width, offset, at_a, at_b, origin, sum};
    const bool found =
        find_matched_cells([s = &scoring](int i, int group) { s->add(i, group); }, grid, listing.group());
    exchange(grid, a, b);
    return found;
}

} // namespace

int Field::score_cell(const Vector2<int>& at, int group, const Token* token) const
{
    return cell_score(*this, at, group, token, nullptr);
}

bool Field::test_swap(MatchGrid& grid, const Vector2<int>& origin, const Vector2<int>& a, const Vector2<int>& b,
                      int* sum) const
{
    return scored_swap(*this, grid, origin, a, b, sum);
}

bool Field::find_possible_swaps(MatchGrid& grid, const Vector2<int>& origin,
                                const std::function<void(const PossibleSwap&)>& found) const
{
    // A board that already holds a run makes every swap match; only a board without one can be
    // searched around each swap. The tokens are read once; the tests below touch no token.
    Listing listing(*this, grid, origin);
    const bool local = !find_matches(MatchCallback(), grid, true);
    MatchGrid sub;
    bool any = false;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const Vector2<int> a{x, y};
            for (const Vector2<int> b : {Vector2<int>(x + 1, y), Vector2<int>(x, y + 1)}) {
                int sum = 0;
                bool hit = false;
                if (!local) {
                    hit = listed_swap(listing, grid, {0, 0}, a, b, origin, sum);
                } else if (may_match(grid, a, b)) {
                    Vector2<int> corner;
                    window(grid, a, b, corner, sub);
                    hit = listed_swap(listing, sub, corner, a - corner, b - corner, origin, sum);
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
