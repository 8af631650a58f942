// The engine's global tags read and raised in plain code, cursors under a condition (with or
// without a thing held) or whatever is held, a token met without a source sprite, and a knapsack
// condition that needs no record for a thing without a slot.
#include <gtest/gtest.h>

#include "engine/base/exception.h"
#include "engine/sprites/sprite.h"
#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;
using Strings = std::vector<std::string>;

// Location 1: a queen bound to the global "queen"; the first click raises it to 2 and the second
// trigger, reading it in the same click, to 3. Her cursor is "mission" until she was met.
void queen(Script& s)
{
    Block& one = s.location(1);
    one.global_tag(gt_queen).location_state("queen_f");
    auto& met = one.tag("met");
    auto& queen =
        one.zone("queen", "", Zone::active).cursor(QuestCursor::tell).cursor(QuestCursor::mission, tag_is(met, 0));
    one.click(0, queen).when(global_is(gt_queen, 0)).then({set_global(gt_queen, 2), set(met, 1)});
    one.click(1, queen).when(global_at_least(gt_queen, 2)).then({code([](Step& st) {
        global(st.quest(), gt_queen).increment(&st.quest());
    })});
    one.click(2, one.zone("ruby", "", Zone::active)).then({introduce_token("ruby")});
}

class ScriptGlobalWords : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"queen", &queen}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
        visit(1);
    }
    int field(const std::string& name) { return screens->location(1).holder.sprite->state(StrCache(name)); }
};

TEST_F(ScriptGlobalWords, TheEnginesTagIsBoundSetAndRead)
{
    EXPECT_EQ(pointed("queen"), "queen mission");
    hold("rope");
    EXPECT_EQ(pointed("queen"), "queen action");
    quest().drop_thing();

    click("queen");
    EXPECT_EQ(tag("quest.queen"), 3);
    EXPECT_EQ(field("queen_f"), 3);
    EXPECT_EQ(pointed("queen"), "queen tell");
    click("queen");
    EXPECT_EQ(tag("quest.queen"), 4);

    // Set by the engine's own tag from anywhere: the field follows while the location is shown.
    quest().m_global_tags[gt_queen]->set(&quest(), 1);
    EXPECT_EQ(field("queen_f"), 1);
    // And is written again on the next load.
    profile.set_tag("quest.queen", 6);
    leave();
    visit(1);
    EXPECT_EQ(field("queen_f"), 6);
}

TEST_F(ScriptGlobalWords, ATokenWithoutASource)
{
    signals->clear();
    click("ruby");
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(ruby)"});
    EXPECT_EQ(signals->of("gold_given"), Strings{});
}

// A chest whose cursor is "mission" only for the key held once the lock is oiled.
void chest(Script& s)
{
    Block& one = s.location(1);
    auto& oiled = one.tag("oiled");
    auto& chest = one.zone("chest", "", Zone::active).cursor(QuestCursor::mission, "key", tag_is(oiled, 1));
    one.use(0, chest, "oil").then({set(oiled, 1)});
}

class ScriptHeldCursor : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"chest", &chest}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
        visit(1);
    }
};

TEST_F(ScriptHeldCursor, TheThingHeldAndTheConditionBothChooseIt)
{
    hold("key");
    EXPECT_EQ(pointed("chest"), "chest action");
    hold("oil");
    click("chest");
    EXPECT_EQ(tag("quest.1.oiled"), 1);
    hold("oil");
    EXPECT_EQ(pointed("chest"), "chest action");
    hold("key");
    EXPECT_EQ(pointed("chest"), "chest mission");
    quest().drop_thing();
    EXPECT_EQ(pointed("chest"), "chest action");
}

// An enter trigger waiting for things: "lamp" is unknown to the quest fixture's game data, "key"
// takes three pieces.
void lamp(Script& s)
{
    Block& one = s.location(1);
    one.enter(0).when(has("lamp")).then({say("loc1_lamp")});
    one.enter(1).when(has("key")).then({say("loc1_key")});
}

using ScriptCarries = test::UnscriptedQuestTest;

TEST_F(ScriptCarries, AThingWithoutASlotIsNotLookedUp)
{
    trace.replace(quest(), {frame_script("lamp", &lamp)});
    post(qc_reset); // reaches every location: no record of the lamp is needed
    test::QuestLocation room(1, {});
    enter(&room);
    profile.m_slots.emplace_back(StrCache("key"), 2);
    post(qc_location_shown);
    EXPECT_EQ(host.talks(), Strings{});
    profile.m_slots.back().second = 3;
    post(qc_location_shown);
    EXPECT_EQ(host.talks(), Strings{"loc1_key"});
    // With a slot the thing is looked up; one the game data does not know is kept in the profile
    // but never counts as held.
    profile.m_slots.emplace_back(StrCache("lamp"), 1);
    EXPECT_NO_THROW(post(qc_location_shown));
    EXPECT_EQ(host.talks(), (Strings{"loc1_key", "loc1_key"}));
    enter(nullptr);
}

// A niche whose pointer is the plain one, with the cursor state raised, whatever the hand holds.
void niche(Script& s)
{
    Block& one = s.location(1);
    one.zone("niche", "", Zone::active).cursor(QuestCursor::take).cursor_always(QuestCursor::default_cursor, 1);
    one.zone("wall", "", Zone::active);
}

class ScriptCursorState : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"niche", &niche}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
        visit(1);
    }
    // The pointer moved onto the sprite as the location screen moves it.
    void point_at(const std::string& sprite) { quest().set_mouse(screens->location(1).sprite(sprite)->world_center()); }
};

TEST_F(ScriptCursorState, HeldOrNotThePointedZoneSetsIt)
{
    for (const char* held : {"", "rope"}) {
        if (*held)
            hold(held);
        signals->clear();
        point_at("niche");
        EXPECT_EQ(pointed("niche"), "niche default") << held;
        EXPECT_EQ(quest().m_state.m_cursor_state, 1) << held;
        EXPECT_EQ(signals->of("cursor_state_changed"), Strings{"cursor_state_changed(1)"}) << held;
        // Elsewhere the engine's 0 comes back.
        point_at("wall");
        EXPECT_EQ(quest().m_state.m_cursor_state, 0) << held;
    }
}

} // namespace
} // namespace tev
