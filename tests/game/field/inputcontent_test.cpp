// The game's own input sounds: a match level selects and swaps on generated samples.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

using InputContentTest = FieldTest;

TEST_F(InputContentTest, AMatchLevelSelectsAndSwapsOnTheGeneratedSounds)
{
    Skin::instance()->root().merge(*parse_skin("map { input_test_room <room> { id 96\n"
                                               "  mission : match_level { desc \"\" talk \"\" factors \"{}\" music \"\"\n"
                                               "    rlx_bonus 0 }\n"
                                               "  sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0 } }\n"));
    GameData::unload();
    GameData::load();
    Field field;
    field.m_level = 96;
    field.load_rules();
    for (const ResHandle<Sample>* sample : {&field.m_select_sample, &field.m_swap_sample}) {
        const std::string name = sample->name().str();
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(std::filesystem::exists(program_dir() / name)) << name;
    }
    EXPECT_NE(field.m_select_sample.name().str(), field.m_swap_sample.name().str());
}

} // namespace
} // namespace tev::test
