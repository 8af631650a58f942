#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/registerall.h"
#include "engine/base/rttibase.h"
#include "tests/support/registry_names.h"

namespace tev::test {
namespace {

using rtti::Registry;

// Every name of every block this executable links is registered, with its kind and its base.
TEST(RegistryNames, EveryLinkedBlockRegistersItsNames)
{
    register_blocks();
    expect_linked_blocks_registered();
}

// The blocks run in the fixed order whatever order a table lists them in, foundation at its place.
std::vector<Block> g_ran;
template <Block B>
void record() { g_ran.push_back(B); }

TEST(RegistryNames, BlocksRunInTheFixedOrder)
{
    g_ran.clear();
    const BlockEntry table[] = {{Block::ui, &record<Block::ui>},
                                {Block::sprites, &record<Block::sprites>},
                                {Block::skin, &record<Block::skin>},
                                {Block::animation, &record<Block::animation>},
                                {Block::window, &record<Block::window>}};
    run_blocks(table);
    EXPECT_EQ(g_ran, (std::vector<Block>{Block::skin, Block::sprites, Block::animation, Block::window, Block::ui}));
    EXPECT_NE(Registry::instance().find_type(StrCache("class tev::FilePath")), nullptr);
}

// The table itself: each name once, and every base named in it is a row of the table.
TEST(RegistryNames, TableIsConsistent)
{
    std::set<std::string> names;
    for (const RegisteredName& row : registered_names())
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
    for (const RegisteredName& row : registered_names()) {
        if (row.base) {
            EXPECT_TRUE(names.count(row.base)) << row.name << " -> " << row.base;
        }
    }
}

TEST(RegistryNames, BlocksRunAgainWithoutChange)
{
    register_blocks();
    const rtti::TypeDesc* int_desc = Registry::instance().find_type(StrCache("int"));
    const rtti::ClassBase* counter = Registry::instance().find_class(StrCache("struct tev::RefCounter"));
    register_blocks();
    EXPECT_EQ(Registry::instance().find_type(StrCache("int")), int_desc);
    EXPECT_EQ(Registry::instance().find_class(StrCache("struct tev::RefCounter")), counter);
}

} // namespace
} // namespace tev::test
