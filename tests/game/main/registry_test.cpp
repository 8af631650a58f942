// The registry of the whole program: every name that its linked registration blocks stand for is
// registered, with its kind and its base. Blocks are referenced weakly by register_all, so a block
// whose library member the program does not link would silently leave its names out.
#include <gtest/gtest.h>

#include "engine/base/registerall.h"
#include "tests/engine/base/registry_names.h"

namespace tev::test {
namespace {

// The blocks of the subsystems built so far are all in the program, the animation classes that
// the sprite block registers included.
TEST(ProgramRegistry, EveryBuiltBlockIsLinked)
{
    for (Block b : {Block::skin, Block::foundation, Block::resources, Block::render, Block::sprites,
                    Block::splines, Block::sound, Block::window, Block::ui})
        EXPECT_TRUE(linked(b)) << static_cast<int>(b);
    EXPECT_NE(&register_animation_types, nullptr);
}

TEST(ProgramRegistry, EveryNameOfTheLinkedBlocksIsRegistered)
{
    register_all();
    for (const RegisteredName& row : registered_names()) {
        if (linked(row.block))
            expect_registered(row);
    }
}

} // namespace
} // namespace tev::test
