// The secret rooms script as the player meets it: the way from room 13 and the king's curse,
// location 14 (the grandfather, the lake, the tombstone, the stone pile and the old coins), the
// prizes of rooms 22 and 23's own missions, location 22 (the banishment, the queen, the liana, the
// canal, the switch and Gabriel's cage), location 23 (the mother, the man, the trap and the
// gratings), location 26 (the star, the bulkhead and the queen's tasks), and the knapsack talks of
// the tail.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/scripts/questscripts.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using Strings = std::vector<std::string>;

// Runs one quest script over a fresh game and compares what it did with exact lists. The output
// lands in four logs: host.calls for talks, sounds and waits, signals for engine notices,
// screens->record for missions and moves, and changes for tag changes. A test brings the game to a
// state, empties the logs, clicks, enters or reports a win, and reads the logs back. The order
// inside one log is checked; the order between two logs is not. The derived fixtures add the visit
// to their room.
class SecretRooms : public test::ScriptScenario {
protected:
    // The name given here is the one the census test at the end uses to look up the script's
    // triggers.
    Scripts scripts() const override { return {{"quest_script_part_a", &quest_script_part_a}}; }
    // Rooms 3 and 21 change what the scroll says; the mirror lies in twelve fragments.
    void shape(test::ScenarioShape& s) const override
    {
        s.links = {{3, 21}};
        // Twelve matches the zones fragment1 to fragment12 of room 26. With eleven gathered a
        // knapsack click answers "common_not_full"; the twelfth lets the pieces be taken in hand.
        s.pieces = {{"mirrordebris", 12}};
    }
    void SetUp() override
    {
        // The base set-up runs before the trace is hung on quest(), and the trace is in place
        // before new_game and start, so a change raised while they run would be logged too.
        ScriptScenario::SetUp();
        // Every tag change, as "key=value", in the order the scripts made them.
        trace.add(quest(), "changes", [this](Quest*, QuestState*, int code, QuestData* data) {
            // The cast gives null for data of another type, and the code is tested as well before
            // m_tag is read. The value is taken at the moment of the notice, so a tag set to 1 and
            // back to 0 leaves two entries, "quest.22.banish_f=1" and "quest.22.banish_f=0".
            if (const auto* change = dynamic_cast<const QDTagChange*>(data); change && code == qc_tag_change)
                changes.push_back(change->m_tag->m_key + "=" + std::to_string(change->m_tag->value()));
        });
        new_game();
        start();
    }

    // Empties the four logs and nothing else: tags, tasks, the knapsack and the current room stay
    // as they are. Call it before the step whose output is compared, since the comparisons are of
    // whole lists.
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
        // The log is cleared after the hold, so the output of earlier steps is lost too and must
        // be checked before this call. The thing also counts as owned afterwards: tests that give
        // it in no other way still find it with has().
        hold(thing);
        clear_log();
    }
    // Gives the tasks in the order the profile stores them, and the comparisons depend on it: a
    // task added first must be listed first.
    Strings tasks() const
    {
        Strings out;
        for (StrCache task : profile.m_tasks)
            out.push_back(task.str());
        return out;
    }
    static bool has(const std::string& thing) { return Quest::has_thing(StrCache(thing)); }
    // A negative slot means the profile has no slot for the thing, which reads as 0 pieces. The
    // test must come before the cast, because a negative number turned into std::size_t would be a
    // huge index.
    int pieces(const std::string& thing) const
    {
        const int slot = profile.find_slot(StrCache(thing));
        return slot < 0 ? 0 : profile.m_slots[static_cast<std::size_t>(slot)].second;
    }
    // Reads the state of the scene's sprite, not the tag, so a check through it shows that a tag's
    // value reached the picture. The two names can differ: in room 14 the tag "quest.grandfather"
    // is seen as the field "grandfather_f".
    int field(int room, const std::string& name)
    {
        return screens->location(room).holder.sprite->state(StrCache(name));
    }
    // Builds the key of a zone's state, for example "quest.14.lake.state". The value is compared
    // with Zone::hidden, Zone::shown or Zone::active; the pointer tests expect "- default" for a
    // zone that is merely shown.
    int zone(int room, const std::string& name) { return tag("quest." + std::to_string(room) + "." + name + ".state"); }
    // Writes the state straight into the profile, in place of the trigger that would bring it
    // about in play. Tests point at the zone or click it right afterwards, without a new visit.
    void set_zone(int room, const std::string& name, int state)
    {
        profile.set_tag("quest." + std::to_string(room) + "." + name + ".state", state);
    }
    // Picks the mission runs out of the screens' record. "mission 1400 = 5" becomes "1400 = 5",
    // where the last number is the result: 5 for gs_win, 4 for gs_fail and 2 for gs_play.
    Strings missions() const
    {
        Strings out;
        for (const std::string& line : screens->record) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test. The prefix is eight characters long, which is where substr(8) begins;
            // lines such as "exit -1" are passed over.
            if (line.rfind("mission ", 0) == 0)
                out.push_back(line.substr(8));
        }
        return out;
    }

    // Holds changes of named tags. Zone states and the done tags of triggers do not turn up in the
    // compared lists: the big blast in room 14 makes "heap" active, yet its list has three
    // entries, none of them for the heap. Check those with zone() and tag().
    Strings changes;
};

// Fixes the names under which the script keeps its state. A trigger inserted in the middle of a
// room would renumber the ones after it, so their done tags would no longer mean the same thing in
// a saved game.
TEST_F(SecretRooms, ANewGameMakesTheKeysOfSavedGamesAndTheWayFollowsItsTag)
{
    // For each block of numbered triggers the highest number is in this list, such as
    // quest.14.tag14 and quest.26.tag40.
    for (const char* key :
         {"quest.way13to14", "quest.king_curse", "quest.14.submersion", "quest.14.tag14", "quest.22.talk_gabriel",
          "quest.22.tag14", "quest.tag0", "quest.tag1", "quest.secret_rooms_global.tag7", "quest.14.heap.state",
          "quest.22.crystal1.state", "quest.23.right_door_f", "quest.23.tag16", "quest.tag2", "quest.tag3",
          "quest.26.fragment12.state", "quest.26.disable_sound2", "quest.26.tag40"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    // The next number after each block must not exist. Room 14 ends at tag14, so a tag15 would
    // mean that a trigger was added there. Likewise the fragments stop at 12.
    for (const char* key : {"quest.14.tag15", "quest.22.tag15", "quest.secret_rooms_global.tag8", "quest.tag4",
                            "quest.23.tag17", "quest.26.tag41", "quest.26.fragment13.state"})
        EXPECT_EQ(profile.m_tags.count(key), 0u) << key;

    // Asked in both directions, because one tag closes the way whichever room is named first.
    EXPECT_FALSE(connected(13, 14));
    EXPECT_FALSE(connected(14, 13));
    EXPECT_TRUE(connected(13, 12)); // another way is not this tag's
    EXPECT_EQ(screens->map_scene->state(StrCache("lake_path_f")), 0);
    // The way is asked again with no start in between, so the answer comes from the tag as it
    // stands; the picture on the map is checked after the start below.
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
        // What the visit itself puts out is dropped here, so a test's first comparison begins with
        // its own first action.
        clear_log();
    }
};

// The cursor depends on the thing in hand as well as on the zone. Over the lake "frog2" promises a
// mission while "frog" gives the plain action cursor.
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

    // The pair holds the number of counted triggers and the number of those done. Comparing the
    // whole pair after both clicks shows that the talks moved neither.
    const auto before = completion();
    clear_log();
    click("grandfather");
    // The first click runs two talks, one that comes once and one that repeats; the second click
    // is left with the repeating one.
    EXPECT_EQ(host.talks(), (Strings{"loc14_click_grandfather1", "loc14_click_grandfather2"}));
    EXPECT_EQ(tasks(), Strings{"pipe"});
    clear_log();
    click("grandfather");
    EXPECT_EQ(host.talks(), Strings{"loc14_click_grandfather2"});
    EXPECT_EQ(tasks(), Strings{"pipe"});
    // Talks count for nothing.
    EXPECT_EQ(completion(), before);
}

