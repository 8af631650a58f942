// The home (room 92) played through: the room's errands and family, the final scene, the three
// closet views and the sewing kit's task.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/scripts/questscripts.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using Strings = std::vector<std::string>;
using Hints = std::multimap<int, std::string>;

// Plays the home script on the scenario harness: clicks, held things and visits go in, and the
// tests read back quest tags, scene sprite states, host calls and screen signals. Progress lives
// in the profile's tags, so a test can jump ahead by writing a tag and then visiting room 92,
// where the showing acts on it. Host calls and signals pile up until forget() drops them, so it
// comes just before the action whose output is compared. Zone states tell how far an errand has
// got: an active zone takes clicks, while one that is merely shown does not.
class Home : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"quest_script_home", &quest_script_home}}; }
    // The kit's task ends at the eighth piece, which the last test reaches as 6 + 1 + 1.
    void shape(test::ScenarioShape& s) const override { s.pieces["sewing"] = 8; }

    // Leaves a started new game with room 92 not yet entered, so a test can set tags or give
    // things before its first visit.
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
    }

    // Leaves screens->record alone; a test that counts entries there has to clear it as well.
    void forget()
    {
        host.calls.clear();
        signals->clear();
    }
    // At home with the errands open (the shaman's fifth task given).
    void errands()
    {
        profile.m_tags["quest.sham_task5"] = 1;
        visit(92);
        forget();
    }
    // Reads what the room's sprite shows, whereas state() below reads the zone's stored tag.
    // Checking both catches a tag that changes without the picture following.
    int scene(const char* field) { return screens->location(92).holder.sprite->state(StrCache(field)); }
    int state(const std::string& zone) { return tag("quest.92." + zone + ".state"); }
    bool glints(const std::string& zone)
    {
        // One named copy, so that begin and end belong to the same container.
        const Strings zones = glint_zones();
        return std::find(zones.begin(), zones.end(), zone) != zones.end();
    }
};

TEST_F(Home, TheFatherTalksTwiceAtRandomPerVisitUntilTheMotherIsBack)
{
    visit(92);
    EXPECT_EQ(tag("quest.92.father"), 1);
    EXPECT_EQ(scene("father"), 1);
    forget();
    // A draw n picks line n + 1: the first 2 gives father3, the repeated 2 gives no second
    // father3, and 0 gives father1. Four clicks make five talks because the very first click also
    // says its greeting.
    test::seed_for_draws(4, {2, 2, 0});
    for (int i = 0; i < 4; ++i)
        click("father_zone");
    EXPECT_EQ(host.talks(),
              (Strings{"home_first_click_father", "home_click_father3", "home_click_father1",
                       "home_click_father_finish", "home_click_father_finish"}));

    leave();
    visit(92);
    forget();
    // A new visit allows two more random lines: 3 gives father4 and 1 gives father2, this time
    // without the greeting.
    test::seed_for_draws(4, {3, 1});
    click("father_zone");
    click("father_zone");
    EXPECT_EQ(host.talks(), (Strings{"home_click_father4", "home_click_father2"}));

    profile.m_tags["quest.mother"] = 1;
    leave();
    visit(92);
    forget();
    click("father_zone");
    click("father_zone");
    EXPECT_EQ(host.talks(), (Strings{"home_click_father_finish", "home_click_father_finish"}));
    // With the mother back the clicks go straight to the finishing line and are not counted
    // towards the two random talks.
    EXPECT_EQ(tag("quest.92.rt_father_zone_click_count"), 0);
    EXPECT_EQ(scene("mother_f"), 1);
    EXPECT_EQ(state("mother"), Zone::active);
}

