#include "game/field/movelisting.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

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

// Ice, a plate, gloom beside the cell, and a block upstream (clearing the way below a block brings
// it nearer to the bottom).
int normal_score(bool ice, bool plate, int gloomy_neighbours, bool block_above)
{
    return (ice ? 1000 : 0) + (plate ? 2000 : 0) + 500 * gloomy_neighbours + (block_above ? 5000 : 0);
}

int sign(int v) { return (v > 0) - (v < 0); }

// Ice, and the cells straight ahead of the head, where the road needs clearing.
int trail_score(bool ice, const Vector2<int>& at, const Head* head)
{
    int s = ice ? 1000 : 0;
    if (head) {
        const Vector2<int> d = at - head->m_cell;
        if (Vector2<int>(sign(d.x), sign(d.y)) == direction(head->m_direction))
            s += 5000;
    }
    return s;
}

// What a token carries into a fight, counted in a group of the size.
int fight_score(int carried, int group) { return carried + (group > 3 ? 3 : 0); }

int carried(const Token& t)
{
    if (const Cargo* cargo = t.as_cargo()) {
        if (cargo->m_type == ct_attack || cargo->m_type == ct_heal || cargo->m_type == ct_mana)
            return cargo->m_count;
    }
    return 0;
}

// By the rules, what destroying a token in the field's cell c at is worth; carries is what the
// token brings into a fight, and blocks, when worked out, spares the walk up the column.
int field_cell_score(const Field& f, const Cell& c, const Vector2<int>& at, int group, int carries,
                     const BlocksUpstream* blocks, const Head* head)
{
    switch (f.m_rules) {
    case gr_normal: {
        int gloomy = 0;
        for (int d = 0; d < 4; ++d) {
            const Cell* n = f.cell_at(at + direction(d));
            gloomy += n && n->m_gloom ? 1 : 0;
        }
        const bool block = blocks && blocks->known() ? blocks->above(at) : block_upstream(f, at);
        return normal_score(c.m_ice > 0, c.m_plate != 0, gloomy, block);
    }
    case gr_trail: return trail_score(c.m_ice > 0, at, head);
    case gr_fight: return fight_score(carries, group);
    default: return 0;
    }
}

// What the listing keeps of a field cell: one byte.
enum CellFact : unsigned char { cf_cell = 1, cf_ice = 2, cf_plate = 4, cf_gloom = 8 };

unsigned char cell_facts(const Cell* c)
{
    if (!c)
        return 0;
    return static_cast<unsigned char>(cf_cell | (c->m_ice > 0 ? cf_ice : 0) | (c->m_plate != 0 ? cf_plate : 0) |
                                      (c->m_gloom ? cf_gloom : 0));
}

// A grid entry as the search round a swap reads it: the token's kind (plus one) and, packed,
// whether it may swap, lead and join a run (its MatchRole), whether it can be destroyed, and
// whether it stands away from its own cell (a token of several cells). An empty entry has none.
struct Entry {
    enum : unsigned char { swaps = 2, leads = 4, joins = 8, destroys = 16, away = 32 };
    unsigned char kind = 0;
    unsigned char flags = 0;

    bool has(unsigned char f) const { return (flags & f) != 0; }
    // MatchRole::leads_to.
    bool leads_to(const Entry& other) const { return has(leads) && other.has(joins) && kind == other.kind; }
};

// What one listing knows of the board: each cell's token read once into a packed entry (as it
// stands before any swap) and each cell's facts in a byte, with a ring of cells round the
// rectangle. Nothing the listing does changes any of it.
class Listing {
public:
    Listing(const Field& f, const Rect<int>& r, MatchGrid* grid)
        : m_field(f),
          m_blocks(f),
          m_origin(r.x, r.y),
          m_width(r.width),
          m_height(r.height)
    {
        if (f.m_rules == gr_trail)
            m_head = f.m_head.lock();
        gather(grid);
        if (!m_many_kinds)
            mark_candidates();
    }

    // Whether the search round each swap may be used: the kinds fit the entries, and the board
    // holds no run (a run standing makes every swap match).
    bool local() const { return !m_many_kinds && !m_run; }

