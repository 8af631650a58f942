// The caves script, second part: location 13 with the moths and the net, location 16 with the
// father in chains and location 27 with the begemot and the chests, played on the scenario harness.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "tests/game/scripts/cavesfixture.h"

namespace tev {
namespace {

using test::count;
using test::Strings;

// Plays the scripts of locations 13, 16 and 27 through the scenario harness and compares what they
// did with exact records. A typical step puts a thing in hand, calls forget() to drop the earlier
// records, clicks a zone, then checks the host calls, signals, tags and zone states that followed.
// The order matters: whatever happens before forget() is outside the next comparison. Loops over
// several cases start each pass with afresh(), unless the cases are meant to leave the room
// unchanged. CavesTwo adds the shared helpers and the kept gift sprites, and Caves27 adds the way
// to the first chest.
class CavesTwo : public test::CavesScenario {
protected:
    void TearDown() override
    {
        // The handler from keep_sources() captures this fixture and writes to its vector, so it
        // has to go before the fixture does. Tests that never connected it come through here as
        // well.
        quest().m_thing_given.disconnect_owner(this);
        CavesScenario::TearDown();
    }
    // The source sprites of the gifts from now on.
    void keep_sources()
    {
        // The shared pointers keep each sprite alive after the script is done with it, so its
        // place can still be checked. Neither forget() nor afresh() empties the list, so a size
        // check counts the gifts since this call.
        quest().m_thing_given.connect([this](StrCache, unsigned, SharedPtr<Sprite> s) { sources.push_back(s); }, this);
    }
    Vector2<float> center(int room, const char* zone) { return screens->location(room).center(zone); }
    Sprite* scene_sprite(int room, const char* zone) { return screens->location(room).sprite(zone); }
    std::string pointed_zone() const
    {
        // With no zone under the mouse the pointer is null, and "-" stands for it, as in the
        // strings pointed() gives.
        return quest().m_state.m_pointed_zone ? quest().m_state.m_pointed_zone->m_name : "-";
    }
    int tasks(const char* task) const
    {
        // Counts entries instead of asking whether the task is there, so a task added twice shows
        // up as 2 and fails a check for 1.
        return static_cast<int>(std::count(profile.m_tasks.begin(), profile.m_tasks.end(), StrCache(task)));
    }
    // A new game, the quest started and the room visited.
    void afresh(int room)
    {
        // The first pass of a loop has no room open yet, while later passes still stand in the one
        // they played. That room is left before the new game begins.
        if (quest().m_state.m_location)
            leave();
        new_game();
        start();
        visit(room);
        // Entering can speak by itself, as room 13 does with its wait and welcome, so the records
        // are dropped last and the test starts from empty ones.
        forget();
    }

