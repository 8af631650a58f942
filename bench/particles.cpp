// 2,000 live particles under one layer, each with its own timer, a move controller (launch speed,
// gravity, a radial push and a pull toward an emitter's origin) and an alpha fade, advanced by one
// 16 ms frame per iteration, as a screen ticks its tree. The target is under 1 ms a frame on one
// core. A second case lets an emitter keep the population at 2,000 by releasing and ageing them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/anim/emitter.h"
#include "engine/anim/interpolatecontroller.h"
#include "engine/anim/movecontroller.h"
#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

constexpr int k_particles = 2000;
constexpr int k_frame_ms = 16;

SharedPtr<SpriteTimer> long_timer()
{
    auto* t = new SpriteTimer;
    t->set_period(1 << 30);
    return SharedPtr<SpriteTimer>(t);
}

void BM_UpdateParticles(benchmark::State& state)
{
    test::register_blocks();
    crt_srand(1);
    SharedPtr<Sprite> layer(new Sprite);
    SharedPtr<EmitterSprite> centre(new EmitterSprite);
    centre->set_position(Vector2<float>(512, 384));
    centre->set_emission(0);
    layer->add_child(centre);
    for (int i = 0; i < k_particles; ++i) {
        SharedPtr<Sprite> p(new Sprite);
        p->set_size(Vector2<float>(8, 8));
        p->set_position(Vector2<float>(float(rand_below(1024)), float(rand_below(768))));
        p->set_timer(long_timer().get());
        SharedPtr<MoveController> move(new MoveController);
        const float angle = float(rand_below(6283)) * 0.001f;
        move->set_speed(Vector2<float>(std::cos(angle), std::sin(angle)) * 40.0f);
        move->set_acceleration(Vector2<float>(0, 9.8f));
        move->set_radial_acceleration(5.0f);
        move->set_attraction_period(20000);
        move->set_target(centre->handle(), centre->pick_point());
        p->add_controller(move);
        SharedPtr<AlphaController> fade(new AlphaController);
        fade->set_start_value(1.0f);
        fade->set_end_value(0.0f);
        p->add_controller(fade);
        layer->add_child(p);
    }
    int now = 0;
    SpriteBase::tick(*layer, now);
    for (auto _ : state) {
        now += k_frame_ms;
        SpriteBase::tick(*layer, now);
    }
    state.counters["particles"] = double(layer->children().size() - 1);
    state.SetItemsProcessed(state.iterations() * k_particles);
}
BENCHMARK(BM_UpdateParticles)->Unit(benchmark::kMicrosecond);

// An emitter at 1,000 particles a second whose particles live 2 s: about 2,000 alive, with 16
// born and 16 dying each frame.
void BM_EmitterSteadyState(benchmark::State& state)
{
    test::register_blocks();
    crt_srand(1);
    SharedPtr<Sprite> layer(new Sprite);
    layer->add_inherit_flags(IF_ACCEPTOR);
    SharedPtr<EmitterSprite> emitter(new EmitterSprite);
    emitter->set_position(Vector2<float>(512, 384));
    emitter->set_size(Vector2<float>(64, 64));
    emitter->set_emission(1000);
    emitter->start_speed() = {20, 80};
    emitter->gravity() = {5, 15};
    emitter->set_spread(6.2831855f);
    emitter->set_timer(long_timer().get());
    SharedPtr<Sprite> spark(new Sprite);
    spark->set_size(Vector2<float>(8, 8));
    auto* life = new SpriteTimer;
    life->set_period(2000);
    spark->set_timer(life);
    SharedPtr<AlphaController> fade(new AlphaController);
    fade->set_start_value(1.0f);
    fade->set_end_value(0.0f);
    spark->add_controller(fade);
    emitter->set_particle(spark);
    layer->add_child(emitter);

    int now = 0;
    for (int warm = 0; warm < 2200 / k_frame_ms; ++warm, now += k_frame_ms)
        SpriteBase::tick(*layer, now);
    for (auto _ : state) {
        now += k_frame_ms;
        SpriteBase::tick(*layer, now);
    }
    state.counters["particles"] = double(layer->children().size() - 1);
}
BENCHMARK(BM_EmitterSteadyState)->Unit(benchmark::kMicrosecond);

} // namespace

// The registration blocks of the libraries this benchmark links.
const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::animation_blocks(); });