// The tag "submersion" moves with the lake's won missions: at 0 the throw starts mission 1400, at
// 1 it starts 1401, and at 2 the lake no longer takes the pointer.
TEST_F(Location14, TheLakeMissionsComeInTurn)
{
    // A lost mission must leave everything open for another try: the progress tag and the done tag
    // tag10 both stay 0.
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
    // The frog is taken in hand anew for this throw, since a click with a held thing empties the
    // hand. Doing so also clears the log of the lost attempt.
    take_in_hand("frog2");
    click("lake");
    EXPECT_EQ(missions(), Strings{"1400 = 5"});
    EXPECT_EQ(host.talks(), Strings{"loc14_found_pipe"});
    EXPECT_TRUE(has("pipe"));
    EXPECT_EQ(tag("quest.14.submersion"), 1);
    EXPECT_EQ(zone(14, "lake"), Zone::active);
    // The win raised submersion to 1, which is what the next stage waits for. A single mission
    // line above and tag9 still at 0 show that the same click did not run on into that stage.
    EXPECT_EQ(tag("quest.14.tag10"), 1);
    EXPECT_EQ(tag("quest.14.tag9"), 0);

    take_in_hand("frog2");
    click("lake");
    EXPECT_EQ(missions(), Strings{"1401 = 5"});
    // The ring is a thing and a token at once, so the talk about finding it is followed by the two
    // talks that introduce a new token.
    EXPECT_EQ(host.talks(), (Strings{"loc14_found_ring", "common_new_token", "common_new_token2"}));
    EXPECT_TRUE(has("ring"));
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(ring)"});
    EXPECT_EQ(tag("quest.14.submersion"), 2);
    // With both prizes won the zone drops from active to shown, so a further throw cannot start a
    // third mission.
    EXPECT_EQ(zone(14, "lake"), Zone::shown);
    EXPECT_EQ(pointed("lake"), "- default");
}

TEST_F(Location14, TheDynamiteWaitsForThePipeThenCracksAndBlastsTheTombstone)
{
    // Both charges are refused while the grandfather is still without his pipe, and a refused
    // charge stays in the knapsack. After the pipe is handed over the same click uses the charge
    // up.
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

    // This click puts "pipe" on the task list so that its removal can be seen. Handing over the
    // pipe then leaves "remove_tombstone" as the sole task.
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
    // The tag "dynamite" goes through two values per charge: 1 then 3 for the small one, 2 then 4
    // for the big one. The tombstone follows last, with 3 for cracked here and 1 after the big
    // blast below.
    EXPECT_EQ(changes, (Strings{"quest.14.dynamite=1", "quest.14.dynamite=3", "quest.14.tombstone_f=3"}));
    EXPECT_EQ(calls("wait"), (Strings{"1500", "1000", "2000"}));
    EXPECT_EQ(calls("sound"), Strings{"explode"});
    EXPECT_EQ(host.talks(), Strings{"loc14_use_dynamite2_tombstone"});
    EXPECT_FALSE(has("dynamite2"));
    EXPECT_EQ(field(14, "tombstone_f"), 3);
    EXPECT_EQ(pointed("tombstone"), "tombstone action");
    // The crack does not open the heap. It becomes clickable with the second charge, when the
    // tombstone itself stops being so and the task goes.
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
    // An undecided mission ends with neither a reward nor a done trigger, so tag5 stays 0 and the
    // win can still be reported later.
    screens->set_mission_result(gs_play); // left undecided
    click("heap");
    EXPECT_EQ(host.talks(), Strings{"common_click_stone"});
    EXPECT_EQ(missions(), Strings{"1402 = 2"});
    EXPECT_EQ(tag("quest.14.tag5"), 0);

    leave();
    // The player stands in another room when the win comes in. The rewards must still reach room
    // 14's tags and zones, although that room is not the current one.
    visit(3);
    clear_log();
    // Taken before the win is reported, so that the check below can require a rise of exactly one:
    // the total stays the same and one more trigger is done.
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
    // The coins become clickable in the same step in which the heap stops being so.
    EXPECT_EQ(zone(14, "gold_coins"), Zone::active);
    EXPECT_EQ(completion(), std::make_pair(before.first, before.second + 1));

    clear_log();
    // Finding the necklace during the mission is an event of its own, keyed by mission and prize.
    // It brings its own talk and is independent of the talks that come with the win.
    quest().post_event(mission_key(1402, "necklace"));
    EXPECT_EQ(host.talks(), Strings{"loc14_take_necklace"});

    // Back to room 14, because the coins have to be pointed at and clicked in their own room.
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
    // No room is visited: the prize events arrive while the player is on the map. Their triggers
    // belong to no location, which is why their done tags are quest.tag0 and quest.tag1, without a
    // room number.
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
        // The medallion has to be in the knapsack before the visit, because entering without it
        // ends in banishment back to the map. The talks of lifting the curse are then cleared
        // away.
        give_pieces("medallion", 1);
        visit(22);
        clear_log();
    }
};

TEST_F(Location22, EveryShowingWithoutTheMedallionBanishesAndTheMapTellsTheCurseOnce)
{
    // The logs are not cleared before the visit. The exact lists below therefore also show that
    // starting the game and this direct write to the profile leave no entry in them.
    profile.set_tag("quest.trap", 1);
    visit(22);
    EXPECT_EQ(host.talks(), (Strings{"loc22_enter0", "loc22_enter", "map7"}));
    EXPECT_EQ(calls("sound"), Strings{"spell"});
    EXPECT_EQ(calls("wait"), (Strings{"1000", "300", "2000"}));
    // The exit is asked for, the same showing still raises the queen, then the map tells the curse.
    EXPECT_EQ(changes,
              (Strings{"quest.22.banish_f=1", "quest.22.banish_f=0", "quest.king_curse=1", "quest.queen=1",
                       "quest.king_curse=0"}));
    // The signal is the script's request to leave; the "exit -1" line in the record below shows
    // that the request was carried out.
    EXPECT_EQ(signals->of("exit_location"), Strings{"exit_location(-1)"});
    EXPECT_NE(std::find(screens->record.begin(), screens->record.end(), "exit -1"), screens->record.end());
    EXPECT_EQ(zone(22, "queen"), Zone::active);
    EXPECT_EQ(tasks(), Strings{"king_curse"});

    // Again: banished again; the queen is raised once.
    clear_log();
    // No leave() is needed before this visit, since the banishment has already taken the player
    // out of the room.
    visit(22);
    EXPECT_EQ(host.talks(), (Strings{"loc22_enter0", "loc22_enter", "map7"}));
    // The same list as the first time without "quest.queen=1": raising the queen is done once,
    // while the banishment repeats. king_curse goes up and back down again, so a later showing of
    // the map finds it at 0.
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
    // Added by hand in place of an earlier banishment, so that lifting the curse has a task to
    // remove.
    quest().add_task(StrCache("king_curse"));
    EXPECT_FALSE(connected(22, 26));
    give_pieces("medallion", 1);
    clear_log();
    visit(22);
    EXPECT_EQ(host.talks(), (Strings{"loc22_enter", "loc22_enter1"}));
    EXPECT_EQ(calls("wait"), (Strings{"1000", "300", "2000", "2000"}));
    // banish_f still goes to 1 and back with the medallion in hand. The difference comes after it:
    // the way to room 26 opens and king_curse is not touched.
    EXPECT_EQ(
        changes,
        (Strings{"quest.22.banish_f=1", "quest.22.banish_f=0", "quest.way22to26=1", "quest.kill_king_progress=1"}));
    EXPECT_EQ(tasks(), Strings{});
    EXPECT_EQ(signals->of("exit_location"), Strings{});
    EXPECT_TRUE(connected(22, 26));
    EXPECT_EQ(tag("quest.queen"), 0); // no trap laid yet

    clear_log();
    // The player was not sent out this time, so the room has to be left before it can be shown
    // again. The second showing is silent, with no talks and no waits.
    leave();
    visit(22);
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(calls("wait"), Strings{});
}

