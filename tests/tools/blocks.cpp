#include "tests/support/blocktables.h"

namespace tev::test {

// The sprite-file and register tests make sprites and animations over the program folder.
std::span<const BlockEntry> linked_blocks() { return animation_blocks(); }

} // namespace tev::test
