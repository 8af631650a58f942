// The frame's records for the engine's global tags, named ways and hints from things, and the words
// that choose, set globals and make tokens known.
#include <memory>

#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/data/profile.h"
#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;
using Strings = std::vector<std::string>;

// Location 1 shows the snow of the engine's global tag, the bell stops it, the lamp answers by the
// knapsack, the drum by the store's way, and the box makes a token known. A named way joins 1 and 5.
void globals(Script& s)
{
    s.way("way1to_cellar", 1, 5);
    Block& one = s.location(1);
    one.global_tag(gt_global_snow).location_state("snow").music_when(1, "storm.ogg");
    one.zone("cup", "", Zone::active).hint_of_thing("cup");
    one.click(0, one.zone("bell", "", Zone::active)).then({set_global(gt_global_snow, 0)});
    auto& lamp = one.zone("lamp", "", Zone::active);
    one.click(1, lamp).then({choose(has("oil"), {say("loc1_lamp_lit")}, {say("loc1_lamp_dark")})});
    one.click(2, one.zone("drum", "", Zone::active)).when(global_is(gt_way8to_store, 1)).then({say("loc1_drum")});
    one.click(3, one.zone("box", "", Zone::active)).then({know_token("ruby")});
}

class ScriptGlobals : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"globals", &globals}}; }
    void shape(test::ScenarioShape& s) const override { s.links = {{1, 5}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        stand_in_sample("storm.ogg");
        new_game();
        start();
    }
    int snow() { return quest().m_state.m_location->sprite->state(StrCache("snow")); }
};

TEST_F(ScriptGlobals, AGlobalTagIsBoundLikeALocationsOwn)
{
    profile.m_tags["quest.global_snow"] = 1;
    visit(1);
    EXPECT_EQ(snow(), 1);
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(storm.ogg)"});
    // The change reaches the scene at once, through the engine's own tag.
    click("bell");
    EXPECT_EQ(tag("quest.global_snow"), 0);
    EXPECT_EQ(snow(), 0);
}

TEST_F(ScriptGlobals, WordsThatChooseReadGlobalsAndMakeTokensKnown)
{
    visit(1);
    click("lamp");
    give_pieces("oil", 1);
    click("lamp");
    click("drum");
    profile.m_tags["quest.way8to_store"] = 1;
    click("drum");
    EXPECT_EQ(host.talks(), (Strings{"loc1_lamp_dark", "loc1_lamp_lit", "loc1_drum"}));

    click("box");
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("ruby")), 1u);
    EXPECT_EQ(host.talks().size(), 3u); // met without its introduction
}

TEST_F(ScriptGlobals, ANamedWayAndAHintFromTheThing)
{
    EXPECT_FALSE(connected(5, 1));
    profile.m_tags["quest.way1to_cellar"] = 1;
    EXPECT_TRUE(connected(5, 1));

    visit(1);
    QDGetPointedZone query;
    query.m_point = screens->location(1).center("cup");
    quest().process(qc_get_pointed_zone, &query);
    ASSERT_NE(query.m_zone, nullptr);
    EXPECT_EQ(query.m_zone->m_hint, "cup"); // the thing's description in the test data
}

} // namespace
} // namespace tev
