// One frame of a full 22 x 17 board drawn into the recording device (draws counted, not kept):
// a plate and ice on every cell, a token-sized item on every cell and the border around the
// board, with the view on the board's centre. The target is under 0.5 ms a frame on one core.
#include <benchmark/benchmark.h>

#include "game/field/field.h"
#include "tests/support/blocktables.h"
#include "tests/support/drawscene.h"

namespace {

using namespace tev;

using test::QuadSprite;

SharedPtr<Sprite> image_at(Vector2<float> at)
{
    SharedPtr<Sprite> s(new QuadSprite);
    s->set_size(Vector2<float>(52.0f, 52.0f));
    s->center_pivot();
    s->set_position(at);
    return s;
}

// A token's stand-in: an item of the tokens' layer with an image.
class BenchToken : public Item {
public:
    explicit BenchToken(Vector2<float> at)
    {
        m_position = at;
        m_size = {52.0f, 52.0f};
        m_sprite = image_at(at);
    }
};

constexpr int k_width = 22;
constexpr int k_height = 17;

SharedPtr<Field> full_board()
{
    SharedPtr<Field> field(new Field);
    field->m_grid = {k_width, k_height};
    field->m_size = field->m_grid;
    field->m_cells.resize(std::size_t(k_width * k_height));
    for (int y = 0; y < k_height; ++y) {
        for (int x = 0; x < k_width; ++x) {
            const Vector2<float> at = Field::cell_to_pixel({x, y});
            SharedPtr<Cell> cell(new Cell);
            cell->set_position(at);
            cell->m_plate = 1;
            cell->m_plate_sprite = image_at(at);
            cell->m_ice = 1;
            cell->m_ice_sprite = image_at(at);
            field->m_cells[std::size_t(y * k_width + x)] = cell;
            field->add_item(new BenchToken(at));
        }
    }
    // Edges on all four sides, corners at the four corners.
    for (int x = 0; x < k_width; ++x)
        for (int y : {-1, k_height})
            field->m_border[0].push_back({{x, y}, image_at(Field::cell_to_pixel({x, y}))});
    for (int y = 0; y < k_height; ++y)
        for (int x : {-1, k_width})
            field->m_border[0].push_back({{x, y}, image_at(Field::cell_to_pixel({x, y}))});
    for (int x : {-1, k_width})
        for (int y : {-1, k_height})
            field->m_border[1].push_back({{x, y}, image_at(Field::cell_to_pixel({x, y}))});
    // The view on the board's centre cell (11, 8).
    field->set_view_point(Field::cell_to_pixel({11, 8}) - Field::screen_centre);
    return field;
}

void BM_FieldDraw(benchmark::State& state)
{
    test::RecScene scene;
    SharedPtr<Field> field = full_board();
    Artist& artist = *scene.artist;
    for (auto _ : state) {
        artist.begin_scene();
        field->draw(artist);
        artist.end_scene();
    }
    state.counters["vertices/frame"] = benchmark::Counter(double(scene.vertices()) / double(state.iterations()));
}
BENCHMARK(BM_FieldDraw)->Unit(benchmark::kMicrosecond);

} // namespace

const tev::test::FolderBlocks bench_blocks(__FILE__, [] { return tev::test::field_blocks(); });
