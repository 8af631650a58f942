// The caves of locations 15, 19, 20, 21 and 24 on the way to the lorn castle: the script's ways, map
// states and mission prizes, location 19 with its bat and the dresser's shelves, location 20 under
// the illusion, location 21 with the black-faced figure, the hiding places and the chest, location
// 24 with the lift, and the moment the gold set is complete.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "game/scripts/questscripts.h"
#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using Strings = std::vector<std::string>;
using Hints = std::multimap<int, std::string>;

class Castle : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"quest_script_part_d", &quest_script_part_d}}; }
    void shape(test::ScenarioShape& s) const override
    {
        // The pairs are room numbers joined by a passage. 19-21 is connected from the start, while
        // the script keeps 7-20, 20-24 and 21-22 closed until their way tags are set.
        s.links = {{7, 20}, {19, 21}, {20, 24}, {21, 22}};
        // These counts say how many pieces make the whole thing, and tests lean on them: the
        // figure in location 21 stays away at 2 pieces of patternedkey and comes at 3, and the
        // eleven chain scraps of location 24 make the 11 chains.
        s.pieces["goldset"] = 16;
        s.pieces["patternedkey"] = 3;
        s.pieces["chains"] = 11;
        s.pieces["weapons"] = 2;
    }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        // These are the two names the music_changed signals carry in location 20:
        // hallucination.ogg under the illusion and castle.ogg once the potion has been used.
        stand_in_sample("sound/ambient/castle.ogg");
        stand_in_sample("sound/ambient/hallucination.ogg");
        new_game();
        start();
    }

    // Looks for the thing's slot in the profile and returns its piece count. A thing without a
    // slot gives 0, so tests can compare before and after a gift without asking first whether the
    // slot exists.
    int pieces(const std::string& thing) const
    {
        for (const Profile::Slot& slot : profile.m_slots) {
            if (slot.first == StrCache(thing))
                return slot.second;
        }
        return 0;
    }
    // Reads the state from the room's own sprite, not from the profile. Checking it next to tag()
    // shows that a change in the records has also reached the picture. The sprite is used without
    // a check, so the room's holder must have one.
    int scene_state(int room, const std::string& field)
    {
        return screens->location(room).holder.sprite->state(StrCache(field));
    }
    int map_state(const std::string& field) { return screens->map_scene->state(StrCache(field)); }
    // Builds the tag of a zone's state, so zone(19, "liana") reads "quest.19.liana.state". In
    // these tests an active zone answers a click, while one that is merely shown stays in the
    // picture and does not.
    int zone(int room, const std::string& name) { return tag("quest." + std::to_string(room) + "." + name + ".state"); }
    // Writes the tag straight into the profile, which lets a test start in the middle of the
    // story. The name goes in without its "quest." prefix.
    void set_global(const std::string& name, int value) { profile.m_tags["quest." + name] = value; }
    // Clears what the last steps said and signalled.
    void forget()
    {
        // Only the two logs are emptied. Tags, slots, scene states and the held thing stay as they
        // are, and so does screens->record, which is why tests look at its last entry.
        host.calls.clear();
        signals->clear();
    }
    // The text must match in full, and the room it belongs to is not looked at. A test that cares
    // about the room compares the whole hints() map instead.
    bool hinted(const std::string& hint)
    {
        for (const auto& [room, text] : hints()) {
            if (text == hint)
                return true;
        }
        return false;
    }
};

// ---- The script's own records -------------------------------------------------------------------

TEST_F(Castle, ANewGameClosesTheWaysAndShowsTheIllusionOnTheMap)
{
    // count() asks whether the record exists, whatever its value, so a tag that a new game sets to
    // 0 passes. For the numbered tags the list names the last one of each range.
    for (const char* key : {"quest.way21to22", "quest.loc21_key_set", "quest.19.rt_bat_talks_mask", "quest.19.tag22",
                            "quest.20.tag18", "quest.21.zoom1_active", "quest.21.tag26", "quest.24.open",
                            "quest.24.tag27", "quest.lorn_castle_global.tag0"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    for (int n = 0; n <= 9; ++n)
        EXPECT_EQ(profile.m_tags.count("quest.tag" + std::to_string(n)), 1u) << n;
    // One past the end of each numbered range must be absent. Together with the checks above this
    // fixes where each range stops, for example at tag22 for location 19.
    for (const char* key : {"quest.19.tag23", "quest.20.tag19", "quest.21.tag27", "quest.24.tag28", "quest.tag10",
                            "quest.lorn_castle_global.tag1"})
        EXPECT_EQ(profile.m_tags.count(key), 0u) << key;
    // The total agrees with the numbered tags counted from 0: 10 global ones, 23 for location 19,
    // 19 for location 20, 27 for location 21, 28 for location 24 and 1 for lorn_castle_global,
    // which makes 108. A new trigger needs this number and the ranges above changed together.
    EXPECT_EQ(census("quest_script_part_d").triggers().size(), 108u);
    EXPECT_EQ(census("quest_script_part_d").triggers().back(), "quest.lorn_castle_global.tag0");
    EXPECT_EQ(map_state("illusion_f"), 1);

    // A finished story goes back to the start.
    for (const char* key : {"quest.way7to20", "quest.way20to24", "quest.way21to22", "quest.loc21_door_open"})
        profile.m_tags[key] = 1;
    // The illusion starts at 1, so it is put to 0 here, the opposite of the ways. Otherwise the
    // check after new_game() would pass even if nothing had been reset.
    profile.m_tags["quest.illusion_f"] = 0;
    new_game();
    for (const char* key : {"quest.way7to20", "quest.way20to24", "quest.way21to22", "quest.loc21_door_open"})
        EXPECT_EQ(tag(key), 0) << key;
    EXPECT_EQ(tag("quest.illusion_f"), 1);

    // The three ways, either way round; any other pair is left as it was.
    const std::pair<int, int> ways[] = {{7, 20}, {20, 7}, {20, 24}, {24, 20}, {21, 22}, {22, 21}};
    for (const auto& [a, b] : ways)
        EXPECT_FALSE(connected(a, b)) << a << "-" << b;
    // 19-21 is a link of the scenario but not one of the script's three ways, so the script must
    // not close it.
    EXPECT_TRUE(connected(19, 21));
    // One tag opens its own pair in both directions and no other, hence the last check that 20-24
    // is still closed.
    profile.m_tags["quest.way7to20"] = 1;
    EXPECT_TRUE(connected(20, 7));
    EXPECT_TRUE(connected(7, 20));
    EXPECT_FALSE(connected(20, 24));
}

// The queries above code 18 meet tags and zones only.
TEST_F(Castle, TheZoneQueriesReachNoTrigger)
{
    visit(19);
    // The trigger tags are erased first, so that a count of 0 at the end proves that none of the
    // queries below put one back. Had they been left in place, a query reaching a trigger could go
    // unnoticed.
    for (int n = 0; n <= 9; ++n)
        profile.m_tags.erase("quest.tag" + std::to_string(n));
    profile.m_tags.erase("quest.lorn_castle_global.tag0");
    // The answers of these four queries are of no interest here. They are called for what they
    // might do to the tags.
    pointed("bat");
    glint_zones();
    all_zones();
    connected(7, 20);
    EXPECT_EQ(profile.m_tags.count("quest.lorn_castle_global.tag0"), 0u);
    for (int n = 0; n <= 9; ++n)
        EXPECT_EQ(profile.m_tags.count("quest.tag" + std::to_string(n)), 0u) << n;
}

TEST_F(Castle, MissionFifteenAndThePrizes)
{
    // The lost mission goes first, while the log is still empty. It must say nothing, so the
    // greeting after the win can come from the win alone.
    lose(15);
    EXPECT_EQ(host.talks(), Strings{});
    win(15);
    EXPECT_EQ(host.talks(), Strings{"loc15_enter"});

    struct Prize {
        const char* event;
        const char* thing; // one piece given, or none
        Strings talks;
    };
    // The order of the rows matters. The first goldset piece of a game is answered with
    // common_goldset_given, so that talk belongs to the first row and the later goldset rows
    // expect their own talk or none. Moving a goldset row to the front would change what both rows
    // should expect.
    const Prize prizes[] = {
        {"m15goldset", "goldset", {"common_goldset_given"}},
        {"m15pulley", "pulley", {"loc15_take_pulley"}},
        {"m19pendant", nullptr, {"common_new_token", "common_new_token2"}},
        {"m19lockkey", "lockkey", {"loc19_take_lockkey"}},
        {"m20goldset1", "goldset", {"loc20_take_goldset"}},
        {"m20goldset2", "goldset", {}},
        {"m21goldset", "goldset", {"loc21_take_goldset"}},
    };
    for (const Prize& prize : prizes) {
        forget();
        // A row without a thing skips the piece count and the sound. The pendant is such a row: it
        // is a token, so it is looked up among the known tokens after the loop.
        const int before = prize.thing ? pieces(prize.thing) : 0;
        quest().post_event(StrCache(prize.event));
        EXPECT_EQ(host.talks(), prize.talks) << prize.event;
        if (prize.thing) {
            EXPECT_EQ(pieces(prize.thing), before + 1) << prize.event;
            EXPECT_EQ(calls("sound"), Strings{"take_thing"}) << prize.event;
        }
    }
    // Four of the seven events give a piece of the set: m15goldset, m20goldset1, m20goldset2 and
    // m21goldset.
    EXPECT_EQ(pieces("goldset"), 4);
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("pendant")), 1u);
}

