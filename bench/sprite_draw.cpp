// A sprite tree of 5,000 image-sized sprites (one 48 x 48 quad each, in 50 groups of 100 under one
// root) prepared and drawn into the recording device (draws counted, not kept) through the draw
// service, as a screen draws its tree each frame. The target is under 2 ms a frame on one core with
// only the changed sprites prepared again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/render/artist.h"
#include "engine/sprites/sprite.h"
#include "tests/support/blocktables.h"
#include "tests/support/drawscene.h"

namespace {

using namespace tev;

// One quad over the sprite's rectangle with the whole image's coordinates, as an image sprite
// without a texture builds and submits it.
class BenchImage : public Sprite {
public:
    void build_quads() override
    {
        SpriteQuad* q = set_quad_count(1);
        const Rect<float> r = local_rect();
        q->v[0] = Vertex(r.x, r.y, m_color, 0, 0);
        q->v[1] = Vertex(r.x + r.width, r.y, m_color, 1, 0);
        q->v[2] = Vertex(r.x + r.width, r.y + r.height, m_color, 1, 1);
        q->v[3] = Vertex(r.x, r.y + r.height, m_color, 0, 1);
    }
    void draw_self(Artist& artist) override
    {
        Sprite::draw_self(artist);
        artist.draw_quad(quads()[0].v);
    }
};

using Scene = test::RecScene;

constexpr int k_groups = 50;
constexpr int k_per_group = 100;
constexpr int k_sprites = k_groups * k_per_group;

// Groups placed in a grid, their images following their group's transform and tinted through it.
struct Tree {
    Tree()
    {
        root->set_size(Vector2<float>(1024, 768));
        for (int g = 0; g < k_groups; ++g) {
            SharedPtr<Sprite> group(new Sprite);
            group->set_position(Vector2<float>(float(g % 10) * 100.0f, float(g / 10) * 150.0f));
            group->set_inherit_bits(~0u, IF_DEFAULT | IF_TRANSFORMATION | IF_GLOBALCOLOR);
            group->set_color(Color(1.0f, 1.0f, 1.0f, 0.9f));
            root->add_child(group);
            for (int i = 0; i < k_per_group; ++i) {
                SharedPtr<Sprite> image(new BenchImage);
                image->set_position(Vector2<float>(float(i % 10) * 8.0f, float(i / 10) * 12.0f));
                image->set_size(Vector2<float>(48, 48));
                image->center_pivot();
                image->set_rotation(float(i) * 0.01f);
                image->set_inherit_bits(~0u, IF_DEFAULT | IF_TRANSFORMATION);
                group->add_child(image);
                images.push_back(image.get());
            }
        }
    }

    // Moves every step-th image a little, from a start that turns round each frame.
    void move(int frame, int step)
    {
        for (int i = frame % step; i < k_sprites; i += step)
            images[std::size_t(i)]->move_by(Vector2<float>((frame & 1) ? 1.0f : -1.0f, 0.0f));
    }

    SharedPtr<Sprite> root{new Sprite};
    std::vector<Sprite*> images;
};

void draw_frame(Artist& a, Sprite& root)
{
    a.begin_scene();
    root.draw(a);
    a.end_scene();
}

// Nothing changes: the walk and the submission of prepared vertices.
void BM_SpriteTreeStill(benchmark::State& state)
{
    Scene scene;
    Tree tree;
    draw_frame(*scene.artist, *tree.root);
    for (auto _ : state)
        draw_frame(*scene.artist, *tree.root);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_sprites);
    state.counters["vertices_per_frame"] = double(scene.vertices()) / double(state.iterations() + 1);
}
BENCHMARK(BM_SpriteTreeStill)->Unit(benchmark::kMillisecond);

// Each frame one sprite in `range(0)` moves and is prepared again before it is drawn.
void BM_SpriteTreeMoving(benchmark::State& state)
{
    Scene scene;
    Tree tree;
    const int step = int(state.range(0));
    draw_frame(*scene.artist, *tree.root);
    int frame = 0;
    for (auto _ : state) {
        tree.move(frame++, step);
        draw_frame(*scene.artist, *tree.root);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_sprites);
    state.counters["moved_per_frame"] = double(k_sprites / step);
}
BENCHMARK(BM_SpriteTreeMoving)->Arg(100)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

// The game's frame: the update walk (tick) before the draw, one sprite in ten moving.
void BM_SpriteTreeTickAndDraw(benchmark::State& state)
{
    Scene scene;
    Tree tree;
    int now = 0;
    SpriteBase::tick(*tree.root, now);
    draw_frame(*scene.artist, *tree.root);
    int frame = 0;
    for (auto _ : state) {
        now += 10;
        tree.move(frame++, 10);
        SpriteBase::tick(*tree.root, now);
        draw_frame(*scene.artist, *tree.root);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * k_sprites);
}
BENCHMARK(BM_SpriteTreeTickAndDraw)->Unit(benchmark::kMillisecond);

} // namespace

// The registration blocks of the libraries this benchmark links.
std::span<const tev::BlockEntry> tev::test::linked_blocks() { return sprite_blocks(); }