TEST_F(Home, TheGoldSetErrand)
{
    visit(92);
    forget();
    click("goldset1");
    click("table");
    EXPECT_EQ(host.talks(), (Strings{"home_click_goldset1", "home_click_goldset1"}));
    // Two clicks asked for the set, yet the task is listed once.
    EXPECT_EQ(std::count(profile.m_tasks.begin(), profile.m_tasks.end(), StrCache("goldset")), 1);
    EXPECT_EQ(tag("quest.92.goldset_task"), 1);
    // The small radio cannot be taken until the gold set is in place; the same pointing gives a
    // take cursor further down.
    EXPECT_EQ(pointed("radiooff"), "- default");

    hold("goldset");
    forget();
    click("father_zone");
    EXPECT_EQ(host.calls, (Strings{"talk home_use_goldset", "wait 2000", "talk home_use_goldset2"}));
    EXPECT_EQ(tag("quest.92.goldset"), 1);
    EXPECT_EQ(tag("quest.92.goldset_task"), 2);
    EXPECT_EQ(scene("goldset"), 1);
    EXPECT_EQ(std::count(profile.m_tasks.begin(), profile.m_tasks.end(), StrCache("goldset")), 0);
    EXPECT_EQ(state("table"), Zone::shown);
    EXPECT_EQ(pointed("radiooff"), "radiooff take");

    // Only while the set is missing.
    hold("goldset");
    forget();
    click("father_zone");
    EXPECT_EQ(host.talks(), Strings{"common_bad_use"});
}

TEST_F(Home, TheRadios)
{
    visit(92);
    // Each click flips the flag, 0 to 1 to 0 to 1, and the scene follows it. The sound is turn_on
    // in both directions.
    for (int expected : {1, 0, 1}) {
        click("big_radio");
        EXPECT_EQ(tag("quest.92.big_radio_f"), expected);
        EXPECT_EQ(scene("big_radio_f"), expected);
    }
    EXPECT_EQ(calls("sound"), (Strings{"turn_on", "turn_on", "turn_on"}));

    // The small radio, made working with a battery at once.
    profile.m_tags["quest.92.radiooff.state"] = Zone::active;
    EXPECT_TRUE(usable(92, -1, true));
    hold("battery");
    forget();
    click("radiooff");
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(radio, 0, radiooff)"});
    EXPECT_EQ(state("radiooff"), Zone::hidden);
    EXPECT_FALSE(Quest::has_thing(StrCache("battery")));
}

TEST_F(Home, DoorOneOpensOnlyToTheHomeKey)
{
    errands();
    // A click says whose key it wants, or that it is held.
    for (const bool held : {false, true}) {
        // The key is given on the second pass only and stays owned afterwards, but is not in hand
        // for these clicks.
        if (held)
            give_pieces("homekey", 1);
        forget();
        click("door1_zone");
        EXPECT_EQ(host.talks(), Strings{held ? "home_click_door1_key" : "home_click_door1_locked"});
    }
    // The home key is already owned here, so these refusals show that the door goes by the thing
    // in hand, not by what the player has. A wrong key is not used up.
    for (const char* key : {"doorkey", "chestkey", "dresserkey"}) {
        SCOPED_TRACE(key);
        hold(key);
        forget();
        click("door1_zone");
        EXPECT_EQ(host.calls, (Strings{"sound unlock_fail", "talk common_use_wrong_key"}));
        EXPECT_TRUE(Quest::has_thing(StrCache(key)));
        EXPECT_EQ(state("door1_zone"), Zone::active);
    }
    hold("homekey");
    forget();
    click("door1_zone");
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(homekey)"});
    EXPECT_EQ(calls("sound"), (Strings{"unlock", "open_light"}));
    EXPECT_EQ(state("door1_zone"), Zone::shown);
    EXPECT_EQ(tag("quest.92.zoom1_aviable"), 1);
    EXPECT_EQ(pointed("zoom1_zone"), "zoom1_zone zoom");
    // Holding a thing turns the zoom cursor over the open closet into an action cursor.
    hold("goldset");
    EXPECT_EQ(pointed("zoom1_zone"), "zoom1_zone action");
}