// ---- Location 19 --------------------------------------------------------------------------------

TEST_F(Castle, TheBatSaysItsFirstWordsThenThreeRandomTalksAVisit)
{
    // A fixed seed makes the draws repeat from run to run. The checks below do not depend on which
    // talks are drawn, only on their being different and within range.
    crt_srand(7);
    visit(19);
    EXPECT_EQ(host.talks(), Strings{"loc19_enter"});
    EXPECT_EQ(calls("wait"), Strings{"500"});
    forget();
    click("bat");
    EXPECT_EQ(host.talks(), Strings{"loc19_click_bat"});

    const auto random_talks = [this](int clicks) {
        forget();
        for (int i = 0; i < clicks; ++i)
            click("bat");
        return host.talks();
    };
    // The first three talks of a visit must differ, which the set shows by keeping 3 entries.
    // "loc19_click_bat" is 15 characters long, so substr(15) leaves the number: "loc19_click_bat4"
    // gives 4. The size is asserted first because the iterator range below reaches three talks in.
    const auto check_visit = [](const Strings& talks) {
        ASSERT_GE(talks.size(), 3u);
        std::set<std::string> drawn(talks.begin(), talks.begin() + 3);
        EXPECT_EQ(drawn.size(), 3u);
        for (const std::string& talk : drawn) {
            EXPECT_EQ(talk.rfind("loc19_click_bat", 0), 0u) << talk;
            const int n = std::stoi(talk.substr(15));
            EXPECT_TRUE(n >= 1 && n <= 6) << talk;
        }
    };
    // Three clicks use up the visit's random talks, and the fourth gets the closing one. Which
    // three came is left to check_visit.
    const Strings first = random_talks(4);
    check_visit(first);
    EXPECT_EQ(first.back(), "loc19_click_bat_finish");

    leave();
    forget();
    visit(19);
    EXPECT_EQ(host.talks(), Strings{}); // no second greeting
    // The first visit ended with its draws used up, so three new random talks here show that the
    // allowance starts afresh with each visit.
    const Strings second = random_talks(3);
    check_visit(second);
    EXPECT_EQ(pointed("bat"), "bat tell");
}

TEST_F(Castle, TheScissorsCutTheLianasOnlyWhenMissionNineteenHundredIsWon)
{
    visit(19);
    click("liana");
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(cupboard_lians)"});
    // Starting from 3 makes the outcomes easy to tell apart: the lost mission must leave the count
    // at 3, and the won one must take it to 4 and remove the scissors from the knapsack.
    set_global("use_scissors_count", 3);
    hold("scissors");
    EXPECT_EQ(pointed("liana"), "liana mission");
    EXPECT_TRUE(hinted("!scissors *liana"));

    // The cupboard under them takes the scissors as the hanging strip does; a click there tells of
    // the lianas and opens nothing.
    EXPECT_EQ(pointed("cupboard"), "cupboard mission");
    // With the scissors in hand a click on the cupboard would start the mission. The hand has to
    // be empty to get the cupboard's own answer.
    quest().drop_thing();
    forget();
    click("cupboard");
    EXPECT_EQ(host.talks(), Strings{"loc19_click_lians"});
    EXPECT_EQ(scene_state(19, "cupboard_f"), 0);

    forget();
    // The loss is tried before the win, since a win removes the lianas for good. After it the
    // zone, the count, the scissors and the hint must all be as before, so that the player can try
    // again.
    screens->set_mission_result(gs_fail);
    hold("scissors");
    click("cupboard");
    // The record holds the mission number and its result as a number; 4 is what gs_fail gives
    // here.
    EXPECT_EQ(screens->record.back(), "mission 1900 = 4");
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(zone(19, "liana"), Zone::active);
    EXPECT_EQ(tag("quest.use_scissors_count"), 3);
    EXPECT_TRUE(Quest::has_thing(StrCache("scissors")));
    EXPECT_TRUE(hinted("!scissors *liana"));

    screens->set_mission_result(gs_win);
    hold("scissors");
    click("liana");
    EXPECT_EQ(tag("quest.use_scissors_count"), 4);
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(scissors)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(cupboard_lians)"});
    EXPECT_EQ(scene_state(19, "lians_f"), 1);
    EXPECT_EQ(zone(19, "liana"), Zone::shown);
    EXPECT_EQ(zone(19, "cupboard"), Zone::active);
    EXPECT_EQ(zone(19, "drawer"), Zone::active);
    EXPECT_EQ(host.talks(), Strings{"loc19_win0"});
    EXPECT_EQ(tag("quest.19.tag12"), 1);

    // The cupboard opens onto the butterfly net; the drawer never glints.
    EXPECT_EQ(glint_zones(), (Strings{"cupboard", "dresser"}));
    // The cupboard zone, which under the lianas only told of them, now opens. The net can be
    // pointed at after that.
    click("cupboard");
    EXPECT_EQ(scene_state(19, "cupboard_f"), 1);
    EXPECT_EQ(pointed("butterflynet"), "butterflynet take");
    click("butterflynet");
    EXPECT_EQ(pieces("butterflynet"), 1);
}

