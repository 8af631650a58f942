// Game sounds by id: one play of the record's sample on the effects group, at its volume, left to
// play to its end.
#include <gtest/gtest.h>

#include "game/data/gamedata.h"
#include "game/service/game.h"
#include "tests/engine/sound/soundtest.h"

namespace tev::test {
namespace {

class PlaySoundTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        write("beep.wav", constant_wav(100, level, rate));
        write("data/skin/sounds.sdt", "sounds {\n"
                                      "  full { sample \"beep.wav\" volume 1 }\n"
                                      "  half { sample \"beep.wav\" volume 0.5 }\n"
                                      "}\n");
        start();
        Skin::instance()->uses(FilePath("sounds.sdt"));
        GameData::load();
    }
    void TearDown() override
    {
        GameData::unload();
        SoundTest::TearDown();
    }
};

TEST_F(PlaySoundTest, AKnownSoundPlaysOnceAtItsVolume)
{
    // No game service is needed.
    ASSERT_EQ(Game::instance(), nullptr);
    Game::play_sound(StrCache("full"));
    EXPECT_NEAR(left_level(), level, 2);
    // 100 ms at 44.1 kHz: the sample ends and does not start again.
    mix(4410);
    EXPECT_EQ(left_level(), 0.0);

    Game::play_sound(StrCache("half"));
    EXPECT_NEAR(left_level(), level * library_gain(Audio::library_volume(0.5f)), 2);
    Game::play_sound(StrCache("full"));
    EXPECT_NEAR(left_level(), level * (1 + library_gain(Audio::library_volume(0.5f))), 4);
}

TEST_F(PlaySoundTest, AnUnknownSoundIsLoggedAndPlaysNothing)
{
    LogCapture errors("error");
    Game::play_sound(StrCache("boom"));
    EXPECT_TRUE(errors.contains("No sound \"boom\"")) << errors.text();
    EXPECT_EQ(left_level(), 0.0);
}

} // namespace
} // namespace tev::test
