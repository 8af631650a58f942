// The outside area's script on the scenario harness: locations 3, 4 and 5.
#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/data/questdata.h"
#include "tests/game/scripts/outside.h"

namespace tev {
namespace {

using test::Outside;
using Strings = std::vector<std::string>;
using Hints = std::multimap<int, std::string>;

// The lines of the signal whose name is given, each cut at its first ", " (the thing's slot and
// source follow).
Strings things_of(const Strings& lines)
{
    Strings out;
    // A line without ", " is kept whole, because find() then returns npos. A cut line loses its
    // closing bracket, which is why the expectations read "thing_given(wood" with no ")".
    for (const std::string& line : lines)
        out.push_back(line.substr(0, line.find(", ")));
    return out;
}

// ---- Location 3 ---------------------------------------------------------------------------------

class Altar : public Outside {
protected:
    // Location 3 shown with the pylons awake and the pylon tags as given.
    void ready(std::vector<int> pylons, int ball = 0)
    {
        // begin() comes first so that the tags are written into the new game, and visit(3) comes
        // after them so that the location is shown with them already set.
        begin();
        // The crystal is lent for the visit alone: the pylons wake when the location is shown with
        // a crystal in the knapsack. It is set back to 0 afterwards, so a test starts with just
        // the things it gives itself.
        give_pieces("crystal1", 1);
        // The vector must hold four values, since pylon n reads entry n - 1. A value is the number
        // of the crystal standing there, and 0 is an empty pylon: {0, 2, 4, 3} leaves pylon 1
        // empty and has crystal 4 on pylon 3.
        for (int n = 1; n <= 4; ++n)
            profile.m_tags["quest.3.pylon" + std::to_string(n) + "_f"] = pylons[static_cast<std::size_t>(n - 1)];
        profile.m_tags["quest.3.ball"] = ball;
        visit(3);
        give_pieces("crystal1", 0);
        // The task is added so that expect_lit() can see it removed.
        quest().add_task(StrCache("sunglassball"));
        // Drops what the visit recorded, so the tests compare just the calls made by their own
        // clicks.
        forget();
    }
    int pylon(int n) { return tag("quest.3.pylon" + std::to_string(n) + "_f"); }
    void use_on(const std::string& thing, const std::string& zone)
    {
        // Taking the thing in hand is recorded too, so the record is cleared between the hold and
        // the click. What remains belongs to the use on the zone.
        hold(thing);
        forget();
        click(zone);
    }
    void expect_lit()
    {
        // The ball tag goes from 0 with no ball, to 1 with the ball laid, to 2 once the altar is
        // lit. The tag and the state of the shown location must agree.
        EXPECT_EQ(tag("quest.3.ball"), 2);
        EXPECT_EQ(state("ball"), 2);
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(tag("quest.3.pylon" + std::to_string(n) + ".state"), Zone::shown) << n;
        EXPECT_EQ(tag("quest.3.sunglassball.state"), Zone::active);
        EXPECT_FALSE(task("sunglassball"));
        EXPECT_EQ(tag("quest.hiding"), 3);
    }
    // The calls of the lighting in their order. They are the same whether a crystal or the ball
    // completes the altar, so the tests put just the differing placing sound in front. The opening
    // "wait 500" also comes before the refusal of a wrong arrangement.
    const Strings lighting = {"wait 500", "wait 1900", "sound light_infill", "wait 2000"};
};

TEST_F(Altar, ACrystalOnAnOccupiedPylonSwapsAndTheOtherStaysInHand)
{
    // Crystal 2 stands on pylon 1, so using crystal 1 there has to exchange the two.
    ready({2, 0, 0, 0});
    // With no crystal 2 in the knapsack, the thing_given signal below can come from nothing but
    // the swap.
    give_pieces("crystal2", 0);
    use_on("crystal1", "pylon1");
    EXPECT_EQ(things_of(signals->of("thing_given")), Strings{"thing_given(crystal2"});
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(crystal1)"});
    // "select_thing" is the returned crystal going into the hand. The sound of holding crystal 1
    // was already cleared by use_on().
    EXPECT_EQ(calls("sound"), (Strings{"select_thing", "placing2"}));
    EXPECT_EQ(pylon(1), 1);
    EXPECT_EQ(state("pylon1_f"), 1);
    EXPECT_FALSE(has("crystal1"));
    EXPECT_EQ(held_thing(), "crystal2");

    // With nothing held, the click hands the crystal back and sets nothing again.
    quest().drop_thing();
    forget();
    // The swap left crystal 2 in hand, so without the drop above this click would swap again
    // instead of taking crystal 1 back and leaving the pylon at 0.
    click("pylon1");
    EXPECT_EQ(held_thing(), "crystal1");
    EXPECT_TRUE(has("crystal1"));
    EXPECT_EQ(pylon(1), 0);
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(calls("sound"), Strings{"select_thing"});
}

TEST_F(Altar, WithTheBallLaidTheCrystalThatCompletesTheArrangementLightsIt)
{
    // Crystal 1 in the knapsack; 4 and 3 stand on each other's pylons.
    ready({0, 2, 4, 3}, 1);
    give_pieces("crystal1", 1);

    // A wrong arrangement is accepted, lights nothing and is told.
    use_on("crystal1", "pylon1");
    // The pylons now read 1, 2, 4, 3. All four are occupied with the ball laid, so the arrangement
    // is judged, and the crystals on pylons 3 and 4 make it wrong.
    EXPECT_EQ(pylon(1), 1);
    EXPECT_EQ(calls("wait"), Strings{"500"});
    EXPECT_EQ(host.talks(), Strings{"loc3_wrong_order"});
    EXPECT_EQ(tag("quest.3.ball"), 1);

    // An empty hand is needed for the next click to take crystal 4 off pylon 3, which leaves 1, 2,
    // 0, 3.
    quest().drop_thing();
    click("pylon3");
    ASSERT_EQ(held_thing(), "crystal4");
    forget();
    // Crystal 4 replaces crystal 3 on its own pylon, giving 1, 2, 0, 4. Pylon 3 is still empty, so
    // nothing is judged: there is neither a wait nor a change of the ball tag.
    click("pylon4");
    EXPECT_EQ(pylon(4), 4);
    EXPECT_EQ(held_thing(), "crystal3");
    EXPECT_EQ(calls("wait"), Strings{});
    EXPECT_EQ(tag("quest.3.ball"), 1);

    forget();
    // Crystal 3 came into the hand by the swap and goes down here, which makes 1, 2, 3, 4 and
    // starts the lighting.
    click("pylon3");
    Strings expected{"sound placing2"};
    expected.insert(expected.end(), lighting.begin(), lighting.end());
    EXPECT_EQ(host.calls, expected);
    expect_lit();

    // The pylons are asleep: nothing can be taken back.
    forget();
    click("pylon1");
    EXPECT_EQ(pylon(1), 1);
    EXPECT_FALSE(held());
}

TEST_F(Altar, FourRightCrystalsWaitForTheBall)
{
    // The ball tag keeps its default of 0, so the crystal tests of this case run with no ball on
    // the altar.
    ready({1, 2, 3, 0});
    give_pieces("darkglassball", 1);
    use_on("crystal4", "pylon4");
    EXPECT_EQ(pylon(4), 4);
    // The pylons read 1, 2, 3, 4, yet the "wait 500" that opens the judging is absent: without the
    // ball the arrangement is not looked at.
    EXPECT_EQ(calls("wait"), Strings{});
    EXPECT_EQ(tag("quest.3.ball"), 0);

    // Laying the ball runs the same check as placing the last crystal, so either may come last.
    // Just the sound differs: "placing1" for the ball, "placing2" for a crystal.
    use_on("darkglassball", "altar");
    Strings expected{"sound placing1"};
    expected.insert(expected.end(), lighting.begin(), lighting.end());
    EXPECT_EQ(host.calls, expected);
    EXPECT_FALSE(has("darkglassball"));
    EXPECT_EQ(tag("quest.3.altar.state"), Zone::shown);
    expect_lit();

    // The lighting made the sunglassball zone active. One click takes the ball and hides the zone,
    // so it cannot be taken twice.
    forget();
    click("sunglassball");
    EXPECT_TRUE(has("sunglassball"));
    EXPECT_EQ(tag("quest.3.sunglassball.state"), Zone::hidden);
}

TEST_F(Altar, EmptyPylonsAndTheAltarAnswerByTheHidingPlace)
{
    struct Case {
        int hiding;
        int trap;
        const char* pylon;
        const char* altar;
        const char* crystal;
    };
    // From hiding 0 to 1 the altar's line alone changes, to the one the empty pylon speaks. From 1
    // to 2 the pylon, altar and crystal lines all change. Rows 2 and 3 expect the same lines
    // although their trap tags differ.
    const Case cases[] = {
        {0, 0, "loc3_click_pylon2", "loc3_click_altar", "common_bad_use"},
        {1, 1, "loc3_click_pylon2", "loc3_click_pylon2", "common_bad_use"},
        {2, 1, "loc3_click_pylon", "loc3_click_altar2", "loc3_use_crystal_altar"},
        {3, 0, "loc3_click_pylon", "loc3_click_altar2", "loc3_use_crystal_altar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hiding) + " " + std::to_string(c.trap));
        // Pylon 2 is left empty for the talking click and pylon 3 holds its crystal for the silent
        // one. The hiding and trap tags are written after the location is shown, so the answers
        // must be chosen at the click.
        ready({0, 0, 3, 0});
        profile.m_tags["quest.hiding"] = c.hiding;
        profile.m_tags["quest.trap"] = c.trap;
        click("pylon2");
        click("altar");
        EXPECT_EQ(host.talks(), (Strings{c.pylon, c.altar}));
        // An occupied pylon never talks.
        click("pylon3");
        // The click on pylon 3 took crystal 3 in hand. It is dropped so that the uses below start
        // from an empty hand.
        quest().drop_thing();
        // use_on() clears the record before its click, so each crystal is compared with its own
        // single line. The refused crystal has to stay in the knapsack.
        for (const char* crystal : {"crystal2", "crystal4"}) {
            use_on(crystal, "altar");
            EXPECT_EQ(host.talks(), Strings{c.crystal});
            EXPECT_TRUE(has(crystal));
        }
        leave();
    }
}

TEST_F(Altar, ThePylonsWakeOnTheFirstShowingWithACrystalOrTheDarkBall)
{
    begin();
    visit(3);
    // Shown without a crystal or the dark ball, the pylons stay asleep. A zone in the state
    // Zone::shown is drawn but not found by the pointer, hence "- default" below.
    EXPECT_EQ(tag("quest.3.pylon1.state"), Zone::shown);
    EXPECT_EQ(pointed("pylon1"), "- default");
    leave();

    give_pieces("darkglassball", 1);
    visit(3);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(tag("quest.3.pylon" + std::to_string(n) + ".state"), Zone::active) << n;
    EXPECT_EQ(pointed("pylon1"), "pylon1 action");
    // The tag is changed while the location is open, so the cursor must follow the tag at once: an
    // occupied pylon offers "take" to an empty hand and "action" to a held crystal.
    profile.m_tags["quest.3.pylon1_f"] = 3;
    EXPECT_EQ(pointed("pylon1"), "pylon1 take");
    hold("crystal2");
    EXPECT_EQ(pointed("pylon1"), "pylon1 action");
    EXPECT_EQ(tag("quest.3.tag4"), 1);
}

TEST_F(Altar, ThePylonsKeepTheLocationUsableUntilEachHoldsItsCrystal)
{
    begin();
    // Everything else of the location done.
    for (int n : {0, 1, 2, 3, 4, 6, 8, 9})
        profile.m_tags["quest.3.tag" + std::to_string(n)] = 1;
    // The pylons are woken by hand, as no visit is made before the table is checked.
    for (int n = 1; n <= 4; ++n)
        profile.m_tags["quest.3.pylon" + std::to_string(n) + ".state"] = Zone::active;
    // Only a wrong crystal standing on a pylon is a hint: the empty pylon's take-back is disabled.
    struct Case {
        std::vector<int> pylons;
        bool usable;
        bool hinted;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, false, false},
        {{1, 2, 0, 4}, true, false},
        {{1, 2, 4, 3}, true, true},
        {{0, 0, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        for (int n = 1; n <= 4; ++n)
            profile.m_tags["quest.3.pylon" + std::to_string(n) + "_f"] = c.pylons[static_cast<std::size_t>(n - 1)];
        // The values of pylons 3 and 4 are enough to name a failing row: 34, 04, 43 and 00.
        EXPECT_EQ(usable(3), c.usable) << c.pylons[2] << c.pylons[3];
        EXPECT_EQ(usable(3, -1, true), c.hinted) << c.pylons[2] << c.pylons[3];
    }
    // A crystal in the knapsack is hinted for its own pylon only.
    give_pieces("crystal3", 1);
    // The last row left the pylons empty, a setting that gave no hint. What makes the hint appear
    // now is crystal 3 in the knapsack, and the pair in the hint names the crystal and its pylon.
    profile.m_tags["quest.3.pylon3_f"] = 0;
    visit(3);
    EXPECT_TRUE(usable(3, -1, true));
    EXPECT_EQ(hints(), (Hints{{3, "!crystal3 *pylon3"}}));
    // The pylon triggers never count.
    const auto before = completion();
    profile.m_tags["quest.3.tag13"] = 1;
    EXPECT_EQ(completion(), before);
}

TEST_F(Altar, TheStaffFightsTheMorokAndAWinElsewhereStillRewards)
{
    begin();
    visit(3);
    // Two clicks, because the reminder must come again and not just once.
    click("morok_zone");
    click("morok_zone");
    EXPECT_EQ(host.talks(), (Strings{"common_need_staff", "common_need_staff"}));
    EXPECT_EQ(glint_zones(), (Strings{"altar", "stick1", "stick2", "stick5"}));
    hold("staff");
    EXPECT_EQ(pointed("morok_zone"), "morok_zone mission");
    hold("crystal1");
    EXPECT_EQ(pointed("morok_zone"), "morok_zone action");

    // The result has to be set before the use, since the click itself starts the mission and
    // receives its outcome.
    screens->set_mission_result(gs_fail);
    use_on("staff", "morok_zone");
    EXPECT_EQ(missions(), Strings{"mission 300 = 4"});
    // A lost fight leaves the staff in the knapsack and the tags at 0, so the fight can be tried
    // again.
    EXPECT_TRUE(has("staff"));
    EXPECT_EQ(tag("quest.3.morok"), 0);
    EXPECT_EQ(tag("quest.3.tag8"), 0);
    leave();

    // The win is delivered while the player stands in location 1. The wood must arrive there, and
    // the zones of location 3 must change through their tags although that location is not shown.
    visit(1);
    give_pieces("wood", 0);
    forget();
    win(300);
    EXPECT_EQ(tag("quest.3.morok"), 1);
    EXPECT_EQ(tag("quest.3.morok_zone.state"), Zone::shown);
    EXPECT_EQ(tag("quest.3.king.state"), Zone::active);
    EXPECT_EQ(tag("quest.3.stick6.state"), Zone::hidden);
    EXPECT_EQ(things_of(signals->of("thing_given")), Strings{"thing_given(wood"});
    EXPECT_EQ(host.calls, (Strings{"wait 1000", "sound take_thing"}));
    EXPECT_EQ(tag("quest.3.tag8"), 1);
    leave();

    visit(3);
    forget();
    // The win woke the king zone. He speaks once and falls back to Zone::shown.
    click("king");
    EXPECT_EQ(host.talks(), Strings{"loc3_click_king"});
    EXPECT_EQ(tag("quest.3.king.state"), Zone::shown);
}

// A pylon tag past the crystal table (a damaged or edited profile) gives nothing and still empties.
TEST_F(Altar, APylonValuePastTheTableGivesNothing)
{
    struct Case {
        const char* held;
        int after;
    };
    // The pylon starts at 9, while the crystals run from 1 to 4. A click with an empty hand leaves
    // 0; a click with crystal 2 leaves 2, so the bad value is replaced and does not block the
    // pylon.
    const Case cases[] = {{"", 0}, {"crystal2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        ready({9, 0, 0, 0});
        if (*c.held)
            hold(c.held);
        forget();
        click("pylon1");
        EXPECT_EQ(signals->of("thing_given"), Strings{});
        EXPECT_EQ(pylon(1), c.after);
        // In the second row crystal 2 has left the hand for the pylon and, unlike in a normal
        // swap, nothing comes back in its place.
        EXPECT_FALSE(held());
        leave();
    }
}

TEST_F(Outside, TheLooseSticksOfLocationsThreeAndFourGiveWood)
{
    struct Case {
        int room;
        const char* stick;
    };
    const Case cases[] = {{3, "stick1"}, {3, "stick2"}, {3, "stick5"}, {4, "stick1"},
                          {4, "stick2"}, {4, "stick3"}, {4, "stick4"}};
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " " + c.stick);
        visit(c.room);
        EXPECT_EQ(pointed(c.stick), std::string(c.stick) + " take");
        forget();
        click(c.stick);
        EXPECT_EQ(calls("sound"), Strings{"take_thing"});
        EXPECT_EQ(signals->of("thing_given").size(), 1u);
        // The signal goes on with the slot and source, so just its beginning is compared. Finding
        // the text at position 0 means that the line starts with it.
        EXPECT_EQ(signals->of("thing_given")[0].find("thing_given(wood, "), 0u);
        EXPECT_EQ(tag("quest." + std::to_string(c.room) + "." + c.stick + ".state"), Zone::hidden);
        leave();
    }
}

// ---- Location 4 ---------------------------------------------------------------------------------

TEST_F(Outside, TheSecondStoneAndTheSecondSpiritOfTheAreaTakeTheSoupAndTheTambourine)
{
    struct Case {
        int first;
        int second;
    };
    // Both orders are played, because the soup and the tambourine must go at the second stone and
    // the second spirit whichever location comes first. The first row does location 4 and then 2.
    const Case cases[] = {{4, 2}, {2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        begin();
        quest().add_task(StrCache("spirit_stones"));
        // Opens the stone of one location and returns what was said. The record is cleared after
        // the visit and the hold, so a greeting such as "loc4_enter" is not counted, and the talks
        // are copied before leaving.
        auto open = [&](int room) {
            visit(room);
            hold("sup");
            forget();
            click("stone");
            const Strings talks = host.talks();
            leave();
            return talks;
        };
        // The common line belongs to the first stone opened, the loc4 line to location 4 in either
        // order. So 4 then 2 gives two lines and then none, while 2 then 4 gives one and one.
        const auto spoken = [](int room, bool first) {
            Strings talks;
            if (first)
                talks.push_back("common_stone_mountain_spirit_met");
            if (room == 4)
                talks.push_back("loc4_mountain_spirit_met");
            return talks;
        };
        EXPECT_EQ(open(c.first), spoken(c.first, true));
        EXPECT_TRUE(has("sup"));
        EXPECT_TRUE(task("spirit_stones"));
        EXPECT_EQ(open(c.second), spoken(c.second, false));
        EXPECT_FALSE(has("sup"));
        EXPECT_FALSE(task("spirit_stones"));
        EXPECT_EQ(tag("quest.4.demon"), 1);
        EXPECT_EQ(tag("quest.4.troll.state"), Zone::active);
        EXPECT_EQ(map_state("stone_4_f"), 1);

        give_pieces("tambourine", 1);
        // Mission 401 is the spirit of location 4 and mission 200 that of location 2. They are won
        // in the order in which the stones were opened; the tambourine survives the first win and
        // goes with the second.
        win(c.first == 4 ? 401 : 200);
        EXPECT_TRUE(has("tambourine"));
        win(c.first == 4 ? 200 : 401);
        EXPECT_FALSE(has("tambourine"));
        EXPECT_EQ(tag("quest.dispel_spirit_stones_count"), 2);
    }
}

TEST_F(Outside, EveryLostSpiritFightAtLocationFourIsTold)
{
    begin();
    // The spirit is let out by its zone state alone, which spares the test the stone and the soup.
    profile.m_tags["quest.4.troll.state"] = Zone::active;
    visit(4);
    EXPECT_EQ(pointed("troll"), "troll action");
    hold("tambourine");
    EXPECT_EQ(pointed("troll"), "troll mission");
    screens->set_mission_result(gs_fail);
    forget();
    click("troll");
    EXPECT_EQ(host.calls,
              (Strings{"sound play_tambourine", "wait 2500", "talk common_use_tambourine_mountain_spirit",
                       "talk common_fight_mountain_spirit_fail"}));
    EXPECT_TRUE(has("tambourine"));
    leave();

    forget();
    // Lost again twice after leaving: the line must come on each loss and outside the location
    // too. The troll zone stays active and tag11 stays 0, so the fight remains open.
    lose(401);
    lose(401);
    EXPECT_EQ(host.talks(), (Strings{"common_fight_mountain_spirit_fail", "common_fight_mountain_spirit_fail"}));
    EXPECT_EQ(tag("quest.4.demon"), 0);
    EXPECT_EQ(tag("quest.4.troll.state"), Zone::active);
    EXPECT_EQ(tag("quest.4.tag11"), 0);
}

TEST_F(Outside, TheClimberAndTheSpiritWonFromAnotherRoomLeaveTheLaterState)
{
    struct Case {
        int first, second;
        int climber;
    };
    // The two missions write different states for man_opened, and the later one stands: ending
    // with 401 leaves it shown, ending with 400 leaves it active. The remaining checks are the
    // same for both orders.
    const Case cases[] = {{400, 401, Zone::shown}, {401, 400, Zone::active}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        begin();
        visit(5);
        win(c.first);
        win(c.second);
        EXPECT_EQ(tag("quest.4.man_opened.state"), c.climber);
        EXPECT_EQ(tag("quest.4.man"), 1);
        EXPECT_EQ(tag("quest.4.man_frozed.state"), Zone::shown);
        EXPECT_TRUE(has("matches"));
        EXPECT_EQ(tag("quest.4.demon"), 2);
        EXPECT_EQ(tag("quest.4.grapnel.state"), Zone::active);
        EXPECT_EQ(tag("quest.4.tag6"), 1);
        EXPECT_EQ(tag("quest.4.tag11"), 1);
        leave();
    }
}

// Taken with the rope already held, the grapnel's line says they only want tying.
TEST_F(Outside, TheGrapnelTakenWithTheRopeHeld)
{
    begin();
    profile.m_tags["quest.4.grapnel.state"] = Zone::active;
    give_pieces("rope", 1);
    visit(4);
    forget();
    click("grapnel");
    EXPECT_EQ(host.talks(), Strings{"loc4_take_grapnel_rope"});
    EXPECT_TRUE(has("grapnel"));
}

TEST_F(Outside, TheFrozenClimberGivesTheMatchesAndTheGrapnelWaitsForTheSpirit)
{
    begin();
    visit(4);
    EXPECT_EQ(host.calls, (Strings{"wait 500", "talk loc4_enter"}));
    EXPECT_EQ(pointed("man_frozed"), "man_frozed mission");
    // The grapnel can be seen but not pointed at until mission 401 is won, even after the climber
    // has been dealt with.
    EXPECT_EQ(pointed("grapnel"), "- default");
    forget();
    click("man_frozed");
    EXPECT_EQ(host.calls,
              (Strings{"talk loc4_click_man_frozed", "wait 700", "talk loc4_use_man_frozed_pick", "sound inspect_bag",
                       "wait 500", "talk loc4_take_matches", "sound take_thing"}));
    EXPECT_EQ(state("man"), 1);
    EXPECT_TRUE(has("matches"));
    leave();

    // Won after leaving, so the grapnel zone is woken through its tag and found active on the next
    // visit. That visit is silent, as the greeting belongs to the first one.
    win(401);
    forget();
    visit(4);
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(pointed("grapnel"), "grapnel take");
    forget();
    click("grapnel");
    EXPECT_EQ(tag("quest.grapnel"), 2);
    EXPECT_EQ(host.talks(), Strings{"loc4_take_grapnel"});
    EXPECT_EQ(signals->of("thing_given").size(), 1u);
    EXPECT_EQ(signals->of("thing_given")[0].find("thing_given(grapnel, "), 0u);
    EXPECT_TRUE(has("grapnel"));
    EXPECT_EQ(tag("quest.4.grapnel.state"), Zone::hidden);
}

// ---- Location 5 ---------------------------------------------------------------------------------

TEST_F(Outside, TheFirewoodAndTheMatchesMakeTheFire)
{
    begin();
    quest().add_task(StrCache("fire"));
    visit(5);
    hold("wood");
    forget();
    click("fire1");
    EXPECT_FALSE(has("wood"));
    EXPECT_EQ(host.calls, (Strings{"sound branches_on_fire", "wait 200"}));
    EXPECT_EQ(state("branches"), 1);
    // The zones pass the work along: fire1 goes quiet and branches wakes for the matches. Lighting
    // them then quiets branches and wakes fire2, stonepile2_big and idol.
    EXPECT_EQ(tag("quest.5.branches.state"), Zone::active);
    EXPECT_EQ(tag("quest.5.fire1.state"), Zone::shown);

    hold("matches");
    forget();
    click("branches");
    EXPECT_FALSE(has("matches"));
    EXPECT_EQ(host.calls, (Strings{"sound matches", "wait 1000", "wait 1500", "talk loc5_fire"}));
    EXPECT_EQ(state("fire"), 1);
    EXPECT_EQ(map_state("cave_mini_back_f"), 1);
    EXPECT_EQ(tag("quest.5.branches.state"), Zone::shown);
    for (const char* zone : {"fire2", "stonepile2_big", "idol"})
        EXPECT_EQ(tag(std::string("quest.5.") + zone + ".state"), Zone::active) << zone;
    EXPECT_FALSE(task("fire"));
}

TEST_F(Outside, TheStoneHeadOpensTheWayToRoomSix)
{
    begin();
    // The idol zone is woken by hand here; in play the lit fire does it.
    profile.m_tags["quest.5.idol.state"] = Zone::active;
    visit(5);
    EXPECT_EQ(pointed("pass6"), "- default");
    forget();
    click("idol");
    EXPECT_EQ(host.calls, (Strings{"sound rock_move", "wait 3000"}));
    EXPECT_EQ(state("idol_pos"), 1);
    EXPECT_EQ(tag("quest.5.idol.state"), Zone::shown);
    EXPECT_EQ(tag("quest.way5to6"), 1);
    EXPECT_EQ(map_state("head_5_f"), 1);
    EXPECT_EQ(tag("quest.5.pass6.state"), Zone::active);
    EXPECT_TRUE(connected(5, 6));

    // Room 6 has a mission of its own: "mission_move" until it is opened.
    EXPECT_EQ(pointed("pass6"), "pass6 mission_move");
    profile.room_opened(6) = true;
    EXPECT_EQ(pointed("pass6"), "pass6 move");
    profile.room_opened(6) = false;
    forget();
    click("pass6");
    // back() on an empty record would be undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(screens->record.empty());
    EXPECT_EQ(screens->record.back(), "enter 6");
}

TEST_F(Outside, APassageToARoomWithNothingLeftTurnsQuietOnLoad)
{
    struct Case {
        bool room6_opened;
        int after;
    };
    const Case cases[] = {{false, Zone::active}, {true, Zone::shown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room6_opened);
        begin();
        // The way is open and the passage active before the visit, as in a saved game. Showing the
        // location is what turns the passage quiet, and it does so just when room 6 is already
        // opened.
        profile.m_tags["quest.way5to6"] = 1;
        profile.m_tags["quest.5.pass6.state"] = Zone::active;
        profile.room_opened(6) = c.room6_opened;
        visit(5);
        EXPECT_EQ(tag("quest.5.pass6.state"), c.after);
        leave();
    }
}

TEST_F(Outside, ThePassageKeepsLocationFiveUsableAndIsHintedOnlyWhileActive)
{
    begin();
    // Everything else of the location done.
    for (int n : {2, 3, 4, 10, 11, 12, 16, 17, 18, 19})
        profile.m_tags["quest.5.tag" + std::to_string(n)] = 1;
    // The unopened way to room 6 keeps the location usable, but there is no hint for it while the
    // pass6 zone is not active, since the player could not click it.
    EXPECT_TRUE(usable(5));
    EXPECT_FALSE(usable(5, -1, true));
    const auto before = completion();
    visit(5);
    EXPECT_EQ(hints(), Hints{});
    profile.m_tags["quest.5.pass6.state"] = Zone::active;
    EXPECT_EQ(hints(), (Hints{{5, "*pass6"}}));
    EXPECT_EQ(completion(), before);
    profile.room_opened(6) = true;
    // With room 6 opened the passage has nothing more to offer, and as the other triggers are done
    // the location stops being usable.
    EXPECT_FALSE(usable(5));
}

TEST_F(Outside, TheOldFirePlaceAsksForFireOnlyOnceRoomThreeIsOpened)
{
    for (bool room3 : {false, true}) {
        SCOPED_TRACE(room3);
        begin();
        profile.room_opened(3) = room3;
        visit(5);
        forget();
        click("fire1");
        EXPECT_EQ(host.talks(), Strings{"loc5_click_fire_place"});
        // The talk is the same in both passes; the task appears just when room 3 is opened, so the
        // flag itself is the expected value.
        EXPECT_EQ(task("fire"), room3);
        leave();
    }
}

TEST_F(Outside, TheSecondIngredientMakesThePotionAndTheBottleTakesIt)
{
    begin();
    profile.m_tags["quest.5.fire2.state"] = Zone::active;
    quest().add_task(StrCache("weld_potion"));
    visit(5);
    hold("pot");
    forget();
    click("fire2");
    EXPECT_EQ(host.calls, Strings{"wait 2400"});
    EXPECT_EQ(state("pot"), 2);
    EXPECT_EQ(tag("quest.5.fire2.state"), Zone::shown);
    EXPECT_EQ(tag("quest.5.pot2.state"), Zone::active);

    hold("spicery");
    forget();
    click("pot2");
    EXPECT_FALSE(has("spicery"));
    EXPECT_EQ(host.calls, Strings{"sound throw_in_water"});
    EXPECT_EQ(state("ingredients_count"), 1);
    EXPECT_EQ(state("potion"), 0);

    hold("moths");
    forget();
    click("pot2");
    EXPECT_EQ(host.calls, (Strings{"sound throw_in_water", "talk loc5_potion_ready"}));
    EXPECT_EQ(state("potion"), 1);
    EXPECT_EQ(tag("quest.5.pot2.state"), Zone::shown);
    EXPECT_EQ(tag("quest.5.pot3.state"), Zone::active);
    EXPECT_FALSE(task("weld_potion"));

    // A third changes nothing else.
    quest().add_task(StrCache("weld_potion"));
    // The finished potion put pot2 to sleep, so the zone is woken by hand to let a third
    // ingredient in. The task is added again to show that the step finishing the potion does not
    // run twice.
    profile.m_tags["quest.5.pot2.state"] = Zone::active;
    hold("moths");
    forget();
    click("pot2");
    EXPECT_EQ(host.calls, Strings{"sound throw_in_water"});
    EXPECT_EQ(tag("quest.5.ingredients_count"), 3);
    EXPECT_TRUE(task("weld_potion"));
    EXPECT_EQ(tag("quest.5.pot3.state"), Zone::active);

    // The potion flies from the pot.
    Vector2<float> from(-1.0f, -1.0f);
    // The handler holds a reference to the local variable, so it is disconnected under the same
    // owner right after the click. Left connected, it would write to a dead variable once the test
    // body ends.
    quest().m_thing_given.connect(
        [&from](StrCache thing, unsigned, SharedPtr<Sprite> source) {
            // Other things and gifts without a source sprite are passed over. The starting -1, -1
            // then stays and fails the comparison with the centre of pot3.
            if (thing == StrCache("mothpotion") && source)
                from = source->position();
        },
        this);
    hold("emptybottle");
    forget();
    click("pot3");
    quest().m_thing_given.disconnect_owner(this);
    EXPECT_EQ(host.calls, (Strings{"sound scoop_water", "talk loc5_take_potion"}));
    EXPECT_FALSE(has("emptybottle"));
    EXPECT_TRUE(has("mothpotion"));
    EXPECT_EQ(tag("quest.5.pot3.state"), Zone::shown);
    Sprite* pot3 = quest().m_state.m_location->sprite->find(StrCache("pot3"), false);
    ASSERT_NE(pot3, nullptr);
    EXPECT_EQ(from.x, pot3->world_center().x);
    EXPECT_EQ(from.y, pot3->world_center().y);
}

TEST_F(Outside, EveryWrongUseAtTheFireAndThePotKeepsItsThing)
{
    struct Case {
        const char* zone;
        const char* thing;
    };
    // The moths and the spicery are refused on the bare fire, although the pot takes both as
    // ingredients. Each row must leave the thing in the knapsack and the ingredient count at 0.
    const Case cases[] = {
        {"fire2", "breakfast"}, {"fire2", "photo"}, {"pot2", "breakfast"}, {"fire2", "moths"}, {"fire2", "spicery"},
    };
    begin();
    profile.m_tags["quest.5.fire2.state"] = Zone::active;
    profile.m_tags["quest.5.pot2.state"] = Zone::active;
    visit(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.thing);
        hold(c.thing);
        forget();
        click(c.zone);
        EXPECT_EQ(host.talks(), Strings{"common_bad_idea"});
        EXPECT_TRUE(has(c.thing));
        EXPECT_EQ(tag("quest.5.ingredients_count"), 0);
    }
}

TEST_F(Outside, TheCrystalPrizeIsTalkedOfOnlyWhileRoomSixIsClosed)
{
    for (bool room6 : {false, true}) {
        SCOPED_TRACE(room6);
        begin();
        profile.room_opened(6) = room6;
        quest().post_event(mission_key(501, "crystal"));
        EXPECT_EQ(host.talks(), room6 ? Strings{} : Strings{"loc5_take_crystal"});
        // The trigger is done in both passes, so a prize without its talk still counts as
        // received.
        EXPECT_EQ(tag("quest.5.tag4"), 1);
    }
}

// ---- Keys ---------------------------------------------------------------------------------------

TEST_F(Outside, TheCensusListsEveryTriggerOfTheArea)
{
    const Strings& triggers = census("quest_script_part_c").triggers();
    // An assertion rather than an expectation, because front() and back() below need a list that
    // is not empty. A trigger added to or removed from the area's script changes this number.
    ASSERT_EQ(triggers.size(), 125u);
    EXPECT_EQ(triggers.front(), "quest.1.tag0");
    EXPECT_EQ(triggers.back(), "quest.outside_global.tag6");
}

} // namespace
} // namespace tev