    // Calls visit(a, b) for each swap that may make a run, in row order, a swap along x before
    // the one along y from the same cell (a board without a run only).
    template <class Visit>
    void for_each_candidate(Visit visit) const
    {
        for (int y = 0; y < m_height; ++y)
            for (int w = 0; w < m_words; ++w) {
                const std::size_t i = static_cast<std::size_t>(y * m_words + w);
                const std::uint64_t along_x = m_along_x[i];
                const std::uint64_t along_y = m_along_y[i];
                for (std::uint64_t left = along_x | along_y; left != 0; left &= left - 1) {
                    const int bit = std::countr_zero(left);
                    const Vector2<int> a{w * 64 + bit, y};
                    if ((along_x >> bit) & 1)
                        visit(a, a + Vector2<int>(1, 0));
                    if ((along_y >> bit) & 1)
                        visit(a, a + Vector2<int>(0, 1));
                }
            }
    }

    bool swaps(const Vector2<int>& at) const { return entry(at.x, at.y).has(Entry::swaps); }

    // The exact search round the exchange of a and b on a board without a run, its groups scored
    // into sum. Every run the exchange makes passes through a or b, and so does every run crossing
    // one: all lie within two cells of them on their rows and columns. The search sees only those
    // cells (the others of that window as empty) and lists in the order the search of the whole
    // grid would.
    bool search_around(const Vector2<int>& a, const Vector2<int>& b, int& sum)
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
                w.cells[y * w.width + x - corner.x] = entry(x, corner.y + y);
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
                    sum += score(b, m_origin + a, w.count);
                else if (g == wb)
                    sum += score(a, m_origin + b, w.count);
                else
                    sum += home_score(corner + Vector2<int>(g % w.width, g / w.width), w.count);
            }
        }
        return found;
    }

    // What destroying the token that stood at from is worth, counted in the field's cell (in or
    // out of the rectangle) in a group of the size.
    int score(const Vector2<int>& from, const Vector2<int>& cell, int group) const
    {
        if (!entry(from.x, from.y).has(Entry::destroys))
            return 0;
        const Vector2<int> at = cell - m_origin;
        if (at.x < 0 || at.y < 0 || at.x >= m_width || at.y >= m_height)
            return score_outside(from, cell, group);
        const int ci = cell_index(at.x, at.y);
        const unsigned char c = m_cells[static_cast<std::size_t>(ci)];
        if ((c & cf_cell) == 0)
            return 0;
        switch (m_field.m_rules) {
        case gr_normal: {
            const auto gloom = [&](int i) { return (m_cells[static_cast<std::size_t>(i)] & cf_gloom) != 0 ? 1 : 0; };
            const int row = m_width + 2;
            const int gloomy = gloom(ci - 1) + gloom(ci + 1) + gloom(ci - row) + gloom(ci + row);
            const bool block = m_blocks.known() ? m_blocks.above(cell) : block_upstream(m_field, cell);
            return normal_score((c & cf_ice) != 0, (c & cf_plate) != 0, gloomy, block);
        }
        case gr_trail: return trail_score((c & cf_ice) != 0, cell, m_head.get());
        case gr_fight: return fight_score(carried_at(from), group);
        default: return 0;
        }
    }

    // The same for a token left in place: counted in its own cell.
    int home_score(const Vector2<int>& at, int group) const
    {
        if (!entry(at.x, at.y).has(Entry::away))
            return score(at, m_origin + at, group);
        const int i = at.y * m_width + at.x;
        const auto home =
            std::lower_bound(m_homes.begin(), m_homes.end(), i,
                             [](const std::pair<int, Vector2<int>>& h, int index) { return h.first < index; });
        return score(at, home->second, group);
    }

