#pragma once

// Full boards of 5 token kinds for the field's benchmarks (22 x 17 unless sized), on a skin service
// of their own.

#include <memory>
#include <string>

#include "engine/base/tstream.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "game/field/field.h"
#include "tests/support/blocktables.h"

namespace bench_field {

using namespace tev;

constexpr int k_width = 22;
constexpr int k_height = 17;
constexpr int k_dt = 20;

inline constexpr const char* k_kinds =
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

inline SharedPtr<Field> random_board(int width = k_width, int height = k_height)
{
    SharedPtr<Field> field(new Field);
    field->m_grid = {width, height};
    field->m_size = field->m_grid;
    field->m_cells.resize(std::size_t(width * height));
    for (int i = 1; i <= 5; ++i)
        field->m_generation.push_back({StrCache("k" + std::to_string(i)), 1});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SharedPtr<Cell> cell(new Cell);
            cell->set_position(Field::cell_to_pixel({x, y}));
            cell->set_plate(2);
            field->m_cells[std::size_t(y * width + x)] = cell;
            const SharedPtr<Token> token = field->create_token();
            token->set_cell({x, y});
            field->attach_new_token(token);
        }
    }
    // The view on the board's centre cell, so that refill comes from above the top row.
    field->set_view_point(Field::cell_to_pixel({width / 2, height / 2}) - Field::screen_centre);
    return field;
}

} // namespace bench_field
