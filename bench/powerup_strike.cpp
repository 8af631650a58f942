// Powerups on a full 22 x 17 normal level (plates of state 2 on every cell): a level-3 shocker and
// a 25-cell bomb pressed on the centre cell of a settled board, then the frames of 40 ms until the
// board has settled again. The timed figure is the press itself (thread CPU time); the counters give
// each later update step's thread CPU time (Field::update with the match step and gravity, as a
// frame runs them): the slowest of them, step01_us ... step10_us the slowest of each of the first
// ten, and the mean. Each seed's press is played twice and each step keeps the lesser of its two
// times, so that a step's figure is its work, not an interruption of the machine's; the maxima are
// over the seeds. Each board is dealt and settled outside the timing. Targets: the press under
// 0.5 ms, no later step above 0.2 ms, on one core (run under taskset). The settling frame, which
// lists the possible swaps of the whole board, is also given apart (settling_step_us). In the warm
// runs the level's sounds are loaded before the press; in the cold runs no sound or font is loaded
// before the level starts, so whatever the level loads, it loads there or in its frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/levelworld.h"
#include "bench/threadcpu.h"
#include "engine/base/crtrand.h"
#include "engine/render/font.h"
#include "engine/res/res.h"
#include "engine/skin/createfromskin.h"
#include "game/data/gamerecords.h"
#include "game/field/item.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;
using namespace tev::test;
using namespace bench_level;

// The level's sounds loaded before the press; otherwise the frame that first plays one loads it.
void load_samples(Field& field)
{
    for (const SampleVariants& list : field.m_explode_token_samples)
        for (const ResHandle<Sample>& sample : list)
            sample.get();
    for (const SampleVariants* list : {&field.m_explode_samples, &field.m_explode_tones})
        for (const ResHandle<Sample>& sample : *list)
            sample.get();
    for (const ResHandle<Sample>* sample :
         {&field.m_plate_sample, &field.m_chain_sample, &field.m_liana_sample, &field.m_gloom_sample})
        sample->get();
}

// One press and the frames after it up to the settled board, each timed alone (thread CPU time).
struct Strike {
    double press = 0.0;
    std::vector<double> steps; // the last one is the settling frame

    void keep_least(const Strike& other)
    {
        press = std::min(press, other.press);
        // The same seed settles in the same number of frames; should it not, the common part counts.
        steps.resize(std::min(steps.size(), other.steps.size()));
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i] = std::min(steps[i], other.steps[i]);
    }
};

std::optional<Strike> play_strike(LevelWorld& world, const LevelSpec& spec, Powerup powerup,
                                  const PowerupLevel& level, bool preload, std::uint32_t seed,
                                  benchmark::State& state)
{
    crt_srand(seed);
    world.profile.m_powerups[powerup] = {3, float(level.m_param1)};
    if (!preload) {
        Res::instance()->unload(make_type_filter(rtti::TypeName<Sample>::get()));
        Res::instance()->unload(make_type_filter(rtti::TypeName<Font>::get()));
    }
    std::optional<LevelHarness> harness(std::in_place, world.start_level(spec));
    harness->run_until([&] { return Bot::can_move(harness->field()); }, 1000);
    Field& field = harness->field();
    if (!field.activate_powerup(powerup)) {
        state.SkipWithError("the powerup was refused");
        return std::nullopt;
    }
    if (preload)
        load_samples(field);
    Strike strike;
    const double pressed = bench_cpu::thread_seconds();
    field.on_press(Field::cell_to_pixel({11, 8}), 1);
    strike.press = bench_cpu::thread_seconds() - pressed;
    // The hits show as busy from the next frame's match step on. The last frame is the settling
    // one, which lists the board's possible swaps; it is counted apart.
    for (int frame = 0; frame < 2000 && (frame < 3 || !Bot::can_move(field)); ++frame) {
        const double start = bench_cpu::thread_seconds();
        field.update(40, false);
        strike.steps.push_back(bench_cpu::thread_seconds() - start);
    }
    if (!Bot::can_move(field)) {
        state.SkipWithError("the board did not settle");
        return std::nullopt;
    }
    return strike;
}

// The powerup at level 3 with a full charge; the bomb's level record gets the 5 x 5 shape.
void BM_PowerupPress(benchmark::State& state, Powerup powerup, bool preload)
{
    LevelWorld world;
    PowerupLevel& level = GameData::instance()->m_powerups[powerup].m_levels.at(3);
    if (powerup == pu_bomb)
        level.m_param2 = 4;
    const LevelSpec spec{.level = 9504, .kind = gk_normal, .text = full_board(), .time_limit = 600000};
    double slowest = 0.0;
    std::array<double, 10> first{};
    double settling = 0.0;
    double steps_time = 0.0;
    std::int64_t steps = 0;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        // Each seed's press is played twice from the same start. The field is deterministic, so
        // both runs do the same work; what differs is what the machine did meanwhile (a preempted
        // guest's thread clock counts the host's time too). Each step keeps the lesser of its two
        // times; the slowest is still the worst over all the seeds.
        std::optional<Strike> best;
        for (int run = 0; run < 2; ++run) {
            std::optional<Strike> strike = play_strike(world, spec, powerup, level, preload, seed, state);
            if (!strike)
                return;
            if (!best)
                best = std::move(strike);
            else
                best->keep_least(*strike);
        }
        ++seed;
        state.SetIterationTime(best->press);
        const std::vector<double>& times = best->steps;
        for (std::size_t i = 0; i + 1 < times.size(); ++i) {
            slowest = std::max(slowest, times[i]);
            if (i < first.size())
                first[i] = std::max(first[i], times[i]);
        }
        if (!times.empty())
            settling = std::max(settling, times.back());
        for (const double t : times)
            steps_time += t;
        steps += static_cast<std::int64_t>(times.size());
    }
    state.counters["slowest_step_us"] = slowest * 1e6;
    for (std::size_t i = 0; i < first.size(); ++i)
        state.counters[(i < 9 ? "step0" : "step") + std::to_string(i + 1) + "_us"] = first[i] * 1e6;
    state.counters["settling_step_us"] = settling * 1e6;
    state.counters["mean_step_us"] = steps ? steps_time / double(steps) * 1e6 : 0.0;
    state.counters["steps/press"] = double(steps) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK_CAPTURE(BM_PowerupPress, shocker_level3, pu_shocker, true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_PowerupPress, bomb_25_cells, pu_bomb, true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);
// The same with nothing loaded before the level starts.
BENCHMARK_CAPTURE(BM_PowerupPress, shocker_level3_cold_sounds, pu_shocker, false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_PowerupPress, bomb_25_cells_cold_sounds, pu_bomb, false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);

// One board token made from the skin, as the field makes each new one: its keys, its inherited
// ones and its sprite.
void BM_CreateToken(benchmark::State& state)
{
    LevelWorld world;
    const SkinPath path("items.grass");
    for (auto _ : state) {
        std::unique_ptr<Item> item(rtti::create_from_skin<Item>(path));
        benchmark::DoNotOptimize(item.get());
    }
}
BENCHMARK(BM_CreateToken)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
