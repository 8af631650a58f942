// The shaman's place (room 90) played through: his tasks, the masks and thoughts, his talks and the
// ways he opens.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/scripts/questscripts.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using Strings = std::vector<std::string>;

// Plays the shaman's script alone on the scenario's engine, in a game started afresh for each
// test. A test sets tags in the profile to reach a stage of the quest, visits room 90, clicks or
// uses a thing, and then reads the outcome from the host's calls, the signals, the tags and the
// scene's state fields. Calls and signals pile up until forget() clears them, so an expected list
// covers everything since the last clearing.
class Shaman : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"quest_script_shaman", &quest_script_shaman}}; }
    void shape(test::ScenarioShape& s) const override
    {
        s.pieces["masks"] = 8;
        s.pieces["thoughts"] = 6;
    }

    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
    }

    // Arrived once, task 1 given, the first-time click on him behind us.
    void arrive()
    {
        // The visit itself plays the first showing, which gives task 1. Setting tag17 by hand then
        // marks the first click's talk as done, so that a test's own first click already gets the
        // talk of the current stage.
        visit(90);
        profile.m_tags["quest.90.tag17"] = 1;
        forget();
    }
    void forget()
    {
        host.calls.clear();
        signals->clear();
    }
    // A use of the thing on the shaman.
    void use(const std::string& thing)
    {
        hold(thing);
        click("shaman");
    }
    int busy_events() const
    {
        // Counts only the rises to busy, not the falls, so the result is the number of separate
        // busy stretches since the last forget().
        const Strings lines = signals->of("busy");
        return static_cast<int>(std::count(lines.begin(), lines.end(), "busy(true)"));
    }
    int scene(const char* field) { return screens->location(90).holder.sprite->state(StrCache(field)); }
};

