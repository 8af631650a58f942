// Zones on fixture scripts: the pointed zone and its cursor, passages, sub-areas, glint and
// computed states, and tags bound to the scenes.
#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"
#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;
using Strings = std::vector<std::string>;

// Location 1: three zones that the test lays over each other (a talker, a plain one, a pickup), a
// passage to room 5, whose way the head's tag keeps closed until it is set, a lever that opens the
// passage again, a bell that brings the snow and ice that melts without it. Location 5 has a
// mission of its own and a gate to click.
void passages(Script& s)
{
    s.way(5, 8);
    auto& snow = s.tag("snow").map_state("snow");
    Block& one = s.location(1);
    auto& torch = one.tag("torch").location_state("torch");
    one.zone("man", "{#zones.man}", Zone::active).cursor(QuestCursor::tell);
    one.zone("stone", "", Zone::active);
    one.zone("coin", "", Zone::active).cursor(QuestCursor::take).cursor(QuestCursor::mission, "pick").no_glint();
    auto& pass = one.zone("pass5", "", Zone::active).passage(5);
    auto& lever = one.zone("lever", "", Zone::active);
    one.zone("ice", "", Zone::shown).state_from([&snow](Step&) { return snow.value() > 0 ? 0 : 2; }, &snow);
    one.pass(0, pass);
    one.click(1, lever).then({zone_to(pass, Zone::active), increment(torch)});
    one.click(2, one.zone("bell", "", Zone::active)).then({set(snow, 1)});
    Block& five = s.location(5);
    five.click(0, five.zone("gate", "", Zone::active)).then({say("loc5_gate")});
}

class ScriptZones : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"passages", &passages}}; }
    void shape(test::ScenarioShape& s) const override { s.own_missions = {5}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
        visit(1);
    }
    Sprite* sprite(const std::string& name) { return screens->location(1).sprite(name); }
};

TEST_F(ScriptZones, TheLastZoneUnderThePointWinsWithItsCursor)
{
    EXPECT_EQ(pointed("man"), "man tell");
    // The plain stone laid over the man: the stone, with "action" in place of "tell".
    sprite("stone")->set_position(sprite("man")->position());
    EXPECT_EQ(pointed("man"), "stone action");
    // The coin over both: its own cursor, or another one while the pick is held.
    sprite("coin")->set_position(sprite("man")->position());
    EXPECT_EQ(pointed("man"), "coin take");
    hold("pick");
    EXPECT_EQ(pointed("man"), "coin mission");
    hold("rope");
    EXPECT_EQ(pointed("man"), "coin action");
}

TEST_F(ScriptZones, APassageDropsToShownUntilAnActionOpensIt)
{
    // The way to 5 is closed: 5 is not usable, so the passage shows but cannot be pointed.
    EXPECT_EQ(tag("quest.1.pass5.state"), Zone::shown);
    EXPECT_EQ(pointed("pass5"), "- default");
    // Usable again, the passage stays shown on later loads.
    profile.m_tags["quest.way5to8"] = 1;
    leave();
    visit(1);
    EXPECT_EQ(tag("quest.1.pass5.state"), Zone::shown);

    click("lever");
    EXPECT_EQ(tag("quest.1.pass5.state"), Zone::active);
    EXPECT_EQ(pointed("pass5"), "pass5 mission_move"); // 5 has a mission and is not opened
    EXPECT_TRUE(usable(1));
    hold("rope");
    EXPECT_EQ(pointed("pass5"), "pass5 action");
    quest().drop_thing();

    click("pass5");
    EXPECT_EQ(screens->record.back(), "enter 5");
    EXPECT_EQ(profile.m_current_room, 5);
    leave();
    visit(1);
    // Opened, with something left there: "move", and the passage no longer pending.
    EXPECT_EQ(pointed("pass5"), "pass5 move");
    EXPECT_EQ(hints(), (std::multimap<int, std::string>{{1, "*bell"}}));
}