private:
    // The entries lie in a border of empty ones, so that the scans read no bounds.
    static constexpr int k_pad = 2;
    // The rows of bits lie between empty ones, so that the lines through a row read no bounds.
    static constexpr int k_rows_above = 2;
    static constexpr int k_rows_below = 3;

    int entry_index(int x, int y) const { return (y + k_pad) * (m_width + 2 * k_pad) + x + k_pad; }
    const Entry& entry(int x, int y) const { return m_entries[static_cast<std::size_t>(entry_index(x, y))]; }
    // The cell facts lie in a ring of the cells round the rectangle.
    int cell_index(int x, int y) const { return (y + 1) * (m_width + 2) + x + 1; }

    // Reads the rectangle's cells and tokens in board order, each once.
    void gather(MatchGrid* grid)
    {
        const int n = m_width * m_height;
        m_entries.assign(static_cast<std::size_t>((m_width + 2 * k_pad) * (m_height + 2 * k_pad)), Entry());
        m_cells.assign(static_cast<std::size_t>((m_width + 2) * (m_height + 2)), 0);
        if (m_field.m_rules == gr_fight)
            m_carried.assign(static_cast<std::size_t>(n), 0);
        // The ring: gloom beside the rectangle counts for the cells along its edges.
        for (int x = -1; x <= m_width; ++x)
            for (const int y : {-1, m_height})
                m_cells[static_cast<std::size_t>(cell_index(x, y))] =
                    cell_facts(m_field.cell_at(m_origin + Vector2<int>(x, y)));
        for (int y = 0; y < m_height; ++y)
            for (const int x : {-1, m_width})
                m_cells[static_cast<std::size_t>(cell_index(x, y))] =
                    cell_facts(m_field.cell_at(m_origin + Vector2<int>(x, y)));

        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * m_width + x);
                const Vector2<int> p = m_origin + Vector2<int>(x, y);
                const Cell* c = m_field.cell_at(p);
                m_cells[static_cast<std::size_t>(cell_index(x, y))] = cell_facts(c);
                Token* t = grid ? grid->cells[i].token : c ? c->m_token.get() : nullptr;
                if (t)
                    read_token(*t, {x, y}, p, grid ? &grid->cells[i] : nullptr);
                else if (grid)
                    grid->cells[i].role = MatchRole();
            }
    }

    void read_token(const Token& t, const Vector2<int>& at, const Vector2<int>& cell, MatchCell* m)
    {
        const MatchRole role = t.match_role();
        if (m)
            m->role = role;
        // A kind from -1 to 254 fits the entry's byte; the exact search serves any other.
        const unsigned kind = static_cast<unsigned>(role.gen) + 1u;
        m_many_kinds = m_many_kinds || kind > 255u;
        const bool destroys = t.can_destroy();
        Entry& e = m_entries[static_cast<std::size_t>(entry_index(at.x, at.y))];
        e.kind = static_cast<unsigned char>(kind);
        e.flags = static_cast<unsigned char>((t.can_swap() ? Entry::swaps : 0) | (role.leads ? Entry::leads : 0) |
                                             (role.joins ? Entry::joins : 0) | (destroys ? Entry::destroys : 0));
        if (t.m_cell != cell) {
            e.flags |= Entry::away;
            m_homes.emplace_back(at.y * m_width + at.x, t.m_cell);
        }
        if (m_field.m_rules == gr_fight && destroys)
            m_carried[static_cast<std::size_t>(at.y * m_width + at.x)] = carried(t);
    }

    int carried_at(const Vector2<int>& at) const { return m_carried[static_cast<std::size_t>(at.y * m_width + at.x)]; }

    // A cell off the rectangle, where a token of several cells may have its own: asked of the field.
    int score_outside(const Vector2<int>& from, const Vector2<int>& cell, int group) const
    {
        const Cell* c = m_field.cell_at(cell);
        return c ? field_cell_score(m_field, *c, cell, group, carried_at(from), &m_blocks, m_head.get()) : 0;
    }

    // The swaps that may make a run, and whether a run stands, found on rows of bits: per kind, a
    // row's cells that join runs of it, 64 to a word, so that a few word operations per row and
    // kind replace a test per swap whose branches no predictor learns on a large board.
    //
    // A run is a line of three or more cells of one kind that join runs, one of them leading. On a
    // board without a run, a swap makes one only through a or b, of the token moved there, which
    // must join runs. A line holding both a and b holds the same cells before and after, so it
    // was no run before and is none after: the token moved to b lies in a line with two cells of
    // its kind other than a (likewise for the token moved to a). So the swaps marked here are all
    // those that can match, and a few more, which the search round the swap turns down.
    void mark_candidates()
    {
        using Bits = std::uint64_t;
        m_words = (m_width + 63) / 64;
        const int words = m_words;
        const std::size_t plane = static_cast<std::size_t>((m_height + k_rows_above + k_rows_below) * words);
        const auto row_of = [&](int y, int x) { return static_cast<std::size_t>((y + k_rows_above) * words + x / 64); };
        std::vector<Bits> swaps(plane, 0);
        std::vector<Bits> leads(plane, 0);
        std::vector<Bits> joins;
        unsigned char plane_of[256];
        std::fill_n(plane_of, 256, static_cast<unsigned char>(255));
        int kinds = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const Entry& e = entry(x, y);
                const Bits bit = Bits(1) << (x % 64);
                const std::size_t i = row_of(y, x);
                swaps[i] |= e.has(Entry::swaps) ? bit : 0;
                leads[i] |= e.has(Entry::leads) ? bit : 0;
                if (!e.has(Entry::joins))
                    continue;
                if (plane_of[e.kind] == 255) {
                    plane_of[e.kind] = static_cast<unsigned char>(kinds++);
                    joins.resize(static_cast<std::size_t>(kinds) * plane, 0);
                }
                joins[plane_of[e.kind] * plane + i] |= bit;
            }
        // Bit p of the result is the cell shift places after p on the row.
        const auto at = [words](const Bits* row, int w, int shift) -> Bits {
            if (shift > 0)
                return (row[w] >> shift) | (w + 1 < words ? row[w + 1] << (64 - shift) : 0);
            return (row[w] << -shift) | (w > 0 ? row[w - 1] >> (64 + shift) : 0);
        };
        m_along_x.assign(static_cast<std::size_t>(m_height * words), 0);
        m_along_y.assign(static_cast<std::size_t>(m_height * words), 0);
        Bits run = 0;
        for (int k = 0; k < kinds; ++k) {
            const Bits* plane_k = &joins[static_cast<std::size_t>(k) * plane];
            const auto row = [&](int y) { return plane_k + (y + k_rows_above) * words; };
            for (int y = 0; y < m_height; ++y) {
                const Bits* up2 = row(y - 2);
                const Bits* up1 = row(y - 1);
                const Bits* here = row(y);
                const Bits* down1 = row(y + 1);
                const Bits* down2 = row(y + 2);
                const Bits* down3 = row(y + 3);
                const Bits* lead = &leads[row_of(y, 0)];
                for (int w = 0; w < words; ++w) {
                    // Where a cell of the kind would lie in a line of three, by the cells that
                    // make the line: two before it on the row, two after, one each side; along y.
                    const Bits before = at(here, w, -1) & at(here, w, -2);
                    const Bits after = at(here, w, 1) & at(here, w, 2);
                    const Bits across = at(here, w, -1) & at(here, w, 1);
                    const Bits column = (up1[w] & up2[w]) | (up1[w] & down1[w]) | (down1[w] & down2[w]);
                    run |= lead[w] & here[w] & (before | after | across | column);
                    // Along x: the token of a at b, the token of b at a.
                    const Bits at_b = (at(here, w, 2) & at(here, w, 3)) | (at(up1, w, 1) & at(up2, w, 1)) |
                        (at(up1, w, 1) & at(down1, w, 1)) | (at(down1, w, 1) & at(down2, w, 1));
                    m_along_x[static_cast<std::size_t>(y * words + w)] |=
                        (here[w] & at_b) | (at(here, w, 1) & (before | column));
                    // Along y: the token of a one row down, the token of b one row up.
                    const Bits row_below = (at(down1, w, -1) & at(down1, w, -2)) | (at(down1, w, 1) & at(down1, w, 2)) |
                        (at(down1, w, -1) & at(down1, w, 1));
                    m_along_y[static_cast<std::size_t>(y * words + w)] |=
                        (here[w] & (row_below | (down2[w] & down3[w]))) |
                        (down1[w] & (before | after | across | (up1[w] & up2[w])));
                }
            }
        }
        m_run = run != 0;
        for (int y = 0; y < m_height; ++y)
            for (int w = 0; w < words; ++w) {
                const std::size_t i = static_cast<std::size_t>(y * words + w);
                const Bits* s = &swaps[row_of(y, 0)];
                m_along_x[i] &= s[w] & at(s, w, 1);
                m_along_y[i] &= s[w] & swaps[row_of(y + 1, 0) + static_cast<std::size_t>(w)];
            }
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
            const auto joins = [&](int i) { return cells[i].has(Entry::joins) && cells[i].kind == e.kind; };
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

    const Field& m_field;
    const BlocksUpstream m_blocks;
    SharedPtr<Head> m_head;
    Vector2<int> m_origin;
    int m_width;
    int m_height;
    bool m_many_kinds = false;
    bool m_run = false;
    // The swaps along x and along y that may make a run, a bit per cell a, rows of m_words words.
    int m_words = 0;
    std::vector<std::uint64_t> m_along_x;
    std::vector<std::uint64_t> m_along_y;
    std::vector<Entry> m_entries;
    std::vector<unsigned char> m_cells;
    // What each token carries into a fight (fight rules only).
    std::vector<int> m_carried;
    // The tokens standing away from their own cell, by grid index, with that cell.
    std::vector<std::pair<int, Vector2<int>>> m_homes;
    Window m_window;
};