TEST_F(Castle, OnlyTheDresserKeyOpensTheDresser)
{
    visit(19);
    // Not the bat nor the corridor; the cupboard under its lianas takes the scissors too.
    EXPECT_EQ(glint_zones(), (Strings{"cupboard", "liana", "dresser"}));
    // The log is cleared after hold() and before the click, so the sound and the talk compared
    // belong to the wrong key alone. The close-up zone must still be merely shown after all three
    // keys.
    for (const char* key : {"doorkey", "lockkey", "chestkey"}) {
        hold(key);
        forget();
        click("dresser");
        EXPECT_EQ(host.talks(), Strings{"common_use_wrong_key"}) << key;
        EXPECT_EQ(calls("sound"), Strings{"unlock_fail"}) << key;
    }
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::shown);

    hold("dresserkey");
    click("dresser");
    // The right key is used up and the dresser zone gives way to the close-up zone. From here on
    // the shelves are reached through zoom1_zone, not through the dresser.
    EXPECT_EQ(zone(19, "dresser"), Zone::shown);
    EXPECT_FALSE(Quest::has_thing(StrCache("dresserkey")));
    EXPECT_EQ(scene_state(19, "zoom1_aviable"), 1);
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::active);
    EXPECT_EQ(pointed("zoom1_zone"), "zoom1_zone zoom");
}

// Begins each test with the dresser unlocked, its shelves open and the logs empty. The path there
// goes through real clicks, so these tests also depend on the key and the close-up zone working.
class CastleShelves : public Castle {
protected:
    void SetUp() override
    {
        Castle::SetUp();
        visit(19);
        hold("dresserkey");
        click("dresser");
        click("zoom1_zone");
        // A fatal failure in SetUp keeps the test body from running, so a dresser that did not
        // open is reported here once and not as a string of unrelated failures.
        ASSERT_EQ(scene_state(19, "zoom1_active"), 1);
        forget();
    }
};

TEST_F(CastleShelves, OpenTheyAloneAnswerThePointerAndCloseAfterTheLastItem)
{
    // The main view is out of reach.
    EXPECT_EQ(pointed("bat"), "- default");
    click("bat");
    click("liana");
    EXPECT_EQ(host.talks(), Strings{});
    // Four hints for five things: goldset2 is left out because it lies under the plate and cannot
    // be reached yet.
    EXPECT_EQ(hints(), (Hints{{19, "*goldset1"}, {19, "*goldset3"}, {19, "*goldset4"}, {19, "*plate"}}));

    // The second piece lies under the plate.
    EXPECT_EQ(pointed("goldset2"), "- default");
    // A click on the covered piece must give nothing. It becomes active only when the plate has
    // been taken.
    click("goldset2");
    EXPECT_EQ(pieces("goldset"), 0);
    EXPECT_EQ(pointed("plate"), "plate take");
    click("plate");
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(plate)"});
    EXPECT_EQ(zone(19, "plate"), Zone::hidden);
    EXPECT_EQ(zone(19, "goldset2"), Zone::active);

    // With the plate gone these three leave goldset4 as the last thing. The shelves must stay open
    // until it is taken, with no closing wait and no hint to close.
    for (const char* piece : {"goldset1", "goldset2", "goldset3"})
        click(piece);
    EXPECT_EQ(scene_state(19, "zoom1_active"), 1);
    EXPECT_FALSE(hinted("*zoom1_close"));
    EXPECT_EQ(calls("wait"), Strings{});
    click("goldset4");
    EXPECT_EQ(pieces("goldset"), 4);
    // Taking the last thing brings the 1500 wait and the close by itself. The close-up zone then
    // drops to shown, and leaving and coming back must not make it active again.
    EXPECT_EQ(calls("wait"), Strings{"1500"});
    EXPECT_EQ(scene_state(19, "zoom1_active"), 0);
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::shown);
    leave();
    visit(19);
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::shown);

    // Open and empty, the close button is the one hint.
    profile.m_tags["quest.19.zoom1_active"] = 1;
    // The emptied shelves can no longer be opened by a click, since their zone is merely shown.
    // That is why the tag was written by hand.
    EXPECT_EQ(hints(), (Hints{{19, "*zoom1_close"}}));
}

TEST_F(CastleShelves, LeavingOrTheButtonClosesThem)
{
    click("zoom1_close");
    EXPECT_EQ(tag("quest.19.zoom1_active"), 0);
    EXPECT_EQ(calls("wait"), Strings{}); // things are left: no closing wait
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::active);
    click("zoom1_zone");
    // The second way to close: the shelves were opened again just before, and leaving the room
    // must reset the tag without the button.
    leave();
    EXPECT_EQ(tag("quest.19.zoom1_active"), 0);
    visit(19);
    EXPECT_EQ(pointed("bat"), "bat tell");
}

TEST_F(Castle, TheCorridorStaysShutOnceRoomTwentyOneHadNothingLeft)
{
    visit(19);
    EXPECT_EQ(zone(19, "pass21"), Zone::active);
    EXPECT_EQ(pointed("pass21"), "pass21 move");
    leave();
    // Room 21 opened with work left keeps it; with nothing left shuts it.
    profile.room_opened(21) = true;
    visit(19);
    EXPECT_EQ(zone(19, "pass21"), Zone::active);
    leave();
    // Sets tag0 to tag25, which is enough for room 21 to count as finished. The last tag of its
    // range, tag26, is not needed for that.
    for (int n = 0; n <= 25; ++n)
        profile.m_tags["quest.21.tag" + std::to_string(n)] = 1;
    visit(19);
    EXPECT_EQ(zone(19, "pass21"), Zone::shown);
    leave();
    // Taking back the room's opened mark must not bring the corridor back: once shut, it stays
    // shut.
    profile.room_opened(21) = false;
    visit(19);
    EXPECT_EQ(zone(19, "pass21"), Zone::shown);
}

// ---- Location 20 --------------------------------------------------------------------------------

TEST_F(Castle, UnderTheIllusionOnlyTheIllusionAnswers)
{
    visit(20);
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(sound/ambient/hallucination.ogg)"});
    // The whole log is compared, so the order counts: the wait comes before the greeting.
    EXPECT_EQ(host.calls, (Strings{"wait 1000", "talk loc20_enter"}));
    EXPECT_EQ(scene_state(20, "illusion_f"), 1);
    EXPECT_EQ(glint_zones(), Strings{});
    for (const char* sprite : {"doors_open", "door", "portrait", "goldset1", "coins", "liana", "blackface"})
        EXPECT_EQ(pointed(sprite), "- default") << sprite;
    // The open doors are drawn even though the pointer gets no answer from them, so their
    // visibility is checked apart from the zone.
    EXPECT_EQ(screens->location(20).sprite("doors_open")->visibility(), Sprite::visible);

    forget();
    click("illusion");
    // The tag at 1 selects the second answer for the same click. The potion later takes it to 2.
    set_global("sham_task5", 1);
    click("illusion");
    EXPECT_EQ(host.talks(), (Strings{"loc20_click_illusion", "loc20_click_illusion2"}));
    leave();
    forget();
    visit(20);
    EXPECT_EQ(host.talks(), Strings{});
}