TEST_F(ScriptZones, GlintComputedStatesAndBoundTags)
{
    // The coin never glints (nor does the passage, shown only); the ice follows the snow.
    EXPECT_EQ(glint_zones(), (Strings{"man", "stone", "lever", "ice", "bell"}));
    EXPECT_EQ(tag("quest.1.ice.state"), Zone::active);
    click("lever");
    EXPECT_EQ(screens->location(1).holder.sprite->state(StrCache("torch")), 1);
    EXPECT_EQ(screens->map_scene->state(StrCache("snow")), 0);
    click("bell");
    EXPECT_EQ(screens->map_scene->state(StrCache("snow")), 1);
    EXPECT_EQ(tag("quest.1.ice.state"), Zone::hidden);
    EXPECT_EQ(sprite("ice")->visibility(), Sprite::hidden);
}

TEST_F(ScriptZones, AThingDroppedOnAZoneDrawnButNotPointedAnswers)
{
    // The closed passage is drawn, only shown: the rope dropped on it answers as on a pointed zone,
    // and leaves the hand.
    hold("rope");
    click("pass5");
    EXPECT_EQ(host.talks(), Strings{"common_bad_use"});
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());
    // A click with nothing held says nothing there, as anywhere off a zone.
    host.calls.clear();
    click("pass5");
    // The ice the snow hides draws nothing: the rope dropped on its place says nothing.
    click("bell");
    hold("rope");
    click("ice");
    EXPECT_EQ(host.talks(), Strings{});
}

// Sub-areas: the main view and a zoomed view of location 1, one open at a time.
void views(Script& s)
{
    Block& one = s.location(1);
    auto& zoom = one.tag("zoom");
    Block& main = one.sub_area(-1, tag_is(zoom, 0));
    auto& shelf = main.zone("shelf", "", Zone::active);
    main.click(0, shelf).then({set(zoom, 1)});
    main.enter(1).then({say("loc1_enter")});
    main.thing_click(2, "rope").then({say("loc1_rope")});
    main.mission_ended(3, 101, gs_win).then({say("loc1_won")});
    Block& near = one.sub_area(1, tag_is(zoom, 1));
    auto& jar = near.zone("jar", "", Zone::active);
    near.click(4, jar).then({say("loc1_jar")});
    near.leave(5).then({say("loc1_leave")});
    // Numbered in declaration order, whatever the views.
    one.event(6, "story");
}

class ScriptViews : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"views", &views}}; }
};

TEST_F(ScriptViews, AnOpenSubAreaTakesThePointerCodes)
{
    new_game();
    start();
    visit(1);
    EXPECT_EQ(all_zones(), (Strings{"shelf", "jar"}));
    EXPECT_EQ(pointed("jar"), "- default");
    click("shelf");
    ASSERT_EQ(tag("quest.1.zoom"), 1);
    host.calls.clear();

    // Open: pointer codes reach only the zoomed view.
    EXPECT_EQ(pointed("shelf"), "- default");
    EXPECT_EQ(pointed("jar"), "jar action");
    EXPECT_EQ(glint_zones(), Strings{"jar"});
    EXPECT_EQ(hints(), (std::multimap<int, std::string>{{1, "*jar"}}));
    // Code 15 answers per view: the main view has no hinted step left, the zoomed one has.
    EXPECT_TRUE(usable(1, 1, true));
    EXPECT_FALSE(usable(1, -1, true));
    click("jar");
    EXPECT_EQ(host.talks(), Strings{"loc1_jar"});
    // Completion, a mission's end, leaving and entering reach both views; a knapsack click does not.
    EXPECT_EQ(completion(), std::make_pair(7, 3));
    host.calls.clear();
    give_pieces("rope", 1);
    click_thing("rope");
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(quest().m_state.m_held_thing, StrCache("rope")); // unhandled: picked up
    quest().drop_thing();
    win(101);
    EXPECT_EQ(host.talks(), Strings{"loc1_won"});
    host.calls.clear();
    leave();
    visit(1);
    EXPECT_EQ(host.talks(), (Strings{"loc1_leave", "loc1_enter"}));
}

TEST_F(ScriptViews, AThingDroppedOnTheMainViewUnderAnOpenOneAnswers)
{
    new_game();
    start();
    visit(1);
    click("shelf");
    ASSERT_EQ(tag("quest.1.zoom"), 1);
    host.calls.clear();
    // The shelf takes no pointer while the zoomed view is open, but it is still drawn there.
    hold("rope");
    click("shelf");
    EXPECT_EQ(host.talks(), Strings{"common_bad_use"});
    EXPECT_EQ(tag("quest.1.zoom"), 1);
}

} // namespace
} // namespace tev
