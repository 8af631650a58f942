/*
 * Gathers the registration functions of the engine's libraries and of the game into one table,
 * pairing each with its block. register_all() hands that table to run_blocks(), and other callers
 * can read the same rows through program_blocks().
 */
#include "game/main/registration.h"

#include "engine/anim/keycontroller.h"
#include "engine/anim/spline.h"
#include "engine/render/texture.h"
#include "engine/res/reshandledesc.h"
#include "engine/skin/skinatom.h"
#include "engine/sound/audio.h"
#include "engine/sprites/spritebase.h"
#include "engine/ui/registerui.h"
#include "engine/window/window.h"
#include "game/data/registergame.h"
#include "game/field/registerfield.h"
#include "game/scripts/registerscripts.h"

namespace tev {

std::span<const BlockEntry> program_blocks()
{
    using B = RegistrationBlock;
    // Static because the returned span only points at the rows and does not own them.
    static const BlockEntry blocks[] = {
        {B::skin, &register_skin_types},
        {B::resources, &register_resource_types},
        {B::render, &register_render_types},
        {B::sprites, &register_sprite_types},
        {B::animation, &register_animation_types},
        {B::splines, &register_spline_types},
        {B::sound, &register_sound_types},
        {B::game, &register_game_types},
        {B::scripts, &register_quest_scripts},
        {B::field, &register_field_types},
        {B::window, &register_window_types},
        {B::ui, &register_ui_types},
    };
    return blocks;
}

void register_all() { run_blocks(program_blocks()); }

} // namespace tev
