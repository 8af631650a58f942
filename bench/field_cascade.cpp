// One play step of a full 22 x 17 board of 5 token kinds in the middle of a cascade: runs being
// destroyed, tokens falling, refill under way. The step is the field's update as its frame calls
// it in play: the items' motion, the match step, gravity, the progress check, the purge and the
// effect layers. Every cell has a plate of state 2, so the hits break plates
// and the level is not won while the plates last. Each board starts from random kinds, so it
// opens with many runs; when a board has settled, a new one is dealt outside the timing. The
// target is under 0.1 ms a step on one core. The still board's step is measured beside it.
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/fieldboard.h"
#include "engine/base/crtrand.h"

namespace {

using namespace tev;

using namespace bench_field;

void step(Field& field)
{
    field.update(k_dt, false);
}

void BM_FieldCascadeStep(benchmark::State& state)
{
    Setup setup;
    crt_srand(1);
    SharedPtr<Field> field = random_board();
    int still = 0;
    std::int64_t boards = 1;
    for (auto _ : state) {
        step(*field);
        still = field->m_busy[1] ? 0 : still + 1;
        if (still > 2 || field->m_state >= gs_fail) {
            state.PauseTiming();
            field = random_board();
            still = 0;
            ++boards;
            state.ResumeTiming();
        }
    }
    state.counters["steps/board"] = double(state.iterations()) / double(boards);
}
BENCHMARK(BM_FieldCascadeStep)->Unit(benchmark::kMicrosecond);

// The step of the same board once it has settled: nothing moves and nothing matches, which is
// what the field does at every step while the player looks at the board.
// Steps the board until it has settled; null (with the bench's error set) when it does not.
SharedPtr<Field> settled_board(benchmark::State& state)
{
    crt_srand(1);
    SharedPtr<Field> field = random_board();
    for (int still = 0, n = 0; still < 50 && n < 100000 && field->m_state < gs_fail; ++n) {
        step(*field);
        still = field->m_busy[1] ? 0 : still + 1;
    }
    if (field->m_state >= gs_fail || field->m_busy[1]) {
        state.SkipWithError("the board did not settle");
        return {};
    }
    // As just after a move: the hint would come after six seconds, from the game's skin.
    field->m_last_move = -1;
    return field;
}

void BM_FieldStillStep(benchmark::State& state)
{
    Setup setup;
    SharedPtr<Field> field = settled_board(state);
    if (!field)
        return;
    for (auto _ : state)
        step(*field);
}
BENCHMARK(BM_FieldStillStep)->Unit(benchmark::kMicrosecond);

// The same step with the caches emptied before each: in the program the step follows the frame's
// draw, which leaves none of the board's items and sprites cached.
void BM_FieldStillStepCold(benchmark::State& state)
{
    Setup setup;
    SharedPtr<Field> field = settled_board(state);
    if (!field)
        return;
    std::vector<unsigned char> evict(64u << 20);
    unsigned char sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < evict.size(); i += 64)
            sum = static_cast<unsigned char>(sum + ++evict[i]);
        state.ResumeTiming();
        step(*field);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FieldStillStepCold)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
