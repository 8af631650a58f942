// The scored, sorted list of possible swaps that a settling builds, on a settled full 22 x 17
// board of 5 token kinds without runs. Plates of state 2 everywhere, ice on every seventh cell and
// gloom on every eleventh, so the scores see all three. The target is under 0.2 ms on one core.
#include <benchmark/benchmark.h>

#include "bench/fieldboard.h"
#include "engine/base/crtrand.h"
#include "game/field/matchgrid.h"

namespace {

using namespace bench_field;

// The same board dealt again without runs, with ice and gloom.
SharedPtr<Field> settled_board()
{
    SharedPtr<Field> field = random_board();
    field->for_each_item([](Item* item) { item->m_removed = true; });
    field->purge_items();
    for (const SharedPtr<Cell>& c : field->m_cells)
        c->m_token = nullptr;
    field->fill({0, 0, k_width, k_height}, [](int, int) { return true; });
    for (int i = 0; i < k_width * k_height; ++i) {
        Cell& c = *field->m_cells[std::size_t(i)];
        c.m_ice = i % 7 == 0 ? 1 : 0;
        c.m_gloom = i % 11 == 0;
    }
    return field;
}

void BM_FieldPossibleSwaps(benchmark::State& state)
{
    Setup setup;
    crt_srand(1);
    SharedPtr<Field> field = settled_board();
    for (auto _ : state) {
        field->build_possible_swaps();
        benchmark::DoNotOptimize(field->m_possible.data());
    }
    state.counters["moves"] = double(field->m_possible.size());
}
BENCHMARK(BM_FieldPossibleSwaps)->Unit(benchmark::kMicrosecond);

// The pair: every swap tested over the whole board, as a search without the window would.
void BM_FieldPossibleSwapsWholeBoard(benchmark::State& state)
{
    Setup setup;
    crt_srand(1);
    SharedPtr<Field> field = settled_board();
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

std::span<const tev::BlockEntry> tev::test::linked_blocks() { return field_blocks(); }