// One swap tried on the grid by the exact search, scored from what the listing read: the two
// exchanged tokens in each other's cell, the others in their own.
bool listed_swap(const Listing& listing, MatchGrid& grid, const Vector2<int>& a, const Vector2<int>& b,
                 const Vector2<int>& origin, int& sum, std::vector<int>& group)
{
    if (!grid.contains(a) || !grid.contains(b))
        return false;
    if (!grid.at(a).token || !grid.at(b).token || !listing.swaps(a) || !listing.swaps(b))
        return false;
    std::swap(grid.at(a).token, grid.at(b).token);
    std::swap(grid.at(a).role, grid.at(b).role);
    // Everything the callback needs behind one pointer, so that making it allocates nothing.
    struct Scoring {
        const Listing& listing;
        int width;
        Vector2<int> a;
        Vector2<int> b;
        Vector2<int> origin;
        int& sum;

        void add(int i, int group) const
        {
            const Vector2<int> at(i % width, i / width);
            if (at == a)
                sum += listing.score(b, origin + a, group);
            else if (at == b)
                sum += listing.score(a, origin + b, group);
            else
                sum += listing.home_score(at, group);
        }
    } scoring{listing, grid.width, a, b, origin, sum};
    const bool found = find_matched_cells([s = &scoring](int i, int n) { s->add(i, n); }, grid, group);
    std::swap(grid.at(a).token, grid.at(b).token);
    std::swap(grid.at(a).role, grid.at(b).role);
    return found;
}

} // namespace

