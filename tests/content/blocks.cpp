#include "tests/support/blocktables.h"

namespace tev::test {

// The blocks of the libraries this executable links.
std::span<const BlockEntry> linked_blocks() { return script_blocks(); }

} // namespace tev::test
