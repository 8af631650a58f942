// The scored, sorted list of possible swaps that a settling builds, on settled full boards of 5
// token kinds without runs, from 11 x 9 to 88 x 68 cells. Plates of state 2 everywhere, ice on every
// seventh cell and gloom on every eleventh, so the scores see all three. Each run also times a
// plain local search over ints with the same scoring on the same board, the anchor: ns_per_cell is
// the field's list, anchor_ns_per_cell the anchor's and ratio the one over the other (thread CPU
// time). Targets: at 22 x 17 the ratio at most 2, and ns_per_cell at 88 x 68 at most 1.3 times
// that at 22 x 17 (run under taskset).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/fieldboard.h"
#include "bench/threadcpu.h"
#include "engine/base/crtrand.h"
#include "game/field/matchgrid.h"

namespace {

using namespace bench_field;

// The same board dealt again without runs, with ice and gloom.
SharedPtr<Field> settled_board(int width, int height)
{
    SharedPtr<Field> field = random_board(width, height);
    field->for_each_item([](Item* item) { item->m_removed = true; });
    field->purge_items();
    for (const SharedPtr<Cell>& c : field->m_cells)
        c->m_token = nullptr;
    field->fill({0, 0, width, height}, [](int, int) { return true; });
    for (int i = 0; i < width * height; ++i) {
        Cell& c = *field->m_cells[std::size_t(i)];
        c.m_ice = i % 7 == 0 ? 1 : 0;
        c.m_gloom = i % 11 == 0;
    }
    return field;
}

// The board as ints: each cell's kind (-1 none), whether its token may swap, lead and join a run,
// and what destroying it is worth.
class PlainBoard {
public:
    explicit PlainBoard(const Field& field)
        : m_width(field.m_size.x),
          m_height(field.m_size.y),
          m_cells(std::size_t(m_width * m_height))
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const Cell* c = field.cell_at({x, y});
                const Token* t = c ? c->m_token.get() : nullptr;
                if (!t)
                    continue;
                const MatchRole role = t->match_role();
                Entry& e = m_cells[std::size_t(y * m_width + x)];
                e.kind = t->m_gen;
                e.swaps = t->can_swap();
                e.leads = role.leads;
                e.joins = role.joins;
                e.score = field.score_cell({x, y}, 3, t);
            }
    }

    // Every swap that makes a run, with the scores of the runs' cells, in row order.
    int list(std::vector<PossibleSwap>& out)
    {
        out.clear();
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                if (x + 1 < m_width)
                    test(x, y, x + 1, y, out);
                if (y + 1 < m_height)
                    test(x, y, x, y + 1, out);
            }
        std::sort(out.begin(), out.end(),
                  [](const PossibleSwap& l, const PossibleSwap& r) { return l.score > r.score; });
        return int(out.size());
    }

private:
    struct Entry {
        int kind = -1;
        bool swaps = false;
        bool leads = false;
        bool joins = false;
        int score = 0;
    };

    Entry& at(int x, int y) { return m_cells[std::size_t(y * m_width + x)]; }

    bool joins(int x, int y, int kind)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return false;
        const Entry& e = at(x, y);
        return e.joins && e.kind == kind;
    }

    // The score of the runs through (x, y), 0 with a flag cleared when there is none.
    int runs_through(int x, int y, bool& found)
    {
        const Entry& e = at(x, y);
        if (!e.leads)
            return 0;
        int sum = 0;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
            int first = 0;
            while (joins(x - (first + 1) * dx, y - (first + 1) * dy, e.kind))
                ++first;
            int last = 0;
            while (joins(x + (last + 1) * dx, y + (last + 1) * dy, e.kind))
                ++last;
            if (first + last + 1 < 3)
                continue;
            found = true;
            for (int k = -first; k <= last; ++k)
                sum += at(x + k * dx, y + k * dy).score;
        }
        return sum;
    }

    void test(int ax, int ay, int bx, int by, std::vector<PossibleSwap>& out)
    {
        Entry& a = at(ax, ay);
        Entry& b = at(bx, by);
        if (a.kind < 0 || b.kind < 0 || !a.swaps || !b.swaps || a.kind == b.kind)
            return;
        std::swap(a, b);
        bool found = false;
        const int sum = runs_through(ax, ay, found) + runs_through(bx, by, found);
        std::swap(a, b);
        if (found)
            out.push_back({{ax, ay}, {bx, by}, sum});
    }

    int m_width;
    int m_height;
    std::vector<Entry> m_cells;
};

