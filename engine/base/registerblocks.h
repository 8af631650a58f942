#pragma once

// The registration blocks of libraries above engine/base, declared weak: null where the program
// does not link them. Only code that calls or looks for the blocks includes this; a library that
// defines a block must not, or its definition would turn weak as well.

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
// Registered by the sprite block; looked for by the tests of the whole program.
[[gnu::weak]] void register_animation_types();

} // namespace tev
