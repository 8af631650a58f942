#include "tests/support/blocktables.h"

namespace tev::test {

// The sprite-file and register tests make sprites and animations over the program folder.
const FolderBlocks folder_blocks(__FILE__, []() -> std::span<const BlockEntry> { return animation_blocks(); });

} // namespace tev::test
