#pragma once

// Type registration at start-up. Every class and enumeration that is created, cloned or stored by
// name is registered by an explicit function, never by a static initialiser (the linker drops
// unreferenced objects of static libraries). Each library owns one registration block, declared
// in its own header; every block is get-or-create, so running it again changes nothing.
//
// The blocks run in one fixed order, RegistrationBlock's. register_all is declared here and
// defined by the top library of a program, the one that sees every block it links (game/main for
// the game); it names its blocks in a table that run_blocks runs in that order, so a program that
// names a block it does not link fails to link instead of losing types silently. Test, bench and
// fuzz executables pass the blocks of what they link to run_blocks the same way.

#include <span>

namespace tev {

// The fixed order of the blocks. foundation is engine/base's and always runs.
enum class RegistrationBlock { skin, foundation, resources, render, sprites, animation, splines, sound, game, scripts, field, window, ui };

struct BlockEntry {
    RegistrationBlock block;
    void (*run)();
};

// Runs the given blocks and the foundation block in the fixed order, whatever the table's order.
void run_blocks(std::span<const BlockEntry> blocks);

// The program's blocks (defined by the program's top library).
void register_all();

// engine/base's block: int, float, bool, the standard string, FilePath, the count block.
void register_foundation_types();

} // namespace tev