void BM_FieldPossibleSwaps(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const double cells = double(width * height);
    Setup setup;
    crt_srand(1);
    SharedPtr<Field> field = settled_board(width, height);
    const double start = bench_cpu::thread_seconds();
    for (auto _ : state) {
        field->build_possible_swaps();
        benchmark::DoNotOptimize(field->m_possible.data());
    }
    const double field_s = bench_cpu::thread_seconds() - start;
    const auto n = state.iterations();

    PlainBoard plain(*field);
    std::vector<PossibleSwap> list;
    int moves = 0;
    const double anchor_start = bench_cpu::thread_seconds();
    for (benchmark::IterationCount i = 0; i < n; ++i) {
        moves = plain.list(list);
        benchmark::DoNotOptimize(list.data());
    }
    const double anchor_s = bench_cpu::thread_seconds() - anchor_start;

    state.counters["cells"] = cells;
    state.counters["moves"] = double(field->m_possible.size());
    state.counters["anchor_moves"] = double(moves);
    state.counters["ns_per_cell"] = field_s / double(n) / cells * 1e9;
    state.counters["anchor_ns_per_cell"] = anchor_s / double(n) / cells * 1e9;
    state.counters["ratio"] = anchor_s > 0.0 ? field_s / anchor_s : 0.0;
}
BENCHMARK(BM_FieldPossibleSwaps)
    ->Args({11, 9})
    ->Args({22, 17})
    ->Args({44, 34})
    ->Args({88, 68})
    ->Unit(benchmark::kMicrosecond);

// The same listing on 16 boards of the size taken in turn, as play changes the board between
// listings. The single board above is listed again and again, and on a small one the processor
// learns its branches, which flatters the small sizes; here at 88 x 68 the boards' objects
// (16 x 6,000 tokens) exceed the caches, so that size measures the memory instead.
void BM_FieldPossibleSwapsBoardsInTurn(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    Setup setup;
    std::vector<SharedPtr<Field>> fields;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        crt_srand(seed);
        fields.push_back(settled_board(width, height));
    }
    std::size_t next = 0;
    const double start = bench_cpu::thread_seconds();
    for (auto _ : state) {
        Field& field = *fields[next];
        next = (next + 1) % fields.size();
        field.build_possible_swaps();
        benchmark::DoNotOptimize(field.m_possible.data());
    }
    const double field_s = bench_cpu::thread_seconds() - start;
    state.counters["ns_per_cell"] = field_s / double(state.iterations()) / double(width * height) * 1e9;
}
BENCHMARK(BM_FieldPossibleSwapsBoardsInTurn)->Args({22, 17})->Args({88, 68})->Unit(benchmark::kMicrosecond);

// The pair: every swap tested over the whole board, as a search without the window would.
void BM_FieldPossibleSwapsWholeBoard(benchmark::State& state)
{
    Setup setup;
    crt_srand(1);
    SharedPtr<Field> field = settled_board(k_width, k_height);
    MatchGrid grid = field->match_grid(field->active_rect());
    int moves = 0;
    for (auto _ : state) {
        moves = 0;
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x)
                for (const Vector2<int> b : {Vector2<int>(x + 1, y), Vector2<int>(x, y + 1)}) {
                    int sum = 0;
                    moves += field->test_swap(grid, {0, 0}, {x, y}, b, &sum) ? 1 : 0;
                }
        benchmark::DoNotOptimize(moves);
    }
    state.counters["moves"] = double(moves);
}
BENCHMARK(BM_FieldPossibleSwapsWholeBoard)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
