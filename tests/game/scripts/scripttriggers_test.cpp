// The trigger pattern on fixture scripts: repeats and once, silent triggers and the queries, the
// function-level triggers, ends-event, mission steps and the fallback after them.
#include <gtest/gtest.h>

#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;
using Strings = std::vector<std::string>;

// Location 1: a door that answers every click, a chest that answers once, a silent greeting, a
// well whose click only counts while the lamp is lit. Between the locations a take-thing trigger;
// location 5: a bell event, and a use of the amulet on the altar that starts mission 120.
void cave(Script& s)
{
    Block& one = s.location(1);
    auto& lamp = one.tag("lamp");
    auto& door = one.zone("door", "{#zones.door}", Zone::active);
    auto& chest = one.zone("chest", "{#zones.chest}", Zone::active);
    auto& well = one.zone("well", "", Zone::active);
    one.click(0, door).then({say("loc1_click_door")});
    one.click(1, chest).once().then({say("loc1_click_chest")});
    one.enter(2).silent().then({say("loc1_hello")});
    one.click(3, well).when(tag_is(lamp, 1)).then({say("loc1_click_well")});
    s.thing_given(0, "rope").then({say("common_rope")});
    Block& five = s.location(5);
    auto& altar = five.zone("altar", "", Zone::active);
    five.event(0, "bell").then({say("loc5_bell")});
    five.use(1, altar, "amulet").then({sound("altar")}).mission(120, {say("loc5_won"), give("rope")});
}

class ScriptTriggers : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"cave", &cave}}; }
    void shape(test::ScenarioShape& s) const override { s.pieces["amulet"] = 2; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
    }
};

TEST_F(ScriptTriggers, ARepeatableTriggerFiresAgainAndAOnceTriggerDoesNot)
{
    visit(1);
    host.calls.clear();
    click("door");
    click("door");
    EXPECT_EQ(tag("quest.1.tag0"), 1);
    EXPECT_TRUE(quest().m_state.m_handled);
    click("chest");
    EXPECT_TRUE(quest().m_state.m_handled);
    click("chest");
    EXPECT_FALSE(quest().m_state.m_handled);
    EXPECT_EQ(host.talks(), (Strings{"loc1_click_door", "loc1_click_door", "loc1_click_chest"}));
}

// The silent greeting and the well failing its condition, as the queries see them.
TEST_F(ScriptTriggers, SilentAndFailingTriggersInTheQueries)
{
    visit(1);
    EXPECT_EQ(host.talks(), Strings{"loc1_hello"});
    EXPECT_EQ(tag("quest.1.tag2"), 1); // done, but never counted

    // The door is done; the chest and the well are pending: the location is usable.
    click("door");
    EXPECT_TRUE(usable(1));
    // The well, disabled, gives no hint.
    EXPECT_EQ(hints(), (std::multimap<int, std::string>{{1, "*chest"}}));
    // With only the well left, which fails its condition: usable, but not with a hint.
    click("chest");
    EXPECT_TRUE(usable(1));
    EXPECT_FALSE(usable(1, -1, true));
    EXPECT_EQ(hints(), (std::multimap<int, std::string>{}));
    click("well");
    EXPECT_EQ(tag("quest.1.tag3"), 0);
    profile.m_tags["quest.1.lamp"] = 1;
    click("well");
    EXPECT_EQ(tag("quest.1.tag3"), 1);
    // Only the silent greeting is left: nothing to do here, though the take-thing trigger is still
    // pending.
    EXPECT_FALSE(usable(1));
    EXPECT_EQ(tag("quest.tag0"), 0);

    // Counted: door, chest, well, the take-thing trigger, the bell and the altar; done: three.
    EXPECT_EQ(completion(), std::make_pair(6, 3));
}

TEST_F(ScriptTriggers, KindsWithoutAHintAndTheTakeThingTrigger)
{
    // The bell is pending but an event has no hint; the altar's use has none without the key.
    visit(5);
    EXPECT_TRUE(usable(5));
    EXPECT_TRUE(hints().empty());
    give_pieces("amulet", 2);
    EXPECT_EQ(hints(), (std::multimap<int, std::string>{{5, "!amulet *altar"}}));

    // The take-thing trigger answers for no location, but it is counted and its key is quest.tag0.
    const auto before = completion();
    quest().give_thing(StrCache("rope"), SharedPtr<Sprite>());
    EXPECT_EQ(tag("quest.tag0"), 1);
    EXPECT_EQ(completion(), std::make_pair(before.first, before.second + 1));
}

TEST_F(ScriptTriggers, AMissionStepStartsTheMissionAndEndsOnTheWin)
{
    visit(5);
    hold("amulet");
    screens->set_mission_result(gs_fail);
    host.calls.clear();
    signals->clear();
    click("altar");
    // Started, handled (so no grumble), the key dropped; lost: nothing changes.
    EXPECT_EQ(signals->of("start_mission"), Strings{"start_mission(120)"});
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_EQ(calls("sound"), Strings{"altar"});
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());
    EXPECT_EQ(tag("quest.5.tag1"), 0);
    EXPECT_TRUE(usable(5));

    // Won, reported while in another room: the reward, and the trigger done.
    leave();
    visit(1);
    host.calls.clear();
    win(120);
    EXPECT_EQ(host.talks(), (Strings{"loc5_won", "common_rope"}));
    EXPECT_EQ(tag("quest.5.tag1"), 1);
}

TEST_F(ScriptTriggers, AThingHeldOnAZoneNoTriggerTakes)
{
    visit(1);
    hold("amulet");
    host.calls.clear();
    click("door");
    EXPECT_EQ(host.talks(), Strings{"common_bad_use"});
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());

    // Off every zone's picture: only dropped.
    hold("amulet");
    host.calls.clear();
    quest().m_state.m_mouse = Vector2<float>(-1.0f, -1.0f);
    quest().m_state.m_pointed_zone = nullptr;
    quest().mouse_click();
    EXPECT_EQ(host.talks(), Strings{});
    EXPECT_TRUE(quest().m_state.m_held_thing.empty());
}

// An ends-event trigger hides the event from the rest of its script, not from the next script.
void first(Script& s)
{
    s.event(0, "bell").ends_event().then({say("first_a")});
    s.event(1, "bell").then({say("first_b")});
    s.tail("first_global").event(0, "bell").then({say("first_tail")});
}

void second(Script& s) { s.event(0, "bell").then({say("second")}); }

class ScriptEndsEvent : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"first", &first}, {"second", &second}}; }
};

TEST_F(ScriptEndsEvent, TheLaterScriptsStillSeeTheEvent)
{
    new_game();
    quest().post_event(StrCache("bell"));
    EXPECT_EQ(host.talks(), (Strings{"first_a", "second"}));
    EXPECT_EQ(tag("quest.tag0"), 1);
    EXPECT_EQ(tag("quest.tag1"), 0);
    EXPECT_EQ(tag("quest.first_global.tag0"), 0);
}

} // namespace
} // namespace tev