TEST_F(Location22, TheQueensMissionGivesTheCrownAndChangesHerCursor)
{
    enter_lifted();
    // No trap has been laid in this test, so the entry did not raise the queen. She is made
    // clickable by hand.
    set_zone(22, "queen", Zone::active);
    EXPECT_EQ(pointed("queen"), "queen mission");
    EXPECT_EQ(pointed("king"), "king tell");

    // A loss gives no crown, and the next click starts the same talk and mission over again.
    screens->set_mission_result(gs_fail);
    click("queen");
    EXPECT_EQ(host.talks(), Strings{"loc22_click_queen1"});
    EXPECT_EQ(missions(), Strings{"2201 = 4"});
    EXPECT_EQ(tag("quest.22.crown"), 0);

    screens->set_mission_result(gs_win);
    clear_log();
    click("queen");
    // Three talks from one click: the one before the mission, the one for the win, and the one she
    // repeats from then on. The win changes the state while the click is still being handled, and
    // the repeating talk already answers to the new state.
    EXPECT_EQ(host.talks(), (Strings{"loc22_click_queen1", "loc22_win_queen", "loc22_click_queen2"}));
    // The crystal is given from its own zone, which is hidden in the same step, so the piece
    // cannot be picked up a second time.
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
    // In play the switch makes the cage clickable; here it is set directly.
    set_zone(22, "cage", Zone::active);
    EXPECT_EQ(pointed("cage"), "cage tell");
    click("cage");
    EXPECT_EQ(host.talks(), Strings{"loc22_click_gabriel1"});
    EXPECT_EQ(tasks(), Strings{"free_gabriel"});
    // The cursor changes from "tell" to "action" after the first talk, because further clicks
    // merely try the closed lock.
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
    // The scene's gabriel_f is not in this list although it reads 1 below: it shows the tag
    // quest.gabriel, whose key carries no room number.
    EXPECT_EQ(changes, (Strings{"quest.22.cage_f=1", "quest.gabriel=1"}));
    EXPECT_EQ(field(22, "cage_f"), 1);
    EXPECT_EQ(field(22, "gabriel_f"), 1);
    EXPECT_EQ(zone(22, "cage"), Zone::shown);
    // The cage uses the keys up, unlike the left lock in room 23, which leaves them in the
    // knapsack.
    EXPECT_FALSE(has("bunchkeys"));
    // Pip freed, the way home is the errand left.
    EXPECT_EQ(tasks(), Strings{"go_home"});
}

TEST_F(Location22, TheKeysBeforeAnyTalkStillFreeGabriel)
{
    enter_lifted();
    set_zone(22, "cage", Zone::active);
    take_in_hand("bunchkeys");
    click("cage");
    // The use of the keys makes up for the talk that was skipped: the first talk is said and then
    // the one for the keys. The task "free_gabriel" is not left behind.
    EXPECT_EQ(host.talks(), (Strings{"loc22_click_gabriel1", "loc22_use_bunchkeys_gabriel"}));
    EXPECT_EQ(tag("quest.gabriel"), 1);
    // The tag stays 0 even though the first talk was said, so it cannot be read as a record that
    // the talk was heard.
    EXPECT_EQ(tag("quest.22.talk_gabriel"), 0);
    EXPECT_EQ(tasks(), Strings{"go_home"});
}

