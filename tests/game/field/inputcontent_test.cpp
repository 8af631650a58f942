// The game's own input sounds: the match levels' base selects and swaps on generated samples.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/skin/skinreader.h"
#include "engine/sound/sound.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

using InputContentTest = FieldTest;

TEST_F(InputContentTest, AMatchLevelSelectsAndSwapsOnTheGeneratedSounds)
{
    ResHandle<Sample> select;
    ResHandle<Sample> swap;
    read_skin_value(SkinPath("match_level.select_sample"), select);
    read_skin_value(SkinPath("match_level.swap_sample"), swap);
    for (const ResHandle<Sample>* sample : {&select, &swap}) {
        const std::string name = sample->name().str();
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(std::filesystem::exists(program_dir() / name)) << name;
    }
    EXPECT_NE(select.name().str(), swap.name().str());
}

} // namespace
} // namespace tev::test