TEST_F(Shaman, TheFirstShowingGivesTaskOne)
{
    // The task has to be in the profile beforehand, or there would be nothing for the first
    // showing to remove.
    profile.add_task(StrCache("goto_shaman"));
    forget();
    visit(90);
    EXPECT_EQ(calls("wait"), Strings{"500"});
    EXPECT_EQ(host.talks(), Strings{"sham_task1_given"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(goto_shaman)"});
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(sham_task1)"});
    EXPECT_EQ(tag("quest.90.task1"), 1);
    EXPECT_EQ(scene("task1"), 1);

    // A second showing must be silent: the task is given once, not on each entry.
    leave();
    forget();
    visit(90);
    EXPECT_TRUE(host.talks().empty());
}

TEST_F(Shaman, ClicksOnHimRemindOfTaskOne)
{
    visit(90);
    forget();
    click("shaman");
    EXPECT_EQ(host.talks(), Strings{"sham_first_click_shaman"});
    click("shaman");
    // With the full set of masks in hand but not used on him, the same open task gets a different
    // reminder, shaman1_2 in place of shaman1.
    give_pieces("masks", 8);
    click("shaman");
    EXPECT_EQ(host.talks(), (Strings{"sham_first_click_shaman", "sham_click_shaman1", "sham_click_shaman1_2"}));
}

TEST_F(Shaman, TheMasksCompleteTaskOneInOneEvent)
{
    arrive();
    // The eight clicks complete the set declared in shape(), and only then does the profile have
    // "masks" as a thing that can be held.
    for (int i = 1; i <= 8; ++i)
        click("mask" + std::to_string(i));
    ASSERT_TRUE(Quest::has_thing(StrCache("masks")));
    hold("masks");
    forget();

    click("shaman");
    // One busy stretch proves that finishing task 1 and giving task 2 run as a single event, so
    // the player cannot act between the two talks.
    EXPECT_EQ(busy_events(), 1);
    EXPECT_EQ(host.calls,
              (Strings{"talk sham_task1_complete1", "sound take_thing", "wait 2000", "talk sham_task2_given",
                       "talk common_leave_room"}));
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(masks)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(sham_task1)"});
    EXPECT_EQ(signals->of("task_added"), (Strings{"task_added(destroy_gloom)", "task_added(sham_task2)"}));
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(staff, 0, staff)"});
    EXPECT_EQ(tag("quest.90.task1"), 2);
    EXPECT_EQ(tag("quest.90.task2"), 1);
    EXPECT_EQ(tag("quest.global_snow"), 1);
    // The staff goes to the player as a thing, so its zone in the scene must vanish with it.
    EXPECT_EQ(tag("quest.90.staff.state"), Zone::hidden);
    EXPECT_EQ(scene("task2"), 1);

    forget();
    click("shaman");
    EXPECT_EQ(host.talks(), Strings{"sham_click_shaman2"});
}

TEST_F(Shaman, TheDeerCraniumOpensTheWayFromThreeToEight)
{
    arrive();
    EXPECT_FALSE(connected(3, 8));
    EXPECT_FALSE(connected(8, 3));
    // Puts task 2 in the open state directly, without playing the masks through. The use below
    // then moves it to 2 and opens task 3.
    profile.m_tags["quest.90.task2"] = 1;
    use("deercranium");
    EXPECT_EQ(tag("quest.way3to8"), 1);
    EXPECT_TRUE(connected(8, 3));
    EXPECT_EQ(tag("quest.90.task2"), 2);
    EXPECT_EQ(tag("quest.90.task3"), 1);
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(map, 0, map)"});
    EXPECT_EQ(host.talks(), (Strings{"sham_task2_complete", "sham_task3_given"}));
}

TEST_F(Shaman, RoomsTwentyAndTwentyTwoOpenedGiveTasksFiveAndSixInOneShowing)
{
    // Both rooms are open before he is first shown, so three tasks fall due at once. Their talks
    // must come one after the other in task order, within the same showing.
    profile.room_opened(20) = true;
    profile.room_opened(22) = true;
    visit(90);
    EXPECT_EQ(host.talks(), (Strings{"sham_task1_given", "sham_task5_given", "sham_task6_given"}));
    EXPECT_EQ(signals->of("task_added"),
              (Strings{"task_added(sham_task1)", "task_added(weld_potion)", "task_added(use_potion)",
                       "task_added(sham_task6)"}));
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(spicery, 0, spicery)"});
    EXPECT_EQ(tag("quest.sham_task5"), 1);
    EXPECT_EQ(tag("quest.90.task6"), 1);
    EXPECT_EQ(tag("quest.90.spicery.state"), Zone::hidden);
    // The thoughts can be caught now.
    EXPECT_EQ(pointed("thought6"), "thought6 take");
    click("thought6");
    // The spicery's signal from the showing is still in the list, hence back() for the newest one.
    EXPECT_EQ(signals->of("thing_given").back(), "thing_given(thoughts, 1, thought6)");
}

TEST_F(Shaman, RandomTalksOnceHisStoryIsTold)
{
    arrive();
    profile.m_tags["quest.90.task1"] = 2;
    profile.m_tags["quest.90.task4"] = 2;
    // Draws of 0, 0 and 1 out of three values. The first click tells talk 1; the repeated 0 lands
    // on a talk already told, and the second click must give talk 2 instead of repeating it. The
    // third click gets the closing talk.
    test::seed_for_draws(3, {0, 0, 1});
    for (int i = 0; i < 3; ++i)
        click("shaman");
    EXPECT_EQ(host.talks(),
              (Strings{"sham_click_shaman_random1", "sham_click_shaman_random2", "sham_click_shaman_random_finish"}));
    // One bit for each talk told: talk 1 sets 1 and talk 2 sets 2, together 3. The closing talk
    // adds neither a bit nor a count, so the count stays at 2.
    EXPECT_EQ(tag("quest.90.rt_shaman_talks_mask"), 3);
    EXPECT_EQ(tag("quest.90.rt_shaman_click_count"), 2);

    // A new visit starts the round afresh: with a draw of 0 he tells talk 1 again, although it was
    // told on the visit before.
    leave();
    visit(90);
    forget();
    test::seed_for_draws(3, {0});
    click("shaman");
    EXPECT_EQ(host.talks(), Strings{"sham_click_shaman_random1"});
}

// Each state that withholds the random talk, and what a click says instead.
TEST_F(Shaman, TheRandomTalkIsWithheldWhileATaskIsOpenOrTheKingIsHunted)
{
    struct Case {
        const char* key;
        int value;
        Strings talks;
    };
    const Case cases[] = {
        {"quest.90.task6", 1, {"sham_click_shaman6"}},
        {"quest.sham_task5", 1, {"sham_click_shaman5"}},
        {"quest.kill_king_progress", 1, {"sham_click_shaman_kill_king1"}},
        {"quest.kill_king_progress", 3, {"sham_click_shaman_kill_king3"}},
        {"quest.kill_king_progress", 4, {}},
    };
    arrive();
    // The same state in which the random talks are heard above, so that the key of the case alone
    // is what withholds them.
    profile.m_tags["quest.90.task1"] = 2;
    profile.m_tags["quest.90.task4"] = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        profile.m_tags[c.key] = c.value;
        // Cleared for each case, so the value read after the loop can only come from the last one,
        // progress 4.
        profile.m_tags["quest.90.tag24"] = 0;
        forget();
        click("shaman");
        EXPECT_EQ(host.talks(), c.talks);
        EXPECT_EQ(tag("quest.90.rt_shaman_click_count"), 0);
        // Put back to 0, or this case's state would still hold when the next one is played.
        profile.m_tags[c.key] = 0;
    }
    // Progress 4 made trigger 24 act, with nothing to say.
    EXPECT_EQ(tag("quest.90.tag24"), 1);
}

TEST_F(Shaman, ThePhotoOpensTheWayToTheStoreEveryTime)
{
    arrive();
    EXPECT_FALSE(connected(90, 91));
    use("photo");
    EXPECT_TRUE(connected(90, 91));
    // Closes the way again behind the script's back. The second use must set the tag anew, which
    // shows that the photo's use is not spent after one time; the photo itself is never taken.
    profile.m_tags["quest.way8to_store"] = 0;
    use("photo");
    EXPECT_EQ(tag("quest.way8to_store"), 1);
    EXPECT_EQ(host.talks(), (Strings{"sham_use_photo", "sham_use_photo"}));
    EXPECT_EQ(signals->of("thing_removed"), Strings{});
}

TEST_F(Shaman, AMaskClickedWithAThingHeldIsNotTaken)
{
    arrive();
    hold("sup");
    click("mask1");
    EXPECT_EQ(host.talks(), Strings{"common_bad_use"});
    // The wrong use also empties the hand, and the mask stays active for a later click with
    // nothing held.
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());
    EXPECT_EQ(tag("quest.90.mask1.state"), Zone::active);
    EXPECT_TRUE(signals->of("thing_given").empty());
}

