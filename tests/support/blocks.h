#pragma once

// The registration blocks of a test executable. Each test folder whose tests register types names
// the block of every library its tests link, once (tests/<folder>/blocks.cpp, a FolderBlocks);
// register_blocks runs them in the program's fixed order, and the registry tests check exactly
// these blocks' names. A test program may hold several folders: the running test's folder decides.

#include <span>

#include "engine/base/registerall.h"

namespace tev::test {

using Block = RegistrationBlock;

// A folder's blocks: `file` is a file of the folder (__FILE__), `blocks` what its tests link
// (foundation is implied).
struct FolderBlocks {
    FolderBlocks(const char* file, std::span<const BlockEntry> (*blocks)());
};

// The blocks of the running test's folder (or TEV_TEST_FOLDER's, outside a test; or the only
// folder's).
std::span<const BlockEntry> linked_blocks();

// Whether this executable links the block.
bool linked(Block block);

// Runs foundation and the linked blocks in the fixed order (what register_all does in a program).
void register_blocks();

} // namespace tev::test
