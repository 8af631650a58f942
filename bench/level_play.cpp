// A whole level played headless: the bot on a full 22 x 17 normal level (plates of state 2 on
// every cell, a ten-minute limit), 40 ms frames on the level harness, from the start through the
// result to the board's fall-out. The level's start is outside the timing. The figure is
// simulated frames per second on one core (run under taskset -c 7); the target is at least 2000,
// so that a 10-minute level (15000 frames) plays in under 8 s.
#include <benchmark/benchmark.h>

#include <optional>

#include "engine/base/crtrand.h"
#include "tests/support/blocktables.h"
#include "tests/support/leveltest.h"

namespace {

using namespace tev;
using namespace tev::test;

// The whole-level tests' world, opened and closed by hand.
class LevelWorld : public WholeLevelTest {
public:
    LevelWorld() { SetUp(); }
    ~LevelWorld() override { TearDown(); }
    void TestBody() override {}
    using WholeLevelTest::start_level;
};

std::string full_board()
{
    std::string row;
    for (int x = 0; x < 22; ++x)
        row += x ? " p2" : "p2";
    return rows_text(std::vector<std::string>(17, row));
}

void BM_LevelPlay(benchmark::State& state)
{
    LevelWorld world;
    const LevelSpec spec{.level = 9504, .kind = gk_normal, .text = full_board(), .time_limit = 600000};
    std::int64_t frames = 0;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        crt_srand(seed);
        std::optional<LevelHarness> harness(std::in_place, world.start_level(spec));
        Bot bot(seed++);
        harness->use_bot(&bot);
        state.ResumeTiming();
        harness->run_until([&] { return harness->field().m_state == 8; }, 100000);
        state.PauseTiming();
        frames += harness->frame();
        if (harness->field().m_state != 8 || !harness->faults().empty())
            state.SkipWithError("the level did not play to its end cleanly");
        state.counters["moves"] = bot.moves();
        harness.reset();
        state.ResumeTiming();
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["frames/level"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_LevelPlay)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

std::span<const tev::BlockEntry> tev::test::linked_blocks() { return field_blocks(); }
