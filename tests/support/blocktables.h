/*
 * Each function here returns a view of its own constant table, pairing a block with the function
 * that registers its types. The signature is the one FolderBlocks takes, so a test folder can pass
 * one of these functions directly; linked_blocks calls it when asked, linked searches the rows it
 * gives, and register_blocks hands them to run_blocks. The tables grow from the resources alone to
 * the whole game, and a block keeps its place relative to the others in all of them.
 */
#pragma once

// The registration blocks of each engine library with everything it builds on, for the
// linked_blocks of test, bench and fuzz executables (tests/support/blocks.h). Inline, so that an
// executable references only the blocks of the table it returns, which are those it links.

#include <span>

#include "engine/anim/keycontroller.h"
#include "engine/anim/spline.h"
#include "engine/window/window.h"
#include "engine/render/texture.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinatom.h"
#include "engine/sound/audio.h"
#include "engine/sprites/spritebase.h"
#include "engine/ui/registerui.h"
#include "game/data/registergame.h"
#include "game/field/registerfield.h"
#include "game/scripts/registerscripts.h"
#include "tests/support/blocks.h"

namespace tev::test {

// engine/res.
inline std::span<const BlockEntry> res_blocks()
{
    // Static because the returned span only points at the rows: an automatic array would be gone
    // before linked or run_blocks read it. The same holds for the other tables. As the function is
    // inline, all source files of a program share one array.
    static const BlockEntry blocks[] = {{Block::resources, &register_resource_types}};
    return blocks;
}

// engine/skin with engine/res.
inline std::span<const BlockEntry> skin_blocks()
{
    // The skin's row stands before that of the resources it builds on, here and in the larger
    // tables, so a row's place doesn't tell which library depends on which.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types}};
    return blocks;
}

// engine/window with the sound and the skin.
inline std::span<const BlockEntry> window_blocks()
{
    // Render has no row, so in a folder using this table linked(Block::render) is false even
    // though its tests have windows.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::window, &register_window_types}};
    return blocks;
}

// engine/render with the window, the sound and the skin.
inline std::span<const BlockEntry> render_blocks()
{
    // The window table plus the render row, put between resources and sound to keep the common
    // order.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::render, &register_render_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::window, &register_window_types}};
    return blocks;
}

// engine/sprites with everything under it.
inline std::span<const BlockEntry> sprite_blocks()
{
    // Adds only the sprites row to the render table. Animation and splines are still out: a test
    // that needs those types registered takes animation_blocks instead.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::render, &register_render_types},
                                        {Block::sprites, &register_sprite_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::window, &register_window_types}};
    return blocks;
}

// engine/anim with everything under it.
inline std::span<const BlockEntry> animation_blocks()
{
    // Two rows come from engine/anim, animation and splines, each with its own register function.
    // A table with just one of them would leave the other's types unregistered and make linked
    // answer false for it.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::render, &register_render_types},
                                        {Block::sprites, &register_sprite_types},
                                        {Block::animation, &register_animation_types},
                                        {Block::splines, &register_spline_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::window, &register_window_types}};
    return blocks;
}

// engine/ui with the sprites, the window, the sound and the skin.
inline std::span<const BlockEntry> ui_blocks()
{
    // Built on the sprite table, not the animation one: with this table linked(Block::ui) is true,
    // but linked(Block::animation) and linked(Block::splines) are false. A UI test that uses
    // animation types needs a wider table, such as game_blocks.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::render, &register_render_types},
                                        {Block::sprites, &register_sprite_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::window, &register_window_types},
                                        {Block::ui, &register_ui_types}};
    return blocks;
}

// game/data (the quest engine included) with the UI and the animation, whose classes the game's sprites use.
inline std::span<const BlockEntry> game_blocks()
{
    // The first table to hold both the animation pair and the UI. It is the base of the two that
    // follow, so a block added here for the game data has to be added to script_blocks and
    // field_blocks by hand; no table is derived from another.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::render, &register_render_types},
                                        {Block::sprites, &register_sprite_types},
                                        {Block::animation, &register_animation_types},
                                        {Block::splines, &register_spline_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::game, &register_game_types},
                                        {Block::window, &register_window_types},
                                        {Block::ui, &register_ui_types}};
    return blocks;
}

// game/scripts with the game data and everything under it.
inline std::span<const BlockEntry> script_blocks()
{
    // The ten rows of game_blocks and the scripts row, eleven in all. The field isn't among them,
    // so linked(Block::field) is false for a folder that uses this table.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::render, &register_render_types},
                                        {Block::sprites, &register_sprite_types},
                                        {Block::animation, &register_animation_types},
                                        {Block::splines, &register_spline_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::game, &register_game_types},
                                        {Block::scripts, &register_quest_scripts},
                                        {Block::window, &register_window_types},
                                        {Block::ui, &register_ui_types}};
    return blocks;
}

// game/field with the game data and everything under it.
inline std::span<const BlockEntry> field_blocks()
{
    // The ten rows of game_blocks and the field row. Scripts are left out here as the field is in
    // script_blocks, so neither table alone covers a folder whose tests link both libraries.
    static const BlockEntry blocks[] = {{Block::skin, &register_skin_types},
                                        {Block::resources, &register_resource_types},
                                        {Block::render, &register_render_types},
                                        {Block::sprites, &register_sprite_types},
                                        {Block::animation, &register_animation_types},
                                        {Block::splines, &register_spline_types},
                                        {Block::sound, &register_sound_types},
                                        {Block::game, &register_game_types},
                                        {Block::field, &register_field_types},
                                        {Block::window, &register_window_types},
                                        {Block::ui, &register_ui_types}};
    // The array converts to a span that takes its length from the array type, so a row added above
    // is counted without a further change.
    return blocks;
}

} // namespace tev::test
