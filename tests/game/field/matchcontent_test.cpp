// The game's own hit effects: each runs out, so the effect layer lets it go.
#include <gtest/gtest.h>

#include "engine/skin/skinreader.h"
#include "game/data/gamedata.h"
#include "game/data/gamerecords.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

using MatchContentTest = FieldTest;

TEST_F(MatchContentTest, EveryHitEffectRunsOut)
{
    for (const char* path : {"effects.single_chain_destroy", "effects.double_chain_destroy", "effects.frog_strike"}) {
        const SharedPtr<Sprite> effect(create_sprite<Sprite>(SkinPath(path)));
        ASSERT_NE(effect, nullptr) << path;
        EXPECT_NE(effect->timer(), nullptr) << path;
    }
    // The fixture marked the decorations; the game data's own plates are wanted here.
    GameData::unload();
    GameData::load();
    const std::vector<PlateData>& plates = GameData::instance()->m_plates;
    ASSERT_EQ(plates.size(), 4u);
    for (const PlateData& plate : plates) {
        ASSERT_FALSE(plate.m_destroy.empty());
        for (const SharedPtr<Sprite>& hit : plate.m_destroy)
            EXPECT_NE(hit->timer(), nullptr);
    }
}

} // namespace
} // namespace tev::test