TEST_F(Home, TheFinalSceneOnce)
{
    // An ordinary first visit comes first, so its own talks and calls cannot mix with those of the
    // final scene.
    visit(92);
    leave();
    profile.m_tags["quest.gabriel"] = 1;
    // The radio is on and a thing is owned beforehand; otherwise the later checks for a silent
    // radio and empty slots would pass without the scene doing anything.
    profile.m_tags["quest.92.big_radio_f"] = 1;
    give_pieces("pick", 1);
    forget();
    screens->record.clear();
    visit(92);
    EXPECT_EQ(host.calls, (Strings{"wait 1000", "talk home_final", "wait 2000"}));
    EXPECT_EQ(tag("quest.92.big_radio_f"), 0);
    Strings seen;
    for (const std::string& line : signals->lines) {
        if (line.rfind("busy", 0) == 0 || line == "refresh_screen()" || line == "items_cleared()")
            seen.push_back(line);
    }
    // The load, then the showing with the refresh and the clearing inside it.
    EXPECT_EQ(seen,
              (Strings{"busy(true)", "busy(false)", "busy(true)", "busy(false)", "refresh_screen()", "busy(true)",
                       "items_cleared()", "busy(false)"}));
    EXPECT_TRUE(profile.m_slots.empty());
    EXPECT_EQ(std::count(screens->record.begin(), screens->record.end(), "items cleared"), 1);

    leave();
    forget();
    visit(92);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(signals->of("items_cleared").empty());
}

TEST_F(Home, ErrandsOfTheFifthTask)
{
    visit(92);
    EXPECT_EQ(pointed("spicery1"), "- default");
    leave();
    errands();
    EXPECT_EQ(pointed("spicery1"), "spicery1 take");
    click("milkbottle");
    EXPECT_EQ(host.calls, (Strings{"sound gulp", "wait 1000", "talk home_take_milkbottle", "sound take_thing"}));
    // The dash means the empty bottle comes without a source sprite, unlike the radio, which is
    // given from radiooff.
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(emptybottle, 0, -)"});
    EXPECT_TRUE(glints("door2_zone"));
    // An active zone need not glint: these three take clicks but are left out of the glinting
    // zones.
    for (const char* zone : {"bedsidetable", "father_zone", "big_radio"}) {
        EXPECT_EQ(state(zone), Zone::active) << zone;
        EXPECT_FALSE(glints(zone)) << zone;
    }
}

