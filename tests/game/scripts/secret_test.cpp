// The secret rooms script as the player meets it: the way from room 13 and the king's curse,
// location 14 (the grandfather, the lake, the tombstone, the stone pile and the old coins), the
// prizes of room 22's own mission, location 22 (the banishment, the queen, the liana, the canal,
// the switch and Gabriel's cage), and the knapsack talks of the tail.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/scripts/questscripts.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using Strings = std::vector<std::string>;

class SecretRooms : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"quest_script_part_a", &quest_script_part_a}}; }
    // Rooms 3 and 21 change what the scroll says.
    void shape(test::ScenarioShape& s) const override { s.links = {{3, 21}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        // Every tag change, as "key=value", in the order the scripts made them.
        trace.add(quest(), "changes", [this](Quest*, QuestState*, int code, QuestData* data) {
            if (const auto* change = dynamic_cast<const QDTagChange*>(data); change && code == qc_tag_change)
                changes.push_back(change->m_tag->m_key + "=" + std::to_string(change->m_tag->value()));
        });
        new_game();
        start();
    }

    void clear_log()
    {
        host.calls.clear();
        signals->clear();
        screens->record.clear();
        changes.clear();
    }
    // Taken in hand; the sound of the selection is not what a test looks for.
    void take_in_hand(const std::string& thing)
    {
        hold(thing);
        clear_log();
    }
    Strings tasks() const
    {
        Strings out;
        for (StrCache task : profile.m_tasks)
            out.push_back(task.str());
        return out;
    }
    static bool has(const std::string& thing) { return Quest::has_thing(StrCache(thing)); }
    int field(int room, const std::string& name)
    {
        return screens->location(room).holder.sprite->state(StrCache(name));
    }
    int zone(int room, const std::string& name) { return tag("quest." + std::to_string(room) + "." + name + ".state"); }
    void set_zone(int room, const std::string& name, int state)
    {
        profile.set_tag("quest." + std::to_string(room) + "." + name + ".state", state);
    }
    Strings missions() const
    {
        Strings out;
        for (const std::string& line : screens->record) {
            if (line.rfind("mission ", 0) == 0)
                out.push_back(line.substr(8));
        }
        return out;
    }

    Strings changes;
};

