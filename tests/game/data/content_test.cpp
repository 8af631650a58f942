// The game data of the program's own content, read from a copy of the built program folder: it
// loads without an error, and every table the field and the profile rely on is filled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/dictionary.h"
#include "engine/skin/skin.h"
#include "game/data/gamedata.h"
#include "tests/support/enginetest.h"
#include "tests/support/gamedatatest.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

class GameContentTest : public testing::Test {
protected:
    void SetUp() override
    {
        register_blocks();
        drop_sprite_prototypes();
        const fs::path from = TEV_PROGRAM_DIR;
        fs::create_directories(dir());
        fs::copy_file(from / "default.root", dir() / "default.root");
        copy_authored(from / "skin", dir() / "skin");
        copy_authored(from / "data", dir() / "data");
        fs::current_path(dir()); // the program starts in its folder; cwd restores the test's own
        LogCapture errors("error");
        Mainframe::create();
        Res::start_service();
        Skin::start_service();
        GameData::load();
        error_text = errors.text();
    }
    void TearDown() override
    {
        GameData::unload();
        drop_sprite_prototypes();
        Skin::stop_service();
        Res::stop_service();
        teardown_singletons();
    }

    fs::path dir() const { return tmp.path() / "bin"; }

    TempDir tmp{"content"};
    ProgramDirGuard program{tmp.path() / "bin"};
    CurrentDirGuard cwd{};
    std::string error_text;
};

TEST_F(GameContentTest, TheProgramsGameDataLoadsWithoutAnError)
{
    ASSERT_NE(GameData::instance(), nullptr);
    EXPECT_EQ(error_text, "");
}

TEST_F(GameContentTest, EverySoundAndTalkTheFieldUsesResolves)
{
    LogCapture errors("error");
    for (const char* id : {"bonus_unready", "use_bonus_hammer", "use_bonus_dynamite", "use_bonus_shocker",
                           "use_bonus_time", "use_bonus_frog", "liana_grow", "shield_appear", "shield_reflect",
                           "head_power1", "head_power2", "head_power3", "extra_move", "earthquake", "open_light2",
                           "take_thing", "stone_fall", "prize_appear"}) {
        const SoundData* sound = GameData::sound(StrCache(id));
        ASSERT_NE(sound, nullptr) << id;
        EXPECT_TRUE(fs::exists(dir() / sound->m_sample.name().str())) << id;
        EXPECT_GT(sound->m_volume, 0.0f) << id;
    }
    for (const char* id : {"m3_fight_4x", "m3_fight_wait", "powerup_not_ready", "m3_nippers_fail", "m3_first_prize"}) {
        const TalkData* talk = GameData::talk(StrCache(id));
        ASSERT_NE(talk, nullptr) << id;
        EXPECT_FALSE(talk->m_phrases.empty()) << id;
        if (!talk->m_sound.empty())
            EXPECT_NE(GameData::sound(talk->m_sound), nullptr) << id;
    }
    EXPECT_EQ(errors.text(), "");
}

// Every dictionary word the content's documents name ("{#key}") and the field shows by itself
// (or the knapsack's captions) is in the program's dictionary; a missing one would be shown to the
// player as its key.
TEST_F(GameContentTest, EveryDictionaryWordTheGameNamesIsThere)
{
    std::set<std::string> keys{"ui.extra_move", "ui.collect", "ui.collect_of"};
    const std::regex macro(R"(\{#([A-Za-z0-9_.]+)\})");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir() / "skin")) {
        if (entry.path().extension() != ".sdt")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), macro), end; it != end; ++it)
            keys.insert((*it)[1].str());
    }
    ASSERT_GT(keys.size(), 1u);
    // The dictionaries the program makes current at its start: the story's generated words and its
    // own.
    ResHandle<Dictionary> dictionary("skin/main/dic__" + Res::instance()->language() + ".xml");
    ResHandle<Dictionary> story("skin/main/story__" + Res::instance()->language() + ".xml");
    ASSERT_NE(dictionary.get(), nullptr);
    ASSERT_NE(story.get(), nullptr);
    for (const std::string& key : keys) {
        const std::u16string k(key.begin(), key.end());
        EXPECT_EQ(dictionary.get()->words().count(k) + story.get()->words().count(k) > 0, true) << key;
    }
}

