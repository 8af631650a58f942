// One play step of a full 22 x 17 board of 5 token kinds in the middle of a cascade: runs being
// destroyed, tokens falling, refill under way. The step is the field's update (the items' motion,
// the progress check, the purge, the effect layers) with the match step and the gravity pass,
// the rules its frame runs in play. Every cell has a plate of state 2, so the hits break plates
// and the level is not won while the plates last. Each board starts from random kinds, so it
// opens with many runs; when a board has settled, a new one is dealt outside the timing. The
// target is under 0.1 ms a step on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/base/crtrand.h"
#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "game/field/field.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

constexpr int k_width = 22;
constexpr int k_height = 17;
constexpr int k_dt = 20;

const char* const k_kinds =
    "item { size \"(52,52)\" tip \"\" sprite \"\" }\n"
    "token : item { gen -1 fall_speed 900 fall_acceleration 3000 swap_speed 420 swap_acceleration 5000\n"
    "  bounce_speed 160 bounce_acceleration 2400 fade_time 300 }\n"
    "items {\n"
    "  kind [class tev::Cargo] : token { type none count 0 }\n"
    "  k1 : items.kind { gen 1 }\n"
    "  k2 : items.kind { gen 2 }\n"
    "  k3 : items.kind { gen 3 }\n"
    "  k4 : items.kind { gen 4 }\n"
    "  k5 : items.kind { gen 5 }\n"
    "}\n";

// A skin service of its own holding the token kinds.
class Setup {
public:
    Setup()
    {
        test::register_blocks();
        m_skin = std::make_unique<Skin>();
        register_builtin_functions(*m_skin);
        StringStream s(k_kinds);
        SkinDocument doc;
        doc.read_text(s.stream());
        m_skin->root().merge(*doc.root());
    }

private:
    std::unique_ptr<Skin> m_skin;
};

SharedPtr<Field> random_board()
{
    SharedPtr<Field> field(new Field);
    field->m_grid = {k_width, k_height};
    field->m_size = field->m_grid;
    field->m_cells.resize(std::size_t(k_width * k_height));
    for (int i = 1; i <= 5; ++i)
        field->m_generation.push_back({StrCache("k" + std::to_string(i)), 1});
    for (int y = 0; y < k_height; ++y) {
        for (int x = 0; x < k_width; ++x) {
            SharedPtr<Cell> cell(new Cell);
            cell->set_position(Field::cell_to_pixel({x, y}));
            cell->set_plate(2);
            field->m_cells[std::size_t(y * k_width + x)] = cell;
            const SharedPtr<Token> token = field->create_token();
            token->set_cell({x, y});
            field->attach_new_token(token);
        }
    }
    // The view on the board's centre cell, so that refill comes from above the top row.
    field->set_view_point(Field::cell_to_pixel({11, 8}) - Field::screen_centre);
    return field;
}

void step(Field& field)
{
    field.update(k_dt, false);
    field.match_step(k_dt);
    field.apply_gravity();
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
        if (still > 2 || field->m_state >= 4) {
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

} // namespace

std::span<const tev::BlockEntry> tev::test::linked_blocks() { return field_blocks(); }