TEST_F(Home, CountsAndQueries)
{
    EXPECT_EQ(completion().first, 31);
    // 65 fits the room's 64 tags, tag0 to tag63, plus the one global tag that comes last.
    EXPECT_EQ(census("quest_script_home").triggers().size(), 65u);
    EXPECT_EQ(census("quest_script_home").triggers().back(), "quest.home_global.tag0");
    // These keys must exist from the new game on, since room 92 has not been visited yet.
    for (const char* key : {"quest.92.goldset", "quest.92.zoom3_active", "quest.92.rt_father_zone_click_count",
                            "quest.92.tag63", "quest.home_global.tag0", "quest.92.sewing3_3.state"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;

    visit(92);
    for (int n = 0; n <= 63; ++n)
        profile.m_tags["quest.92.tag" + std::to_string(n)] = 1;
    // The first number is the total and stays at 31 from the start; the second reaches it once the
    // room's tags are all set.
    EXPECT_EQ(completion(), std::make_pair(31, 31));
    EXPECT_TRUE(quest().location_usable(92, -1, false));
    EXPECT_TRUE(quest().location_usable(92, -1, true));
    EXPECT_FALSE(quest().location_usable(92, 1, false));
}

// ---- The closet views ---------------------------------------------------------------------------

TEST_F(Home, ViewTwoOpenedBeforeItsSewingStaysOpenAndHintsAtItsCloseZone)
{
    errands();
    click("door2_zone");
    EXPECT_EQ(tag("quest.92.zoom2_aviable"), 1);
    EXPECT_EQ(scene("zoom2_aviable"), 1);
    click("zoom2_zone");
    EXPECT_EQ(tag("quest.92.zoom2_active"), 1);
    // Both spices are gone, but without the home key the sewing cannot be picked up, so the view
    // is not finished and must not close by itself.
    click("spicery2_1");
    click("spicery2_2");
    EXPECT_EQ(tag("quest.92.zoom2_active"), 1);
    EXPECT_TRUE(calls("wait").size() == 1u) << "only the door's"; // no closing wait
    EXPECT_EQ(hints(), (Hints{{92, "*zoom2_close"}}));
    EXPECT_EQ(pointed("zoom2_close"), "zoom2_close default");
    EXPECT_EQ(pointed("sewing2_1"), "- default");

    click("zoom2_close");
    EXPECT_EQ(tag("quest.92.zoom2_active"), 0);
    EXPECT_EQ(scene("zoom2_active"), 0);
    // The sewing is still to come: the closet stays clickable.
    EXPECT_EQ(state("zoom2_zone"), Zone::active);
}

TEST_F(Home, TakingTheLastThingClosesTheView)
{
    errands();
    hold("homekey");
    click("door1_zone");
    click("zoom1_zone");
    ASSERT_EQ(tag("quest.92.zoom1_active"), 1);
    EXPECT_EQ(pointed("glue"), "glue take");
    forget();
    click("table"); // an empty spot while things are left
    EXPECT_TRUE(host.calls.empty());
    // Four of the five things in this view; the fifth, sewing1_2, is left so that the closing can
    // be pinned to the last one.
    for (const char* thing : {"pendulumoff", "glue", "silkcloth", "sewing1_1"})
        click(thing);
    EXPECT_EQ(tag("quest.92.zoom1_active"), 1);
    EXPECT_EQ(host.talks(), Strings{"home_take_pendulumoff"});
    forget();
    click("sewing1_2");
    EXPECT_EQ(calls("wait"), Strings{"1500"});
    EXPECT_EQ(tag("quest.92.zoom1_active"), 0);
    EXPECT_EQ(state("zoom1_zone"), Zone::shown);
    // The closet door stays open although the view is used up; only the zone stops taking clicks,
    // so the view cannot be entered again.
    EXPECT_EQ(tag("quest.92.zoom1_aviable"), 1);
    EXPECT_EQ(pointed("zoom1_zone"), "- default");
}

TEST_F(Home, AnOpenViewHidesTheRoomFromClicksAndPointing)
{
    errands();
    click("door3_zone");
    click("zoom3_zone");
    ASSERT_EQ(tag("quest.92.zoom3_active"), 1);
    forget();

    click("big_radio");
    EXPECT_EQ(tag("quest.92.big_radio_f"), 0);
    EXPECT_EQ(pointed("big_radio"), "- default");
    EXPECT_FALSE(glints("table"));
    EXPECT_TRUE(glints("spicery3_1"));
    EXPECT_EQ(hints(), (Hints{{92, "*spicery3_1"}, {92, "*spicery3_2"}}));
    hold("goldset");
    click("table");
    EXPECT_EQ(tag("quest.92.goldset"), 0);
    // Counting still reaches the room.
    EXPECT_EQ(completion().first, 31);

    // Leaving closes the view; a showing reaches the room even with a view left open.
    leave();
    EXPECT_EQ(tag("quest.92.zoom3_active"), 0);
    // Leaving has just cleared the flag, so it is put back by hand to stand for a view left open.
    // With father reset to 0, the 1 checked after the visit can only come from this showing.
    profile.m_tags["quest.92.zoom3_active"] = 1;
    profile.m_tags["quest.92.tag4"] = 0;
    profile.m_tags["quest.92.father"] = 0;
    visit(92);
    EXPECT_EQ(tag("quest.92.father"), 1);
}

TEST_F(Home, TheHomeKeyMakesTheSewingClickableBehindShutDoors)
{
    // Owning the key is enough, it is not held. The fifth task is not given here, so the spices
    // and the door stay merely shown while the sewing is already active.
    give_pieces("homekey", 1);
    visit(92);
    for (const char* zone : {"sewing2_1", "sewing2_3", "sewing3_1", "sewing3_3"})
        EXPECT_EQ(state(zone), Zone::active) << zone;
    EXPECT_EQ(state("spicery2_1"), Zone::shown);
    EXPECT_EQ(state("door2_zone"), Zone::shown);
}

TEST_F(Home, TheSewingKitCompleteAnywhereEndsItsTask)
{
    profile.add_task(StrCache("sewing"));
    // Room 92 is never visited here. Six pieces and one more make seven, which keeps the task; the
    // eighth completes the kit and removes it.
    give_pieces("sewing", 6);
    quest().give_thing(StrCache("sewing"), SharedPtr<Sprite>());
    EXPECT_EQ(std::count(profile.m_tasks.begin(), profile.m_tasks.end(), StrCache("sewing")), 1);
    quest().give_thing(StrCache("sewing"), SharedPtr<Sprite>());
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(sewing)"});
}

} // namespace
} // namespace tev