TEST_F(SecretRooms, ANewGameMakesTheKeysOfSavedGamesAndTheWayFollowsItsTag)
{
    for (const char* key : {"quest.way13to14", "quest.king_curse", "quest.14.submersion", "quest.14.tag14",
                            "quest.22.talk_gabriel", "quest.22.tag14", "quest.tag0", "quest.tag1",
                            "quest.secret_rooms_global.tag7", "quest.14.heap.state", "quest.22.crystal1.state"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    for (const char* key : {"quest.14.tag15", "quest.22.tag15", "quest.secret_rooms_global.tag8"})
        EXPECT_EQ(profile.m_tags.count(key), 0u) << key;

    EXPECT_FALSE(connected(13, 14));
    EXPECT_FALSE(connected(14, 13));
    EXPECT_TRUE(connected(13, 12)); // another way is not this tag's
    EXPECT_EQ(screens->map_scene->state(StrCache("lake_path_f")), 0);
    profile.set_tag("quest.way13to14", 1);
    EXPECT_TRUE(connected(14, 13));
    start(); // the map scene takes the value when the quest starts with it
    EXPECT_EQ(screens->map_scene->state(StrCache("lake_path_f")), 1);
}

// ---- Location 14 --------------------------------------------------------------------------------

class Location14 : public SecretRooms {
protected:
    void SetUp() override
    {
        SecretRooms::SetUp();
        visit(14);
        clear_log();
    }
};

TEST_F(Location14, TheGrandfatherWantsHisPipeAndThePointerShowsWhatAZoneDoes)
{
    EXPECT_EQ(pointed("grandfather"), "grandfather tell");
    EXPECT_EQ(pointed("lake"), "lake action");
    EXPECT_EQ(pointed("heap"), "- default"); // shown, not clickable
    hold("frog2");
    EXPECT_EQ(pointed("lake"), "lake mission");
    hold("frog");
    EXPECT_EQ(pointed("lake"), "lake action");
    quest().drop_thing();
    // The lake and the grandfather never glint.
    EXPECT_EQ(glint_zones(), Strings{"tombstone"});

    const auto before = completion();
    clear_log();
    click("grandfather");
    EXPECT_EQ(host.talks(), (Strings{"loc14_click_grandfather1", "loc14_click_grandfather2"}));
    EXPECT_EQ(tasks(), Strings{"pipe"});
    clear_log();
    click("grandfather");
    EXPECT_EQ(host.talks(), Strings{"loc14_click_grandfather2"});
    EXPECT_EQ(tasks(), Strings{"pipe"});
    // Talks count for nothing.
    EXPECT_EQ(completion(), before);
}

TEST_F(Location14, TheLakeMissionsComeInTurn)
{
    screens->set_mission_result(gs_fail);
    take_in_hand("frog2");
    click("lake");
    EXPECT_EQ(calls("sound"), Strings{"throw_in_water"});
    EXPECT_EQ(missions(), Strings{"1400 = 4"});
    EXPECT_EQ(host.talks(), Strings{}); // handled: no grumble over the lake
    EXPECT_EQ(tag("quest.14.submersion"), 0);
    EXPECT_EQ(tag("quest.14.tag10"), 0);

    // Won: the pipe, and only the next throw starts the ring's mission.
    screens->set_mission_result(gs_win);
    take_in_hand("frog2");
    click("lake");
    EXPECT_EQ(missions(), Strings{"1400 = 5"});
    EXPECT_EQ(host.talks(), Strings{"loc14_found_pipe"});
    EXPECT_TRUE(has("pipe"));
    EXPECT_EQ(tag("quest.14.submersion"), 1);
    EXPECT_EQ(zone(14, "lake"), Zone::active);
    EXPECT_EQ(tag("quest.14.tag10"), 1);
    EXPECT_EQ(tag("quest.14.tag9"), 0);

    take_in_hand("frog2");
    click("lake");
    EXPECT_EQ(missions(), Strings{"1401 = 5"});
    EXPECT_EQ(host.talks(), (Strings{"loc14_found_ring", "common_new_token", "common_new_token2"}));
    EXPECT_TRUE(has("ring"));
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(ring)"});
    EXPECT_EQ(tag("quest.14.submersion"), 2);
    EXPECT_EQ(zone(14, "lake"), Zone::shown);
    EXPECT_EQ(pointed("lake"), "- default");
}

TEST_F(Location14, TheDynamiteWaitsForThePipeThenCracksAndBlastsTheTombstone)
{
    for (const char* dynamite : {"dynamite2", "dynamite3"}) {
        take_in_hand(dynamite);
        click("tombstone");
        EXPECT_EQ(host.talks(), Strings{"loc14_cant_use_dynamite"}) << dynamite;
        EXPECT_TRUE(has(dynamite)) << dynamite;
    }
    EXPECT_EQ(tag("quest.14.tombstone_f"), 0);
    take_in_hand("pick3");
    click("tombstone");
    EXPECT_EQ(host.talks(), Strings{"loc14_use_pick3_tombstone"});
    EXPECT_EQ(tasks(), Strings{"remove_tombstone"});

    click("grandfather");
    take_in_hand("pipe");
    click("grandfather");
    EXPECT_EQ(host.talks(), Strings{"loc14_use_pipe_grandfather"});
    EXPECT_FALSE(has("pipe"));
    EXPECT_EQ(tasks(), Strings{"remove_tombstone"}); // "pipe" done
    EXPECT_EQ(zone(14, "grandfather"), Zone::shown);
    EXPECT_EQ(tag("quest.grandfather"), 1);
    EXPECT_EQ(field(14, "grandfather_f"), 1);

    // The small charge only cracks it: the tombstone stays clickable.
    take_in_hand("dynamite2");
    click("tombstone");
    EXPECT_EQ(changes, (Strings{"quest.14.dynamite=1", "quest.14.dynamite=3", "quest.14.tombstone_f=3"}));
    EXPECT_EQ(calls("wait"), (Strings{"1500", "1000", "2000"}));
    EXPECT_EQ(calls("sound"), Strings{"explode"});
    EXPECT_EQ(host.talks(), Strings{"loc14_use_dynamite2_tombstone"});
    EXPECT_FALSE(has("dynamite2"));
    EXPECT_EQ(field(14, "tombstone_f"), 3);
    EXPECT_EQ(pointed("tombstone"), "tombstone action");
    EXPECT_EQ(zone(14, "heap"), Zone::shown);

    take_in_hand("dynamite3");
    click("tombstone");
    EXPECT_EQ(changes, (Strings{"quest.14.dynamite=2", "quest.14.dynamite=4", "quest.14.tombstone_f=1"}));
    EXPECT_EQ(calls("wait"), (Strings{"1500", "1000", "2000"}));
    EXPECT_FALSE(has("dynamite3"));
    EXPECT_EQ(field(14, "dynamite"), 4);
    EXPECT_EQ(field(14, "tombstone_f"), 1);
    EXPECT_EQ(zone(14, "tombstone"), Zone::shown);
    EXPECT_EQ(zone(14, "heap"), Zone::active);
    EXPECT_EQ(tasks(), Strings{});
    EXPECT_EQ(pointed("heap"), "heap mission");
}

TEST_F(Location14, TheStonePileWonFromAnotherRoomThenTheOldCoins)
{
    set_zone(14, "heap", Zone::active); // as the big blast leaves it
    screens->set_mission_result(2); // left undecided
    click("heap");
    EXPECT_EQ(host.talks(), Strings{"common_click_stone"});
    EXPECT_EQ(missions(), Strings{"1402 = 2"});
    EXPECT_EQ(tag("quest.14.tag5"), 0);

    leave();
    visit(3);
    clear_log();
    const auto before = completion();
    win(1402);
    EXPECT_TRUE(has("necklace"));
    EXPECT_TRUE(has("scroll"));
    EXPECT_EQ(host.talks(), (Strings{"loc14_take_scroll", "loc14_win_heap"}));
    EXPECT_EQ(calls("wait"), (Strings{"1000", "1000"}));
    EXPECT_EQ(tag("quest.14.tombstone_f"), 2);
    EXPECT_EQ(tasks(), Strings{"scroll"});
    EXPECT_EQ(tag("quest.kill_king_progress"), 2);
    EXPECT_EQ(zone(14, "heap"), Zone::shown);
    EXPECT_EQ(zone(14, "gold_coins"), Zone::active);
    EXPECT_EQ(completion(), std::make_pair(before.first, before.second + 1));

    clear_log();
    quest().post_event(mission_key(1402, "necklace"));
    EXPECT_EQ(host.talks(), Strings{"loc14_take_necklace"});

    visit(14);
    EXPECT_EQ(pointed("gold_coins"), "gold_coins take");
    clear_log();
    click("gold_coins");
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(signals->of("gold_given"), Strings{"gold_given(200, gold_coins)"});
    EXPECT_EQ(zone(14, "gold_coins"), Zone::hidden);
}

// ---- The prizes of room 22's own mission --------------------------------------------------------

TEST_F(SecretRooms, ThePrizesOfRoom22ActFromTheMap)
{
    clear_log();
    quest().post_event(mission_key(22, "hammer"));
    EXPECT_EQ(host.talks(), (Strings{"loc22_take_hammer", "common_new_token", "common_new_token2"}));
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(hammer)"});
    EXPECT_EQ(tag("quest.tag0"), 1);

    clear_log();
    quest().post_event(mission_key(22, "weapon"));
    EXPECT_EQ(host.talks(), Strings{"loc22_take_weapon1"});
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_TRUE(has("weapons"));
    EXPECT_EQ(tag("quest.tag1"), 1);
}

// ---- Location 22 --------------------------------------------------------------------------------

class Location22 : public SecretRooms {
protected:
    // Shown with the medallion: the curse lifted, nothing else changed.
    void enter_lifted()
    {
        give_pieces("medallion", 1);
        visit(22);
        clear_log();
    }
};

TEST_F(Location22, EveryShowingWithoutTheMedallionBanishesAndTheMapTellsTheCurseOnce)
{
    profile.set_tag("quest.trap", 1);
    visit(22);
    EXPECT_EQ(host.talks(), (Strings{"loc22_enter0", "loc22_enter", "map7"}));
    EXPECT_EQ(calls("sound"), Strings{"spell"});
    EXPECT_EQ(calls("wait"), (Strings{"1000", "300", "2000"}));
    // The exit is asked for, the same showing still raises the queen, then the map tells the curse.
    EXPECT_EQ(changes,
              (Strings{"quest.22.banish_f=1", "quest.22.banish_f=0", "quest.king_curse=1", "quest.queen=1",
                       "quest.king_curse=0"}));
    EXPECT_EQ(signals->of("exit_location"), Strings{"exit_location(-1)"});
    EXPECT_NE(std::find(screens->record.begin(), screens->record.end(), "exit -1"), screens->record.end());
    EXPECT_EQ(zone(22, "queen"), Zone::active);
    EXPECT_EQ(tasks(), Strings{"king_curse"});

    // Again: banished again; the queen is raised once.
    clear_log();
    visit(22);
    EXPECT_EQ(host.talks(), (Strings{"loc22_enter0", "loc22_enter", "map7"}));
    EXPECT_EQ(changes,
              (Strings{"quest.22.banish_f=1", "quest.22.banish_f=0", "quest.king_curse=1", "quest.king_curse=0"}));
    EXPECT_EQ(tasks(), Strings{"king_curse"});
    // Later showings of the map say nothing.
    clear_log();
    start();
    EXPECT_EQ(host.talks(), Strings{});
}

TEST_F(Location22, TheMedallionLiftsTheCurseOnce)
{
    quest().add_task(StrCache("king_curse"));
    EXPECT_FALSE(connected(22, 26));
    give_pieces("medallion", 1);
    clear_log();
    visit(22);
    EXPECT_EQ(host.talks(), (Strings{"loc22_enter", "loc22_enter1"}));
    EXPECT_EQ(calls("wait"), (Strings{"1000", "300", "2000", "2000"}));
    EXPECT_EQ(
        changes,
        (Strings{"quest.22.banish_f=1", "quest.22.banish_f=0", "quest.way22to26=1", "quest.kill_king_progress=1"}));
    EXPECT_EQ(tasks(), Strings{});
    EXPECT_EQ(signals->of("exit_location"), Strings{});
    EXPECT_TRUE(connected(22, 26));
    EXPECT_EQ(tag("quest.queen"), 0); // no trap laid yet

    clear_log();
    leave();
    visit(22);
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(calls("wait"), Strings{});
}

TEST_F(Location22, TheQueensMissionGivesTheCrownAndChangesHerCursor)
{
    enter_lifted();
    set_zone(22, "queen", Zone::active);
    EXPECT_EQ(pointed("queen"), "queen mission");
    EXPECT_EQ(pointed("king"), "king tell");

    screens->set_mission_result(gs_fail);
    click("queen");
    EXPECT_EQ(host.talks(), Strings{"loc22_click_queen1"});
    EXPECT_EQ(missions(), Strings{"2201 = 4"});
    EXPECT_EQ(tag("quest.22.crown"), 0);

    screens->set_mission_result(gs_win);
    clear_log();
    click("queen");
    EXPECT_EQ(host.talks(), (Strings{"loc22_click_queen1", "loc22_win_queen", "loc22_click_queen2"}));
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(crystal1, 1, crystal1)"});
    EXPECT_EQ(zone(22, "crystal1"), Zone::hidden);
    EXPECT_EQ(tag("quest.22.crown"), 1);
    EXPECT_EQ(tasks(), Strings{"kill_cannibals"});
    EXPECT_EQ(tag("quest.22.tag5"), 1);
    EXPECT_EQ(pointed("queen"), "queen tell");

    clear_log();
    click("queen");
    EXPECT_EQ(host.talks(), Strings{"loc22_click_queen2"});
    EXPECT_EQ(missions(), Strings{});
}

TEST_F(Location22, TheCageTalksFirstThenOpensWithTheKeys)
{
    enter_lifted();
    set_zone(22, "cage", Zone::active);
    EXPECT_EQ(pointed("cage"), "cage tell");
    click("cage");
    EXPECT_EQ(host.talks(), Strings{"loc22_click_gabriel1"});
    EXPECT_EQ(tasks(), Strings{"free_gabriel"});
    EXPECT_EQ(pointed("cage"), "cage action");
    clear_log();
    click("cage");
    EXPECT_EQ(calls("sound"), Strings{"open_fail_light"});
    EXPECT_EQ(host.talks(), Strings{"loc22_click_gabriel2"});

    take_in_hand("bunchkeys");
    click("cage");
    EXPECT_EQ(host.talks(), Strings{"loc22_use_bunchkeys_gabriel"});
    EXPECT_EQ(calls("sound"), Strings{"unlock"});
    EXPECT_EQ(calls("wait"), (Strings{"1500", "1400"}));
    EXPECT_EQ(changes, (Strings{"quest.22.cage_f=1", "quest.gabriel=1"}));
    EXPECT_EQ(field(22, "cage_f"), 1);
    EXPECT_EQ(field(22, "gabriel_f"), 1);
    EXPECT_EQ(zone(22, "cage"), Zone::shown);
    EXPECT_FALSE(has("bunchkeys"));
    EXPECT_EQ(tasks(), Strings{});
}

TEST_F(Location22, TheKeysBeforeAnyTalkStillFreeGabriel)
{
    enter_lifted();
    set_zone(22, "cage", Zone::active);
    take_in_hand("bunchkeys");
    click("cage");
    EXPECT_EQ(host.talks(), (Strings{"loc22_click_gabriel1", "loc22_use_bunchkeys_gabriel"}));
    EXPECT_EQ(tag("quest.gabriel"), 1);
    EXPECT_EQ(tag("quest.22.talk_gabriel"), 0);
    EXPECT_EQ(tasks(), Strings{});
}

TEST_F(Location22, TheScissorsLastFourCuts)
{
    enter_lifted();
    EXPECT_EQ(pointed("liana"), "liana action");
    hold("scissors");
    EXPECT_EQ(pointed("liana"), "liana mission");
    for (int before = 0; before < 4; ++before) {
        SCOPED_TRACE(before);
        profile.set_tag("quest.use_scissors_count", before);
        set_zone(22, "liana", Zone::active);
        take_in_hand("scissors");
        click("liana");
        EXPECT_EQ(missions(), Strings{"2200 = 5"});
        EXPECT_EQ(tag("quest.use_scissors_count"), before + 1);
        EXPECT_EQ(has("scissors"), before + 1 < 4);
        EXPECT_EQ(zone(22, "liana"), Zone::shown);
        EXPECT_EQ(calls("sound"), (Strings{"scissors3", "take_thing"}));
        EXPECT_EQ(signals->of("thing_given").size(), 1u);
    }
    EXPECT_EQ(field(22, "liana_f"), 1);
    EXPECT_EQ(zone(22, "shield"), Zone::hidden);
    EXPECT_TRUE(has("weapons"));
}

TEST_F(Location22, TheSunGlassBallOnTheKingOrTheQueen)
{
    enter_lifted();
    for (const char* target : {"king", "queen"}) {
        SCOPED_TRACE(target);
        set_zone(22, "king", Zone::active);
        set_zone(22, "queen", Zone::active);
        set_zone(22, "switcher", Zone::shown);
        profile.set_tag("quest.kill_king_progress", 2);
        give_pieces("scroll", 1);
        profile.m_tasks = {StrCache("kill_cannibals"), StrCache("scroll")};
        take_in_hand("sunglassball");
        click(target);
        EXPECT_EQ(host.talks(), (Strings{"loc22_use_sunglassball1", "loc22_use_sunglassball2"}));
        EXPECT_EQ(calls("wait"), Strings{"4000"});
        EXPECT_FALSE(has("sunglassball"));
        EXPECT_FALSE(has("scroll"));
        EXPECT_EQ(tasks(), Strings{"find_gabriel"});
        EXPECT_EQ(zone(22, "king"), Zone::shown);
        EXPECT_EQ(zone(22, "queen"), Zone::shown);
        EXPECT_EQ(zone(22, "switcher"), Zone::active);
        EXPECT_EQ(tag("quest.kill_king_progress"), 3);
        EXPECT_EQ(field(22, "light"), 1);
    }
}

TEST_F(Location22, TheSwitchOpensTheWallAndTheCanalGivesTheGoldNeedle)
{
    enter_lifted();
    set_zone(22, "switcher", Zone::active);
    quest().add_task(StrCache("find_gabriel"));
    clear_log();
    click("switcher");
    EXPECT_EQ(calls("sound"), Strings{"insert_object"});
    EXPECT_EQ(calls("wait"), Strings{"3000"});
    EXPECT_EQ(field(22, "wall_f"), 1);
    EXPECT_EQ(zone(22, "switcher"), Zone::shown);
    EXPECT_EQ(zone(22, "cage"), Zone::active);
    EXPECT_EQ(tasks(), Strings{});

    clear_log();
    click("canal");
    profile.set_tag("quest.queen_task3", 1);
    click("canal");
    EXPECT_EQ(host.talks(), (Strings{"loc22_click_canal1", "loc22_click_canal2"}));

    hold("frog2");
    EXPECT_EQ(pointed("canal"), "canal mission");
    take_in_hand("frog");
    EXPECT_EQ(pointed("canal"), "canal mission");
    quest().add_task(StrCache("find_goldneedle"));
    click("canal");
    EXPECT_EQ(missions(), Strings{"2202 = 5"});
    EXPECT_EQ(calls("sound"), (Strings{"throw_in_water", "take_thing"}));
    EXPECT_EQ(host.talks(), Strings{"loc22_found_goldneedle"});
    EXPECT_TRUE(has("goldneedle"));
    EXPECT_EQ(zone(22, "canal"), Zone::shown);
    EXPECT_EQ(tasks(), Strings{});
}

// ---- The tail: knapsack talks -------------------------------------------------------------------

TEST_F(SecretRooms, TheScrollSpeaksByTheHidingPlaceAndTheRoom)
{
    struct Case {
        int hiding;
        int room; // -1: on the map
        const char* talk; // null: not handled here, so the scroll is taken in hand
    };
    const Case cases[] = {
        {0, -1, "common_click_scroll1"}, {0, 21, "common_click_scroll2"},
        {0, 3, "common_click_scroll1"},  {1, 3, "common_click_scroll3"},
        {2, 3, "common_click_scroll5"},  {2, 21, "common_click_scroll4"},
        {3, 21, "common_click_scroll6"}, {4, 3, nullptr},
    };
    give_pieces("scroll", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hiding) + " in " + std::to_string(c.room));
        if (c.room >= 0)
            visit(c.room);
        profile.set_tag("quest.hiding", c.hiding);
        clear_log();
        click_thing("scroll");
        EXPECT_EQ(host.talks(), c.talk ? Strings{c.talk} : Strings{});
        EXPECT_EQ(quest().m_state.m_held_thing, StrCache(c.talk ? "" : "scroll"));
        quest().drop_thing();
    }
    // Listed once, however often the scroll said it.
    EXPECT_EQ(tasks(), Strings{"hiding_place"});
}

