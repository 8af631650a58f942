/*
 * Pairs this file's path with the program's blocks.
 */
#include "game/main/registration.h"
#include "tests/support/blocks.h"

namespace tev::test {

// The lambda lets FolderBlocks choose when program_blocks() runs.
const FolderBlocks folder_blocks(__FILE__, []() -> std::span<const BlockEntry> { return program_blocks(); });

} // namespace tev::test
