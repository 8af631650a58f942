// A head tag bound again inside a location, and a zone's hint text read from the game data.
#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;
using Strings = std::vector<std::string>;

// The mood is the head's tag, shown on the map and, inside location 1, on the scene and by the
// music. The lamp's click changes it through the shared record, the bell's through the owner's.
void moods(Script& s)
{
    auto& mood = s.tag("mood", 1).map_state("mood");
    Block& one = s.location(1);
    auto& here = one.share(mood).location_state("mood").music_when(0, "calm.ogg").music_when(1, "storm.ogg");
    one.zone("gem", "", Zone::active).hint_of_token("gem");
    auto& lamp = one.zone("lamp", "", Zone::active);
    auto& bell = one.zone("bell", "", Zone::active);
    one.click(0, lamp).then({set(here, 0)});
    one.click(1, bell).then({set(mood, 1)});
}

class ScriptShare : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"moods", &moods}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        stand_in_sample("calm.ogg");
        stand_in_sample("storm.ogg");
        new_game();
        start();
        visit(1);
    }
    int map_mood() { return screens->map_scene->state(StrCache("mood")); }
    int scene_mood() { return screens->location(1).holder.sprite->state(StrCache("mood")); }
};

TEST_F(ScriptShare, ASharedTagIsOneTagWithTheBindingsOfBothPlaces)
{
    EXPECT_EQ(census("moods").rooms().at(1).count({Kind::tag, "quest.mood", ""}), 1u);
    EXPECT_EQ(map_mood(), 1);
    EXPECT_EQ(scene_mood(), 1);
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(storm.ogg)"});
    signals->clear();

    // Changed through the location's record: the map follows, and so do the scene and the music.
    click("lamp");
    EXPECT_EQ(tag("quest.mood"), 0);
    EXPECT_EQ(map_mood(), 0);
    EXPECT_EQ(scene_mood(), 0);
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(calm.ogg)"});
    // And through the owner's.
    click("bell");
    EXPECT_EQ(scene_mood(), 1);
    EXPECT_EQ(map_mood(), 1);

    // A new game resets it once, to the owner's default.
    profile.m_tags["quest.mood"] = 0;
    post(qc_reset);
    EXPECT_EQ(tag("quest.mood"), 1);
}

TEST_F(ScriptShare, ATokenZoneTakesItsHintFromTheKindsName)
{
    QDGetAllZones all;
    quest().process(qc_get_all_zones, &all);
    ASSERT_EQ(all.m_zones.size(), 3u);
    EXPECT_EQ(all.m_zones[0]->m_name, "gem");
    EXPECT_EQ(all.m_zones[0]->m_hint, "gem");
}

} // namespace
} // namespace tev