TEST_F(Shaman, CursorsAndGlints)
{
    arrive();
    struct Case {
        const char* sprite;
        const char* pointed;
    };
    const Case empty_hand[] = {
        {"shaman", "shaman tell"}, {"mask1", "mask1 take"}, {"thought1", "- default"}, {"staff", "staff action"}};
    for (const Case& c : empty_hand)
        EXPECT_EQ(pointed(c.sprite), c.pointed);
    hold("sup");
    EXPECT_EQ(pointed("shaman"), "shaman action");
    EXPECT_EQ(pointed("mask1"), "mask1 action");

    const Strings glints = glint_zones();
    // True for a zone listed exactly once; a zone missing or listed twice gives false.
    const auto glints_zone = [&](const char* zone) { return std::count(glints.begin(), glints.end(), zone) == 1; };
    EXPECT_FALSE(glints_zone("shaman"));
    EXPECT_FALSE(glints_zone("thought1"));
    EXPECT_TRUE(glints_zone("mask8"));
    EXPECT_TRUE(glints_zone("staff"));
}

TEST_F(Shaman, CountsAndQueries)
{
    EXPECT_EQ(completion(), std::make_pair(22, 0));
    EXPECT_TRUE(quest().location_usable(90, -1, false));
    arrive();
    // The total stays at 22 whatever has been done; the second number is the part completed.
    EXPECT_EQ(completion(), std::make_pair(22, 1));
    // Everything done: the place is still offered.
    for (int n = 0; n <= 41; ++n)
        profile.m_tags["quest.90.tag" + std::to_string(n)] = 1;
    EXPECT_EQ(completion(), std::make_pair(22, 22));
    EXPECT_TRUE(quest().location_usable(90, -1, false));
    EXPECT_TRUE(quest().location_usable(90, -1, true));
    EXPECT_FALSE(usable(90, 0));
    // Asked again from outside, to show that the answer does not rest on the player standing in
    // the room.
    leave();
    EXPECT_TRUE(quest().location_usable(90, -1, false));
}

TEST_F(Shaman, ANewGameWritesItsKeys)
{
    // SetUp has already started a game, so the tags are emptied first; the keys found below can
    // then only come from this new_game().
    profile.m_tags.clear();
    new_game();
    for (const char* key : {"quest.way3to8", "quest.90.task6", "quest.90.rt_shaman_talks_mask", "quest.90.mask8.state",
                            "quest.90.thought1.state", "quest.90.tag0", "quest.90.tag41"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    EXPECT_EQ(tag("quest.90.thought1.state"), Zone::shown);
    const Strings& triggers = census("quest_script_shaman").triggers();
    // Keys tag0 to tag42 make 43. A trigger added or removed shifts the numbering of the saved
    // tags, and this count catches it.
    ASSERT_EQ(triggers.size(), 43u);
    EXPECT_EQ(triggers.front(), "quest.90.tag0");
    EXPECT_EQ(triggers.back(), "quest.90.tag42");
}

} // namespace
} // namespace tev