// The wear is counted in quest.use_scissors_count. The key has no room number, and the liana of
// room 23 raises the same count, so cuts in either room add up.
TEST_F(Location22, TheScissorsLastFourCuts)
{
    enter_lifted();
    EXPECT_EQ(pointed("liana"), "liana action");
    hold("scissors");
    EXPECT_EQ(pointed("liana"), "liana mission");
    for (int before = 0; before < 4; ++before) {
        SCOPED_TRACE(before);
        // One won cut takes the liana out of use, so each pass sets the count and makes the zone
        // active again. With 0, 1 and 2 before the cut the count becomes 1, 2 and 3 and the
        // scissors stay; with 3 it becomes 4 and they are gone.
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
    // The shield in the scene is where the piece came from. It goes into the knapsack under the
    // name "weapons", not under its own.
    EXPECT_EQ(zone(22, "shield"), Zone::hidden);
    EXPECT_TRUE(has("weapons"));
}

TEST_F(Location22, TheSunGlassBallOnTheKingOrTheQueen)
{
    enter_lifted();
    // Using the ball on either of the two must have the same effect. The first pass changes the
    // zones, the progress, the knapsack and the tasks, so each pass puts them back before it
    // clicks.
    for (const char* target : {"king", "queen"}) {
        SCOPED_TRACE(target);
        set_zone(22, "king", Zone::active);
        set_zone(22, "queen", Zone::active);
        set_zone(22, "switcher", Zone::shown);
        profile.set_tag("quest.kill_king_progress", 2);
        give_pieces("scroll", 1);
        // The list is replaced as a whole, so the result shows that both tasks were removed and
        // "find_gabriel" was added.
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
        // The progress moves from 2, the value the heap mission in room 14 leaves, to 3.
        EXPECT_EQ(tag("quest.kill_king_progress"), 3);
        EXPECT_EQ(field(22, "light"), 1);
    }
}

TEST_F(Location22, TheSwitchOpensTheWallAndTheCanalGivesTheGoldNeedle)
{
    enter_lifted();
    set_zone(22, "switcher", Zone::active);
    // The task is given by the sun glass ball in play. It is added here to show that opening the
    // wall removes it.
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
    // The canal's talk depends on the queen's third task: the first with the tag at 0, the second
    // with it at 1. The log is not cleared between the two clicks, so one list holds both answers.
    profile.set_tag("quest.queen_task3", 1);
    click("canal");
    EXPECT_EQ(host.talks(), (Strings{"loc22_click_canal1", "loc22_click_canal2"}));

    // Either frog will do for the canal, whereas the lake in room 14 shows the mission cursor for
    // "frog2" but not for "frog".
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

// ---- The prizes of room 23's own mission --------------------------------------------------------

TEST_F(SecretRooms, ThePrizesOfRoom23EachGiveAPieceOfTheWeapons)
{
    clear_log();
    quest().post_event(mission_key(23, "weapon1"));
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(pieces("weapons"), 1);
    // The log is left uncleared, so the empty list of talks below covers both prizes. The pieces
    // add up from 1 to 2 in the one thing "weapons".
    quest().post_event(mission_key(23, "weapon2"));
    EXPECT_EQ(pieces("weapons"), 2);
    EXPECT_EQ(host.talks(), Strings{});
    // The numbers go on from room 22's prizes, which hold quest.tag0 and quest.tag1: triggers
    // outside a room share one numbering throughout the script.
    EXPECT_EQ(tag("quest.tag2"), 1);
    EXPECT_EQ(tag("quest.tag3"), 1);
}

// ---- Location 23 --------------------------------------------------------------------------------

class Location23 : public SecretRooms {
protected:
    void SetUp() override
    {
        SecretRooms::SetUp();
        visit(23);
        clear_log();
    }
    // A new game, shown again: each case of a table starts afresh.
    void again()
    {
        // The room is left before the new game begins, because the previous case ended inside it.
        // The rest repeats the set-up, so each case starts from the default tags, an empty log and
        // a first visit.
        leave();
        new_game();
        start();
        visit(23);
        clear_log();
    }
};

TEST_F(Location23, TheMotherSpeaksAloneTwiceAndGivesTheHomeKeyOnce)
{
    EXPECT_EQ(pointed("mother"), "mother tell");
    // The mother can be pointed at but is not in this list, so the glint gives no sign of her.
    EXPECT_EQ(glint_zones(), (Strings{"liana", "right_lock", "left_lock"}));
    click("mother");
    EXPECT_EQ(host.talks(), Strings{"loc23_click_mother1"});
    EXPECT_FALSE(has("homekey"));
    clear_log();
    click("mother");
    EXPECT_EQ(host.talks(), Strings{"loc23_click_mother2"});
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(pieces("homekey"), 1);
    // From the third click on she repeats one talk. Two passes show that it does repeat, and the
    // count of one key piece shows that the second talk's gift does not.
    for (int n = 0; n < 2; ++n) {
        clear_log();
        click("mother");
        EXPECT_EQ(host.talks(), Strings{"loc23_click_mother3"});
    }
    EXPECT_EQ(pieces("homekey"), 1);
    EXPECT_EQ(tag("quest.23.tag1"), 1);
    EXPECT_EQ(tag("quest.23.tag2"), 1);
}

TEST_F(Location23, TheKeysOpenTheLeftDoorAndThePassageWalksIntoTheTrap)
{
    click("left_lock");
    EXPECT_EQ(calls("sound"), Strings{"open_fail_heavy"});
    EXPECT_EQ(host.talks(), Strings{"loc23_click_lock"});
    take_in_hand("homekey");
    click("right_lock");
    EXPECT_EQ(calls("sound"), Strings{"unlock_fail"});
    EXPECT_EQ(host.talks(), Strings{"common_use_wrong_key"});

    take_in_hand("bunchkeys");
    click("right_lock");
    EXPECT_EQ(calls("sound"), Strings{"unlock_fail"});
    // While the left door is closed a second talk follows the refusal. Once that door is open the
    // same attempt, made again below, brings the first talk alone.
    EXPECT_EQ(host.talks(), (Strings{"loc23_use_bunchkeys_right_lock", "loc23_use_bunchkeys_right_lock2"}));
    take_in_hand("bunchkeys");
    click("left_lock");
    EXPECT_EQ(calls("sound"), Strings{"unlock_door"});
    EXPECT_EQ(calls("wait"), Strings{"2000"});
    EXPECT_EQ(zone(23, "left_lock"), Zone::shown);
    EXPECT_EQ(zone(23, "left_pass"), Zone::active);
    EXPECT_EQ(field(23, "left_door_f"), 1);
    // The keys are taken in hand before each attempt because the click empties the hand; they stay
    // in the knapsack throughout.
    take_in_hand("bunchkeys");
    click("right_lock");
    EXPECT_EQ(host.talks(), Strings{"loc23_use_bunchkeys_right_lock"}); // the left door is open now
    EXPECT_TRUE(has("bunchkeys"));

    // A held thing would change the cursor, so the hand is emptied before the passage is expected
    // to show "move".
    quest().drop_thing();
    EXPECT_EQ(pointed("left_pass"), "left_pass move");
    EXPECT_EQ(pointed("man"), "- default");
    clear_log();
    click("left_pass");
    EXPECT_EQ(calls("sound"), Strings{"foot_steps"});
    EXPECT_EQ(calls("wait"), (Strings{"1300", "3300"}));
    EXPECT_EQ(host.talks(), Strings{"loc23_trap"});
    // Walking in changes a single named tag. The scene's trap_f follows that tag, while the
    // passage and the man change places as zones: one becomes shown, the other active.
    EXPECT_EQ(changes, Strings{"quest.trap=1"});
    EXPECT_EQ(field(23, "trap_f"), 1);
    EXPECT_EQ(zone(23, "left_pass"), Zone::shown);
    EXPECT_EQ(zone(23, "man"), Zone::active);

    // The man: a weapon on the first click, and the same click runs his talk too.
    EXPECT_EQ(pointed("man"), "man tell");
    clear_log();
    click("man");
    EXPECT_EQ(host.talks(), (Strings{"loc23_click_man1", "loc23_click_man2"}));
    EXPECT_EQ(calls("wait"), Strings{"800"});
    EXPECT_EQ(pieces("weapons"), 1);
    EXPECT_EQ(tasks(), Strings{"free_man"});
    clear_log();
    click("man");
    EXPECT_EQ(host.talks(), Strings{"loc23_click_man2"});
    // The second click repeats the talk but gives no second weapon, and the task is not listed
    // twice.
    EXPECT_EQ(pieces("weapons"), 1);
    EXPECT_EQ(tasks(), Strings{"free_man"});
}

TEST_F(Location23, AGratingClickedSaysWhatTheTrapLeft)
{
    // Trap 1 has a talk of its own. Trap 0, before the walk into it, and trap 2, after the left
    // grating is cut, share the other talk.
    const std::pair<int, const char*> cases[] = {
        {0, "loc23_click_grating_alt"}, {1, "loc23_click_grating"}, {2, "loc23_click_grating_alt"}};
    set_zone(23, "left_grating", Zone::active);
    set_zone(23, "right_grating", Zone::active);
    for (const auto& [trap, talk] : cases) {
        for (const char* grating : {"left_grating", "right_grating"}) {
            SCOPED_TRACE(std::string(grating) + " " + std::to_string(trap));
            profile.set_tag("quest.trap", trap);
            clear_log();
            click(grating);
            EXPECT_EQ(calls("sound"), Strings{"open_fail_heavy"});
            EXPECT_EQ(calls("wait"), Strings{"600"});
            EXPECT_EQ(host.talks(), Strings{talk});
        }
    }
}

TEST_F(Location23, TheWeldingApparatusNeedsItsBattery)
{
    // The first showing with the apparatus: the gratings can be worked, the others rest.
    give_pieces("weldingapparatus", 1);
    // The zones change on entering, not when the apparatus is given, so the room is left and shown
    // again. tag0 marks that entry as done.
    leave();
    visit(23);
    EXPECT_EQ(zone(23, "man"), Zone::shown);
    EXPECT_EQ(zone(23, "mother"), Zone::shown);
    EXPECT_EQ(zone(23, "right_lock"), Zone::active); // the queen's keys are refused there
    EXPECT_EQ(zone(23, "left_lock"), Zone::active);
    EXPECT_EQ(zone(23, "left_grating"), Zone::active);
    EXPECT_EQ(zone(23, "right_grating"), Zone::active);
    EXPECT_EQ(tag("quest.23.tag0"), 1);

    hold("weldingapparatus");
    // The cursor goes by the thing in hand alone: it promises a mission although the battery is
    // still lacking. The click is what refuses, and the apparatus is kept.
    EXPECT_EQ(pointed("left_grating"), "left_grating mission");
    for (const char* grating : {"left_grating", "right_grating"}) {
        take_in_hand("weldingapparatus");
        click(grating);
        EXPECT_EQ(host.talks(), Strings{"loc23_fail_weldingapparatus"}) << grating;
        EXPECT_EQ(missions(), Strings{}) << grating;
    }
    EXPECT_TRUE(has("weldingapparatus"));

    // With the battery in the knapsack the same click starts the mission, 2301 for the left
    // grating and 2302 for the right. Losing it leaves both gratings active and brings no talk.
    give_pieces("battery3", 1);
    screens->set_mission_result(gs_fail);
    for (const auto& [grating, mission] :
         {std::pair{"left_grating", "2301 = 4"}, std::pair{"right_grating", "2302 = 4"}}) {
        take_in_hand("weldingapparatus");
        click(grating);
        EXPECT_EQ(missions(), Strings{mission});
        EXPECT_EQ(host.talks(), Strings{});
    }
    EXPECT_EQ(zone(23, "left_grating"), Zone::active);
    EXPECT_EQ(zone(23, "right_grating"), Zone::active);
}

// The tools may go only when both gratings are cut. Trying both orders shows that the removal
// depends on the other grating's state and is not tied to one side.
TEST_F(Location23, TheApparatusAndTheBatteryGoWithTheSecondGratingInEitherOrder)
{
    const Strings orders[] = {{"left_grating", "right_grating"}, {"right_grating", "left_grating"}};
    for (const Strings& order : orders) {
        SCOPED_TRACE(order.front() + " first");
        again();
        profile.set_tag("quest.trap", 1);
        quest().add_task(StrCache("free_man"));
        quest().add_task(StrCache("free_mother"));
        set_zone(23, "left_grating", Zone::active);
        set_zone(23, "right_grating", Zone::active);
        give_pieces("battery3", 1);
        for (std::size_t n = 0; n < order.size(); ++n) {
            const bool left = order[n] == "left_grating";
            take_in_hand("weldingapparatus");
            click(order[n]);
            EXPECT_EQ(missions(), Strings{left ? "2301 = 5" : "2302 = 5"});
            // At n == 0 one grating is still closed, so the apparatus and the battery must remain.
            // At n == 1 the work is done and both are gone.
            EXPECT_EQ(has("weldingapparatus"), n == 0);
            EXPECT_EQ(has("battery3"), n == 0);
            EXPECT_EQ(zone(23, order[n]), Zone::shown);
            if (left) {
                EXPECT_EQ(calls("wait"), Strings{"4000"});
                EXPECT_EQ(host.talks(), Strings{"loc23_use_weldingapparatus_left_grating"});
                // The left grating frees the man and moves the trap from 1 to 2. The right one
                // frees the mother and leaves the trap alone, so trap_f reads 2 at the end in
                // either order.
                EXPECT_EQ(tag("quest.trap"), 2);
            } else {
                EXPECT_EQ(calls("wait"), Strings{"4500"});
                EXPECT_EQ(host.talks(), Strings{"loc23_use_weldingapparatus_right_grating1"});
                EXPECT_EQ(calls("sound"), Strings{"take_thing"});
                EXPECT_EQ(pieces("crystal3"), 1);
                EXPECT_EQ(tag("quest.mother"), 1);
                EXPECT_EQ(field(23, "mother_f"), 1);
                EXPECT_EQ(field(23, "right_door_f"), 1);
            }
        }
        EXPECT_EQ(tasks(), Strings{});
        EXPECT_EQ(field(23, "trap_f"), 2);
    }
}

TEST_F(Location23, TheLianaGivesTwoWeaponsAndTheFourthCutWearsTheScissorsOut)
{
    hold("scissors");
    EXPECT_EQ(pointed("liana"), "liana mission");
    quest().drop_thing();
    clear_log();
    click("liana");
    EXPECT_EQ(host.talks(), Strings{"loc23_click_lians"});
    for (int before = 0; before < 4; ++before) {
        SCOPED_TRACE(before);
        profile.set_tag("quest.use_scissors_count", before);
        set_zone(23, "liana", Zone::active);
        set_zone(23, "weapons", Zone::shown);
        // This sets the count and does not add to it: the pass before left 2 pieces, and each pass
        // must end with 2 again. The zones are put back for the same reason.
        give_pieces("weapons", 0);
        take_in_hand("scissors");
        click("liana");
        EXPECT_EQ(missions(), Strings{"2300 = 5"});
        EXPECT_EQ(tag("quest.use_scissors_count"), before + 1);
        EXPECT_EQ(has("scissors"), before + 1 < 4);
        // Two pieces are given, as the two signals below show, but the pick-up sound plays once.
        EXPECT_EQ(calls("sound"), (Strings{"scissors3", "take_thing"}));
        EXPECT_EQ(calls("wait"), Strings{"3000"});
        EXPECT_EQ(pieces("weapons"), 2);
        EXPECT_EQ(signals->of("thing_given").size(), 2u);
        EXPECT_EQ(zone(23, "liana"), Zone::shown);
        EXPECT_EQ(zone(23, "weapons"), Zone::hidden);
    }
    EXPECT_EQ(field(23, "liana_f"), 1);
}

// ---- Location 26 --------------------------------------------------------------------------------

class Location26 : public SecretRooms {
protected:
    void SetUp() override
    {
        SecretRooms::SetUp();
        visit(26);
        clear_log();
    }
    // Shown again, room 23 opened: the first entry is over.
    void entered()
    {
        // room_opened gives back a reference, so this marks room 23 as opened. The first-entry
        // scene waits for that mark, which is why the room is left and shown again before the log
        // is cleared.
        profile.room_opened(23) = true;
        leave();
        visit(26);
        clear_log();
    }
    void again()
    {
        // Room 23 is not marked as opened here, so a case that needs the first entry must bring it
        // about itself.
        leave();
        new_game();
        start();
        visit(26);
        clear_log();
    }
};

TEST_F(Location26, BeforeRoom23IsOpenedTheQueenSaysOneThingAndTheMirrorWaits)
{
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(tasks(), Strings{});
    // The mirror's place and its fragments are drawn but cannot be clicked yet. The first entry
    // after room 23 was opened makes them active.
    EXPECT_EQ(zone(26, "mirror_place"), Zone::shown);
    EXPECT_EQ(zone(26, "fragment1"), Zone::shown);
    EXPECT_EQ(pointed("queen"), "queen tell");
    for (int n = 0; n < 2; ++n) {
        clear_log();
        click("queen");
        EXPECT_EQ(host.talks(), Strings{"loc26_click_queen"});
    }
    EXPECT_EQ(tag("quest.26.tag13"), 0);
}

TEST_F(Location26, TheFirstEntryAndTheTrapCanActOnTheSameShowing)
{
    profile.room_opened(23) = true;
    // With both conditions met before the visit, two entry triggers fire on one showing. The list
    // below fixes their order: the mirror task first, then the queen's rising.
    profile.set_tag("quest.trap", 1);
    leave();
    clear_log();
    visit(26);
    EXPECT_EQ(host.talks(), Strings{"loc26_enter"});
    EXPECT_EQ(calls("wait"), Strings{"500"});
    EXPECT_EQ(changes, (Strings{"quest.26.task1=1", "quest.queen=1"}));
    EXPECT_EQ(tasks(), Strings{"mirror"});
    EXPECT_EQ(field(26, "task1"), 1);
    EXPECT_EQ(field(26, "queen_f"), 1);
    EXPECT_EQ(zone(26, "mirror_place"), Zone::active);
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(zone(26, "fragment" + std::to_string(n)), Zone::active) << n;
    // The queen leaves her bed in this step: she can no longer be clicked, and the bed can.
    EXPECT_EQ(zone(26, "queen"), Zone::shown);
    EXPECT_EQ(zone(26, "bed"), Zone::active);

    leave();
    clear_log();
    visit(26);
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(changes, Strings{});
}

TEST_F(Location26, TheQueenTalksByHerTasks)
{
    struct Case {
        int task1, task2, task3, task4;
        Strings talks;
    };
    const std::string last = "loc26_click_queen_task_last";
    // A task tag is 1 while the task is open and 2 when it is done. The fourth at 2 gives a single
    // closing talk. Otherwise the first task still at 1 chooses the talk: in {2, 1, 1, 1} it is
    // the second, although the third and fourth are open too. With none open she says the last
    // talk alone.
    const Case cases[] = {
        {1, 0, 0, 2, {"loc26_click_queen_after_task"}},  {1, 1, 1, 1, {"loc26_click_queen_task1", last}},
        {2, 1, 1, 1, {"loc26_click_queen_task2", last}}, {2, 2, 1, 1, {"loc26_click_queen_task3", last}},
        {2, 2, 2, 1, {"loc26_click_queen_task4", last}}, {2, 2, 2, 0, {last}},
    };
    // Without this the queen would give the one talk she has before room 23 is opened, whatever
    // the task tags say.
    profile.room_opened(23) = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.talks.front());
        profile.set_tag("quest.26.task1", c.task1);
        profile.set_tag("quest.26.task2", c.task2);
        // The third task's tag has no room number in its key, because room 22's canal reads it as
        // well.
        profile.set_tag("quest.queen_task3", c.task3);
        profile.set_tag("quest.26.task4", c.task4);
        clear_log();
        click("queen");
        EXPECT_EQ(host.talks(), c.talks);
    }
}