TEST_F(SecretRooms, CombinationsAndKnapsackClicksCountForNothing)
{
    const auto before = completion();
    give_pieces("silkcloth", 1);
    for (const auto& [held, clicked] : {std::pair{"goldneedle", "silkcloth"}, std::pair{"silkcloth", "goldneedle"}}) {
        take_in_hand(held);
        click_thing(clicked);
        EXPECT_EQ(host.talks(), Strings{"common_goldneedle_silkcloth"}) << held;
    }
    EXPECT_TRUE(has("silkcloth"));
    EXPECT_TRUE(has("goldneedle"));
    give_pieces("glue", 1);
    take_in_hand("mirrordebris");
    click_thing("glue");
    EXPECT_EQ(host.talks(), Strings{"common_mirrordebris_glue"});

    // With another thing held neither the scroll nor the medallion speaks.
    give_pieces("scroll", 1);
    give_pieces("medallion", 1);
    for (const char* thing : {"scroll", "medallion"}) {
        take_in_hand("glue");
        click_thing(thing);
        EXPECT_EQ(host.talks(), Strings{}) << thing;
    }
    quest().drop_thing();
    clear_log();
    click_thing("medallion");
    EXPECT_EQ(host.talks(), Strings{"common_click_medallion"});
    click_thing("scroll");

    for (const char* key : {"quest.secret_rooms_global.tag1", "quest.secret_rooms_global.tag2",
                            "quest.secret_rooms_global.tag3", "quest.secret_rooms_global.tag7"})
        EXPECT_EQ(tag(key), 1) << key;
    EXPECT_EQ(completion(), before);
}

} // namespace
} // namespace tev
