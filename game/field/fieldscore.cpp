// Move scoring: what destroying a cell is worth, the swaps that make runs, and the list of
// possible swaps with the choice among them by skill.
#include <algorithm>
#include <bit>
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

// Exchanges two entries' tokens with their roles.
void exchange(MatchGrid& grid, const Vector2<int>& a, const Vector2<int>& b)
{
    std::swap(grid.at(a).token, grid.at(b).token);
    std::swap(grid.at(a).role, grid.at(b).role);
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

// A grid entry as the search round a swap reads it: the token's kind and, packed, whether there is
// a token, whether it may swap, lead and join a run (its MatchRole and TokenFacts::swaps).
struct Entry {
    enum : unsigned char { token = 1, swaps = 2, leads = 4, joins = 8 };
    int gen = -1;
    unsigned char flags = 0;

    bool has(unsigned char f) const { return (flags & f) != 0; }
    // MatchRole::leads_to.
    bool leads_to(const Entry& other) const { return has(leads) && other.has(joins) && gen == other.gen; }
};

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
        m_entries.assign(static_cast<std::size_t>((m_width + 2 * k_pad) * (m_height + 2 * k_pad)), Entry());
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
            Entry& e = m_entries[static_cast<std::size_t>(static_cast<int>(i) + row_pad(static_cast<int>(i)))];
            e.gen = m.role.gen;
            e.flags = static_cast<unsigned char>(Entry::token | (facts.swaps ? Entry::swaps : 0) |
                                                 (m.role.leads ? Entry::leads : 0) | (m.role.joins ? Entry::joins : 0));
        }
    }

    // Whether the board holds a run as it stands, as find_matches with the roles given answers:
    // the first line of three or more a leader scans lists all of its entries, so there is a
    // group exactly when some leader lies in three or more entries in a row that it leads to.
    bool has_run() const
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const int i = entry_index(x, y);
                const Entry& e = m_entries[static_cast<std::size_t>(i)];
                if (!e.has(Entry::leads))
                    continue;
                for (const int step : {1, m_width + 2 * k_pad}) {
                    int count = 1;
                    for (int p = i - step; count < 3 && e.leads_to(m_entries[static_cast<std::size_t>(p)]); p -= step)
                        ++count;
                    for (int p = i + step; count < 3 && e.leads_to(m_entries[static_cast<std::size_t>(p)]); p += step)
                        ++count;
                    if (count >= 3)
                        return true;
                }
            }
        return false;
    }

    // Whether exchanging a and b could make a run through one of them, tried without making it:
    // loose and symmetric, it only rules swaps out before the exact search. Two tokens of the same
    // role exchange nothing that matching sees.
    bool may_match(const Vector2<int>& a, const Vector2<int>& b) const
    {
        if (b.x >= m_width || b.y >= m_height)
            return false;
        const int ia = entry_index(a.x, a.y);
        const int ib = entry_index(b.x, b.y);
        const Entry& ea = m_entries[static_cast<std::size_t>(ia)];
        const Entry& eb = m_entries[static_cast<std::size_t>(ib)];
        if (!ea.has(Entry::swaps) || !eb.has(Entry::swaps))
            return false;
        if (ea.gen == eb.gen && (ea.flags & (Entry::leads | Entry::joins)) == (eb.flags & (Entry::leads | Entry::joins)))
            return false;
        return run_through(ia, eb, ib, ea) || run_through(ib, ea, ia, eb);
    }

    // The exact search round the exchange of a and b on a board without a run, its groups scored
    // into sum. Every run the exchange makes passes through a or b, and so does every run crossing
    // one: all lie within two cells of them on their rows and columns. The search sees only those
    // cells (the others of that window as empty) and lists in the order the search of the whole
    // grid would.
    bool search_around(const Vector2<int>& a, const Vector2<int>& b, const Vector2<int>& origin, int& sum)
    {
        const Vector2<int> corner{std::max(0, a.x - 2), std::max(0, a.y - 2)};
        const Vector2<int> end{std::min(m_width, b.x + 3), std::min(m_height, b.y + 3)};
        Window& w = m_window;
        w.width = end.x - corner.x;
        w.height = end.y - corner.y;
        const std::size_t n = static_cast<std::size_t>(w.width * w.height);
        std::fill_n(w.run_h, n, 0);
        std::fill_n(w.run_v, n, 0);
        std::fill_n(w.long_h, n, 0);
        std::fill_n(w.long_v, n, 0);
        w.long_mask = 0;
        // Only the rows and columns of a and b are ever read: the scans keep to their long lines.
        for (const int y : {a.y, b.y}) {
            const Entry* from = &m_entries[static_cast<std::size_t>(entry_index(corner.x, y))];
            std::copy_n(from, w.width, &w.cells[(y - corner.y) * w.width]);
        }
        for (const int x : {a.x, b.x})
            for (int y = 0; y < w.height; ++y)
                w.cells[y * w.width + x - corner.x] =
                    m_entries[static_cast<std::size_t>(entry_index(x, corner.y + y))];
        const int wa = (a.y - corner.y) * w.width + (a.x - corner.x);
        const int wb = (b.y - corner.y) * w.width + (b.x - corner.x);
        std::swap(w.cells[wa], w.cells[wb]);
        const bool longs = w.mark_long<0>(wa) | w.mark_long<1>(wa) | w.mark_long<0>(wb) | w.mark_long<1>(wb);
        if (!longs)
            return false;
        bool found = false;
        // The long entries in row order.
        for (std::uint64_t left = w.long_mask; left != 0; left &= left - 1) {
            const int i = std::countr_zero(left);
            w.count = 0;
            w.scan<0>(i % w.width, i / w.width);
            w.scan<1>(i % w.width, i / w.width);
            if (w.count < 3)
                continue;
            found = true;
            for (int k = 0; k < w.count; ++k) {
                const int g = w.group[k];
                if (g == wa)
                    sum += worth(facts(b), origin + a, w.count);
                else if (g == wb)
                    sum += worth(facts(a), origin + b, w.count);
                else {
                    const TokenFacts& f = facts(corner + Vector2<int>(g % w.width, g / w.width));
                    sum += worth(f, f.home, w.count);
                }
            }
        }
        return found;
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
    // The entries lie in a border of empty ones, so that the loose test reads no bounds.
    static constexpr int k_pad = 2;

    int entry_index(int x, int y) const { return (y + k_pad) * (m_width + 2 * k_pad) + x + k_pad; }
    // What turns a grid index into its entry's index.
    int row_pad(int i) const { return entry_index(0, 0) + i / m_width * 2 * k_pad; }

    // Whether the entry, put at index at while the entry at index other holds moved, would lie
    // in a line of three of the loose test.
    bool run_through(int at, const Entry& role, int other, const Entry& moved) const
    {
        const auto joins = [&](int p) {
            const Entry& r = p == other ? moved : m_entries[static_cast<std::size_t>(p)];
            return r.has(Entry::token) && r.gen == role.gen && (role.leads_to(r) || r.leads_to(role));
        };
        for (const int step : {1, m_width + 2 * k_pad}) {
            int count = 1;
            for (int p = at - step; count < 3 && joins(p); p -= step)
                ++count;
            for (int p = at + step; count < 3 && joins(p); p += step)
                ++count;
            if (count >= 3)
                return true;
        }
        return false;
    }

    // The window round one swap (its cells off the rows and columns of a and b taken as empty),
    // searched as find_matches searches a grid with its roles given:
    // runs scanned from each entry in row order, crossing runs joined into its group, an entry
    // listed again when its second run is longer. At most 6 by 5 entries, each listed at most once
    // per direction.
    //
    // Only runs of three or more list anything, and in this window each passes through a or b:
    // the lines of a and b hold at most two entries beyond them, the other lines at most two.
    // A scan from a leader gives the whole line of entries it leads to, the same from each of
    // them; a scan that gives fewer than three lists nothing, and the marks it leaves change no
    // later listing (a later scan of those entries gives fewer than three too). So the scans are
    // made only on the long lines through a and b, marked beforehand; the listing is the same.
    struct Window {
        static constexpr int k_cells = 36;
        int width = 0;
        int height = 0;
        Entry cells[k_cells];
        unsigned char run_h[k_cells];
        unsigned char run_v[k_cells];
        unsigned char long_h[k_cells];
        unsigned char long_v[k_cells];
        std::uint64_t long_mask = 0;
        int group[2 * k_cells];
        int count = 0;

        // Marks the line of entries along the axis through the index that join with its kind,
        // when it holds three or more and a leader.
        template <int Axis>
        bool mark_long(int index)
        {
            const Entry& e = cells[index];
            if (!e.has(Entry::joins))
                return false;
            const int stride = Axis == 0 ? 1 : width;
            const int along = Axis == 0 ? index % width : index / width;
            const int length = Axis == 0 ? width : height;
            const auto joins = [&](int i) { return cells[i].has(Entry::joins) && cells[i].gen == e.gen; };
            int first = along;
            while (first > 0 && joins(index + (first - 1 - along) * stride))
                --first;
            int last = along;
            while (last + 1 < length && joins(index + (last + 1 - along) * stride))
                ++last;
            if (last - first + 1 < 3)
                return false;
            const int start = index + (first - along) * stride;
            bool leader = false;
            for (int i = start, k = first; k <= last; ++k, i += stride)
                leader = leader || cells[i].has(Entry::leads);
            if (!leader)
                return false;
            unsigned char* marks = Axis == 0 ? long_h : long_v;
            for (int i = start, k = first; k <= last; ++k, i += stride) {
                marks[i] = 1;
                long_mask |= std::uint64_t(1) << i;
            }
            return true;
        }

        template <int Axis>
        void scan(int x, int y)
        {
            unsigned char* run = Axis == 0 ? run_h : run_v;
            unsigned char* cross = Axis == 0 ? run_v : run_h;
            const unsigned char* longs = Axis == 0 ? long_h : long_v;
            const int index = y * width + x;
            const Entry& e = cells[index];
            if (!longs[index] || !e.has(Entry::leads) || run[index] != 0)
                return;
            const Entry role = e;
            const int stride = Axis == 0 ? 1 : width;
            const int along = Axis == 0 ? x : y;
            const int length = Axis == 0 ? width : height;
            int first = along;
            while (first > 0 && role.leads_to(cells[index + (first - 1 - along) * stride]))
                --first;
            int last = along;
            while (last + 1 < length && role.leads_to(cells[index + (last + 1 - along) * stride]))
                ++last;
            const int n = last - first + 1;
            const int start = index + (first - along) * stride;
            for (int k = 0, i = start; k < n; ++k, i += stride) {
                if (n >= 3 && n > cross[i])
                    group[count++] = i;
                run[i] = static_cast<unsigned char>(n);
            }
            if (n < 3)
                return;
            for (int k = first; k <= last; ++k)
                scan<1 - Axis>(Axis == 0 ? k : x, Axis == 0 ? y : k);
        }
    };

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
    std::vector<Entry> m_entries;
    Window m_window;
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
    const bool local = !listing.has_run();
    bool any = false;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const Vector2<int> a{x, y};
            for (const Vector2<int> b : {Vector2<int>(x + 1, y), Vector2<int>(x, y + 1)}) {
                int sum = 0;
                bool hit = false;
                if (!local) {
                    hit = listed_swap(listing, grid, {0, 0}, a, b, origin, sum);
                } else if (listing.may_match(a, b)) {
                    hit = listing.search_around(a, b, origin, sum);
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