TEST_F(Castle, TheMothPotionDispelsTheIllusionAndTheRoomOpensUp)
{
    visit(20);
    // The task is added first so that its removal has something to signal, and the log is cleared
    // after it.
    quest().add_task(StrCache("use_potion"));
    forget();
    hold("mothpotion");
    click("illusion");
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(sound/ambient/castle.ogg)"});
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(mothpotion)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(use_potion)"});
    EXPECT_EQ(scene_state(20, "illusion_f"), 0);
    EXPECT_EQ(map_state("illusion_f"), 0);
    // goldset1 and goldset3 are absent from this list on purpose: the first becomes active after
    // the fight with the blackface, the third is given by the liana's mission.
    for (const char* name : {"door", "portrait", "goldset2", "goldset4", "goldset5", "blackface", "liana"})
        EXPECT_EQ(zone(20, name), Zone::active) << name;
    EXPECT_EQ(zone(20, "illusion"), Zone::shown);
    EXPECT_EQ(tag("quest.sham_task5"), 2);
    EXPECT_EQ(tag("quest.way7to20"), 1);

    // The door: the chest key only fails, the door key opens the corridor.
    hold("chestkey");
    // The wrong key must change neither the door's zone nor the way to 24. The right one, tried
    // next, changes both, adds the doors_open zone and alters the scene.
    click("door");
    EXPECT_EQ(zone(20, "door"), Zone::active);
    EXPECT_EQ(tag("quest.way20to24"), 0);
    hold("doorkey");
    click("door");
    EXPECT_EQ(tag("quest.way20to24"), 1);
    EXPECT_EQ(zone(20, "doors_open"), Zone::active);
    EXPECT_EQ(scene_state(20, "door_f"), 1);

    // The liana's mission gives the third piece from its place and uncovers the coins.
    signals->clear();
    hold("scissors");
    click("liana");
    const Strings given = signals->of("thing_given");
    // Checked as fatal because given[0] is read next. The start and the end of the signal are
    // compared, that is the thing and the zone it came from, and the argument between them is left
    // open.
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].rfind("thing_given(goldset, ", 0), 0u);
    EXPECT_NE(given[0].find(", goldset3)"), std::string::npos) << given[0];
    EXPECT_EQ(pieces("goldset"), 1);
    EXPECT_EQ(zone(20, "goldset3"), Zone::hidden);
    EXPECT_EQ(scene_state(20, "liana_f"), 1);
    EXPECT_EQ(tag("quest.use_scissors_count"), 1);
    click("coins");
    EXPECT_EQ(signals->of("gold_given"), Strings{"gold_given(300, coins)"});
}

TEST_F(Castle, TheBlackfaceFight)
{
    visit(20);
    // The zone is made active by hand, so the fight is tested without first going through the
    // potion.
    profile.m_tags["quest.20.blackface.state"] = Zone::active;
    forget();
    screens->set_mission_result(gs_fail);
    EXPECT_EQ(pointed("blackface"), "blackface mission");
    click("blackface");
    // A loss adds its own talk after the one of the click. The zone stays active, so the same
    // click can start the fight again, as the win below does.
    EXPECT_EQ(host.talks(), (Strings{"loc20_click_blackface", "common_fight_blackface_fail"}));
    EXPECT_EQ(zone(20, "blackface"), Zone::active);

    forget();
    screens->set_mission_result(gs_win);
    click("blackface");
    EXPECT_EQ(host.talks(), Strings{"loc20_click_blackface"});
    EXPECT_EQ(calls("wait"), Strings{"1000"});
    EXPECT_EQ(zone(20, "blackface"), Zone::shown);
    EXPECT_EQ(scene_state(20, "blackface_f"), 1);
    // Winning is what uncovers these two; until then neither goldset1 nor the portrait's second
    // zone can be used.
    EXPECT_EQ(zone(20, "goldset1"), Zone::active);
    EXPECT_EQ(zone(20, "portrait_q"), Zone::active);
}

TEST_F(Castle, ThePortraitFollowsTheQueensThirdTask)
{
    visit(20);
    profile.m_tags["quest.20.portrait.state"] = Zone::active;
    // Everything else done, and room 24 reached: only the portrait's taking is left.
    for (int n : {1, 2, 3, 4, 5, 13, 15, 17, 18})
        profile.m_tags["quest.20.tag" + std::to_string(n)] = 1;
    // Room 24 counts as reached and the other work of room 20 as done, so the answers of usable()
    // and hints() below depend on the portrait alone.
    profile.room_opened(24) = true;
    quest().add_task(StrCache("find_portrait"));

    EXPECT_EQ(pointed("portrait"), "portrait action");
    EXPECT_TRUE(usable(20));
    // Before the queen's task is set the portrait only talks. The room still counts as usable in
    // the plain query, but not with the last argument true, and no hint is given.
    EXPECT_FALSE(usable(20, -1, true));
    EXPECT_EQ(hints(), Hints{});
    forget();
    click("portrait");
    EXPECT_EQ(host.talks(), Strings{"loc20_click_portrait"});

    // At 2 the pointer offers to take the portrait, yet the click does nothing and is left
    // unhandled. The taking itself needs the value 1, which follows.
    set_global("queen_task3", 2);
    EXPECT_EQ(pointed("portrait"), "portrait take");
    forget();
    click("portrait");
    EXPECT_EQ(host.calls, Strings{});
    EXPECT_FALSE(quest().m_state.m_handled);

    set_global("queen_task3", 1);
    EXPECT_EQ(hints(), (Hints{{20, "*portrait"}}));
    forget();
    click("portrait");
    EXPECT_EQ(calls("sound"), (Strings{"tear_paper", "take_thing"}));
    EXPECT_EQ(scene_state(20, "picture_f"), 1);
    EXPECT_EQ(pieces("portrait"), 1);
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(find_portrait)"});
    EXPECT_FALSE(usable(20));
}

// ---- Location 21 --------------------------------------------------------------------------------

TEST_F(Castle, TheFigureComesOnceForTheWholePatternedKey)
{
    // Two of the three pieces are not enough, and the room must then look ordinary: no figure, and
    // the door and the keyhole both active.
    give_pieces("patternedkey", 2);
    visit(21);
    EXPECT_EQ(scene_state(21, "blackface_f"), 0);
    EXPECT_EQ(zone(21, "door_close"), Zone::active);
    EXPECT_EQ(zone(21, "key_place"), Zone::active);
    EXPECT_EQ(pointed("blackface"), "- default");
    EXPECT_EQ(glint_zones(), (Strings{"key_place", "sticks", "chest"})); // never the door, the plate or the niche
    leave();

    give_pieces("patternedkey", 3);
    forget();
    visit(21);
    EXPECT_EQ(scene_state(21, "blackface_f"), 1);
    EXPECT_EQ(zone(21, "blackface"), Zone::active);
    EXPECT_EQ(pointed("blackface"), "blackface mission");
    EXPECT_EQ(pointed("door_close"), "- default");
    // It comes with a word; the keyhole it stands before refuses the key and keeps it in the knapsack.
    EXPECT_EQ(host.talks(), Strings{"loc21_blackface_comes"});
    EXPECT_EQ(pointed("key_place"), "key_place action");
    hold("patternedkey");
    // Visiting with the whole key has already produced a talk, so the log is cleared to compare
    // the keyhole's refusal alone. The key must still be there afterwards and loc21_key_set still
    // 0.
    forget();
    click("key_place");
    EXPECT_EQ(host.talks(), Strings{"loc21_use_patternedkey_guard"});
    EXPECT_TRUE(Quest::has_thing(StrCache("patternedkey")));
    EXPECT_EQ(tag("quest.loc21_key_set"), 0);
    forget();
    // The shield is known without a word, then and later.
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("shield")), 1u);
    // Introducing a token that is already known must be silent, with neither a call nor a signal.
    quest().introduce_token(StrCache("shield"), SharedPtr<Sprite>());
    EXPECT_EQ(host.calls, Strings{});
    EXPECT_EQ(signals->of("token_introduced"), Strings{});
    leave();
    visit(21);
    EXPECT_EQ(zone(21, "door_close"), Zone::shown); // the figure still stands before it
}

