#pragma once

// The registration blocks of a test executable. Each test executable that registers types
// defines linked_blocks once (tests/<folder>/blocks.cpp), naming the block of every library it
// links; register_blocks runs them in the program's fixed order, and the registry tests check
// exactly these blocks' names.

#include <span>

#include "engine/base/registerall.h"

namespace tev::test {

using Block = RegistrationBlock;

// Defined by each test executable: the blocks of what it links (foundation is implied).
std::span<const BlockEntry> linked_blocks();

// Whether this executable links the block.
bool linked(Block block);

// Runs foundation and the linked blocks in the fixed order (what register_all does in a program).
void register_blocks();

} // namespace tev::test