int rules_score(const Field& f, const Cell& c, const Vector2<int>& at, int group, const Token& t)
{
    const SharedPtr<Head> head = f.m_rules == gr_trail ? f.m_head.lock() : nullptr;
    return field_cell_score(f, c, at, group, f.m_rules == gr_fight ? carried(t) : 0, nullptr, head.get());
}

bool list_possible_swaps(const Field& f, const Rect<int>& r, MatchGrid* grid,
                         const std::function<void(const PossibleSwap&)>& found)
{
    // A board that already holds a run makes every swap match; only a board without one can be
    // searched around each swap. The tokens are read once; the tests below touch no token.
    Listing listing(f, r, grid);
    const bool local = listing.local();
    MatchGrid own;
    if (!local && !grid) {
        own = f.match_grid(r);
        for (MatchCell& m : own.cells)
            m.role = m.token ? m.token->match_role() : MatchRole();
        grid = &own;
    }
    const Vector2<int> origin(r.x, r.y);
    bool any = false;
    if (local) {
        listing.for_each_candidate([&](const Vector2<int>& a, const Vector2<int>& b) {
            int sum = 0;
            if (listing.search_around(a, b, sum)) {
                any = true;
                found({a, b, sum});
            }
        });
        return any;
    }
    std::vector<int> group;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const Vector2<int> a{x, y};
            for (const Vector2<int> b : {Vector2<int>(x + 1, y), Vector2<int>(x, y + 1)}) {
                int sum = 0;
                if (listed_swap(listing, *grid, a, b, origin, sum, group)) {
                    any = true;
                    found({a, b, sum});
                }
            }
        }
    }
    return any;
}

} // namespace tev
