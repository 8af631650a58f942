// The game's own hit effects: each runs out, so the effect layer lets it go.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/skin/skinreader.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "game/field/field.h"
#include "tests/engine/skin/skintest.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

using MatchContentTest = FieldTest;

// An effect counts as running out when it has a timer, so the test looks for one on each sprite
// and does not play the effects to their end.
TEST_F(MatchContentTest, EveryHitEffectRunsOut)
{
    for (const char* path : {"effects.single_chain_destroy", "effects.double_chain_destroy", "effects.frog_strike",
                             "effects.hammer_blow", "effects.bomb_blast", "effects.shocker_beam"}) {
        const SharedPtr<Sprite> effect(create_sprite<Sprite>(SkinPath(path)));
        // Stops the test on a missing effect, as the next check reads through the pointer.
        ASSERT_NE(effect, nullptr) << path;
        EXPECT_NE(effect->timer(), nullptr) << path;
    }
    // The fixture marked the decorations; the game data's own plates are wanted here.
    GameData::unload();
    // Loading anew replaces the marked plates, so everything taken from GameData below has to be
    // fetched after this call.
    GameData::load();
    // The powerups' effects where they land; the frog's flight gets its time from the field.
    for (const Powerup p : {pu_hammer, pu_bomb})
        for (const PowerupLevel& level : GameData::powerup(p).m_levels) {
            ASSERT_NE(level.m_effect, nullptr) << p;
            EXPECT_NE(level.m_effect->timer(), nullptr) << p;
        }
    // The beam must also have parts under these two names, apart from having a timer.
    const SharedPtr<Sprite> beam(create_sprite<Sprite>(SkinPath("effects.shocker_beam")));
    EXPECT_NE(beam->find(StrCache("base"), false), nullptr);
    EXPECT_NE(beam->find(StrCache("target"), false), nullptr);
    const std::vector<PlateData>& plates = GameData::instance()->m_plates;
    ASSERT_EQ(plates.size(), 4u);
    for (const PlateData& plate : plates) {
        // Without this, a plate with no hit effects would pass, since the loop below would have
        // nothing to check.
        ASSERT_FALSE(plate.m_destroy.empty());
        for (const SharedPtr<Sprite>& hit : plate.m_destroy)
            EXPECT_NE(hit->timer(), nullptr);
    }
}

// The test mission names no sounds of its own, so whatever load_rules finds comes from the
// match_level it derives from.
TEST_F(MatchContentTest, AMatchLevelExplodesAndMismatchesOnTheGeneratedSounds)
{
    // Room 98 has a single unnamed mission, which makes it level 98. The merge has to come before
    // the reload, or the game data would not know the level.
    Skin::instance()->root().merge(*parse_skin("map { match_test_room <room> { id 98\n"
                                               "  mission : match_level { desc \"\" talk \"\" factors \"{}\" music \"\"\n"
                                               "    rlx_bonus 0 }\n"
                                               "  sprite \"\" desc \"\" ambient \"\" ambient_mutable 0 music \"\" level 0 } }\n"));
    GameData::unload();
    GameData::load();
    Field field;
    field.m_level = 98;
    field.load_rules();
    for (const SampleVariants& list : field.m_explode_token_samples)
        EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(field.m_explode_token_samples[0][0].name().str(), "data/field/sounds/pop.ogg");
    // The size is asserted before the list is indexed; the same goes for the tones below.
    ASSERT_EQ(field.m_explode_samples.size(), 2u);
    EXPECT_EQ(field.m_explode_samples[0].name().str(), "data/field/sounds/explode.wav");
    // The cascade's tones in their order, rising.
    ASSERT_EQ(field.m_explode_tones.size(), 6u);
    // The files count from 1 and the list from 0: index 0 is tone1.wav and index 5 is tone6.wav.
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(field.m_explode_tones[k].name().str(), "data/field/sounds/tone" + std::to_string(k + 1) + ".wav");
    EXPECT_EQ(field.m_mismatch_sample.name().str(), "data/field/sounds/swoosh.wav");
    // Only the presence of a name is asked here, so the content may choose other sounds; the last
    // loop then checks that their files exist.
    for (const ResHandle<Sample>* s : {&field.m_plate_sample, &field.m_chain_sample, &field.m_liana_sample,
                                        &field.m_gloom_sample})
        EXPECT_FALSE(s->name().str().empty());
    // Each names a sound the build generates.
    std::vector<const ResHandle<Sample>*> named{&field.m_mismatch_sample, &field.m_plate_sample, &field.m_chain_sample,
                                                &field.m_liana_sample, &field.m_gloom_sample};
    // Gathers pointers to the field's own handles, which stay valid because the lists are not
    // changed again before the loop that uses them.
    for (const SampleVariants& list : field.m_explode_token_samples)
        for (const ResHandle<Sample>& s : list)
            named.push_back(&s);
    for (const ResHandle<Sample>& s : field.m_explode_samples)
        named.push_back(&s);
    for (const ResHandle<Sample>& s : field.m_explode_tones)
        named.push_back(&s);
    // The names are relative to the program folder, so they are joined to it before the file is
    // looked for.
    for (const ResHandle<Sample>* s : named)
        EXPECT_TRUE(std::filesystem::exists(program_dir() / s->name().str())) << s->name().str();
}

} // namespace
} // namespace tev::test
