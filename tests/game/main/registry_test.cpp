// The registry of the whole program: register_all registers every name of the blocks the program
// links, with its kind and its base, and nothing of a block it does not link.
#include <gtest/gtest.h>

#include "engine/base/registerall.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

// The blocks of the subsystems built so far are all in the program.
TEST(ProgramRegistry, EveryBuiltBlockIsLinked)
{
    for (Block b : {Block::skin, Block::foundation, Block::resources, Block::render, Block::sprites, Block::animation,
                    Block::splines, Block::sound, Block::game, Block::field, Block::window, Block::ui})
        EXPECT_TRUE(linked(b)) << static_cast<int>(b);
}

TEST(ProgramRegistry, EveryNameOfTheLinkedBlocksIsRegistered)
{
    register_all();
    expect_linked_blocks_registered();
}

} // namespace
} // namespace tev::test
