// The outside area's script played on the scenario harness: the map talks, the ways and map
// states, locations 1, 2 and 7, the take-thing triggers between the locations and the keys of a
// new game.
#include <memory>

#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/data/profile.h"
#include "game/data/questdata.h"
#include "tests/game/scripts/outside.h"

namespace tev {
namespace {

using test::Outside;
using Strings = std::vector<std::string>;
using Hints = std::multimap<int, std::string>;

// ---- The map talks ------------------------------------------------------------------------------

TEST_F(Outside, TheMapTalksComeOnceEachInTheirOrder)
{
    // The new game and its start are separate steps here, so that the map is already in the
    // knapsack when the start looks for the talks to play.
    new_game();
    give_pieces("map", 1);
    start();
    EXPECT_EQ(host.talks(), (Strings{"loc8_enter", "map2"}));
    EXPECT_EQ(calls("wait"), (Strings{"500", "500"}));
    EXPECT_TRUE(task("goto_castle"));

    forget();
    // Showing the map again with nothing new brings no talk.
    screens->show_map();
    EXPECT_EQ(host.talks(), Strings{});

    // Clicked with nothing held: the talk every time, and the map is not taken in hand.
    click_thing("map");
    click_thing("map");
    EXPECT_EQ(host.talks(), (Strings{"common_click_map", "common_click_map"}));
    EXPECT_FALSE(held());
    forget();
    hold("pick");
    // With another thing in hand the click on the map stays silent. The pick is dropped afterwards
    // so that it does not affect the showings that follow.
    click_thing("map");
    EXPECT_EQ(host.talks(), Strings{});
    quest().drop_thing();

    // The way to the shaman, the way to the store and the way from 2 to 5 bring theirs, each once.
    profile.m_tags["quest.way8to_shaman"] = 1;
    profile.m_tags["quest.way8to_store"] = 1;
    profile.m_tags["quest.way2to5"] = 1;
    // Three ways were opened at once and the map is shown twice. Three talks in total mean that
    // none was skipped and none repeated.
    screens->show_map();
    screens->show_map();
    EXPECT_EQ(host.talks(), (Strings{"map3", "map5", "map6"}));

    // Room 4 opened: the map goes, its talk comes without a wait.
    forget();
    profile.room_opened(4) = true;
    screens->show_map();
    EXPECT_EQ(host.talks(), Strings{"map4"});
    // The earlier map talks come after waits of 500; this one must add no wait.
    EXPECT_EQ(calls("wait"), Strings{});
    EXPECT_FALSE(has("map"));
}

TEST_F(Outside, TheMapTalksGiveNoHintButCountOnceSpoken)
{
    new_game();
    // Taken before the start, so that the first talk falls between the two measurements.
    const auto before = completion();
    start();
    // The first talk is done; nothing else moved.
    EXPECT_EQ(completion(), std::make_pair(before.first, before.second + 1));
    EXPECT_FALSE(usable(8));
    EXPECT_FALSE(usable(8, -1, true));
    EXPECT_EQ(hints(true), Hints{});

    profile.m_tags["quest.way8to_shaman"] = 1;
    screens->show_map();
    EXPECT_EQ(completion(), std::make_pair(before.first, before.second + 2));
}

// ---- Ways and map states ------------------------------------------------------------------------

TEST_F(Outside, EachWayStaysClosedUntilItsTagIsSetInEitherOrder)
{
    struct Case {
        const char* tag;
        int a, b;
    };
    const Case cases[] = {
        {"way8to_shaman", 8, 90}, {"way1to10", 1, 10}, {"way2to5", 2, 5}, {"way2to7", 2, 7}, {"way5to6", 5, 6},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The way is asked for from both ends, before and after its tag is set, because a check
        // that compared the rooms in one order would pass half of this.
        EXPECT_FALSE(connected(c.a, c.b));
        EXPECT_FALSE(connected(c.b, c.a));
        profile.m_tags[std::string("quest.") + c.tag] = 1;
        EXPECT_TRUE(connected(c.a, c.b));
        EXPECT_TRUE(connected(c.b, c.a));

        // A query someone has already closed stays closed.
        QDRoomsConnected query;
        // The tag is already 1 here, so the script on its own would leave the way open. Starting
        // from false shows that the script may close a way but must not reopen one closed by
        // another handler. The rooms are given in reverse order as well.
        query.m_room_a = c.b;
        query.m_room_b = c.a;
        query.m_connected = false;
        quest().process(qc_rooms_connected, &query);
        EXPECT_FALSE(query.m_connected);
    }
}

TEST_F(Outside, TheMapFlagsReachTheMapSceneOnTheQuestStart)
{
    const Strings flags = {"cave_mini_back_f", "caves_back_f", "stone_4_f", "spirit_1_f", "stone_2_f", "head_5_f"};
    // The tags are written between the new game and the start, the way a loaded game would bring
    // them, so the start itself has to pass them on to the map scene.
    new_game();
    for (const std::string& flag : flags)
        profile.m_tags["quest." + flag] = 1;
    start();
    for (const std::string& flag : flags)
        EXPECT_EQ(map_state(flag), 1) << flag;
}

// ---- The take-thing triggers --------------------------------------------------------------------

TEST_F(Outside, PrizeEventsGiveTheirThingsWhereverThePlayerIs)
{
    struct Case {
        int mission;
        const char* event;
        const char* thing;
        Strings talks;
        const char* done;
    };
    // Wood comes from three missions by four events, and each has its own trigger, so a prize
    // already received does not block the next. Just the first wood, the flower and the pick bring
    // a talk.
    const Case cases[] = {
        {2, "wood", "wood", {"loc2_take_first_wood"}, "quest.tag0"},
        {3, "wood", "wood", {}, "quest.tag1"},
        {4, "wood1", "wood", {}, "quest.tag2"},
        {4, "wood2", "wood", {}, "quest.tag3"},
        {6, "crystalflower", "crystalflower", {"loc6_take_crystalflower"}, "quest.tag4"},
        {7, "pick", "pick", {"loc7_take_pick"}, "quest.tag6"},
    };
    begin();
    visit(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        // Sets the count back to none, as wood is given by four rows and would otherwise pile up
        // from one to the next.
        give_pieces(c.thing, 0);
        forget();
        quest().post_event(mission_key(c.mission, c.event));
        EXPECT_EQ(host.talks(), c.talks);
        EXPECT_EQ(calls("sound"), Strings{"take_thing"});
        const Strings given = signals->of("thing_given");
        // Stops the test before given[0] is read if no signal came.
        ASSERT_EQ(given.size(), 1u);
        // rfind with position 0 tests just the beginning of the line. The comma after the name
        // makes it match whole, so "crystal" could not pass for "crystalflower".
        EXPECT_EQ(given[0].rfind("thing_given(" + std::string(c.thing) + ",", 0), 0u) << given[0];
        EXPECT_EQ(tag(c.done), 1);
    }
}

TEST_F(Outside, ThePickSetsTheHammerToLevelOneWhateverItWas)
{
    begin();
    // The hammer is raised from 0 and lowered from 2 and 3. The level is set to 1 outright,
    // neither added to nor kept at the higher value.
    for (int level : {0, 2, 3}) {
        SCOPED_TRACE(level);
        profile.m_powerups[pu_hammer].level = level;
        quest().post_event(mission_key(7, "pick"));
        EXPECT_EQ(profile.m_powerups[pu_hammer].level, 1);
        EXPECT_TRUE(has("pick"));
    }
}

TEST_F(Outside, MissionSixEndsTheSnowstormEverywhere)
{
    begin();
    profile.m_tags["quest.global_snow"] = 1;
    visit(7);
    EXPECT_EQ(state("snow"), 1);
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(" + std::string(snowstorm) + ")"});

    // Lost: nothing; won, while in location 7: the talk, and the location follows the tag.
    forget();
    // The loss comes first, while the storm is still on, so the silence shows that just a win ends
    // it.
    lose(6);
    EXPECT_EQ(host.talks(), Strings{});
    win(6);
    EXPECT_EQ(host.talks(), Strings{"loc6_enter"});
    EXPECT_EQ(tag("quest.global_snow"), 0);
    EXPECT_EQ(tag("quest.tag5"), 1);
    // The location is still open when the mission is won, so its state must change at once and not
    // wait for the next visit.
    EXPECT_EQ(state("snow"), 0);

    leave();
    forget();
    visit(7);
    EXPECT_EQ(state("snow"), 0);
    // The room's own music, not the storm's.
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed()"});
}

// ---- Location 7 ---------------------------------------------------------------------------------

TEST_F(Outside, ThePickBreaksTheIceThroughMission700)
{
    begin();
    visit(7);
    // Showing location 7 replaces the castle task with the search for a path to location 2.
    EXPECT_FALSE(task("goto_castle"));
    EXPECT_TRUE(task("find_path_to_2"));
    EXPECT_EQ(tag("quest.7.pass2.state"), Zone::shown);

    // Started, handled, the pick dropped; lost: nothing changes, and the use starts it again.
    screens->set_mission_result(gs_fail);
    // The second pass shows that a lost mission used nothing up: the pick can be held again and
    // the same click starts the mission anew.
    for (int i = 0; i < 2; ++i) {
        hold("pick");
        forget();
        click("ice");
        EXPECT_EQ(missions(), Strings{"mission 700 = 4"});
        EXPECT_EQ(host.talks(), Strings{});
        // The pick leaves the hand when it is used, whatever the outcome, so each pass has to take
        // it up again.
        EXPECT_FALSE(held());
        EXPECT_EQ(tag("quest.7.tag5"), 0);
        EXPECT_EQ(tag("quest.7.ice_t"), 0);
        EXPECT_EQ(tag("quest.way2to7"), 0);
    }

    // Won while on the map.
    quest().add_task(StrCache("ice"));
    leave();
    forget();
    win(700);
    EXPECT_EQ(tag("quest.7.ice_t"), 1);
    EXPECT_FALSE(task("find_path_to_2"));
    EXPECT_FALSE(task("ice"));
    EXPECT_EQ(host.calls, (Strings{"wait 2200", "talk loc7_use_ice_pick2"}));
    EXPECT_EQ(tag("quest.way2to7"), 1);
    // The ice goes quiet in the same step that wakes pass2, so the way opened by the tag can also
    // be clicked.
    EXPECT_EQ(tag("quest.7.ice.state"), Zone::shown);
    EXPECT_EQ(tag("quest.7.pass2.state"), Zone::active);
    EXPECT_TRUE(task("go_to_2"));
    EXPECT_EQ(tag("quest.7.tag5"), 1);
}

TEST_F(Outside, LocationSevenZonesCursorsAndTalks)
{
    begin();
    visit(7);
    EXPECT_EQ(pointed("ice"), "ice action");
    hold("pick");
    EXPECT_EQ(pointed("ice"), "ice mission");
    // A held thing that is not the pick must give the same cursor as an empty hand, so the mission
    // cursor depends on the pick itself.
    hold("map");
    EXPECT_EQ(pointed("ice"), "ice action");
    quest().drop_thing();
    EXPECT_EQ(glint_zones(), (Strings{"sign", "ice"}));

    forget();
    click("ice");
    EXPECT_EQ(host.talks(), Strings{"loc7_ice_click"});
    // The click on the ice exchanges the task of finding a path for the task of the ice.
    EXPECT_FALSE(task("find_path_to_2"));
    EXPECT_TRUE(task("ice"));

    forget();
    click("sign");
    click("gate");
    EXPECT_EQ(host.talks(), (Strings{"loc7_sign", "loc7_gate"}));
    // Two zones were clicked but one sound is expected: the gate rattles and the sign is silent.
    EXPECT_EQ(calls("sound"), Strings{"gate_fail"});
    EXPECT_TRUE(quest().m_state.m_handled);

    // The sign goes quiet on the first load after room 2 is opened.
    EXPECT_EQ(tag("quest.7.sign.state"), Zone::active);
    leave();
    profile.room_opened(2) = true;
    visit(7);
    EXPECT_EQ(tag("quest.7.sign.state"), Zone::shown);
}

// ---- Location 2 ---------------------------------------------------------------------------------

TEST_F(Outside, TheMorokOpensTheWayToTheShamanOnce)
{
    begin();
    quest().add_task(StrCache("go_to_2"));
    visit(2);
    // Arriving ends the task of going to location 2 and begins the one about the gloom, which the
    // first click on the morok replaces in turn.
    EXPECT_FALSE(task("go_to_2"));
    EXPECT_TRUE(task("gloom"));

    forget();
    click("morok_zone");
    EXPECT_EQ(host.talks(), Strings{"loc2_click_morok"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(gloom)"});
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(goto_shaman)"});
    EXPECT_EQ(tag("quest.way8to_shaman"), 1);
    EXPECT_EQ(tag("quest.2.tag9"), 1);
    EXPECT_EQ(tag("quest.2.tag10"), 1);

    forget();
    // The task is removed by hand, so a second adding would show. The line is spoken again, but
    // the tasks are handed out by the first click alone.
    quest().remove_task(StrCache("goto_shaman"));
    click("morok_zone");
    EXPECT_EQ(host.talks(), Strings{"loc2_click_morok"});
    EXPECT_FALSE(task("goto_shaman"));

    // With the whole staff, only the reminder.
    give_pieces("staff", 1);
    forget();
    click("morok_zone");
    EXPECT_EQ(host.talks(), Strings{"common_need_staff"});
}

TEST_F(Outside, TheStaffDispelsTheGloomThroughMission201)
{
    begin();
    visit(2);
    // Added so that its removal by the won mission can be checked.
    quest().add_task(StrCache("destroy_gloom"));
    EXPECT_EQ(pointed("morok_zone"), "morok_zone action");
    hold("staff");
    EXPECT_EQ(pointed("morok_zone"), "morok_zone mission");
    forget();
    click("morok_zone");
    // No result was set beforehand, so the harness supplies its own, and the changes below are
    // those of a win. Compare "= 4" in the test of mission 700, where gs_fail was set.
    EXPECT_EQ(missions(), Strings{"mission 201 = 5"});
    EXPECT_EQ(host.talks(), (Strings{"loc2_dispel_gloom", "common_leave_room"}));
    EXPECT_FALSE(task("destroy_gloom"));
    EXPECT_EQ(tag("quest.way2to5"), 1);
    EXPECT_EQ(state("morok"), 1);
    EXPECT_EQ(tag("quest.2.morok_zone.state"), Zone::shown);
    EXPECT_EQ(tag("quest.2.tag14"), 1);
}

TEST_F(Outside, TheSeventhPieceOfWoodIsTalkedOfInRoomTwoUntilRoomThreeOpens)
{
    struct Case {
        int room;
        int before;
        bool room3;
        Strings talks;
    };
    // give_thing adds one to the count in the row: 6 becomes 7 and is talked of, 7 becomes 8 and
    // is not. The last two rows repeat the 7th piece in another location and with room 3 opened,
    // and both stay silent.
    const Case cases[] = {
        {2, 6, false, {"loc2_wood_complete"}},
        {2, 7, false, {}},
        {1, 6, false, {}},
        {2, 6, true, {}},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.before) + (c.room3 ? " room 3" : ""));
        profile.room_opened(3) = c.room3;
        visit(c.room);
        give_pieces("wood", c.before);
        forget();
        // The empty pointer means that the wood has no sprite to come from.
        quest().give_thing(StrCache("wood"), SharedPtr<Sprite>());
        EXPECT_EQ(host.talks(), c.talks);
        leave();
    }
}

TEST_F(Outside, TheStoneLetsTheSpiritOutAndTheFightFreesTheKey)
{
    struct Case {
        int opened_before;
        bool sup_kept;
        Strings talks;
    };
    // With no stone opened before, the line is spoken and the soup and its task stay for the other
    // stone. With one opened before, this stone is the second: no line, and both go.
    const Case cases[] = {
        {0, true, {"common_stone_mountain_spirit_met"}},
        {1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened_before);
        begin();
        // Setting the count to 1 makes the script take the other stone of the area as already
        // opened, without a visit there.
        profile.m_tags["quest.open_spirit_stones_count"] = c.opened_before;
        quest().add_task(StrCache("spirit_stones"));
        visit(2);
        // The spirit cannot be fought before the stone is open.
        EXPECT_EQ(pointed("troll"), "- default");

        hold("sup");
        forget();
        click("stone");
        EXPECT_EQ(host.talks(), c.talks);
        EXPECT_EQ(has("sup"), c.sup_kept);
        EXPECT_EQ(task("spirit_stones"), c.sup_kept);
        EXPECT_EQ(calls("sound"), (Strings{"spill", "demon_alert"}));
        EXPECT_EQ(calls("wait"), (Strings{"500", "3500"}));
        EXPECT_EQ(state("demon"), 1);
        EXPECT_EQ(map_state("stone_2_f"), 1);
        EXPECT_EQ(tag("quest.2.stone.state"), Zone::shown);
        EXPECT_EQ(tag("quest.2.troll.state"), Zone::active);

        // Lost: only the talk of the loss; the spirit stays.
        hold("tambourine");
        EXPECT_EQ(pointed("troll"), "troll mission");
        screens->set_mission_result(gs_fail);
        click("troll");
        // The click already started the mission and lost it, with its own talks. They are cleared
        // so that the loss reported on the next line is judged alone.
        forget();
        lose(200);
        EXPECT_EQ(host.talks(), Strings{"common_fight_mountain_spirit_fail"});
        EXPECT_EQ(state("demon"), 1);

        // Won: the spirit goes and the key can be taken; the tambourine stays for the second fight.
        win(200);
        EXPECT_EQ(tag("quest.dispel_spirit_stones_count"), 1);
        EXPECT_TRUE(has("tambourine"));
        EXPECT_EQ(state("demon"), 2);
        EXPECT_EQ(tag("quest.2.troll.state"), Zone::shown);
        // The key is held back until the spirit is gone: the win wakes its zone, and taking it
        // hides the zone for good measure against a second key.
        EXPECT_EQ(tag("quest.2.doorkey.state"), Zone::active);
        forget();
        click("doorkey");
        EXPECT_TRUE(has("doorkey"));
        EXPECT_EQ(tag("quest.2.doorkey.state"), Zone::hidden);
        leave();
    }
}

// ---- Location 1 ---------------------------------------------------------------------------------

TEST_F(Outside, TheSpiritAnswersItsFirstClickAlone)
{
    begin();
    visit(1);
    EXPECT_EQ(calls("sound"), Strings{"demon_alert"});

    forget();
    // The first click brings its own line and the task of the catacombs, with no cry. From the
    // second click on, the common line comes together with the cry.
    click("troll");
    EXPECT_EQ(host.talks(), Strings{"loc1_click_troll"});
    EXPECT_EQ(calls("sound"), Strings{});
    EXPECT_TRUE(task("catacombs"));

    forget();
    click("troll");
    EXPECT_EQ(host.talks(), Strings{"common_click_mountain_spirit"});
    EXPECT_EQ(calls("sound"), Strings{"demon_alert"});

    // The tambourine is in the knapsack but not in hand, so the answer changes to the line about
    // needing it and repeats on both clicks.
    give_pieces("tambourine", 1);
    forget();
    click("troll");
    click("troll");
    EXPECT_EQ(host.talks(), (Strings{"loc1_need_tambourine", "loc1_need_tambourine"}));
}

TEST_F(Outside, TheBagOpensAfterTheSnowHeapAndClosesWhenEmpty)
{
    begin();
    visit(1);
    EXPECT_EQ(tag("quest.1.zoom1_zone.state"), Zone::shown);
    forget();
    click("snowheap");
    EXPECT_EQ(host.calls, (Strings{"talk loc1_click_snowheap", "wait 800", "talk loc1_bag"}));
    EXPECT_EQ(tag("quest.1.snowheap.state"), Zone::shown);
    EXPECT_EQ(state("zoom1_aviable"), 1);
    EXPECT_EQ(tag("quest.1.zoom1_zone.state"), Zone::active);
    EXPECT_EQ(pointed("zoom1_zone"), "zoom1_zone zoom");
    // The bag is hinted for what lies inside it.
    EXPECT_EQ(hints(), (Hints{{1, "*stick1"}, {1, "*stick2"}, {1, "*zoom1_zone"}}));

    forget();
    click("zoom1_zone");
    EXPECT_EQ(calls("sound"), Strings{"inspect_bag"});
    EXPECT_EQ(state("zoom1_active"), 1);
    EXPECT_EQ(hints(), (Hints{{1, "*breakfast"}, {1, "*photo"}}));
    EXPECT_EQ(pointed("zoom1_close"), "zoom1_close default");

    // The main view is out of reach while the bag is open.
    EXPECT_EQ(pointed("troll"), "- default");
    forget();
    click("troll");
    EXPECT_EQ(host.talks(), Strings{});
    // The trigger of the troll's first click is still 0, so the click made behind the open bag has
    // not used up his line. It is spoken at the end of the test.
    EXPECT_EQ(tag("quest.1.tag5"), 0);

    click("breakfast");
    EXPECT_TRUE(has("breakfast"));
    // The photo is still inside, so the bag stays open after the first thing. Taking the last one
    // closes it and puts its zone to sleep.
    EXPECT_EQ(state("zoom1_active"), 1);
    forget();
    click("photo");
    EXPECT_EQ(host.calls, (Strings{"sound take_thing", "talk loc1_take_photo", "wait 1500"}));
    EXPECT_TRUE(has("photo"));
    EXPECT_TRUE(task("photo"));
    EXPECT_EQ(state("zoom1_active"), 0);
    EXPECT_EQ(tag("quest.1.zoom1_zone.state"), Zone::shown);

    forget();
    click("troll");
    EXPECT_EQ(host.talks(), Strings{"loc1_click_troll"});
}

TEST_F(Outside, TheCloseZoneAndLeavingCloseTheBag)
{
    begin();
    visit(1);
    // Winning mission 101 makes the bag available without clicking through the snow heap.
    win(101);
    click("zoom1_zone");
    ASSERT_EQ(state("zoom1_active"), 1);
    // While something is left inside, a click on nothing keeps it open; the close zone shuts it.
    quest().m_state.m_pointed_zone = nullptr;
    quest().mouse_click();
    EXPECT_EQ(state("zoom1_active"), 1);
    click("zoom1_close");
    EXPECT_EQ(state("zoom1_active"), 0);
    // Things are left inside, so the zone stays active and the bag can be opened again, unlike
    // after it has been emptied.
    EXPECT_EQ(tag("quest.1.zoom1_zone.state"), Zone::active);

    click("zoom1_zone");
    leave();
    EXPECT_EQ(tag("quest.1.zoom1_active"), 0);
}

TEST_F(Outside, TheTambourineDrivesTheSpiritAwayThroughMission100)
{
    // Shared with the engine's list, which may outlive the test body.
    const auto changes = std::make_shared<Strings>();
    // Records the key of each tag change announced to the quest, in order. The cast filters out
    // other data and the code filters out other events.
    trace.add(quest(), "changes", [changes](Quest*, QuestState*, int code, QuestData* data) {
        if (const auto* change = dynamic_cast<const QDTagChange*>(data); change && code == qc_tag_change)
            changes->push_back(change->m_tag->m_key);
    });
    begin();
    visit(1);
    screens->set_mission_result(gs_fail);
    hold("tambourine");
    forget();
    click("troll");
    EXPECT_EQ(host.calls,
              (Strings{"sound play_tambourine", "wait 2500", "talk common_use_tambourine_mountain_spirit",
                       "talk common_fight_mountain_spirit_fail"}));
    EXPECT_EQ(tag("quest.1.tag9"), 0);

    forget();
    // Clears what the visit and the lost fight announced, leaving the list to the win.
    changes->clear();
    win(100);
    // The order is part of the check: the monster's tag first, then the way, then the two map
    // flags. The win also sets tag9, but that key is not in the list, so triggers are written
    // without this announcement.
    EXPECT_EQ(*changes, (Strings{"quest.1.monster", "quest.way1to10", "quest.caves_back_f", "quest.spirit_1_f"}));
    EXPECT_EQ(host.calls, (Strings{"wait 2300", "talk loc1_remove_troll"}));
    EXPECT_EQ(state("troll"), 1);
    EXPECT_EQ(tag("quest.1.troll.state"), Zone::shown);
    EXPECT_EQ(tag("quest.1.pass10.state"), Zone::active);
    EXPECT_EQ(map_state("caves_back_f"), 1);
    EXPECT_EQ(map_state("spirit_1_f"), 1);
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("heal")), 1u);
    // The heal token becomes known silently: it enters the profile but no introduction is
    // signalled.
    EXPECT_EQ(signals->of("token_introduced"), Strings{});
    EXPECT_EQ(tag("quest.1.tag9"), 1);
    EXPECT_EQ(pointed("pass10"), "pass10 mission_move");
}

