// A sprite tree of 5,000 image sprites (48 x 48, in 50 groups of 100 under one root), each with a
// real texture from the resource manager (four images, one per group in turn, alpha-blended), prepared
// and drawn into the recording device (draws counted, not kept) through the draw service, as a
// screen draws its tree each frame: texture, state and batch changes included. The target is under
// 2 ms a frame on one core with only the changed sprites prepared again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "engine/sprites/imagesprite.h"
#include "tests/support/blocktables.h"
#include "tests/support/drawscene.h"

namespace {

using namespace tev;

constexpr int k_images = 4;
constexpr int k_side = 48;

// A 48 x 48 32-bit TGA of its own colours, with a transparent rim.
std::vector<u8> image_file(int which)
{
    std::vector<u8> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(k_side), 0, u8(k_side), 0, 32, 0x28};
    for (int y = 0; y < k_side; ++y)
        for (int x = 0; x < k_side; ++x) {
            const bool rim = x < 2 || y < 2 || x >= k_side - 2 || y >= k_side - 2;
            const u32 p = (rim ? 0u : 0xFFu) << 24 | u32(which * 60) << 16 | u32(x * 5) << 8 | u32(y * 5);
            for (int b = 0; b < 32; b += 8)
                out.push_back(u8(p >> b));
        }
    return out;
}

std::string image_name(int which) { return "bench/image" + std::to_string(which) + ".tga"; }

// The images as textures on the draw service's device, filed with the resource manager.
void file_images()
{
    for (int i = 0; i < k_images; ++i) {
        SharedPtr<DXTexture> texture(new DXTexture);
        const std::vector<u8> file = image_file(i);
        if (!texture->create_from_memory(*DXDraw::instance()->device(), file.data(), file.size()))
            std::fprintf(stderr, "sprite_draw: texture not made\n");
        SharedPtr<ResRecord> record(new ResRecord);
        record->resource = texture;
        Res::instance()->insert_record(ResKey(rtti::TypeName<Texture>::get(), ResID(image_name(i), 0)), record);
    }
}

using Scene = test::RecScene;

constexpr int k_groups = 50;
constexpr int k_per_group = 100;
constexpr int k_sprites = k_groups * k_per_group;

// Groups placed in a grid, their images following their group's transform and tinted through it.
struct Tree {
    Tree()
    {
        file_images();
        root->set_size(Vector2<float>(1024, 768));
        for (int g = 0; g < k_groups; ++g) {
            SharedPtr<Sprite> group(new Sprite);
            group->set_position(Vector2<float>(float(g % 10) * 100.0f, float(g / 10) * 150.0f));
            group->set_inherit_bits(~0u, IF_DEFAULT | IF_TRANSFORMATION | IF_GLOBALCOLOR);
            group->set_color(Color(1.0f, 1.0f, 1.0f, 0.9f));
            root->add_child(group);
            for (int i = 0; i < k_per_group; ++i) {
                SharedPtr<ImageSprite> image(new ImageSprite);
                image->set_texture(ResHandle<Texture>(image_name(g % k_images)));
                image->set_placement(atp_full);
                image->set_render_state(render_state::blend_alpha);
                image->set_position(Vector2<float>(float(i % 10) * 8.0f, float(i / 10) * 12.0f));
                image->set_size(Vector2<float>(k_side, k_side));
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
const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::sprite_blocks(); });
