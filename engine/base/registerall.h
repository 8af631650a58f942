#pragma once

// Type registration at start-up. Every class and enumeration that is created, cloned or stored by
// name is registered by an explicit function, never by a static initialiser (the linker drops
// unreferenced objects of static libraries). register_all runs the blocks below in this fixed
// order; main calls it first thing, and test fixtures call it. Each block is get-or-create, so
// running it again changes nothing.
//
// Adding a block: declare it here in its place, add its call to register_all (registerall.cpp),
// and define it in the subsystem's library, in the .cpp of a class every user of the subsystem
// links (its registration is then present whenever the subsystem is). Blocks of libraries above
// engine/base are referenced weakly, so programs without them still link.

namespace tev {

void register_all();

// The blocks, in the order register_all runs them.
void register_skin_types();       // skin nodes and atoms
void register_foundation_types(); // int, float, bool, the standard string, FilePath, the count block
void register_resource_types();   // resource handle base
void register_render_types();     // texture handles
void register_sprite_types();     // sprites, controllers, deformers, timer, logic, their enums
void register_spline_types();     // the splines over VectorD<float>
void register_sound_types();      // sample handles
void register_game_types();       // game enums and particle effects
void register_field_types();      // the field, its cells and items
void register_window_types();     // the Key enumeration
void register_ui_types();         // the UI toolkit's enumerations

} // namespace tev
