// The Artist batching quads into the recording device (draws counted, not kept), through the draw
// service and its screen as the game uses them. Items are vertices; the target is 20 million a
// second on one core.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/render/artist.h"
#include "tests/support/blocktables.h"
#include "tests/support/drawscene.h"

namespace {

using namespace tev;

using Scene = test::RecScene;

constexpr int k_quads = 20000;

// Plain quads of one texture state: the bare batching rate.
void BM_ArtistQuads(benchmark::State& state)
{
    Scene scene;
    Artist& a = *scene.artist;
    const Color c(1.0f, 0.5f, 0.25f, 0.75f);
    for (auto _ : state) {
        a.begin_scene();
        for (int i = 0; i < k_quads; ++i) {
            const float x = float(i % 1000);
            const float y = float(i / 1000) * 30.0f;
            const Vertex v[4] = {{x, y, c, 0, 0}, {x + 32, y, c, 1, 0}, {x + 32, y + 32, c, 1, 1}, {x, y + 32, c, 0, 1}};
            a.draw_quad(v);
        }
        a.end_scene();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_quads * 4);
    state.counters["device_vertices"] = double(scene.vertices());
}
BENCHMARK(BM_ArtistQuads)->Unit(benchmark::kMillisecond);

// As sprites draw: each quad under its own pushed transform and colour.
void BM_ArtistSpriteQuads(benchmark::State& state)
{
    Scene scene;
    Artist& a = *scene.artist;
    const Color white(1, 1, 1, 1);
    const Vertex v[4] = {{0, 0, white, 0, 0}, {32, 0, white, 1, 0}, {32, 32, white, 1, 1}, {0, 32, white, 0, 1}};
    for (auto _ : state) {
        a.begin_scene();
        for (int i = 0; i < k_quads; ++i) {
            a.push_transform();
            a.multiply_transform(Matrix3::from_transform({1.0f, 1.0f}, float(i) * 0.001f,
                                                         {float(i % 1000), float(i / 1000) * 30.0f}));
            a.push_color(Color(1.0f, 1.0f, 1.0f, float(i % 256) / 255.0f));
            a.draw_quad(v);
            a.pop_color();
            a.pop_transform();
        }
        a.end_scene();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_quads * 4);
}
BENCHMARK(BM_ArtistSpriteQuads)->Unit(benchmark::kMillisecond);

} // namespace

// The registration blocks of the libraries this benchmark links.
const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::render_blocks(); });
