#include "tests/support/blocks.h"

namespace tev::test {

// engine/app registers no types of its own: its foundation block is implied.
std::span<const BlockEntry> linked_blocks() { return {}; }

} // namespace tev::test
