#include "tests/support/blocks.h"

namespace tev::test {

// engine/app registers no types of its own: its foundation block is implied.
const FolderBlocks folder_blocks(__FILE__, []() -> std::span<const BlockEntry> { return {}; });

} // namespace tev::test