// The door's and the figure's enter triggers act on one visit only: what they wrote, put back, stays
// so (the third one is the passage's, below).
TEST_F(Castle, TheEnterTriggersActOnce)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* zone;
        int acted; // the zone's state after the trigger acted
        // A value other than the one the trigger writes. If the trigger acted again on the second
        // visit it would overwrite it: the plate goes to shown, is put back to active, and must
        // still be active.
        int put_back;
    };
    const Case cases[] = {
        {"door open", [this] { profile.m_tags["quest.loc21_door_open"] = 1; }, "plate", Zone::shown, Zone::active},
        {"whole key", [this] { give_pieces("patternedkey", 3); }, "blackface", Zone::active, Zone::shown},
    };
    for (const Case& c : cases) {
        // Both cases use the same room and its one-time tags, so each needs a fresh game. The
        // arranging comes after it because a new game sets loc21_door_open back to 0.
        new_game();
        start();
        c.arrange();
        visit(21);
        EXPECT_EQ(zone(21, c.zone), c.acted) << c.what;
        leave();
        profile.m_tags[std::string("quest.21.") + c.zone + ".state"] = c.put_back;
        visit(21);
        EXPECT_EQ(zone(21, c.zone), c.put_back) << c.what;
        leave();
    }
}

// Room 22 opened from elsewhere: the passage is only shown; the open door alone makes it active.
TEST_F(Castle, ThePassageIsActiveOnlyThroughTheOpenDoor)
{
    profile.room_opened(22) = true;
    visit(21);
    // The tag shows that the trigger for an opened room 22 has acted. It makes the passage
    // visible, but neither active nor a way on the map.
    EXPECT_EQ(tag("quest.21.tag4"), 1);
    EXPECT_EQ(zone(21, "pass22"), Zone::shown);
    EXPECT_EQ(tag("quest.way21to22"), 0);
    leave();

    profile.m_tags["quest.loc21_door_open"] = 1;
    visit(21);
    EXPECT_EQ(tag("quest.way21to22"), 1);
    EXPECT_EQ(map_state("secret_back_f"), 1);
    EXPECT_EQ(zone(21, "pass22"), Zone::active); // trigger 4 does not take it back
    EXPECT_EQ(zone(21, "plate"), Zone::shown);
    EXPECT_EQ(zone(21, "door_close"), Zone::shown);
    EXPECT_EQ(scene_state(21, "door"), 1);
    EXPECT_TRUE(connected(21, 22));
}

TEST_F(Castle, ThePassageLeadsToRoomTwentyTwoWhileItIsNotOpened)
{
    profile.m_tags["quest.loc21_door_open"] = 1;
    visit(21);
    EXPECT_EQ(pointed("pass22"), "pass22 move");
    EXPECT_TRUE(hinted("*pass22"));
    click("pass22");
    // The entry is searched for in the whole record, so the check does not depend on what else is
    // noted after entering the room.
    EXPECT_NE(std::find(screens->record.begin(), screens->record.end(), "enter 22"), screens->record.end());
}

TEST_F(Castle, TheFigureFight)
{
    give_pieces("patternedkey", 3);
    visit(21);
    forget();
    // With gs_play the mission is started but neither won nor lost, and the record ends in 2. The
    // click's own talk can so be checked apart from the results, which lose() and win() deliver
    // below.
    screens->set_mission_result(gs_play); // undecided: the click alone
    click("blackface");
    EXPECT_EQ(host.talks(), Strings{"loc21_click_blackface"});
    EXPECT_EQ(screens->record.back(), "mission 2100 = 2");

    forget();
    lose(2100);
    EXPECT_EQ(host.talks(), Strings{"common_fight_blackface_fail"});
    // The loss must leave tag10 unset and the figure active, otherwise the fight could not be
    // repeated.
    EXPECT_EQ(tag("quest.21.tag10"), 0);
    EXPECT_EQ(zone(21, "blackface"), Zone::active);
    EXPECT_TRUE(hinted("*blackface"));

    forget();
    win(2100);
    EXPECT_EQ(host.calls, Strings{"wait 1000"});
    EXPECT_EQ(tag("quest.21.tag10"), 1);
    EXPECT_EQ(zone(21, "blackface"), Zone::shown);
    // The scene has three states for the figure: 0 when absent, 1 while it stands guard and 2 once
    // beaten.
    EXPECT_EQ(scene_state(21, "blackface_f"), 2);
    EXPECT_EQ(zone(21, "key_place"), Zone::active);
    EXPECT_EQ(zone(21, "door_close"), Zone::active);
    EXPECT_FALSE(hinted("*blackface"));
    leave();
    visit(21);
    EXPECT_EQ(zone(21, "door_close"), Zone::active); // beaten, it no longer guards the door
}

TEST_F(Castle, TheDoorAnswersAfterTheGateFails)
{
    const std::pair<int, const char*> cases[] = {{0, "loc21_click_door"}, {1, "loc21_click_door2"}};
    visit(21);
    for (const auto& [key_set, talk] : cases) {
        // The tag picks the answer: loc21_click_door while the key is not set, loc21_click_door2
        // once it is. The failing gate sounds first in both cases.
        profile.m_tags["quest.loc21_key_set"] = key_set;
        forget();
        click("door_close");
        EXPECT_EQ(host.calls, (Strings{"sound gate_fail", std::string("talk ") + talk})) << key_set;
    }
    forget();
    click("key_place");
    click("plate");
    click("chest");
    EXPECT_EQ(host.calls,
              (Strings{"talk loc21_click_key_place", "talk loc21_click_plate", "sound open_fail_heavy",
                       "talk common_click_chest"}));
}

TEST_F(Castle, ThePatternedKeyGoesIntoTheSilhouette)
{
    visit(21);
    quest().add_task(StrCache("patterned_key"));
    hold("patternedkey");
    // Must come after add_task() and hold(). The signals are compared as whole lists, and the
    // adding of patterned_key would otherwise stand in task_added next to open_stell_door.
    forget();
    click("key_place");
    EXPECT_EQ(host.calls, (Strings{"sound insert_object", "wait 6000", "talk loc21_use_patternedkey"}));
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(patternedkey)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(patterned_key)"});
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(open_stell_door)"});
    EXPECT_EQ(tag("quest.loc21_key_set"), 1);
    EXPECT_EQ(scene_state(21, "key"), 1);
    EXPECT_EQ(zone(21, "key_place"), Zone::shown);
    EXPECT_EQ(tag("quest.21.tag13"), 1);
}

TEST_F(Castle, TheHidingPlacesPointers)
{
    visit(21);
    // Moves the mouse to the centre of the sprite and returns the cursor state, which pointed()
    // does not tell. Over the first hiding place the text says default while the state is 1.
    const auto point_at = [this](const std::string& sprite) {
        quest().set_mouse(screens->location(21).sprite(sprite)->world_center());
        return quest().m_state.m_cursor_state;
    };
    // The empty string is the round with nothing in hand. The results are the same in each round,
    // so holding the necklace does not give the hiding place away.
    for (const char* held : {"", "necklace", "pick3"}) {
        if (*held)
            hold(held);
        EXPECT_EQ(pointed("hiding_place"), "hiding_place default") << held;
        EXPECT_EQ(point_at("hiding_place"), 1) << held;
        EXPECT_EQ(point_at("sticks"), 0) << held;
    }
    quest().drop_thing();
    profile.m_tags["quest.21.hiding_place2.state"] = Zone::active;
    EXPECT_EQ(pointed("hiding_place2"), "hiding_place2 action");
    EXPECT_EQ(point_at("hiding_place2"), 0);
    hold("necklace");
    // The necklace is of no use on the second place; pick3 is what turns the pointer from action
    // to mission.
    EXPECT_EQ(pointed("hiding_place2"), "hiding_place2 action");
    hold("pick3");
    EXPECT_EQ(pointed("hiding_place2"), "hiding_place2 mission");
}

