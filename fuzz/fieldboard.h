#pragma once

// The level-map targets' world: a skin service of its own with the game's own item documents (the
// sprite bases, the field's item bases, the items and the effects they name, from the checkout's
// content), so that every map of the game reads to its end; over them token and decoration kinds
// without pictures, and mission 1 deriving from the field's level rules; the game data read from
// it. Built once per process: the readers only look it up.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/base/class.h"
#include "engine/skin/skin.h"
#include "engine/skin/skinnode.h"
#include "game/data/gamedata.h"
#include "tests/engine/skin/skintest.h"

namespace tev::fuzz {

// Mission 1 and the fuzz kinds, over the game's own item bases.
inline constexpr const char* k_field_skin =
    "map { r1 <room> { id 1 mission : level_rules { desc \"One\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0 }\n"
    "  sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0 } }\n"
    "field_fuzz_kinds {\n"
    "  plain [class tev::Token] : token { gen 1 }\n"
    "  gold [class tev::Cargo] : token { gen 3 type gold count 2 }\n"
    "  big [class tev::BigToken] : token { gen 9 dims \"(2,2)\" explosion \"\" }\n"
    "  lock [class tev::Lock] : token { dims \"(1,1)\" explosion \"\" }\n"
    "  decor [class tev::Decor] : decor {}\n"
    "  bottom [class tev::Decor] : decor { bottom true }\n"
    "  bug [class tev::Bug] : token { gen -1 }\n"
    "  demon [class tev::Demon] : item {}\n"
    "  nippers [class tev::Nippers] : item {}\n"
    "}\n";

// The game's documents the items of its maps are made from, relative to the content folder.
inline constexpr const char* k_item_documents[] = {"data/skin/art/sprites.sdt", "data/skin/game/field.sdt",
                                                   "skin/game/effects.sdt", "skin/game/items.sdt"};

inline void field_world_once()
{
    static const bool done = [] {
        static std::unique_ptr<Skin> skin = std::make_unique<Skin>();
        register_builtin_functions(*skin);
        for (const char* name : k_item_documents) {
            std::ifstream in(std::string(TEV_FUZZ_CONTENT_DIR) + "/" + name, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            skin->root().merge(*test::parse_skin(text));
        }
        skin->root().merge(*test::parse_skin(k_field_skin));
        GameData::load();
        return true;
    }();
    (void)done;
}

} // namespace tev::fuzz

#include "engine/base/rtti.h"
#include "engine/skin/createfromskin.h"
#include "game/field/demon.h"
#include "game/field/field.h"
#include "game/field/head.h"
#include "game/field/token.h"

namespace tev::fuzz {

// A board with a hole, decorated cells, a road, tokens of every kind, decorations, nippers and a
// demon, as the seeds' source.
inline SharedPtr<Field> seed_board()
{
    SharedPtr<Field> f(new Field);
    f->m_level = 1;
    f->m_grid = f->m_size = {4, 3};
    for (int k = 0; k < 12; ++k) {
        SharedPtr<Cell> cell;
        if (k != 5)
            cell = SharedPtr<Cell>(new Cell);
        f->m_cells.push_back(cell);
    }
    f->cell({0, 0})->set_plate(2);
    f->cell({1, 0})->set_ice(3);
    f->cell({2, 0})->set_gloom(true);
    f->cell({3, 0})->set_road(16);
    f->m_generation = {{StrCache("red"), 3}, {StrCache("blue"), 1}};
    auto add = [&](const char* kind, Vector2<int> at) {
        Item* item = rtti::create_from_skin<Item>(SkinPath(std::string("field_fuzz_kinds.") + kind));
        if (auto* token = dynamic_cast<Token*>(item))
            token->set_cell(at);
        else
            item->m_position = Field::cell_to_pixel(at);
        f->add_item(item);
    };
    add("plain", {0, 0});
    add("gold", {3, 2});
    add("big", {2, 1});
    add("lock", {0, 2});
    add("decor", {1, 1});
    add("bottom", {3, 0});
    add("bug", {1, 2});
    add("nippers", {1, 2});
    // A demon on the plain token.
    auto* demon = rtti::create_from_skin<Demon>(SkinPath("field_fuzz_kinds.demon"));
    demon->set_target(f->cell({0, 0})->m_token);
    f->add_item(demon);
    return f;
}

// A trail board: a road along the top row with the road train on it, the head having reserved
// the next road cell.
inline SharedPtr<Field> seed_trail_board()
{
    SharedPtr<Field> f(new Field);
    f->m_level = 1;
    f->m_rules = gr_trail;
    f->m_grid = f->m_size = {4, 2};
    for (int k = 0; k < 8; ++k)
        f->m_cells.push_back(SharedPtr<Cell>(new Cell));
    for (int x = 0; x < 4; ++x)
        f->cell({x, 0})->set_road(x == 0 || x == 3 ? 16 : 5);
    f->m_start = {0, 0};
    f->place_train();
    if (const SharedPtr<Head> head = f->m_head.lock())
        head->extend_route();
    return f;
}

} // namespace tev::fuzz
