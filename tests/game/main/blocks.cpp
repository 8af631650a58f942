#include "game/main/registration.h"
#include "tests/support/blocks.h"

namespace tev::test {

std::span<const BlockEntry> linked_blocks() { return program_blocks(); }

} // namespace tev::test
