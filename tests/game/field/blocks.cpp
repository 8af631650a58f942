#include "tests/support/blocktables.h"

namespace tev::test {

// The blocks of the libraries this folder's tests link.
const FolderBlocks folder_blocks(__FILE__, []() -> std::span<const BlockEntry> { return field_blocks(); });

} // namespace tev::test