TEST_F(Castle, TheNecklaceAndThePickOpenTheHidingPlaces)
{
    visit(21);
    quest().add_task(StrCache("hiding_place"));
    forget();
    click("hiding_place2"); // only shown yet
    EXPECT_EQ(host.calls, Strings{});
    hold("necklace");
    click("hiding_place");
    EXPECT_EQ(host.talks(), Strings{"loc21_use_necklace_hiding_place"});
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(necklace)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(hiding_place)"});
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(hiding_open)"});
    // The tag counts the stages, 1 after the necklace and 2 after the won mission, and the scene's
    // hiding_f follows it.
    EXPECT_EQ(tag("quest.hiding"), 1);
    EXPECT_EQ(scene_state(21, "hiding_f"), 1);
    EXPECT_EQ(zone(21, "hiding_place"), Zone::shown);
    EXPECT_EQ(zone(21, "hiding_place2"), Zone::active);

    forget();
    click("hiding_place2");
    EXPECT_EQ(host.talks(), Strings{"loc21_click_hiding_place2"});

    // A lost fight for the second one changes nothing, and the engine says nothing either.
    screens->set_mission_result(gs_fail);
    hold("pick3");
    forget();
    click("hiding_place2");
    // The lost mission must show in the record and nowhere else: no talk, no change of the stage,
    // and pick3 still in the knapsack.
    EXPECT_EQ(screens->record.back(), "mission 2101 = 4");
    EXPECT_EQ(host.calls, Strings{});
    EXPECT_EQ(tag("quest.hiding"), 1);
    EXPECT_TRUE(Quest::has_thing(StrCache("pick3")));

    screens->set_mission_result(gs_win);
    hold("pick3");
    forget();
    click("hiding_place2");
    EXPECT_EQ(host.calls,
              (Strings{"wait 700", "talk loc21_hiding_open", "sound take_thing", "talk loc21_hiding_open2"}));
    EXPECT_EQ(tag("quest.hiding"), 2);
    EXPECT_EQ(scene_state(21, "hiding_f"), 2);
    EXPECT_EQ(zone(21, "hiding_place2"), Zone::shown);
    EXPECT_FALSE(Quest::has_thing(StrCache("pick3")));
    EXPECT_EQ(pieces("darkglassball"), 1);
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(hiding_open)"});
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(sunglassball)"});
    EXPECT_EQ(tag("quest.21.tag18"), 1);
}

TEST_F(Castle, TheSticksAreTakenOnce)
{
    visit(21);
    EXPECT_EQ(pointed("sticks"), "sticks take");
    click("sticks");
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(pieces("sticks"), 1);
    EXPECT_EQ(zone(21, "sticks"), Zone::hidden);
    // The zone is hidden after the first click, so the second must add nothing.
    click("sticks");
    EXPECT_EQ(pieces("sticks"), 1);
}

TEST_F(Castle, OnlyTheBunchOfKeysOpensTheChest)
{
    visit(21);
    for (const char* key : {"doorkey", "lockkey", "chestkey", "dresserkey", "homekey"}) {
        hold(key);
        forget();
        click("chest");
        EXPECT_EQ(host.calls, (Strings{"sound unlock_fail", "talk common_use_wrong_key"})) << key;
        // Unlike the right thing in the right place, a wrong key is not used up. The chest's
        // close-up stays out of reach after all five.
        EXPECT_TRUE(Quest::has_thing(StrCache(key))) << key;
    }
    EXPECT_EQ(zone(21, "zoom1_zone"), Zone::shown);

    hold("bunchkeys");
    forget();
    click("chest");
    // Unlocked, it says so and opens onto its close-up at once.
    EXPECT_EQ(host.calls,
              (Strings{"sound unlock", "wait 1500", "sound open_heavy", "wait 800", "talk loc21_use_bunchkeys_chest"}));
    EXPECT_EQ(zone(21, "chest"), Zone::shown);
    EXPECT_EQ(scene_state(21, "zoom1_aviable"), 1);
    EXPECT_EQ(scene_state(21, "zoom1_active"), 1);
    EXPECT_EQ(zone(21, "zoom1_zone"), Zone::active);
}

// Begins each test with the chest unlocked, its close-up open and the logs empty. As with the
// shelves, the assertion stops a test whose chest did not open.
class CastleChest : public Castle {
protected:
    void SetUp() override
    {
        Castle::SetUp();
        visit(21);
        hold("bunchkeys");
        click("chest");
        click("zoom1_zone");
        ASSERT_EQ(scene_state(21, "zoom1_active"), 1);
        forget();
    }
};

TEST_F(CastleChest, OpenItAloneAnswersAndClosesAfterTheLastThing)
{
    EXPECT_EQ(pointed("plate"), "- default");
    click("plate");
    EXPECT_EQ(host.calls, Strings{});
    EXPECT_EQ(hints(), (Hints{{21, "*crystal2"}, {21, "*weapon1"}, {21, "*weapon2"}, {21, "*money"}}));
    EXPECT_EQ(pointed("weapon1"), "weapon1 take");

    // Both weapons are pieces of one thing; the burse is gold, not a thing.
    click("weapon1");
    EXPECT_EQ(pieces("weapons"), 1);
    EXPECT_EQ(zone(21, "weapon2"), Zone::active);
    click("weapon2");
    EXPECT_EQ(pieces("weapons"), 2);
    // The number of slots is taken just before the burse, so that the comparison after it shows
    // the gold made no new slot.
    const std::size_t slots = profile.m_slots.size();
    click("money");
    EXPECT_EQ(signals->of("gold_given"), Strings{"gold_given(400, money)"});
    EXPECT_EQ(profile.m_slots.size(), slots);
    EXPECT_EQ(calls("wait"), Strings{});
    EXPECT_EQ(scene_state(21, "zoom1_active"), 1);

    click("crystal2");
    EXPECT_EQ(pieces("crystal2"), 1);
    // Four takings, four sounds, the burse included. The closing wait appears once, after
    // crystal2, because that was the last thing left.
    EXPECT_EQ(calls("sound"), (Strings{"take_thing", "take_thing", "take_thing", "take_thing"}));
    EXPECT_EQ(calls("wait"), Strings{"1500"});
    EXPECT_EQ(scene_state(21, "zoom1_active"), 0);
    EXPECT_EQ(zone(21, "zoom1_zone"), Zone::shown);
    EXPECT_FALSE(usable(21, 1));
}

TEST_F(CastleChest, AHeldThingKeepsTheEmptiedChestOpen)
{
    // Everything taken, the chest opened again by hand.
    for (const char* zone : {"crystal2", "weapon1", "weapon2", "money"})
        profile.m_tags[std::string("quest.21.") + zone + ".state"] = Zone::hidden;
    // These four tags stand for the takings of the four things. Zones and tags are set together so
    // that the chest looks as it does after play.
    for (int n = 19; n <= 22; ++n)
        profile.m_tags["quest.21.tag" + std::to_string(n)] = 1;
    EXPECT_EQ(hints(), (Hints{{21, "*zoom1_close"}}));
    hold("necklace");
    // The first click only takes the necklace out of the hand and leaves the chest open. The
    // second one, with an empty hand, closes it, with the 1500 wait of an emptied chest.
    click("zoom1_close");
    EXPECT_EQ(scene_state(21, "zoom1_active"), 1);
    EXPECT_EQ(quest().m_state.m_held_thing, StrCache()); // the engine dropped it
    forget();
    click("zoom1_close");
    EXPECT_EQ(scene_state(21, "zoom1_active"), 0);
    EXPECT_EQ(calls("wait"), Strings{"1500"});
}

