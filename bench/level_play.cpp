// A whole level played headless: the bot on a full normal level (plates of state 2 on every cell,
// a ten-minute limit), 40 ms frames on the level harness, from the start toward the result and the
// board's fall-out. The level's start is outside the timing. Boards from 11 x 9 to 64 x 50 cells
// (the largest a level file takes) play a fixed number of frames; the 22 x 17 board also plays to
// its end. Figures in thread CPU time on one core (run under taskset): frames/s with the harness's
// invariant checks, game_frames/s and game_ns_per_cell without them, and the checks' share of the
// time. Targets: game_frames/s at least 10000 at 22 x 17, game_ns_per_cell at 44 x 34 at most 1.3
// times that at 11 x 9.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/levelworld.h"
#include "bench/threadcpu.h"
#include "engine/base/crtrand.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;
using namespace tev::test;
using namespace bench_level;

void BM_LevelPlay(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const int max_frames = int(state.range(2));
    LevelWorld world;
    const LevelSpec spec{.level = 9504, .kind = gk_normal, .text = board_of(width, height, "p2"), .time_limit = 600000};
    std::int64_t frames = 0;
    double total = 0.0;
    double checks = 0.0;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        crt_srand(seed);
        std::optional<LevelHarness> harness(std::in_place, world.start_level(spec));
        Bot bot(seed++);
        harness->use_bot(&bot);
        harness->time_checks(true);
        state.ResumeTiming();
        const double start = bench_cpu::thread_seconds();
        harness->run_until([&] { return harness->field().m_state == gs_gone; }, max_frames);
        total += bench_cpu::thread_seconds() - start;
        state.PauseTiming();
        checks += harness->checks_seconds();
        frames += harness->frame();
        if (!harness->faults().empty() || (max_frames >= 100000 && harness->field().m_state != gs_gone))
            state.SkipWithError("the level did not play cleanly");
        state.counters["moves"] = bot.moves();
        harness.reset();
        state.ResumeTiming();
    }
    const double game = total - checks;
    state.counters["frames/s"] = total > 0.0 ? double(frames) / total : 0.0;
    state.counters["game_frames/s"] = game > 0.0 ? double(frames) / game : 0.0;
    state.counters["game_ns_per_cell"] = frames ? game / double(frames) / double(width * height) * 1e9 : 0.0;
    state.counters["checks_share"] = total > 0.0 ? checks / total : 0.0;
    state.counters["frames/level"] = double(frames) / double(state.iterations());
}
// Width, height, frames at most.
BENCHMARK(BM_LevelPlay)
    ->Args({22, 17, 100000})
    ->Args({11, 9, 1500})
    ->Args({22, 17, 1500})
    ->Args({44, 34, 1500})
    // The level files take no board larger than 64 cells a side.
    ->Args({64, 50, 500})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
