#include "tests/support/blocks.h"

namespace tev::test {

bool linked(Block block)
{
    if (block == Block::foundation)
        return true;
    for (const BlockEntry& entry : linked_blocks()) {
        if (entry.block == block)
            return true;
    }
    return false;
}

void register_blocks() { run_blocks(linked_blocks()); }

} // namespace tev::test