TEST_F(Location26, TheStarIsAToken)
{
    QDGetAllZones query;
    quest().process(qc_get_all_zones, &query);
    const auto star = std::find_if(query.m_zones.begin(), query.m_zones.end(),
                                   [](const Zone* zone) { return zone->m_name == "star"; });
    // An assertion that stops the test, because the iterator is dereferenced on the next line.
    ASSERT_NE(star, query.m_zones.end());
    // The hint is compared with the name in the game data, not with a fixed text, so the test
    // holds whatever the star is called there.
    EXPECT_EQ((*star)->m_hint, GameData::cargo(StrCache("star")).m_name);
    EXPECT_EQ(pointed("star"), "star take");

    click("star");
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(star)"});
    EXPECT_EQ(zone(26, "star"), Zone::hidden);
    EXPECT_EQ(tag("quest.26.tag0"), 1);
}

TEST_F(Location26, OnlyTheQueenNeverGlints)
{
    entered();
    // Made active by hand so that it belongs in the list without playing through the chains. The
    // comparison is of order too: it stands before the fragments.
    set_zone(26, "bulkhead_open", Zone::active);
    Strings expected{"star", "mirror_place", "bulkhead_open"};
    for (int n = 1; n <= 12; ++n)
        expected.push_back("fragment" + std::to_string(n));
    EXPECT_EQ(glint_zones(), expected);
}