// ---- Keys ---------------------------------------------------------------------------------------

TEST_F(Outside, ANewGameWritesTheKeysOfASavedGame)
{
    new_game();
    // Where a group has numbered triggers, its highest number is listed, such as quest.2.tag17.
    // Together with the absent keys below, which are one higher, this fixes where the numbering
    // ends.
    for (const char* key : {"quest.way8to_shaman",
                            "quest.way5to6",
                            "quest.open_spirit_stones_count",
                            "quest.head_5_f",
                            "quest.1.monster",
                            "quest.1.zoom1_close.state",
                            "quest.1.photo.state",
                            "quest.1.tag15",
                            "quest.2.demon",
                            "quest.2.stick6.state",
                            "quest.2.tag17",
                            "quest.3.pylon4_f",
                            "quest.3.tag35",
                            "quest.4.tag12",
                            "quest.5.ingredients_count",
                            "quest.5.tag21",
                            "quest.7.ice_t",
                            "quest.7.pass2.state",
                            "quest.7.tag5",
                            "quest.tag0",
                            "quest.tag1",
                            "quest.tag2",
                            "quest.tag3",
                            "quest.tag4",
                            "quest.tag5",
                            "quest.tag6",
                            "quest.outside_global.tag6"}) {
        // count() only looks, whereas operator[] would create the missing key and make the check
        // pass by itself.
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    }
    // A trigger added to one of these groups makes its key appear here, which means that the set
    // of saved keys has changed.
    for (const char* key :
         {"quest.2.tag18", "quest.1.tag16", "quest.3.tag36", "quest.4.tag13", "quest.5.tag22", "quest.7.tag6",
          "quest.tag7", "quest.outside_global.tag7"})
        EXPECT_EQ(profile.m_tags.count(key), 0u) << key;
}

} // namespace
} // namespace tev
