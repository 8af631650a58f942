#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/base/classbase.h"
#include "engine/base/enumdesc.h"
#include "engine/base/registerall.h"
#include "engine/base/rttibase.h"
#include "tests/engine/base/registry_names.h"

namespace tev {
// Blocks defined by libraries this program may not link.
[[gnu::weak]] void register_skin_types();
[[gnu::weak]] void register_resource_types();
[[gnu::weak]] void register_render_types();
[[gnu::weak]] void register_sprite_types();
[[gnu::weak]] void register_spline_types();
[[gnu::weak]] void register_sound_types();
[[gnu::weak]] void register_game_types();
[[gnu::weak]] void register_field_types();
[[gnu::weak]] void register_window_types();
[[gnu::weak]] void register_ui_types();
} // namespace tev

namespace tev::test {
namespace {

using rtti::Registry;

bool linked(Block block)
{
    switch (block) {
    case Block::skin: return &register_skin_types != nullptr;
    case Block::foundation: return true;
    case Block::resources: return &register_resource_types != nullptr;
    case Block::render: return &register_render_types != nullptr;
    case Block::sprites: return &register_sprite_types != nullptr;
    case Block::splines: return &register_spline_types != nullptr;
    case Block::sound: return &register_sound_types != nullptr;
    case Block::game: return &register_game_types != nullptr;
    case Block::field: return &register_field_types != nullptr;
    case Block::window: return &register_window_types != nullptr;
    case Block::ui: return &register_ui_types != nullptr;
    }
    return false;
}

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