TEST_F(Location26, TheBedWaitsForTheMansGrating)
{
    set_zone(26, "bed", Zone::active);
    // Trap 1 means that the man is still caught: the bed answers with a refusal and stays
    // clickable. At 2 it moves aside and frees the chains below it.
    profile.set_tag("quest.trap", 1);
    click("bed");
    EXPECT_EQ(host.talks(), Strings{"loc26_click_bed_fail"});
    EXPECT_EQ(zone(26, "bed"), Zone::active);
    EXPECT_EQ(tag("quest.26.bed_f"), 0);

    profile.set_tag("quest.trap", 2);
    clear_log();
    click("bed");
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(calls("sound"), Strings{"stone_move"});
    EXPECT_EQ(calls("wait"), Strings{"500"});
    EXPECT_EQ(field(26, "bed_f"), 1);
    EXPECT_EQ(zone(26, "bed"), Zone::shown);
    EXPECT_EQ(zone(26, "bulkhead_chains"), Zone::active);
}

// With every other trigger of the location done, the raising of the queen alone makes the room
// worth a visit, and only once the man's grating is open.
TEST_F(Location26, TheQueenRaisedIsPendingOnlyWhileTheTrapIsTwo)
{
    // Marks the triggers 0 to 40 as done except 14, so the answer of usable depends on that one.
    for (int n = 0; n <= 40; ++n) {
        if (n != 14)
            profile.set_tag("quest.26.tag" + std::to_string(n), 1);
    }
    const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& [trap, pending] : cases) {
        profile.set_tag("quest.trap", trap);
        EXPECT_EQ(usable(26), pending) << trap;
    }
    // The trap is still 2 from the last case. Once the trigger is done the same state no longer
    // makes the room worth a visit. Note that the trigger itself already fires at trap 1, as the
    // test of the first entry shows; being pending is the stricter condition.
    profile.set_tag("quest.26.tag14", 1);
    EXPECT_FALSE(usable(26));
}

TEST_F(Location26, TheChainsTheBulkheadAndTheFightBehindIt)
{
    set_zone(26, "bulkhead_chains", Zone::active);
    click("bulkhead_chains");
    EXPECT_EQ(calls("sound"), Strings{"clank"});
    EXPECT_EQ(host.talks(), Strings{"loc26_click_bulkhead_chains"});
    hold("metalscissors");
    EXPECT_EQ(pointed("bulkhead_chains"), "bulkhead_chains mission");
    take_in_hand("metalscissors");
    click("bulkhead_chains");
    EXPECT_EQ(missions(), Strings{"2603 = 5"});
    // The metal scissors are not used up, unlike the ordinary pair, which wears out at the fourth
    // cut.
    EXPECT_TRUE(has("metalscissors"));
    EXPECT_EQ(zone(26, "bulkhead_chains"), Zone::shown);
    EXPECT_EQ(zone(26, "bulkhead_closed"), Zone::active);
    EXPECT_EQ(field(26, "bulkhead_f"), 1);

    // With a thing in hand the open bulkhead shows "action" in place of "mission_move", so the
    // hand is emptied before the cursor is checked.
    quest().drop_thing();
    clear_log();
    click("bulkhead_closed");
    EXPECT_EQ(calls("sound"), Strings{"open_heavy"});
    EXPECT_EQ(calls("wait"), Strings{"300"});
    EXPECT_EQ(zone(26, "bulkhead_closed"), Zone::shown);
    EXPECT_EQ(zone(26, "bulkhead_open"), Zone::active);
    EXPECT_EQ(field(26, "bulkhead_f"), 2);
    EXPECT_EQ(pointed("bulkhead_open"), "bulkhead_open mission_move");
    hold("metalscissors");
    EXPECT_EQ(pointed("bulkhead_open"), "bulkhead_open action");
    quest().drop_thing();

    // Lost: the sound stays off.
    screens->set_mission_result(gs_fail);
    clear_log();
    click("bulkhead_open");
    EXPECT_EQ(missions(), Strings{"2602 = 4"});
    EXPECT_EQ(tag("quest.26.disable_sound2"), 1);
    EXPECT_EQ(field(26, "disable_sound2"), 1);
    EXPECT_EQ(zone(26, "bulkhead_open"), Zone::active);

    // Won from another room.
    screens->set_mission_result(gs_play);
    click("bulkhead_open");
    leave();
    visit(3);
    clear_log();
    win(2602);
    EXPECT_EQ(tag("quest.26.disable_sound2"), 0);
    EXPECT_EQ(zone(26, "bulkhead_open"), Zone::shown);
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(pieces("crystal4"), 1);
    EXPECT_EQ(tag("quest.26.tag23"), 1);

    // The crystal piece was already counted with the win. The prize's own event is posted after it
    // and brings the talk.
    quest().post_event(mission_key(2602, "crystal"));
    EXPECT_EQ(host.talks(), Strings{"loc26_take_crystal"});
}