TEST_F(GameContentTest, TheFieldsTablesAreComplete)
{
    GameData& data = *GameData::instance();
    ASSERT_GE(data.m_plates.size(), 4u);
    ASSERT_GE(data.m_ices.size(), 4u);
    for (std::size_t state = 0; state < 4; ++state) {
        EXPECT_FALSE(data.m_plates[state].m_icons.empty()) << state;
        EXPECT_TRUE(data.m_plates[state].m_icons[0]) << state;
        EXPECT_FALSE(data.m_ices[state].empty()) << state;
    }
    EXPECT_FALSE(data.m_gloom.empty());
    for (int piece = 0; piece < GameData::border_count; ++piece)
        EXPECT_FALSE(data.m_borders[std::size_t(piece)].empty()) << piece;
    EXPECT_FALSE(GameData::road(0));
    EXPECT_TRUE(GameData::road(16));
    for (unsigned mask : {1u, 5u, 10u, 15u, 17u, 24u})
        EXPECT_NE(GameData::road(mask).get(), GameData::road(16).get()) << mask;

    // Both game kinds, the aura, and every powerup with levels 0 to 3.
    EXPECT_EQ(data.m_kinds.size(), 2u);
    EXPECT_GT(data.m_spells[st_aura].m_mana, 0);
    for (const PowerupData& powerup : data.m_powerups) {
        ASSERT_EQ(powerup.m_levels.size(), 4u);
        EXPECT_EQ(powerup.m_levels[0].m_param1, 0);
        for (const PowerupLevel& level : powerup.m_levels)
            EXPECT_TRUE(level.m_sprite && level.m_effect && level.m_back);
    }
    // The basic token kinds of a new game, and a kind of each reward the field hands out.
    for (const char* kind : {"grass", "ice", "rock", "bone", "flyagaric", "coin", "attack", "spade"})
        EXPECT_TRUE(GameData::cargo(StrCache(kind)).m_sprite) << kind;
    for (CargoType type : {ct_gold, ct_powerup, ct_attack, ct_heal, ct_mana}) {
        bool found = false;
        for (const auto& [id, cargo] : data.m_cargo)
            found = found || cargo.m_type == type;
        EXPECT_TRUE(found) << type;
    }
}

} // namespace
} // namespace tev::test

namespace tev::test {
namespace {

// What the quest engine takes from the content for hints, glints and the store.
TEST_F(GameContentTest, TheQuestsSoundsGlintAndStoreThingsAreThere)
{
    LogCapture errors("error");
    for (const char* id : {"hint_unready", "hint_use", "buy"}) {
        const SoundData* sound = GameData::sound(StrCache(id));
        ASSERT_NE(sound, nullptr) << id;
        EXPECT_TRUE(fs::exists(dir() / sound->m_sample.name().str())) << id;
    }
    for (const char* thing : {"pick", "pick2", "pick3", "dynamite", "dynamite2", "dynamite3", "scissors", "nippers",
                              "metalscissors", "battery", "battery2", "battery3", "frog", "frog2", "frog3"}) {
        const ThingData& record = GameData::thing(StrCache(thing));
        EXPECT_TRUE(record.m_sprite) << thing;
        EXPECT_FALSE(record.m_desc.empty()) << thing;
    }
    SharedPtr<Sprite> glint(create_sprite<Sprite>(SkinPath("effects.glint")));
    ASSERT_TRUE(glint);
    EXPECT_NE(glint->timer(), nullptr);
    EXPECT_EQ(errors.text(), "");
}

} // namespace
} // namespace tev::test