TEST_F(CastleChest, LeavingOrTheButtonClosesIt)
{
    EXPECT_FALSE(hinted("*zoom1_close"));
    click("zoom1_close");
    EXPECT_EQ(tag("quest.21.zoom1_active"), 0);
    EXPECT_EQ(calls("wait"), Strings{});
    EXPECT_EQ(zone(21, "zoom1_zone"), Zone::active);
    click("zoom1_zone");
    EXPECT_EQ(tag("quest.21.zoom1_active"), 1);
    leave();
    EXPECT_EQ(tag("quest.21.zoom1_active"), 0);
    visit(21);
    EXPECT_EQ(pointed("plate"), "plate action");
}

// ---- Location 24 --------------------------------------------------------------------------------

// The drum names the first part missing; with every part in place the patterned key decides.
TEST_F(Castle, TheDrumNamesWhatIsMissing)
{
    struct Case {
        // The field stone3 is written to all three stone tags below, so a row has either a full
        // basket or an empty one.
        int handles, chain, stone3, key_set;
        Strings calls;
        Strings tasks;
    };
    // The checks go in the order handles, chain, stones, key. The second row shows it: with all
    // the rest in place, the lack of handles is still what is named. The failing lift is heard
    // only once handles and chain are there.
    const Case cases[] = {
        {0, 0, 0, 0, {"talk loc24_click_drum_no_handles"}, {"task_added(handles)"}},
        {0, 1, 1, 1, {"talk loc24_click_drum_no_handles"}, {"task_added(handles)"}},
        {1, 0, 0, 0, {"talk loc24_click_drum_no_chain"}, {"task_added(chain)"}},
        {1, 0, 1, 1, {"talk loc24_click_drum_no_chain"}, {"task_added(chain)"}},
        {1, 1, 0, 0, {"sound elevation_fail", "talk loc24_click_drum_no_stones"}, {"task_added(basket)"}},
        {1, 1, 1, 0, {"sound elevation_fail", "wait 600", "talk loc24_open_no_key_set"}, {"task_added(patterned_key)"}},
    };
    visit(24);
    for (const Case& c : cases) {
        profile.m_tags["quest.24.handles"] = c.handles;
        profile.m_tags["quest.24.chain"] = c.chain;
        profile.m_tags["quest.24.stone1"] = c.stone3;
        profile.m_tags["quest.24.stone2"] = c.stone3;
        profile.m_tags["quest.24.stone3"] = c.stone3;
        profile.m_tags["quest.loc21_key_set"] = c.key_set;
        // Each row starts without tasks, so its first click adds one. The second click repeats the
        // talk but must not add the task again.
        profile.m_tasks.clear();
        // Every click says it again.
        for (int n = 0; n < 2; ++n) {
            forget();
            click("drum");
            EXPECT_EQ(host.calls, c.calls) << c.handles << c.chain << c.stone3 << c.key_set << " " << n;
            EXPECT_EQ(signals->of("task_added"), n == 0 ? c.tasks : Strings{}) << c.handles << c.chain << c.stone3;
        }
    }
    EXPECT_EQ(tag("quest.24.open"), 0);
}

TEST_F(Castle, WithTheKeySetTheDrumRaisesTheLiftAndOpensTheSteelDoor)
{
    // Of the three stones only the last is set, since that one alone is enough for the drum to
    // count the basket as full.
    for (const char* key : {"quest.24.handles", "quest.24.chain", "quest.24.stone3", "quest.loc21_key_set"})
        profile.m_tags[key] = 1;
    profile.m_tags["quest.24.handles_set.state"] = Zone::active;
    visit(24);
    quest().add_task(StrCache("open_stell_door"));
    forget();
    // The click goes to the fitted handles and not to the drum. Both zones are shut afterwards, so
    // a later click on the drum does nothing.
    click("handles_set");
    EXPECT_EQ(host.calls, (Strings{"wait 4000", "talk loc24_door_open"}));
    EXPECT_EQ(scene_state(24, "open"), 1);
    EXPECT_EQ(tag("quest.loc21_door_open"), 1);
    EXPECT_EQ(map_state("door_21_f"), 1);
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(open_stell_door)"});
    EXPECT_EQ(zone(24, "drum"), Zone::shown);
    EXPECT_EQ(zone(24, "handles_set"), Zone::shown);
    EXPECT_EQ(tag("quest.24.tag15"), 1);
    forget();
    click("drum");
    EXPECT_EQ(host.calls, Strings{});

    // Back in location 21 the door stands open and the passage is there.
    leave();
    visit(21);
    EXPECT_EQ(scene_state(21, "door"), 1);
    EXPECT_EQ(zone(21, "pass22"), Zone::active);
}

TEST_F(Castle, TheChainScrapsAndTheNippers)
{
    visit(24);
    EXPECT_EQ(pointed("chain7"), "chain7 take");
    // One click for each of the eleven scraps, which gives the full count of chains and sets
    // tag10.
    for (int n = 1; n <= 11; ++n)
        click("chain" + std::to_string(n));
    EXPECT_EQ(pieces("chains"), 11);
    EXPECT_EQ(tag("quest.24.tag10"), 1);
    EXPECT_EQ(zone(24, "chain11"), Zone::hidden);

    give_pieces("nippers", 1);
    screens->set_mission_result(gs_fail);
    hold("nippers");
    forget();
    // The nippers are used on the chains here and the chains on the nippers below, so both
    // directions start the mission. After the loss both things must still be there in full.
    click_thing("chains");
    EXPECT_EQ(screens->record.back(), "mission 2400 = 4");
    EXPECT_EQ(pieces("chains"), 11);
    EXPECT_EQ(pieces("nippers"), 1);
    EXPECT_EQ(tag("quest.24.tag27"), 0);
    EXPECT_EQ(host.calls, Strings{});

    screens->set_mission_result(gs_win);
    hold("chains");
    forget();
    click_thing("nippers");
    EXPECT_EQ(host.calls, (Strings{"talk loc24_chainsnippers", "sound take_thing"}));
    EXPECT_EQ(pieces("chains"), 0);
    EXPECT_EQ(pieces("nippers"), 0);
    EXPECT_EQ(pieces("chain"), 1);
    EXPECT_EQ(quest().m_state.m_held_thing, StrCache());
    EXPECT_EQ(tag("quest.24.tag27"), 1);
}

// Where the pulley is fitted and where it only asks for its place.
TEST_F(Castle, ThePulleyFitsOnItsPlaceOnly)
{
    // Besides the pulley's own place, chain4 takes it as well. The other three only answer that it
    // does not belong there.
    const std::pair<const char*, bool> cases[] = {
        {"pulley_place", true}, {"chain4", true}, {"elevator", false}, {"drum", false}, {"basket", false}};
    for (const auto& [place, fits] : cases) {
        new_game();
        start();
        visit(24);
        // The task is added beforehand only where the pulley fits, so that its removal can be
        // seen. In the wrong places it must be absent, because the click itself is expected to add
        // it.
        if (fits)
            quest().add_task(StrCache("pulley"));
        hold("pulley");
        forget();
        click(place);
        if (fits) {
            EXPECT_EQ(host.calls, Strings{"sound insert_object"}) << place;
            EXPECT_EQ(tag("quest.24.pulley"), 1) << place;
            EXPECT_EQ(scene_state(24, "pulley"), 1) << place;
            EXPECT_FALSE(Quest::has_thing(StrCache("pulley"))) << place;
            EXPECT_EQ(zone(24, "pulley_place"), Zone::shown) << place;
            EXPECT_EQ(zone(24, "pulley_set"), Zone::active) << place;
            EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(pulley)"}) << place;
        } else {
            EXPECT_EQ(host.calls, Strings{"talk loc24_use_pulley_wrong"}) << place;
            EXPECT_EQ(signals->of("task_added"), Strings{"task_added(pulley)"}) << place;
            EXPECT_EQ(tag("quest.24.pulley"), 0) << place;
            EXPECT_TRUE(Quest::has_thing(StrCache("pulley"))) << place;
        }
        leave();
    }
}

