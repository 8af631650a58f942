// The registry of the whole program: every name that its linked registration blocks stand for is
// registered, with its kind and its base. Blocks are referenced weakly by register_all, so a block
// whose library member the program does not link would silently leave its names out.
#include <gtest/gtest.h>

#include "engine/base/registerall.h"
#include "tests/engine/base/registry_names.h"

namespace tev {
[[gnu::weak]] void register_skin_types();
[[gnu::weak]] void register_resource_types();
[[gnu::weak]] void register_render_types();
[[gnu::weak]] void register_sprite_types();
[[gnu::weak]] void register_spline_types();
[[gnu::weak]] void register_sound_types();
[[gnu::weak]] void register_game_types();
[[gnu::weak]] void register_field_types();
[[gnu::weak]] void register_window_types();
[[gnu::weak]] void register_ui_types();
[[gnu::weak]] void register_animation_types();
} // namespace tev

namespace tev::test {
namespace {

bool linked(Block block)
{
    switch (block) {
    case Block::skin: return &register_skin_types != nullptr;
    case Block::foundation: return true;
    case Block::resources: return &register_resource_types != nullptr;
    case Block::render: return &register_render_types != nullptr;
    case Block::sprites: return &register_sprite_types != nullptr;
    case Block::splines: return &register_spline_types != nullptr;
    case Block::sound: return &register_sound_types != nullptr;
    case Block::game: return &register_game_types != nullptr;
    case Block::field: return &register_field_types != nullptr;
    case Block::window: return &register_window_types != nullptr;
    case Block::ui: return &register_ui_types != nullptr;
    }
    return false;
}

// The blocks of the subsystems built so far are all in the program, the animation classes that
// the sprite block registers included.
TEST(ProgramRegistry, EveryBuiltBlockIsLinked)
{
    for (Block b : {Block::skin, Block::foundation, Block::resources, Block::render, Block::sprites,
                    Block::splines, Block::sound, Block::window})
        EXPECT_TRUE(linked(b)) << static_cast<int>(b);
    EXPECT_NE(&register_animation_types, nullptr);
}

TEST(ProgramRegistry, EveryNameOfTheLinkedBlocksIsRegistered)
{
    register_all();
    for (const RegisteredName& row : registered_names()) {
        if (linked(row.block))
            expect_registered(row);
    }
}

} // namespace
} // namespace tev::test