TEST_F(Location26, TheMirrorWantsTheGlueAndEveryFragment)
{
    // The fragments become clickable with the first entry, so that has to be over before they can
    // be gathered.
    entered();
    EXPECT_EQ(pointed("fragment1"), "fragment1 take");
    for (int n = 1; n <= 11; ++n)
        click("fragment" + std::to_string(n));
    EXPECT_EQ(pieces("mirrordebris"), 11);
    EXPECT_EQ(zone(26, "fragment11"), Zone::hidden);
    // Not complete: the knapsack does not let it be taken in hand.
    clear_log();
    // click_thing goes through the knapsack, which refuses an incomplete thing. hold() would skip
    // the question this step asks.
    click_thing("mirrordebris");
    EXPECT_EQ(host.talks(), Strings{"common_not_full"});
    EXPECT_EQ(pointed("mirror_place"), "mirror_place action");

    click("fragment12");
    EXPECT_EQ(pieces("mirrordebris"), 12);
    clear_log();
    click_thing("mirrordebris");
    EXPECT_EQ(quest().m_state.m_held_thing, StrCache("mirrordebris"));
    // The whole mirror is in hand, but without the glue the cursor stays "action". Here the cursor
    // checks the same condition as the click, which then refuses and keeps the pieces.
    EXPECT_EQ(pointed("mirror_place"), "mirror_place action");
    clear_log();
    click("mirror_place");
    EXPECT_EQ(host.talks(), Strings{"loc26_fail_mirrordebris_mirror_place"});
    EXPECT_EQ(missions(), Strings{});
    EXPECT_EQ(pieces("mirrordebris"), 12);

    take_in_hand("glue");
    click("mirror_place");
    EXPECT_FALSE(has("glue"));
    EXPECT_EQ(field(26, "glue_f"), 1);
    hold("mirrordebris");
    EXPECT_EQ(pointed("mirror_place"), "mirror_place mission");
    hold("glue");
    // The glue is already on, so taking it in hand again no longer promises anything at this
    // place.
    EXPECT_EQ(pointed("mirror_place"), "mirror_place action");

    // The first talk comes before the mission and is said on each try. Losing keeps task1 at 1 and
    // the pieces in the knapsack, so the next attempt can follow directly.
    screens->set_mission_result(gs_fail);
    take_in_hand("mirrordebris");
    click("mirror_place");
    EXPECT_EQ(host.talks(), Strings{"loc26_use_mirrordebris_mirror_place0"});
    EXPECT_EQ(missions(), Strings{"2600 = 4"});
    EXPECT_EQ(tag("quest.26.task1"), 1);

    screens->set_mission_result(gs_win);
    take_in_hand("mirrordebris");
    click("mirror_place");
    EXPECT_EQ(host.talks(), (Strings{"loc26_use_mirrordebris_mirror_place0", "loc26_use_mirrordebris_mirror_place"}));
    EXPECT_EQ(calls("wait"), Strings{"1500"});
    EXPECT_FALSE(has("mirrordebris"));
    EXPECT_EQ(zone(26, "mirror_place"), Zone::shown);
    // The win closes one task and opens the next in the same step: task1 goes to 2 and task2 to 1.
    EXPECT_EQ(field(26, "task1"), 2);
    EXPECT_EQ(field(26, "task2"), 1);
    EXPECT_EQ(tasks(), Strings{"strange_thing"});
}

TEST_F(Location26, ThePendulumComesOnlyAfterTheMirror)
{
    // The pendulum is accepted at exactly 1, so both the value before it and the one after it are
    // refused. "pendulumoff" is refused with a talk of its own even at 1.
    for (int task2 : {0, 2}) {
        profile.set_tag("quest.26.task2", task2);
        take_in_hand("pendulum");
        click("queen");
        EXPECT_EQ(host.talks(), Strings{"loc26_use_pendulum_queen_early"}) << task2;
        EXPECT_TRUE(has("pendulum"));
    }
    for (int task2 : {0, 1}) {
        profile.set_tag("quest.26.task2", task2);
        take_in_hand("pendulumoff");
        click("queen");
        EXPECT_EQ(host.talks(), Strings{"loc26_use_pendulumoff_queen"}) << task2;
        EXPECT_TRUE(has("pendulumoff"));
    }

    // Brought with and without the gold needle in the knapsack.
    for (bool needle : {false, true}) {
        SCOPED_TRACE(needle);
        again();
        profile.set_tag("quest.26.task2", 1);
        quest().add_task(StrCache("strange_thing"));
        if (needle)
            give_pieces("goldneedle", 1);
        take_in_hand("pendulum");
        click("queen");
        EXPECT_EQ(host.talks(), Strings{"loc26_use_pendulum_queen"});
        EXPECT_FALSE(has("pendulum"));
        // Without the needle the errand to find it is added first and the embroidery second; with
        // the needle already in the knapsack that errand is left out.
        EXPECT_EQ(tasks(), needle ? Strings{"embroider_king"} : (Strings{"find_goldneedle", "embroider_king"}));
        EXPECT_EQ(field(26, "task2"), 2);
        EXPECT_EQ(field(26, "task3"), 1);
        EXPECT_EQ(tag("quest.queen_task3"), 1);
        EXPECT_EQ(zone(26, "embroider_stand"), Zone::active);
    }
}

TEST_F(Location26, TheClothAndTheSewingWaitForThePendulumThePortraitDoesNot)
{
    for (const char* thing : {"silkcloth", "sewing"}) {
        // The third task has to be open, which is 1. Both neighbouring values give the general
        // refusal and leave the thing with the player.
        for (int task3 : {0, 2}) {
            SCOPED_TRACE(std::string(thing) + " " + std::to_string(task3));
            profile.set_tag("quest.queen_task3", task3);
            take_in_hand(thing);
            click("queen");
            EXPECT_EQ(host.talks(), Strings{"common_bad_use"});
            EXPECT_TRUE(has(thing));
        }
    }
    // The portrait is taken even at 0, before the task is open.
    profile.set_tag("quest.queen_task3", 0);
    take_in_hand("portrait");
    click("queen");
    EXPECT_EQ(host.talks(), Strings{"loc26_use_portrait"});
    EXPECT_FALSE(has("portrait"));
    EXPECT_EQ(field(26, "portrait_f"), 1);

    profile.set_tag("quest.queen_task3", 1);
    quest().add_task(StrCache("silk_cloth"));
    take_in_hand("silkcloth");
    click("queen");
    EXPECT_FALSE(has("silkcloth"));
    EXPECT_EQ(tasks(), Strings{});
    EXPECT_EQ(field(26, "silkcloth_f"), 1);
    EXPECT_EQ(zone(26, "embroider_stand"), Zone::shown);
    // The cloth swaps one zone for another: the bare stand stops being clickable and the stand
    // with the cloth takes its place. The sewing is then used on that new zone, not on the queen.
    EXPECT_EQ(zone(26, "embroider_stand_cloth"), Zone::active);
    take_in_hand("sewing");
    click("embroider_stand_cloth");
    EXPECT_FALSE(has("sewing"));
    EXPECT_EQ(field(26, "sewing_f"), 1);
    EXPECT_EQ(host.talks(), Strings{});
}

// How the sewing and the portrait are at hand: not at all, still in the knapsack, or put on.
enum class Hand { none, held, put };

