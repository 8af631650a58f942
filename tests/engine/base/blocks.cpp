#include "tests/support/blocks.h"

namespace tev::test {

// engine/base alone: its foundation block is implied.
std::span<const BlockEntry> linked_blocks() { return {}; }

} // namespace tev::test
