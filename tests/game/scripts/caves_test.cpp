// The caves script, first part: its ways and map states, the prizes of the cave missions,
// locations 10 to 12 and the knapsack's rope with grapnel, played on the scenario harness.
#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/scripts/scriptwords.h"
#include "tests/game/scripts/cavesfixture.h"

namespace tev {
namespace {

using test::count;
using test::Strings;
using Hints = std::multimap<int, std::string>;

// A state of the C run-time generator whose next two draws are a and b.
std::uint32_t seed_for(int a, int b)
{
    constexpr std::uint32_t mul = 214013u;
    constexpr std::uint32_t add = 2531011u;
    std::uint32_t inverse = mul; // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - mul * inverse;
    for (std::uint32_t high = 0; high < 2; ++high) {
        for (std::uint32_t low = 0; low < 0x10000; ++low) {
            const std::uint32_t first = (high << 31) | (static_cast<std::uint32_t>(a) << 16) | low;
            const std::uint32_t second = first * mul + add;
            if (static_cast<int>((second >> 16) & 0x7FFF) == b)
                return (first - add) * inverse;
        }
    }
    ADD_FAILURE() << "no state draws " << a << " then " << b;
    return 1;
}

using Caves = test::CavesScenario;

TEST_F(Caves, ANewGameLeavesEveryKey)
{
    for (const char* key : {"quest.way10to11", "quest.way10to19", "quest.way11to13", "quest.way8to_home",
                            "quest.castle_back_f", "quest.father_16_f", "quest.10.morok", "quest.10.tag13",
                            "quest.11.drip_mode", "quest.11.pot.state", "quest.11.tag10", "quest.12.Stone1.state",
                            "quest.12.troll_f", "quest.12.tag14", "quest.caves_global.tag0", "quest.caves_global.tag1"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    for (int n = 0; n <= 8; ++n)
        EXPECT_EQ(profile.m_tags.count("quest.tag" + std::to_string(n)), 1u) << n;
    EXPECT_EQ(profile.m_tags.count("quest.tag9"), 0u);
    EXPECT_EQ(profile.m_tags.count("quest.10.tag14"), 0u);
    EXPECT_EQ(profile.m_tags.count("quest.12.stone1.state"), 0u); // the zones are "Stone<n>"
    EXPECT_EQ(tag("quest.12.goldstone.state"), Zone::hidden);
    EXPECT_EQ(tag("quest.10.pass11.state"), Zone::shown);
}

TEST_F(Caves, TheLaterLocationsKeysAndTheWholeCensus)
{
    for (const char* key : {"quest.13.moth_catch_count", "quest.13.tag17", "quest.13.moth4.state",
                            "quest.16.father_dialog", "quest.16.tag16", "quest.16.chains.state", "quest.27.ice2_t",
                            "quest.27.tag27", "quest.27.patternedkey.state"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    for (const char* key : {"quest.13.tag18", "quest.16.tag17", "quest.27.tag28"})
        EXPECT_EQ(profile.m_tags.count(key), 0u) << key;

    const Strings& triggers = census("caves").triggers();
    EXPECT_EQ(triggers.size(), 115u);
    ASSERT_GE(triggers.size(), 2u);
    EXPECT_EQ(triggers[triggers.size() - 2], "quest.caves_global.tag0");
    EXPECT_EQ(triggers.back(), "quest.caves_global.tag1");
    Strings take_things;
    for (const std::string& key : triggers) {
        if (key.rfind("quest.tag", 0) == 0)
            take_things.push_back(key);
    }
    EXPECT_EQ(take_things,
              (Strings{"quest.tag0", "quest.tag1", "quest.tag2", "quest.tag3", "quest.tag4", "quest.tag5", "quest.tag6",
                       "quest.tag7", "quest.tag8"}));
    // Thirteen's block follows the mushrooms of its mission, and the three blocks keep their order.
    const auto at = [&triggers](const char* key) { return std::find(triggers.begin(), triggers.end(), key); };
    EXPECT_EQ(at("quest.13.tag0"), at("quest.tag8") + 1);
    EXPECT_EQ(at("quest.16.tag0"), at("quest.13.tag17") + 1);
    EXPECT_EQ(at("quest.27.tag0"), at("quest.16.tag16") + 1);
    EXPECT_EQ(at("quest.caves_global.tag0"), at("quest.27.tag27") + 1);
}

TEST_F(Caves, WaysFollowTheirTags)
{
    EXPECT_FALSE(connected(10, 11));
    EXPECT_FALSE(connected(11, 10));
    EXPECT_FALSE(connected(13, 11));
    profile.m_tags["quest.way10to11"] = 1;
    EXPECT_TRUE(connected(10, 11));
    EXPECT_TRUE(connected(11, 10));

    // The home's three ways hang on one tag; 8 to the store is not this script's.
    profile.m_tags["quest.way8to_store"] = 1;
    const std::pair<int, int> home[] = {{8, 92}, {90, 92}, {92, 91}};
    for (const auto& [a, b] : home)
        EXPECT_FALSE(connected(a, b)) << a << "-" << b;
    EXPECT_TRUE(connected(8, 91));
    profile.m_tags["quest.way8to_home"] = 1;
    for (const auto& [a, b] : home)
        EXPECT_TRUE(connected(a, b)) << a << "-" << b;
    EXPECT_TRUE(connected(8, 91));
}

TEST_F(Caves, PrizesAndWinsOfTheCaveMissionsAnswerFromAnywhere)
{
    struct Case {
        const char* event;
        Strings calls;
        const char* thing;
    };
    const Case cases[] = {
        {"m9chestkey", {"talk loc9_take_chestkeye", "sound take_thing"}, "chestkey"},
        {"m9mushroom", {"sound take_thing"}, "mushrooms"},
        {"m10rope", {"sound take_thing", "talk loc10_take_rope"}, "rope"},
        {"m10mushroom", {"sound take_thing", "talk loc10_take_first_mushroom"}, "mushrooms"},
        {"m12mushroom1", {"sound take_thing"}, "mushrooms"},
        {"m12mushroom2", {"sound take_thing"}, "mushrooms"},
        {"m13mushroom1", {"sound take_thing"}, "mushrooms"},
        {"m13mushroom2", {"sound take_thing"}, "mushrooms"},
    };
    visit(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Every time, done or not; the gift comes from no sprite.
        for (int i = 0; i < 2; ++i) {
            forget();
            quest().post_event(StrCache(c.event));
            EXPECT_EQ(host.calls, c.calls);
            EXPECT_EQ(given(), Strings{std::string(c.thing) + " -"});
        }
    }
    EXPECT_EQ(profile.m_current_room, 11);
    // With the grapnel already held, the rope's line says it is all Wren needs.
    give_pieces("grapnel", 1);
    forget();
    quest().post_event(StrCache("m10rope"));
    EXPECT_EQ(host.talks(), Strings{"loc10_take_rope_grapnel"});

    forget();
    lose(9);
    EXPECT_TRUE(host.calls.empty());
    win(9);
    win(9);
    EXPECT_EQ(host.talks(), (Strings{"loc9_enter", "loc9_enter"}));
    EXPECT_EQ(tag("quest.tag2"), 1);
}

TEST_F(Caves, TakeThingTriggersCountButSkipThePointerQueries)
{
    const auto [total, done] = completion();
    EXPECT_EQ(done, 0);
    for (int n = 0; n <= 8; ++n)
        profile.m_tags["quest.tag" + std::to_string(n)] = 1;
    EXPECT_EQ(completion(), std::make_pair(total, 9));
    // Nor a location: they never make one usable or give a hint.
    visit(10);
    EXPECT_FALSE(usable(-1));
    for (const auto& [room, hint] : hints(true))
        EXPECT_NE(room, -1) << hint;

    for (int n = 0; n <= 8; ++n)
        profile.m_tags.erase("quest.tag" + std::to_string(n));
    EXPECT_EQ(pointed("mushroom1"), "mushroom1 take");
    glint_zones();
    all_zones();
    connected(10, 11);
    for (int n = 0; n <= 8; ++n)
        EXPECT_EQ(profile.m_tags.count("quest.tag" + std::to_string(n)), 0u) << n;
}

TEST_F(Caves, MapOneIsSaidOnceOnTheFirstMapAfterTheFatherIsFreed)
{
    forget();
    start();
    EXPECT_TRUE(host.talks().empty());
    EXPECT_EQ(tag("quest.caves_global.tag0"), 0);
    profile.m_tags["quest.way8to_home"] = 1;
    start();
    start();
    EXPECT_EQ(host.talks(), Strings{"map1"});
    EXPECT_EQ(tag("quest.caves_global.tag0"), 1);
}

TEST_F(Caves, TheRopeAndTheGrapnelTieInEitherOrder)
{
    struct Case {
        const char* held; // empty: nothing
        const char* clicked;
        bool ties;
    };
    const Case cases[] = {
        {"grapnel", "rope", true},   {"rope", "grapnel", true}, {"rope", "staff", false},
        {"staff", "grapnel", false}, {"", "rope", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " on " + c.clicked);
        profile.m_slots.clear();
        quest().drop_thing();
        give_pieces("rope", 1);
        give_pieces("grapnel", 1);
        give_pieces("staff", 1);
        if (*c.held)
            hold(c.held);
        forget();
        click_thing(c.clicked);
        if (c.ties) {
            EXPECT_EQ(host.calls, (Strings{"sound tie_rope", "talk common_ropegrapnel"}));
            EXPECT_EQ(signals->of("thing_removed"), (Strings{"thing_removed(rope)", "thing_removed(grapnel)"}));
            EXPECT_EQ(given(), Strings{"ropegrapnel -"});
            EXPECT_EQ(signals->of("map_changed"), Strings{"map_changed()"});
            EXPECT_FALSE(holds("rope") || holds("grapnel"));
            EXPECT_TRUE(holds("ropegrapnel"));
        } else {
            EXPECT_EQ(count(host.talks(), "common_ropegrapnel"), 0);
            EXPECT_TRUE(signals->of("map_changed").empty());
            EXPECT_TRUE(holds("rope") && holds("grapnel"));
            EXPECT_FALSE(holds("ropegrapnel"));
        }
    }
}

// ---- Location 10 --------------------------------------------------------------------------------

TEST_F(Caves, EveryShowingOfTenDropsTheCatacombsAndOpensTheStore)
{
    for (int i = 0; i < 2; ++i) {
        quest().add_task(StrCache("catacombs"));
        profile.m_tags["quest.way8to_store"] = 0;
        signals->clear();
        visit(10);
        EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(catacombs)"});
        EXPECT_EQ(tag("quest.way8to_store"), 1);
        leave();
    }
}

TEST_F(Caves, TheLadderStoryThenRemarksThenTheRepair)
{
    visit(10);
    forget();
    click("broken_ladder");
    // The story ends the click: the plain ladder click after it does not answer too.
    EXPECT_EQ(host.talks(), Strings{"loc10_leadder_story"});
    EXPECT_EQ(zone(10, "ledder_remains"), Zone::shown);
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(grapnel)"});
    EXPECT_EQ(tag("quest.grapnel"), 1);
    click("broken_ladder");
    click("ledder_remains");
    EXPECT_EQ(host.talks(), (Strings{"loc10_leadder_story", "loc10_broken_ladder"}));

    // The rope or the grapnel alone: a remark, the thing kept, the task added once, and a grapnel
    // flag that has moved on left alone.
    profile.m_tags["quest.grapnel"] = 2;
    quest().remove_task(StrCache("grapnel"));
    forget();
    for (const char* thing : {"rope", "grapnel", "rope"}) {
        hold(thing);
        click("broken_ladder");
    }
    EXPECT_EQ(host.talks(), (Strings{"loc10_use_rope_leadder", "loc10_use_grapnel_leadder", "loc10_use_rope_leadder"}));
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(grapnel)"});
    EXPECT_TRUE(holds("rope") && holds("grapnel"));
    EXPECT_EQ(tag("quest.grapnel"), 2);
    EXPECT_EQ(tag("quest.10.tag12"), 0);

    hold("ropegrapnel");
    forget();
    click("broken_ladder");
    EXPECT_EQ(host.calls, (Strings{"sound thrust_wood", "wait 1000"}));
    EXPECT_FALSE(holds("ropegrapnel"));
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(grapnel)"});
    EXPECT_EQ(zone(10, "broken_ladder"), Zone::shown);
    EXPECT_EQ(zone(10, "pass19"), Zone::active);
    EXPECT_EQ(tag("quest.10.rope_thrown"), 1);
    EXPECT_EQ(scene_state(10, "cat_rope"), 1);
    EXPECT_EQ(tag("quest.way10to19"), 1);
    EXPECT_EQ(tag("quest.castle_back_f"), 1);
    EXPECT_EQ(map_state("castle_back_f"), 1);
    EXPECT_TRUE(connected(19, 10));
    EXPECT_EQ(pointed("pass19"), "pass19 move"); // room 19 has no mission of its own
    EXPECT_TRUE(glints("pass19"));
}

TEST_F(Caves, TheMorokGivesWayToTheStaffMission)
{
    visit(10);
    EXPECT_EQ(pointed("pass11"), "- default");
    EXPECT_EQ(pointed("morok_zone"), "morok_zone action");
    hold("staff");
    EXPECT_EQ(pointed("morok_zone"), "morok_zone mission");
    EXPECT_FALSE(glints("morok_zone"));

    // Lost: nothing changes, and the staff starts the mission again.
    screens->set_mission_result(gs_fail);
    click("morok_zone");
    hold("staff");
    click("morok_zone");
    EXPECT_EQ(count(screens->record, "mission 1000 = 4"), 2);
    EXPECT_TRUE(holds("staff"));
    EXPECT_EQ(tag("quest.10.tag13"), 0);
    EXPECT_EQ(tag("quest.way10to11"), 0);

    // Won, reported while the player is on the map.
    leave();
    forget();
    win(1000);
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(staff)"});
    EXPECT_EQ(host.calls, (Strings{"wait 1000", "sound take_thing"}));
    EXPECT_EQ(given(), Strings{"mushrooms -"}); // the zone's sprite went with the location
    EXPECT_EQ(tag("quest.way10to11"), 1);
    EXPECT_EQ(tag("quest.10.morok"), 1);
    EXPECT_EQ(zone(10, "morok_zone"), Zone::shown);
    EXPECT_EQ(zone(10, "mushroom4"), Zone::hidden);
    EXPECT_EQ(zone(10, "pass11"), Zone::active);
    EXPECT_EQ(tag("quest.10.tag13"), 1);

    visit(10);
    EXPECT_EQ(scene_state(10, "morok"), 1);
    EXPECT_EQ(pointed("pass11"), "pass11 mission_move"); // 11 has its own mission, not opened yet
    EXPECT_EQ(hints().count(10), 5u); // four mushrooms and the way forward
    EXPECT_EQ(count(hints_of(10), "*pass11"), 1);
    // The way forward never glints, even now that it is active; the way up does.
    EXPECT_FALSE(glints("pass11"));
    click("pass11");
    EXPECT_EQ(profile.m_current_room, 11);
}

// ---- Location 11 --------------------------------------------------------------------------------

TEST_F(Caves, TheNuggetBehindTheStoneIsAToken)
{
    visit(11);
    EXPECT_EQ(pointed("gold"), "- default");
    forget();
    click("stone");
    EXPECT_EQ(host.calls, (Strings{"sound rock_move", "wait 2000"}));
    EXPECT_EQ(tag("quest.11.stone_t"), 1);
    EXPECT_EQ(scene_state(11, "stone"), 1);
    EXPECT_EQ(pointed("gold"), "gold take");
    EXPECT_EQ(pointed("pot"), "pot take");
    EXPECT_EQ(pointed("stone"), "- default");

    forget();
    click("gold");
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(gold)"});
    EXPECT_TRUE(signals->of("thing_given").empty());
    EXPECT_TRUE(profile.m_slots.empty());
    EXPECT_EQ(zone(11, "gold"), Zone::hidden);
    EXPECT_EQ(zone(11, "gems_glow"), Zone::hidden);

    // The pot's zone shows the thing's description; taking it starts the drip.
    QDGetPointedZone query;
    query.m_point = screens->location(11).center("pot");
    quest().process(qc_get_pointed_zone, &query);
    ASSERT_NE(query.m_zone, nullptr);
    EXPECT_EQ(query.m_zone->m_hint, GameData::thing(StrCache("pot")).m_desc);
    forget();
    click("pot");
    EXPECT_EQ(given(), Strings{"pot pot"});
    EXPECT_EQ(scene_state(11, "drip_mode"), 1);
}

TEST_F(Caves, TheBlastOpensTheWayOnlyAfterTheExplosion)
{
    visit(11);
    trace.add(quest(), "spy", [this](Quest*, QuestState*, int code, QuestData* data) {
        if (code == qc_tag_change && static_cast<QDTagChange*>(data)->m_tag->m_key == "quest.way11to13")
            host.calls.push_back("way11to13 changed");
    });
    // Another thing on the blockage is not this location's business.
    hold("staff");
    click("blockage");
    EXPECT_EQ(tag("quest.11.tag10"), 0);
    EXPECT_EQ(zone(11, "blockage"), Zone::active);

    hold("dynamite");
    forget();
    click("blockage");
    EXPECT_EQ(host.calls,
              (Strings{"wait 500", "talk loc11_use_dynamite", "wait 2000", "sound explode", "wait 3000",
                       "way11to13 changed"}));
    EXPECT_FALSE(holds("dynamite"));
    EXPECT_EQ(zone(11, "blockage"), Zone::shown);
    EXPECT_EQ(scene_state(11, "dynamite"), 0);
    EXPECT_EQ(scene_state(11, "expl"), 1);
    EXPECT_EQ(map_state("blockage_11_f"), 1);
    EXPECT_EQ(zone(11, "pass13"), Zone::active);
    EXPECT_TRUE(connected(13, 11));
    EXPECT_EQ(pointed("pass13"), "pass13 mission_move");
}

// ---- Location 12 --------------------------------------------------------------------------------

TEST_F(Caves, TheSpiritThenTheMineThatPaysWhatTheStoreLacks)
{
    give_pieces("tambourine", 1); // the way in asks for it first
    visit(12);
    EXPECT_EQ(zone(12, "mine"), Zone::shown); // closed while the spirit stands there
    EXPECT_EQ(pointed("mine"), "- default");
    EXPECT_EQ(pointed("troll"), "troll action");
    hold("tambourine");
    EXPECT_EQ(pointed("troll"), "troll mission");

    forget();
    screens->set_mission_result(gs_fail);
    click("troll");
    EXPECT_EQ(host.calls,
              (Strings{"sound play_tambourine", "wait 2500", "talk common_use_tambourine_mountain_spirit",
                       "talk common_fight_mountain_spirit_fail"}));
    EXPECT_EQ(tag("quest.12.troll_f"), 0);

    screens->set_mission_result(gs_win);
    hold("tambourine");
    click("troll");
    EXPECT_EQ(tag("quest.12.troll_f"), 1);
    EXPECT_EQ(scene_state(12, "troll_f"), 1);
    EXPECT_EQ(zone(12, "troll"), Zone::shown);
    EXPECT_EQ(zone(12, "mine"), Zone::active);
    EXPECT_EQ(pointed("mine"), "mine mission");
    for (const char* mushroom : {"mushroom1", "mushroom2", "mushroom3"})
        click(mushroom);
    EXPECT_EQ(count(given(), "mushrooms mushroom1"), 1);

    // No hint from the mine while the store lacks nothing.
    EXPECT_TRUE(hints().empty());
    quest().m_global_tags[gt_store_task1_t]->set(&quest(), 1);
    profile.m_gold[0] = 200; // the second pick is 300 short
    EXPECT_EQ(hints(), (Hints{{12, "*mine"}}));

    // Nothing else is hinted: the pay is the shortage and a quarter of it drawn, or more.
    host.answer("loc12_click_mine", "yes");
    crt_srand(seed_for(16384, 0));
    forget();
    screens->click("mine");
    EXPECT_EQ(signals->of("start_mission"), Strings{"start_mission(1200)"});
    screens->settle();
    EXPECT_EQ(host.talk_params["gold_count"], "340");
    EXPECT_EQ(host.talks(), (Strings{"loc12_click_mine", "loc12_mine_win"}));
    EXPECT_EQ(signals->of("gold_given"), Strings{"gold_given(340, goldstone)"});

    // Any other reply starts nothing; every "yes" works the mine again.
    forget();
    host.answer("loc12_click_mine", "no");
    click("mine");
    host.answer("loc12_click_mine", "yes");
    click("mine");
    EXPECT_EQ(signals->of("start_mission"), Strings{"start_mission(1200)"});
    EXPECT_EQ(signals->of("gold_given").size(), 1u);
    EXPECT_EQ(host.talks(), (Strings{"loc12_click_mine", "loc12_click_mine", "loc12_mine_win"}));
}

// The mine waits for the spirit to be driven away, unless the tambourine went first with the
// second spirit stone of the outside: then the spirit stays for good and the mine opens all the
// same, hinted while the store lacks gold; each win pays a draw while other steps are open, so a
// player short of gold works it again.
struct MineRoute {
    const char* name;
    bool tambourine;
    int spirit; // troll_f
    int mine; // the mine's state on entering
};

class CavesMine : public Caves, public testing::WithParamInterface<MineRoute> {};

TEST_P(CavesMine, OpensOnceTheSpiritIsGoneOrCanNoLongerBeDrivenAway)
{
    quest().m_global_tags[gt_store_task1_t]->set(&quest(), 1);
    profile.m_gold[0] = 607; // the dynamite costs 750
    if (GetParam().tambourine)
        give_pieces("tambourine", 1);
    profile.set_tag("quest.12.troll_f", GetParam().spirit);
    if (GetParam().spirit)
        profile.set_tag("quest.12.mine.state", Zone::active);
    visit(11);
    leave();
    visit(12);
    ASSERT_EQ(zone(12, "mine"), GetParam().mine);
    if (GetParam().mine != Zone::active) {
        EXPECT_EQ(count(hints_of(12), "*mine"), 0);
        return;
    }
    EXPECT_EQ(count(hints_of(12), "*mine"), 1);
    EXPECT_EQ(pointed("mine"), "mine mission");
    screens->set_mission_result(gs_win);
    // Other steps are still hinted (location 11's, the mushrooms here): the pay is a draw, and the
    // mine works again.
    for (int run = 0; run < 2; ++run) {
        host.answer("loc12_click_mine", "yes");
        forget();
        screens->click("mine");
        EXPECT_EQ(signals->of("start_mission"), Strings{"start_mission(1200)"});
        screens->settle();
        const Strings paid = signals->of("gold_given");
        ASSERT_EQ(paid.size(), 1u);
        const int amount = std::stoi(paid[0].substr(std::string("gold_given(").size()));
        EXPECT_GE(amount, 110) << paid[0];
        EXPECT_LE(amount, 300) << paid[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, CavesMine,
                         testing::Values(MineRoute{"the spirit before the tambourine", true, 0, Zone::shown},
                                         MineRoute{"the spirit driven away", true, 1, Zone::active},
                                         MineRoute{"the tambourine gone first", false, 0, Zone::active},
                                         MineRoute{"the tambourine gone after", false, 1, Zone::active}),
                         [](const testing::TestParamInfo<MineRoute>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// The story's own way to that: the spirits of the outside's two stones driven away before location
// 12 is first entered, the second fight taking the tambourine with it.
class CavesAfterTheOutside : public Caves {
protected:
    Scripts scripts() const override
    {
        return {{"quest_script_part_c", &quest_script_part_c}, {"caves", &quest_script_part_b}};
    }
    void shape(test::ScenarioShape& s) const override
    {
        Caves::shape(s);
        s.links.insert(s.links.end(), {{1, 10}, {2, 7}, {2, 5}, {5, 6}, {8, 90}, {2, 3}, {4, 5}, {10, 12}});
        s.own_missions.insert({2, 3, 4, 6, 7, 10});
        s.pieces["wood"] = 8;
    }
};

TEST_F(CavesAfterTheOutside, TheSecondSpiritOfTheOutsideLeavesLocationTwelvesSpiritForGood)
{
    give_pieces("tambourine", 1);
    win(200);
    visit(12);
    EXPECT_EQ(zone(12, "mine"), Zone::shown); // the tambourine is still there for this spirit
    leave();
    win(401);
    ASSERT_FALSE(holds("tambourine"));
    visit(12);
    EXPECT_EQ(tag("quest.12.troll_f"), 0);
    EXPECT_EQ(zone(12, "mine"), Zone::active);
    EXPECT_EQ(pointed("mine"), "mine mission");
}

// Location 12 played to its end leaves nothing that the completion counts undone, whichever way the
// spirit went: driven away with the tambourine, or left for good once the outside's second spirit
// stone took the tambourine first. Then the spirit and the mushroom behind it are not counted; before
// that they are, while they can still be done.
class CavesTwelveToItsEnd : public CavesAfterTheOutside, public testing::WithParamInterface<bool> {
protected:
    // The done-tags of location 12 still at 0 that the completion counts: each set for a moment,
    // counted when the count of the done goes up.
    Strings counted_undone()
    {
        Strings out;
        for (const std::string& key : census("caves").triggers()) {
            if (key.rfind("quest.12.", 0) != 0 || tag(key) != 0)
                continue;
            const int done = completion().second;
            profile.set_tag(key, 1);
            if (completion().second != done)
                out.push_back(key);
            profile.set_tag(key, 0);
        }
        return out;
    }
};

TEST_P(CavesTwelveToItsEnd, LeavesNothingCountedUndone)
{
    const bool tambourine_first = GetParam();
    give_pieces("tambourine", 1);
    win(200);
    if (tambourine_first)
        win(401);
    ASSERT_EQ(holds("tambourine"), !tambourine_first);
    // Not yet in the room: the spirit counts on either route.
    EXPECT_EQ(count(counted_undone(), "quest.12.tag8"), 1);
    visit(12);
    screens->set_mission_result(gs_win);
    if (tambourine_first) {
        EXPECT_EQ(counted_undone(),
                  (Strings{"quest.12.tag1", "quest.12.tag2", "quest.12.tag12", "quest.12.tag13", "quest.12.tag14"}));
    } else {
        EXPECT_EQ(counted_undone(),
                  (Strings{"quest.12.tag0", "quest.12.tag1", "quest.12.tag2", "quest.12.tag8", "quest.12.tag12",
                           "quest.12.tag13", "quest.12.tag14"}));
        hold("tambourine");
        click("troll");
        ASSERT_EQ(tag("quest.12.troll_f"), 1);
        click("mushroom1");
    }
    click("mushroom2");
    click("mushroom3");
    host.answer("loc12_click_mine", "yes");
    screens->click("mine");
    screens->settle();
    EXPECT_EQ(count(screens->record, "mission 1200 = 5"), 1);
    for (int i = 1; i <= 3; ++i) {
        quest().remove_thing(StrCache("bigstone"));
        hold("pick3");
        click("quarry");
    }
    ASSERT_EQ(tag("quest.12.stones"), 3);
    EXPECT_EQ(counted_undone(), Strings{});
    EXPECT_EQ(tag("quest.12.troll_f"), tambourine_first ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, CavesTwelveToItsEnd, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "TheTambourineGoneFirst" : "TheSpiritDrivenAway";
});

TEST_F(Caves, TheQuarryGivesItsStonesOneAtATime)
{
    visit(12);
    forget();
    for (const char* pick : {"pick", "pick2"}) {
        hold(pick);
        click("quarry");
    }
    hold("pick3");
    EXPECT_EQ(pointed("quarry"), "quarry mission");
    give_pieces("bigstone", 1);
    click("quarry");
    EXPECT_EQ(host.talks(),
              (Strings{"loc12_use_quarry_ice_pick", "loc12_use_quarry_ice_pick", "loc12_cant_pickup_bigstone"}));
    EXPECT_TRUE(signals->of("start_mission").empty());

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const std::string stone = "Stone" + std::to_string(i);
        quest().remove_thing(StrCache("bigstone"));
        hold("pick3");
        forget();
        click("quarry");
        EXPECT_EQ(count(screens->record, "mission " + std::to_string(1201 + i) + " = 5"), 1);
        EXPECT_EQ(host.calls,
                  (Strings{"talk loc12_use_quarry_ice_pick3", "sound break_ice", "wait 2000", "sound take_thing"}));
        EXPECT_EQ(tag("quest.12.stones"), i);
        EXPECT_EQ(tag("quest.12.stone" + std::to_string(i)), 1);
        EXPECT_EQ(zone(12, stone), Zone::hidden);
        EXPECT_EQ(given(), Strings{"bigstone " + stone});
        if (i == 3)
            break;
        // A stone in the knapsack: the next one is refused.
        hold("pick3");
        forget();
        click("quarry");
        EXPECT_EQ(host.talks(), Strings{"loc12_cant_pickup_bigstone"});
        EXPECT_TRUE(signals->of("start_mission").empty());
    }
    EXPECT_EQ(zone(12, "quarry"), Zone::shown);
    EXPECT_EQ(pointed("quarry"), "- default");
}

TEST_F(Caves, TwelveIsAlwaysWorthAVisit)
{
    visit(12);
    for (int n = 0; n <= 14; ++n)
        profile.m_tags["quest.12.tag" + std::to_string(n)] = 1;
    EXPECT_TRUE(usable(12));
    // Location 10, everything done, is not.
    for (int n = 0; n <= 13; ++n)
        profile.m_tags["quest.10.tag" + std::to_string(n)] = 1;
    EXPECT_FALSE(usable(10));
}

} // namespace
} // namespace tev