    std::vector<SharedPtr<Sprite>> sources;
};

using Caves13 = CavesTwo;
using Caves16 = CavesTwo;

// The gift came from a new sprite of the picture thing, placed at the zone.
void expect_picture_at(const SharedPtr<Sprite>& source, const char* picture, Sprite* zone)
{
    // A failed ASSERT returns from this helper only and the calling test goes on. The two asserts
    // guard the dereferences below.
    ASSERT_TRUE(source);
    ASSERT_NE(zone, nullptr);
    EXPECT_NE(source.get(), zone);
    // The gift must be neither the zone's own sprite nor the one stored with the picture thing,
    // because it is given a position of its own at the zone's centre.
    EXPECT_NE(source.get(), GameData::thing(StrCache(picture)).m_sprite.get());
    EXPECT_EQ(source->position(), zone->world_center());
}

// ---- Location 13 --------------------------------------------------------------------------------

TEST_F(Caves13, SaysItsWelcomeOnceAfterAWait)
{
    visit(13);
    // The whole list is compared, so the wait has to come before the talk and nothing else may be
    // called on entering.
    EXPECT_EQ(host.calls, (Strings{"wait 500", "talk loc13_enter"}));
    leave();
    forget();
    visit(13);
    EXPECT_TRUE(host.talks().empty());
    // The tag is still 1 after the second, silent visit. The new game below has to clear it, or
    // the welcome would not be heard again.
    EXPECT_EQ(tag("quest.13.tag3"), 1);
    // A new game says it again.
    new_game();
    start();
    forget();
    visit(13);
    EXPECT_EQ(host.talks(), Strings{"loc13_enter"});
}

TEST_F(Caves13, PointsGlintsAndTakes)
{
    visit(13);
    // pointed() gives the zone's name and the cursor, parted by a space. The fourth mushroom gives
    // "- default" because it cannot be pointed at until the stone pile is won.
    EXPECT_EQ(pointed("moth1"), "moth1 take");
    EXPECT_EQ(pointed("moth_ground"), "moth_ground take");
    EXPECT_EQ(pointed("stone_cover_zone"), "stone_cover_zone mission");
    EXPECT_EQ(pointed("mushroom4"), "- default");
    const Strings glinting = glint_zones();
    // The flying moths can be pointed at but do not glint, while things lying still glint exactly
    // once.
    for (const char* moth : {"moth1", "moth2", "moth3", "moth4"})
        EXPECT_EQ(count(glinting, moth), 0) << moth;
    for (const char* zone : {"moth_ground", "moth_ground2", "mushroom1", "stone_cover_zone"})
        EXPECT_EQ(count(glinting, zone), 1) << zone;
    // With the net in hand the zone's own cursor stays.
    hold("butterflynet");
    EXPECT_EQ(pointed("moth1"), "moth1 action");
    // The hand must be empty from here on: with the net, a click on a mushroom only swings it.
    quest().drop_thing();

    // The ground moths are hinted while they lie there, and count for nothing.
    const int total = completion().first;
    EXPECT_EQ(count(hints_of(13), "*moth_ground"), 1);
    forget();
    for (const char* zone : {"mushroom1", "mushroom2", "mushroom3", "moth_ground"})
        click(zone);
    EXPECT_EQ(given(),
              (Strings{"mushrooms mushroom1", "mushrooms mushroom2", "mushrooms mushroom3", "moths moth_ground"}));
    EXPECT_EQ(zone(13, "moth_ground"), Zone::hidden);
    EXPECT_EQ(count(hints_of(13), "*moth_ground"), 0);
    EXPECT_EQ(count(hints_of(13), "*moth_ground2"), 1);
    // Four things are taken but the second number is 3: the three mushrooms count and the ground
    // moth does not. The total stays as it was before the clicks.
    EXPECT_EQ(completion(), std::make_pair(total, 3));
}

// A pickup points only while its thing is wanted: not once the whole thing is held, nor once the
// step that takes it is done.
TEST_F(Caves13, PickupsNobodyNeedsStopPointing)
{
    struct Case {
        const char* what;
        // A function and not a finished state, because it has to run after afresh(): the new game
        // would wipe pieces or tags set earlier.
        std::function<void()> make;
        const char* quiet;
        const char* still;
    };
    // Each pickup is silenced in two ways, by holding all four pieces and by the tag of the
    // finished step. The last column names the other pickup, which must go on being hinted.
    const std::vector<Case> cases{
        {"a whole jar of moths", [this] { give_pieces("moths", 4); }, "*moth_ground", "*mushroom1"},
        {"the potion brewed", [this] { profile.m_tags["quest.5.potion"] = 1; }, "*moth_ground", "*mushroom1"},
        {"a whole basket of mushrooms", [this] { give_pieces("mushrooms", 4); }, "*mushroom1", "*moth_ground"},
        {"the basket handed over", [this] { profile.m_tags["quest.90.task4"] = 2; }, "*mushroom1", "*moth_ground"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        afresh(13);
        // The hint is seen once before the change, so its absence afterwards comes from make() and
        // not from a hint that was never there.
        EXPECT_EQ(count(hints_of(13), c.quiet), 1);
        c.make();
        EXPECT_EQ(count(hints_of(13), c.quiet), 0);
        EXPECT_EQ(count(hints_of(13), c.still), 1);
        // Still there to be taken, all the same.
        forget();
        // Hint names carry a leading star that zone names lack, so "*moth_ground" becomes
        // "moth_ground" for the click.
        click(std::string(c.quiet).substr(1));
        EXPECT_EQ(zone(13, std::string(c.quiet).substr(1)), Zone::hidden);
    }
}

TEST_F(Caves13, TheNetCatchesFourFlyingMothsThenIsUsedUp)
{
    visit(13);
    keep_sources();
    hold("butterflynet");
    forget();
    click("moth1");
    EXPECT_EQ(host.calls,
              (Strings{"sound butterfly_net", "sound butterfly_net", "sound take_thing",
                       "talk loc13_use_butterflynet_moth"}));
    // An assert, because given()[0] below would read past the end of an empty list.
    ASSERT_EQ(signals->of("thing_given").size(), 1u);
    // Only the thing is compared, since a flying moth comes from a new sprite and not from the
    // zone's. The ground moth further down is given from its own zone and can be compared whole.
    EXPECT_EQ(given()[0].substr(0, 6), "moths ");
    ASSERT_EQ(sources.size(), 1u);
    expect_picture_at(sources[0], "moth", scene_sprite(13, "moth1"));
    EXPECT_EQ(zone(13, "moth1"), Zone::hidden);
    EXPECT_EQ(tag("quest.13.moth_catch_count"), 1);
    EXPECT_TRUE(held("butterflynet"));

    // A ground moth in the net keeps it in hand and is not one of the four.
    forget();
    click("moth_ground");
    EXPECT_EQ(host.calls,
              (Strings{"sound butterfly_net", "sound butterfly_net", "sound take_thing",
                       "talk loc13_use_butterflynet_moth"}));
    EXPECT_EQ(given(), Strings{"moths moth_ground"});
    EXPECT_EQ(zone(13, "moth_ground"), Zone::hidden);
    // The catch counter stays at 1 although the net was used a second time, so the net still has
    // three flying moths to go.
    EXPECT_EQ(tag("quest.13.moth_catch_count"), 1);
    EXPECT_TRUE(held("butterflynet"));

    for (const char* moth : {"moth2", "moth3"}) {
        click(moth);
        EXPECT_TRUE(held("butterflynet")) << moth;
    }
    EXPECT_EQ(tag("quest.13.moth_catch_count"), 3);
    // The records were last dropped before the ground moth, so this covers that catch as well as
    // the second and third flying moths.
    EXPECT_TRUE(signals->of("thing_removed").empty());
    forget();
    click("moth4");
    // The count goes from 3 to 4 here, and this catch takes the net away: it is gone from the hand
    // and from the things owned.
    EXPECT_EQ(tag("quest.13.moth_catch_count"), 4);
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(butterflynet)"});
    EXPECT_FALSE(holds("butterflynet"));
    EXPECT_FALSE(held("butterflynet"));
    EXPECT_EQ(tag("quest.13.tag15"), 1);

    // The other ground moth is still there for the hand.
    forget();
    click("moth_ground2");
    // By hand there is just the taking sound, without the two swings and the remark that come with
    // the net.
    EXPECT_EQ(host.calls, Strings{"sound take_thing"});
    EXPECT_EQ(given(), Strings{"moths moth_ground2"});
}

TEST_F(Caves13, TheNetWhereNoMothIsOnlySwings)
{
    visit(13);
    hold("butterflynet");
    forget();
    click("mushroom1");
    EXPECT_EQ(host.calls, Strings{"sound butterfly_net"});
    // held() asks about the hand and holds() about owning the thing. A swing at nothing puts the
    // net away but does not use it up, and the mushroom stays where it was.
    EXPECT_FALSE(held("butterflynet"));
    EXPECT_TRUE(holds("butterflynet"));
    EXPECT_EQ(zone(13, "mushroom1"), Zone::active);
    EXPECT_TRUE(signals->of("thing_given").empty());
}

TEST_F(Caves13, AFlyingMothByHandTwiceThenTheOtherRemark)
{
    visit(13);
    forget();
    // The failed tries are counted over all the moths together: moth1 and moth2 bring the counter
    // to 2, then moth1 again and the untouched moth4 both get the second remark. The counter stops
    // at 2.
    for (const char* moth : {"moth1", "moth2", "moth1", "moth4"})
        click(moth);
    EXPECT_EQ(host.talks(),
              (Strings{"loc13_click_flying_moth", "loc13_click_flying_moth", "loc13_click_flying_moth2",
                       "loc13_click_flying_moth2"}));
    EXPECT_EQ(tag("quest.13.fail_catch_count"), 2);
    EXPECT_EQ(zone(13, "moth1"), Zone::active);
    EXPECT_TRUE(signals->of("thing_given").empty());
}

// The moths fly: the click acts on the one under the mouse, whatever the last pointing found. The
// first three triggers still see the zone pointed before.
TEST_F(Caves13, AClickTakesTheMothUnderTheMouse)
{
    visit(13);
    hold("butterflynet");
    quest().set_mouse(center(13, "moth1"));
    EXPECT_EQ(pointed_zone(), "moth1");
    // Writing the position directly moves the mouse without pointing again, so moth1 is still the
    // pointed zone when the click comes over moth2. set_mouse() would update both and hide the
    // difference.
    quest().m_state.m_mouse = center(13, "moth2");
    forget();
    quest().mouse_click();
    screens->settle();
    EXPECT_EQ(zone(13, "moth1"), Zone::active);
    EXPECT_EQ(zone(13, "moth2"), Zone::hidden);
    EXPECT_EQ(pointed_zone(), "moth2");
    // One gift only: the moth pointed at earlier must not be caught along with the one under the
    // mouse.
    EXPECT_EQ(count(host.calls, "sound take_thing"), 1);

    // The harness clicks where it points: its click re-points to the same zone.
    quest().set_mouse(center(13, "moth1"));
    click("moth3");
    EXPECT_EQ(zone(13, "moth1"), Zone::active);
    EXPECT_EQ(zone(13, "moth3"), Zone::hidden);
    EXPECT_EQ(tag("quest.13.moth_catch_count"), 2);

    // By hand: the mushroom pointed before is taken, and the moth now under the mouse is tried too.
    quest().drop_thing();
    quest().set_mouse(center(13, "mushroom1"));
    // Again the pointed zone and the mouse are set apart, now with an empty hand: mushroom1 is
    // pointed at while the mouse lies over moth4.
    quest().m_state.m_mouse = center(13, "moth4");
    forget();
    quest().mouse_click();
    screens->settle();
    // One click does two things here. The pointed mushroom is taken first, then the moth under the
    // mouse gets the remark of a failed try, and only the mushroom is given.
    EXPECT_EQ(host.calls, (Strings{"sound take_thing", "talk loc13_click_flying_moth"}));
    EXPECT_EQ(given(), Strings{"mushrooms mushroom1"});
}

TEST_F(Caves13, TheStonePileWonFromAnotherRoomGivesTheFourthMushroom)
{
    visit(13);
    screens->set_mission_result(gs_fail);
    click("stone_cover_zone");
    click("stone_cover_zone");
    // The record holds the mission and its result, where a loss reads 4 and a win reads 5. Two
    // entries show that a lost mission leaves the zone active and can be started again.
    EXPECT_EQ(count(screens->record, "mission 1300 = 4"), 2);
    EXPECT_EQ(tag("quest.13.tag4"), 0);
    EXPECT_EQ(zone(13, "stone_cover_zone"), Zone::active);

    leave();
    visit(11);
    forget();
    // The win arrives while room 11 is open, so the script has to change the zones and tags of a
    // room that is not loaded.
    win(1300);
    EXPECT_EQ(host.calls, (Strings{"wait 1300", "sound take_thing"}));
    EXPECT_EQ(given(), Strings{"mushrooms -"}); // the zone's sprite went with its location
    // A shown zone is still in the scene but can no longer be pointed at, as the last check of
    // this test confirms. A hidden one is gone: the mushroom was given straight away and must not
    // lie there to be taken again.
    EXPECT_EQ(zone(13, "stone_cover_zone"), Zone::shown);
    EXPECT_EQ(zone(13, "mushroom4"), Zone::hidden);
    EXPECT_EQ(tag("quest.13.stone_cover"), 1);
    EXPECT_EQ(tag("quest.13.tag4"), 1);
    leave();
    visit(13);
    // On the next visit the scene has to show the pile already opened, although it was won with
    // the room closed.
    EXPECT_EQ(scene_state(13, "stone_cover"), 1);
    EXPECT_EQ(pointed("stone_cover_zone"), "- default");
}

// ---- Location 16 --------------------------------------------------------------------------------

TEST_F(Caves16, BreakfastBeforeAnyTalk)
{
    visit(16);
    keep_sources();
    hold("breakfast");
    forget();
    click("father_zone");
    // The father has not been spoken to, so the breakfast first plays the opening talk and then
    // the meal. The dialog tag goes straight to 2 and the talk in between is skipped.
    EXPECT_EQ(host.calls,
              (Strings{"talk loc16_father_dialog0", "sound eat_up", "wait 700", "talk loc16_use_breakfast_father",
                       "sound take_thing"}));
    EXPECT_FALSE(holds("breakfast"));
    ASSERT_EQ(signals->of("thing_given").size(), 1u);
    EXPECT_EQ(given()[0].substr(0, 10), "mushrooms ");
    ASSERT_EQ(sources.size(), 1u);
    expect_picture_at(sources[0], "mushroom", scene_sprite(16, "father_zone"));
    EXPECT_EQ(tasks("free_father"), 1);
    EXPECT_EQ(tag("quest.16.father_dialog"), 2);
    forget();
    click("father_zone");
    EXPECT_EQ(host.talks(), Strings{"loc16_father_dialog2"});
}

TEST_F(Caves16, TheSecondTalkOnlyBetweenTheFirstAndTheBreakfast)
{
    visit(16);
    EXPECT_EQ(pointed("father_zone"), "father_zone tell");
    EXPECT_FALSE(glints("father_zone"));
    forget();
    click("father_zone");
    click("father_zone");
    click("father_zone");
    // The first talk moves the tag from 0 to 1, and further clicks repeat the second talk without
    // moving it. The task is added by the first talk alone.
    EXPECT_EQ(host.talks(), (Strings{"loc16_father_dialog0", "loc16_father_dialog1", "loc16_father_dialog1"}));
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(free_father)"});
    EXPECT_EQ(tag("quest.16.father_dialog"), 1);
    hold("breakfast");
    forget();
    click("father_zone");
    click("father_zone");
    // The opening talk was already heard, so this time the breakfast does not play it. The second
    // click is made with an empty hand, the breakfast having been eaten.
    EXPECT_EQ(host.talks(), (Strings{"loc16_use_breakfast_father", "loc16_father_dialog2"}));
    EXPECT_EQ(tasks("free_father"), 1);
}

TEST_F(Caves16, TheLockkeyFreesTheFatherTalkedToOrNot)
{
    for (const bool talked : {false, true}) {
        SCOPED_TRACE(talked);
        afresh(16);
        // Still chained: the chains are out of reach.
        EXPECT_EQ(pointed("chains"), "- default");
        hold("nippers");
        click("chains");
        EXPECT_TRUE(signals->of("start_mission").empty());
        EXPECT_EQ(tag("quest.16.tag16"), 0);
        if (talked)
            click("father_zone");
        hold("lockkey");
        forget();
        click("lock");
        EXPECT_EQ(host.calls, (Strings{"sound unlock", "wait 1500", "talk loc16_use_lockkey_lock"}));
        EXPECT_FALSE(holds("lockkey"));
        EXPECT_EQ(tag("quest.16.father"), 1);
        EXPECT_EQ(scene_state(16, "father"), 1);
        EXPECT_EQ(tag("quest.father_16_f"), 1);
        EXPECT_EQ(map_state("father_16_f"), 1);
        EXPECT_EQ(tag("quest.way8to_home"), 1);
        EXPECT_EQ(tasks("free_father"), 0);
        // Without the talk the task was never added, so its removal must send no signal. With the
        // talk there is exactly one.
        EXPECT_EQ(signals->of("task_removed").size(), talked ? 1u : 0u);
        // Opening the lock hands the room over: the father's zone goes, the lock stays only to be
        // seen, and the chains become clickable for the first time.
        EXPECT_EQ(zone(16, "father_zone"), Zone::hidden);
        EXPECT_EQ(zone(16, "lock"), Zone::shown);
        EXPECT_EQ(zone(16, "chains"), Zone::active);
        EXPECT_EQ(pointed("chains"), "chains action");
        hold("nippers");
        // The nippers turn the cursor to the mission one. The empty hand and the lockkey leave it
        // at "action".
        EXPECT_EQ(pointed("chains"), "chains mission");
        hold("lockkey");
        EXPECT_EQ(pointed("chains"), "chains action");
    }
}

TEST_F(Caves16, TheChainsMissionGivesThreeChains)
{
    struct Case {
        bool in_room;
        Strings given;
    };
    // Three gifts come either way. In the room the first is given from the chain's zone and the
    // other two have no zone sprite; from another room none of them has one.
    const Case cases[] = {
        {true, {"chains chain", "chains -", "chains -"}},
        {false, {"chains -", "chains -", "chains -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_room);
        afresh(16);
        hold("lockkey");
        // The lock has to be opened first, since the chains are out of reach until the father is
        // free.
        click("lock");
        forget();
        click("chains");
        EXPECT_EQ(host.calls, (Strings{"sound clank", "talk loc16_click_chain"}));
        // Clicking the chains without a tool is what gives the task that the win removes below.
        EXPECT_EQ(tasks("take_chain"), 1);

        // Lost: nothing changes, and the nippers start it again.
        screens->set_mission_result(gs_fail);
        hold("nippers");
        click("chains");
        EXPECT_EQ(count(screens->record, "mission 1600 = 4"), 1);
        EXPECT_EQ(tag("quest.16.tag16"), 0);
        EXPECT_EQ(zone(16, "chains"), Zone::active);
        EXPECT_TRUE(signals->of("thing_given").empty());

        screens->set_mission_result(gs_win);
        forget();
        if (c.in_room) {
            hold("nippers");
            click("chains");
            EXPECT_EQ(count(screens->record, "mission 1600 = 5"), 1);
        } else {
            leave();
            visit(13);
            // Room 13 says its welcome in a new game, so the records are dropped once more before
            // the win is delivered.
            forget();
            win(1600);
        }
        const Strings talks = host.talks();
        EXPECT_EQ(count(talks, "loc16_take_chain"), 1);
        EXPECT_EQ(count(host.calls, "sound take_thing"), 3);
        EXPECT_EQ(given(), c.given);
        EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(take_chain)"});
        EXPECT_EQ(zone(16, "chains"), Zone::shown);
        EXPECT_EQ(zone(16, "chain"), Zone::hidden);
        EXPECT_EQ(tag("quest.16.tag16"), 1);
    }
}

TEST_F(Caves16, TheFourthMushroomOnlyAfterTheStone)
{
    visit(16);
    EXPECT_EQ(pointed("mushroom4"), "- default");
    forget();
    // The covered mushroom must ignore the click altogether, without even a sound. Moving the
    // stone below is what makes it clickable.
    click("mushroom4");
    EXPECT_TRUE(host.calls.empty());
    forget();
    click("stone");
    EXPECT_EQ(host.calls, (Strings{"sound stone_move", "wait 1000"}));
    EXPECT_EQ(tag("quest.16.stone_pos"), 1);
    EXPECT_EQ(scene_state(16, "stone_pos"), 1);
    EXPECT_EQ(zone(16, "stone"), Zone::shown);
    EXPECT_EQ(pointed("mushroom4"), "mushroom4 take");
    // Six clicks on four mushrooms: the second ones on mushroom4 and mushroom1 find nothing and
    // give nothing, so four gifts remain in the order of the clicks.
    for (const char* mushroom : {"mushroom4", "mushroom1", "mushroom4", "mushroom2", "mushroom3", "mushroom1"})
        click(mushroom);
    EXPECT_EQ(given(),
              (Strings{"mushrooms mushroom4", "mushrooms mushroom1", "mushrooms mushroom2", "mushrooms mushroom3"}));
}

TEST_F(Caves16, WrongThingsOnTheFatherAndTheLock)
{
    struct Case {
        const char* held;
        const char* zone;
        Strings calls;
    };
    // The rows share one visit. An empty name means an empty hand, so the last row counts on the
    // doorkey having left the hand in the row before. The father has not been spoken to, yet these
    // things do not set off his opening talk as the breakfast does.
    const Case cases[] = {
        {"lockkey", "father_zone", {"talk loc16_use_key_father"}},
        {"pot", "father_zone", {"talk loc16_use_pot_father"}},
        {"photo", "father_zone", {"talk loc16_use_photo_father"}},
        {"ironclaws", "father_zone", {"talk home_use_ironclaws_father"}},
        {"chestkey", "lock", {"sound clank", "talk common_use_wrong_key"}},
        {"doorkey", "lock", {"sound clank", "talk common_use_wrong_key"}},
        {"", "lock", {"sound clank", "talk loc16_click_lock"}},
    };
    visit(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " on " + c.zone);
        if (*c.held)
            hold(c.held);
        forget();
        click(c.zone);
        EXPECT_EQ(host.calls, c.calls);
        if (*c.held) {
            // A refused thing is not used up.
            EXPECT_TRUE(holds(c.held));
        }
    }
    // Checked once after all the rows: none of them may have freed the father, not even the
    // lockkey when used on him instead of the lock.
    EXPECT_EQ(tag("quest.16.father"), 0);
    EXPECT_EQ(zone(16, "father_zone"), Zone::active);
}

// ---- Location 27 --------------------------------------------------------------------------------

class Caves27 : public CavesTwo {
protected:
    // The claws given, then the radio: the first chest is the player's.
    void give_the_radio()
    {
        // The claws have to come first: until they are given, the radio only earns the begemot's
        // first remark and is not taken.
        hold("ironclaws");
        click("left_hand");
        hold("radio");
        click("begemot");
    }
};

TEST_F(Caves27, TheFirstChestIsTheBegemotsUntilTheRadio)
{
    visit(27);
    // Before the radio even the right key gets the begemot's remark, the same as an empty hand and
    // the wrong keys.
    for (const char* held : {"", "chestkey", "lockkey", "doorkey", "dresserkey"}) {
        SCOPED_TRACE(held);
        if (*held)
            hold(held);
        forget();
        click("chest1_close");
        EXPECT_EQ(host.calls, Strings{"talk loc27_click_chest1"});
    }
    EXPECT_EQ(zone(27, "chest1_close"), Zone::active);
    EXPECT_EQ(tag("quest.27.chest1"), 0);

    give_the_radio();
    EXPECT_EQ(tag("quest.27.radio"), 1);
    // The chestkey is left out here because it would open the chests. The other keys now fail with
    // the sound and remark of a wrong key on both.
    for (const char* held : {"lockkey", "doorkey", "dresserkey"}) {
        SCOPED_TRACE(held);
        for (const char* chest : {"chest1_close", "chest2_close"}) {
            hold(held);
            forget();
            click(chest);
            EXPECT_EQ(host.calls, (Strings{"sound unlock_fail", "talk common_use_wrong_key"})) << chest;
        }
    }
    for (const char* chest : {"chest1_close", "chest2_close"}) {
        forget();
        // The wrong key has left the hand by now, so this is the answer to an empty hand.
        click(chest);
        EXPECT_EQ(host.calls, (Strings{"sound open_fail_heavy", "talk common_click_chest"})) << chest;
    }
}

TEST_F(Caves27, TheChestkeyLeavesWithTheSecondChestInEitherOrder)
{
    const std::pair<const char*, const char*> orders[] = {{"chest1_close", "chest2_close"},
                                                          {"chest2_close", "chest1_close"}};
    const Strings opening{"sound unlock", "wait 1500", "sound open_heavy", "wait 800"};
    for (const auto& [first, second] : orders) {
        SCOPED_TRACE(first);
        afresh(27);
        give_the_radio();
        hold("chestkey");
        forget();
        click(first);
        EXPECT_EQ(host.calls, opening);
        // The key is kept as long as one chest is still closed, whichever was opened first. Tying
        // its removal to a particular chest would lose it too early in one of the two orders.
        EXPECT_TRUE(holds("chestkey"));
        EXPECT_TRUE(signals->of("thing_removed").empty());
        hold("chestkey");
        forget();
        click(second);
        EXPECT_EQ(host.calls, opening);
        EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(chestkey)"});
        EXPECT_FALSE(holds("chestkey"));
        for (const char* chest : {"chest1_close", "chest2_close"})
            EXPECT_EQ(zone(27, chest), Zone::shown) << chest;
        EXPECT_EQ(scene_state(27, "chest1"), 1);
        EXPECT_EQ(scene_state(27, "chest2"), 1);
    }

    // Goes on in the state the last pass left behind, with both chests open and their contents in
    // reach.
    EXPECT_EQ(pointed("gold"), "gold take");
    EXPECT_EQ(pointed("patternedkey"), "patternedkey take");
    QDGetPointedZone query;
    query.m_point = center(27, "patternedkey");
    quest().process(qc_get_pointed_zone, &query);
    ASSERT_NE(query.m_zone, nullptr);
    EXPECT_EQ(query.m_zone->m_hint, GameData::thing(StrCache("patternedkey")).m_desc);
    forget();
    click("gold");
    click("patternedkey");
    EXPECT_EQ(host.calls, (Strings{"sound take_thing", "sound take_thing"}));
    // Gold has a signal of its own with the amount, so it does not appear among the given things,
    // where only the key is listed.
    EXPECT_EQ(signals->of("gold_given"), Strings{"gold_given(200, gold)"});
    EXPECT_EQ(given(), Strings{"patternedkey patternedkey"});
    EXPECT_EQ(zone(27, "gold"), Zone::hidden);
    EXPECT_EQ(zone(27, "patternedkey"), Zone::hidden);
}

TEST_F(Caves27, TheBegemotWantsItsClawsThenItsRadio)
{
    visit(27);
    EXPECT_EQ(pointed("begemot"), "begemot tell");
    EXPECT_EQ(pointed("bones"), "- default");
    EXPECT_FALSE(glints("begemot"));
    forget();
    click("begemot");
    for (const char* thing : {"radio", "frog"}) {
        for (const char* zone : {"begemot", "left_hand"}) {
            hold(thing);
            click(zone);
        }
    }
    // Five equal remarks: one for the empty hand, then two things tried on two zones each. Until
    // the claws are given, the begemot and its left hand answer alike.
    EXPECT_EQ(host.talks(), Strings(5, "loc27_click_begemot1"));
    EXPECT_TRUE(holds("radio"));

    hold("ironclaws");
    forget();
    click("left_hand");
    EXPECT_EQ(host.calls, (Strings{"wait 1000", "talk loc27_use_begemot_ironclaws"}));
    EXPECT_FALSE(holds("ironclaws"));
    EXPECT_EQ(scene_state(27, "claws"), 1);
    // The bones could not be pointed at before; giving the claws makes them clickable, while the
    // left hand is now only shown.
    EXPECT_EQ(zone(27, "bones"), Zone::active);
    EXPECT_EQ(zone(27, "left_hand"), Zone::shown);

    forget();
    click("begemot");
    EXPECT_EQ(host.talks(), Strings{"loc27_click_begemot2"});
    EXPECT_EQ(tasks("begemot_radio"), 1);
    hold("frog");
    click("begemot");
    hold("radio");
    click("begemot");
    // The records were not dropped after the previous check, so the list still begins with the
    // remark heard there. The frog gets its own answer and leaves the task open; the radio closes
    // it.
    EXPECT_EQ(host.talks(), (Strings{"loc27_click_begemot2", "loc27_use_frog_begemot", "loc27_use_radio_begemot"}));
    EXPECT_FALSE(holds("radio"));
    EXPECT_EQ(tasks("begemot_radio"), 0);
    EXPECT_EQ(scene_state(27, "radio"), 1);

    forget();
    click("begemot");
    EXPECT_EQ(host.talks(), Strings{"loc27_click_begemot3"});
    // The talk after the radio must not bring the finished task back.
    EXPECT_TRUE(signals->of("task_added").empty());

    // The bones answer once.
    forget();
    click("bones");
    // The first click turns the zone from active to shown, so the second one finds nothing to
    // answer.
    click("bones");
    EXPECT_EQ(host.talks(), Strings{"loc27_click_bones"});
    EXPECT_EQ(zone(27, "bones"), Zone::shown);
}

TEST_F(Caves27, TheIceTaskGoesWithTheSecondWinInEitherOrder)
{
    struct Ice {
        const char* zone;
        int mission;
        const char* tag;
        const char* mushroom;
    };
    const Ice ices[] = {{"ice", 2700, "quest.27.ice_t", "mushroom1"}, {"ice2", 2701, "quest.27.ice2_t", "mushroom2"}};
    for (int first = 0; first < 2; ++first) {
        const Ice& a = ices[first];
        // With first at 0 the pair is ice then ice2, with 1 it is ice2 then ice, so each one is
        // once won in the room and once from outside.
        const Ice& b = ices[1 - first];
        SCOPED_TRACE(a.zone);
        afresh(27);
        EXPECT_EQ(pointed(a.zone), std::string(a.zone) + " action");
        hold("pick");
        EXPECT_EQ(pointed(a.zone), std::string(a.zone) + " action");
        click(a.zone);
        click(b.zone);
        // The first ice answers the pick and the second an empty hand, so the pick is put away
        // after its remark. Both clicks together leave a single task.
        EXPECT_EQ(host.talks(), (Strings{"loc27_use_mushroom_ice_pick", "loc27_click_mushroom_ice"}));
        EXPECT_EQ(tasks("mushroom_ice"), 1);

        // Lost: nothing changes.
        screens->set_mission_result(gs_fail);
        hold("pick2");
        EXPECT_EQ(pointed(a.zone), std::string(a.zone) + " mission");
        forget();
        click(a.zone);
        // The remark comes with the use of the pick and is heard before a lost mission too. The
        // wait and the gift follow only a win.
        EXPECT_EQ(host.calls, Strings{"talk loc27_use_mushroom_ice_pick2"});
        EXPECT_EQ(count(screens->record, "mission " + std::to_string(a.mission) + " = 4"), 1);
        EXPECT_EQ(tag(a.tag), 0);

        screens->set_mission_result(gs_win);
        hold("pick2");
        forget();
        click(a.zone);
        EXPECT_EQ(host.calls, (Strings{"talk loc27_use_mushroom_ice_pick2", "wait 700", "sound take_thing"}));
        EXPECT_EQ(given(), Strings{std::string("mushrooms ") + a.mushroom});
        EXPECT_EQ(tag(a.tag), 1);
        EXPECT_EQ(zone(27, a.zone), Zone::shown);
        EXPECT_EQ(zone(27, a.mushroom), Zone::hidden);
        // One ice is still whole, so the task they share has to stay.
        EXPECT_EQ(tasks("mushroom_ice"), 1);

        // The second, won from another room, still breaks its ice.
        leave();
        visit(16);
        forget();
        win(b.mission);
        // No remark this time, since no pick was used on the ice: the win came in from room 16,
        // and the gift has no zone sprite.
        EXPECT_EQ(host.calls, (Strings{"wait 700", "sound take_thing"}));
        EXPECT_EQ(given(), Strings{"mushrooms -"});
        EXPECT_EQ(tag(b.tag), 1);
        EXPECT_EQ(zone(27, b.zone), Zone::shown);
        EXPECT_EQ(zone(27, b.mushroom), Zone::hidden);
        // The task goes with whichever ice is broken last. Both closing tags are set in either
        // order.
        EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(mushroom_ice)"});
        EXPECT_EQ(tag("quest.27.tag22"), 1);
        EXPECT_EQ(tag("quest.27.tag23"), 1);
    }
}

} // namespace
} // namespace tev