TEST_F(Location26, TheGoldNeedleNamesWhatIsMissing)
{
    struct Case {
        Hand sewing, portrait;
        const char* talk; // null: the embroidery starts
        const char* task;
    };
    // The sewing is asked for first, so with both lacking the talk and the task name the sewing
    // alone. For starting the mission it makes no difference whether a thing is in the knapsack or
    // already put on.
    const Case cases[] = {
        {Hand::none, Hand::none, "loc26_no_sewing", "sewing"},
        {Hand::none, Hand::put, "loc26_no_sewing", "sewing"},
        {Hand::held, Hand::none, "loc26_no_portrait", "find_portrait"},
        {Hand::put, Hand::none, "loc26_no_portrait", "find_portrait"},
        {Hand::held, Hand::held, nullptr, nullptr},
        {Hand::put, Hand::held, nullptr, nullptr},
        {Hand::put, Hand::put, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.sewing)) + std::to_string(static_cast<int>(c.portrait)));
        again();
        // The mission is lost on purpose: it shows that the embroidery starts, while the needle
        // and the tags keep their values.
        screens->set_mission_result(gs_fail);
        profile.set_tag("quest.queen_task3", 1);
        profile.set_tag("quest.26.silkcloth_f", 1);
        set_zone(26, "embroider_stand_cloth", Zone::active);
        // "held" puts the thing in the knapsack and leaves its tag at 0; "put" sets the tag to 1
        // and gives nothing. A script that looked at one of the two alone would fail in some row.
        for (const auto& [thing, hand] : {std::pair{"sewing", c.sewing}, std::pair{"portrait", c.portrait}}) {
            if (hand == Hand::held)
                give_pieces(thing, 1);
            profile.set_tag(std::string("quest.26.") + thing + "_f", hand == Hand::put ? 1 : 0);
        }
        hold("goldneedle");
        // The cursor must agree with the click: it shows "mission" in the rows where the mission
        // really starts.
        EXPECT_EQ(pointed("embroider_stand_cloth"),
                  c.talk ? "embroider_stand_cloth action" : "embroider_stand_cloth mission");
        take_in_hand("goldneedle");
        click("embroider_stand_cloth");
        if (c.talk) {
            EXPECT_EQ(host.talks(), Strings{c.talk});
            EXPECT_EQ(tasks(), Strings{c.task});
            EXPECT_EQ(missions(), Strings{});
        } else {
            EXPECT_EQ(host.talks(), Strings{});
            EXPECT_EQ(missions(), Strings{"2601 = 4"});
            EXPECT_EQ(tasks(), Strings{});
        }
        EXPECT_TRUE(has("goldneedle"));
    }
}

TEST_F(Location26, TheEmbroideryWonWithBothInTheKnapsackOpensTheWayAndAsksForTheRing)
{
    profile.set_tag("quest.queen_task3", 1);
    profile.set_tag("quest.26.silkcloth_f", 1);
    set_zone(26, "embroider_stand_cloth", Zone::active);
    quest().add_task(StrCache("embroider_king"));
    // Neither thing has been put on, so the win has to take both straight from the knapsack
    // together with the needle.
    give_pieces("sewing", 1);
    give_pieces("portrait", 1);
    EXPECT_FALSE(connected(13, 14));
    take_in_hand("goldneedle");
    click("embroider_stand_cloth");
    EXPECT_EQ(missions(), Strings{"2601 = 5"});
    EXPECT_EQ(host.talks(), Strings{"loc26_complete3"});
    for (const char* thing : {"goldneedle", "sewing", "portrait"})
        EXPECT_FALSE(has(thing)) << thing;
    EXPECT_EQ(zone(26, "embroider_stand_cloth"), Zone::shown);
    EXPECT_EQ(field(26, "silkcloth_f"), 2);
    EXPECT_EQ(field(26, "task3"), 2);
    EXPECT_EQ(field(26, "task4"), 1);
    EXPECT_EQ(tag("quest.queen_task3"), 2);
    // The way opened here leads to room 14, whose second lake mission gives the ring that the new
    // task asks for.
    EXPECT_EQ(tag("quest.way13to14"), 1);
    EXPECT_TRUE(connected(13, 14));
    EXPECT_EQ(tasks(), Strings{"ring"});
    EXPECT_EQ(tag("quest.26.tag38"), 1);

    // The ring for the keys.
    take_in_hand("ring");
    click("queen");
    EXPECT_EQ(host.talks(), (Strings{"loc26_use_ring_queen", "loc26_use_ring_queen2"}));
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(calls("wait"), Strings{"1200"});
    EXPECT_FALSE(has("ring"));
    // These are the keys that open the left door in room 23 and the cage in room 22.
    EXPECT_EQ(pieces("bunchkeys"), 1);
    EXPECT_EQ(tasks(), Strings{"free_mother"});
    EXPECT_EQ(field(26, "task4"), 2);
}

TEST_F(SecretRooms, TheCensusListsEveryTriggerInOrder)
{
    const Strings& triggers = census("quest_script_part_a").triggers();
    // The blocks add up: 15 in room 14, 15 in room 22, 17 in room 23, 41 in room 26, 4 outside a
    // room and 8 in the tail make 100. A trigger added to the script changes this number and the
    // positions below.
    ASSERT_EQ(triggers.size(), 100u);
    // Positions 0 to 31 hold rooms 14 and 22 and the prizes of room 22. Room 23 starts at 34 and
    // has 17 triggers, so room 26 starts at 51 and its tag40 is at 91; the tail's eight fill 92 to
    // 99.
    EXPECT_EQ(triggers[32], "quest.tag2");
    EXPECT_EQ(triggers[33], "quest.tag3");
    EXPECT_EQ(triggers[34], "quest.23.tag0");
    EXPECT_EQ(triggers[51], "quest.26.tag0");
    EXPECT_EQ(triggers[91], "quest.26.tag40");
    EXPECT_EQ(triggers.back(), "quest.secret_rooms_global.tag7");
}

// ---- The tail: knapsack talks -------------------------------------------------------------------

TEST_F(SecretRooms, TheScrollSpeaksByTheHidingPlaceAndTheRoom)
{
    struct Case {
        int hiding;
        int room; // -1: on the map
        const char* talk; // null: not handled here, so the scroll is taken in hand
    };
    // The hiding place chooses the talk, and at 0 and 2 the room does too: at 2 room 3 gives the
    // fifth and room 21 the fourth. The map's case comes first because the later cases visit rooms
    // and do not leave them.
    const Case cases[] = {
        {0, -1, "common_click_scroll1"}, {0, 21, "common_click_scroll2"},
        {0, 3, "common_click_scroll1"},  {1, 3, "common_click_scroll3"},
        {2, 3, "common_click_scroll5"},  {2, 21, "common_click_scroll4"},
        {3, 21, "common_click_scroll6"}, {4, 3, nullptr},
    };
    give_pieces("scroll", 1);
    profile.m_tasks = {StrCache("scroll")};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hiding) + " in " + std::to_string(c.room));
        if (c.room >= 0)
            visit(c.room);
        profile.set_tag("quest.hiding", c.hiding);
        clear_log();
        click_thing("scroll");
        EXPECT_EQ(host.talks(), c.talk ? Strings{c.talk} : Strings{});
        // A click that a talk answers is handled, so the hand stays empty. An unhandled one falls
        // through to the ordinary taking in hand, as at hiding place 4.
        EXPECT_EQ(quest().m_state.m_held_thing, StrCache(c.talk ? "" : "scroll"));
        // The scroll must not stay in hand, since with a thing held the next click would be a use
        // of that thing.
        quest().drop_thing();
    }
    // Read, the scroll's own task is done; what it tells is listed once, however often it said it.
    EXPECT_EQ(tasks(), Strings{"hiding_place"});
}

TEST_F(SecretRooms, CombinationsAndKnapsackClicksCountForNothing)
{
    const auto before = completion();
    give_pieces("silkcloth", 1);
    // A combination has to work whichever of the two is held and whichever is clicked, so both
    // orders are tried. Neither thing is used up.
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
    // Clicked with an empty hand so that the scroll's trigger fires as well, before the done tags
    // are checked below.
    click_thing("scroll");

    for (const char* key : {"quest.secret_rooms_global.tag1", "quest.secret_rooms_global.tag2",
                            "quest.secret_rooms_global.tag3", "quest.secret_rooms_global.tag7"})
        EXPECT_EQ(tag(key), 1) << key;
    // The four done tags are 1, so these triggers did fire, yet the pair is unchanged: neither the
    // total nor the done count includes them.
    EXPECT_EQ(completion(), before);
}

} // namespace
} // namespace tev
