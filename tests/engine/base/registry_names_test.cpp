#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/registerall.h"
#include "engine/base/rttibase.h"
#include "tests/engine/base/registry_names.h"

namespace tev::test {
namespace {

using rtti::Registry;

// Every name of every block this program links is registered, with its kind and its base.
TEST(RegistryNames, EveryLinkedBlockRegistersItsNames)
{
    register_all();
    std::size_t checked = 0;
    for (const RegisteredName& row : registered_names()) {
        if (!linked(row.block))
            continue;
        ++checked;
        expect_registered(row);
    }
    EXPECT_GE(checked, 6u);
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

TEST(RegistryNames, RegisterAllRunsAgainWithoutChange)
{
    register_all();
    const rtti::TypeDesc* int_desc = Registry::instance().find_type(StrCache("int"));
    const rtti::ClassBase* counter = Registry::instance().find_class(StrCache("struct tev::RefCounter"));
    register_all();
    EXPECT_EQ(Registry::instance().find_type(StrCache("int")), int_desc);
    EXPECT_EQ(Registry::instance().find_class(StrCache("struct tev::RefCounter")), counter);
}

} // namespace
} // namespace tev::test