TEST_F(Castle, TheChainHangsOnlyFromThePulley)
{
    visit(24);
    struct Use {
        const char* thing;
        const char* place;
        const char* talk;
    };
    // Without the pulley the chain gets the same answer in all three places. The uncut chains get
    // that answer at the pulley's place, but one of their own at the elevator and the drum.
    const Use before[] = {
        {"chain", "elevator", "loc24_use_elevator_chain_no_pulley"},
        {"chain", "drum", "loc24_use_elevator_chain_no_pulley"},
        {"chain", "pulley_place", "loc24_use_elevator_chain_no_pulley"},
        {"chains", "pulley_place", "loc24_use_elevator_chain_no_pulley"},
        {"chains", "elevator", "loc24_use_elevator_chains"},
        {"chains", "drum", "loc24_use_elevator_chains"},
    };
    for (const Use& use : before) {
        hold(use.thing);
        forget();
        click(use.place);
        EXPECT_EQ(host.calls, Strings{std::string("talk ") + use.talk}) << use.thing << " " << use.place;
        EXPECT_TRUE(Quest::has_thing(StrCache(use.thing))) << use.thing << " " << use.place;
    }
    EXPECT_EQ(tag("quest.24.chain"), 0);

    hold("pulley");
    click("pulley_place");
    hold("chains");
    forget();
    // With the pulley fitted, the uncut chains no longer hear that it is lacking but that they
    // will not do. The chain tag stays 0 until the cut chain is used.
    click("pulley_set");
    EXPECT_EQ(host.calls, Strings{"talk loc24_use_elevator_chains"});
    quest().add_task(StrCache("chain"));
    hold("chain");
    forget();
    click("elevator");
    EXPECT_EQ(host.calls, Strings{"sound insert_object"});
    EXPECT_EQ(tag("quest.24.chain"), 1);
    EXPECT_EQ(scene_state(24, "chain"), 1);
    EXPECT_FALSE(Quest::has_thing(StrCache("chain")));
    EXPECT_EQ(zone(24, "elevator"), Zone::shown);
    EXPECT_EQ(zone(24, "pulley_set"), Zone::shown);
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(chain)"});
}

TEST_F(Castle, TheSticksMakeHandlesAndThreeStonesFillTheBasket)
{
    visit(24);
    forget();
    click("basket");
    click("pulley_place");
    click("elevator");
    EXPECT_EQ(host.calls,
              (Strings{"talk loc24_click_basket", "talk loc24_click_pulley_place", "sound wood_creak",
                       "talk loc24_click_elevator"}));
    EXPECT_EQ(signals->of("task_added"), (Strings{"task_added(basket)", "task_added(pulley)", "task_added(chain)"}));

    quest().add_task(StrCache("handles"));
    hold("sticks");
    forget();
    click("drum");
    EXPECT_EQ(host.calls, Strings{"sound insert_object"});
    EXPECT_EQ(tag("quest.24.handles"), 1);
    EXPECT_EQ(zone(24, "handles_set"), Zone::active);
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(handles)"});

    // One stone a use: taking it empties the hand for the other two triggers.
    const char* const stones[] = {"quest.24.stone1", "quest.24.stone2", "quest.24.stone3"};
    // After round n the first n + 1 stones must be set: round 0 sets stone1 only, round 2
    // completes the basket. The stone is used up each time, so it has to be given and held again.
    for (int n = 0; n < 3; ++n) {
        hold("bigstone");
        forget();
        click("basket");
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(tag(stones[k]), k <= n ? 1 : 0) << n << " " << k;
        EXPECT_FALSE(Quest::has_thing(StrCache("bigstone"))) << n;
        EXPECT_EQ(host.calls,
                  n < 2 ? Strings{"sound wood_creak"} : (Strings{"sound wood_creak", "talk loc24_basket_full"}))
            << n;
    }
    EXPECT_EQ(zone(24, "basket"), Zone::shown);
    // The log was cleared at the start of the last round, so the removal of the task belongs to
    // the third stone.
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(basket)"});
    EXPECT_EQ(scene_state(24, "stone3"), 1);
}

TEST_F(Castle, ThePrizesOfMissionTwentyFourComeEveryTime)
{
    for (int n = 1; n <= 2; ++n) {
        forget();
        quest().post_event(StrCache("m24goldset"));
        quest().post_event(StrCache("m24dresserkey"));
        // The set's first piece sets its errand.
        Strings said{"sound take_thing", "sound take_thing", "talk loc24_take_dresserkey"};
        // On the first round the set's talk goes in at index 1, between the two sounds: piece, its
        // talk, dresser key, its talk. On the second round the list stays at three calls.
        if (n == 1)
            said.insert(said.begin() + 1, "talk common_goldset_given");
        EXPECT_EQ(host.calls, said) << n;
        EXPECT_EQ(pieces("goldset"), n);
        EXPECT_EQ(pieces("dresserkey"), n);
    }
}

// ---- The gold set -------------------------------------------------------------------------------

// The first piece sets the errand, its counter still far from the whole set; no later piece, nor the
// last, says it again.
TEST_F(Castle, TheFirstPieceOfTheGoldSetGivesItsTask)
{
    quest().post_event(StrCache("m24goldset"));
    EXPECT_EQ(pieces("goldset"), 1);
    EXPECT_EQ(host.talks(), Strings{"common_goldset_given"});
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(goldset)"});
    EXPECT_EQ(tag("quest.lorn_castle_global.tag0"), 1);
    // Takes the set close to its end, so that the two events below bring it to the 16 pieces that
    // make it whole. Neither the next to last piece nor the last may speak or add a task.
    give_pieces("goldset", 14);
    forget();
    quest().post_event(StrCache("m24goldset"));
    quest().post_event(StrCache("m24goldset"));
    EXPECT_EQ(pieces("goldset"), 16);
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(signals->of("task_added"), Strings{});

    // A piece in a room does it as well.
    new_game();
    // A fresh game is needed because lorn_castle_global.tag0 is already set in the old one, and
    // the first piece would pass without a word.
    start();
    visit(19);
    hold("dresserkey");
    click("dresser");
    click("zoom1_zone");
    forget();
    click("goldset1");
    EXPECT_EQ(host.talks(), Strings{"common_goldset_given"});
}

// A gift from anywhere, followed by a word of its own.
void giver(script::Script& s)
{
    // The talk follows the gift in the same trigger, so its place in the log shows whether the
    // answer to the set came before or after the giver went on.
    s.tail("giver").event(0, "gift").then({script::give("goldset"), script::say("after_gift")});
}

// Runs the giver next to the castle's script, so the piece comes from a script that knows nothing
// of the gold set's task.
class CastleGift : public Castle {
protected:
    Scripts scripts() const override { return {{"quest_script_part_d", &quest_script_part_d}, {"giver", &giver}}; }
};

TEST_F(CastleGift, TheSetIsAnsweredAtTheMomentOfTheGift)
{
    quest().post_event(StrCache("gift"));
    // common_goldset_given stands before after_gift, so the castle's script reacts inside the
    // giving and does not wait for the giver's trigger to end.
    EXPECT_EQ(host.talks(), (Strings{"common_goldset_given", "after_gift"}));
}

} // namespace
} // namespace tev
