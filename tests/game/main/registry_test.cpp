// The registry of the whole program: register_all registers every name of the blocks the program
// links, with its kind and its base, and nothing of a block it does not link.
#include <gtest/gtest.h>

#include "engine/base/registerall.h"
#include "game/data/quest.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

// The blocks of the subsystems built so far are all in the program.
TEST(ProgramRegistry, EveryBuiltBlockIsLinked)
{
    for (Block b : {Block::skin, Block::foundation, Block::resources, Block::render, Block::sprites, Block::animation,
                    Block::splines, Block::sound, Block::game, Block::scripts, Block::field, Block::window, Block::ui})
        EXPECT_TRUE(linked(b)) << static_cast<int>(b);
}

TEST(ProgramRegistry, EveryNameOfTheLinkedBlocksIsRegistered)
{
    register_all();
    expect_linked_blocks_registered();
}

// The program's quest engine runs the seven quest scripts, in their fixed order.
TEST(ProgramRegistry, ANewQuestEngineHasTheProgramsScripts)
{
    register_all();
    Quest quest;
    std::vector<std::string> names;
    for (const QuestScript& script : quest.scripts())
        names.push_back(script.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"quest_script_part_c", "quest_script_part_b", "quest_script_part_d",
                                        "quest_script_part_a", "quest_script_shaman", "quest_script_store",
                                        "quest_script_home"}));
}

} // namespace
} // namespace tev::test
