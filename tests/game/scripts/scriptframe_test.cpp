// The script frame's records: their keys and numbers, and one set of records per engine.
#include <gtest/gtest.h>

#include "engine/base/exception.h"
#include "engine/sprites/sprite.h"
#include "game/scripts/scriptframe.h"
#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;

// Every kind of place a record can stand: head, two locations, function-level triggers between
// them, a sub-area, a tail.
void probe(Script& s)
{
    s.tag("lamp").map_state("lamp");
    s.way(1, 5);
    Block& one = s.location(1);
    auto& lit = one.tag("lit").location_state("lit");
    auto& door = one.zone("door", "{#zones.door}", Zone::active);
    one.click(0, door).once().then({say("loc1_click_door"), set(lit, 1)});
    one.use(1, door, "key").then({take("key")});
    one.enter(2).silent();
    Block& zoom = one.sub_area(1, tag_is(lit, 1));
    zoom.zone("shelf", "", Zone::active);
    zoom.click(3).then({say("loc1_zoom")});
    s.thing_given(0, "rope");
    Block& five = s.location(5);
    five.zone("gate", "", Zone::shown);
    five.click(0).then({sound("gate")});
    s.event(1, "m8wood");
    s.tail("probe_global").combine(0, "rope", "key");
}

void twice(Script& s)
{
    s.location(1).enter(0);
    s.location(1).enter(0);
}

void misnumbered(Script& s)
{
    Block& one = s.location(1);
    one.enter(0);
    one.leave(1);
    one.click(3);
}

// A passage to a room the game data lacks: its pending rule asks about that room.
void far(Script& s)
{
    Block& one = s.location(1);
    one.pass(0, one.zone("pass77", "", Zone::active).passage(77));
}

// A block's own step between two triggers of a click: the pointed zone found anew for the mouse.
void repointing(Script& s)
{
    Block& one = s.location(1);
    auto& door = one.zone("door", "", Zone::active);
    auto& bell = one.zone("bell", "", Zone::active);
    one.click(0, door).then({say("loc1_door_before")});
    one.click(1, bell).then({say("loc1_bell_before")});
    one.on(qc_mouse_click, {code([](Step& s) { s.quest().update_pointed_zone(); })});
    one.click(2, door).then({say("loc1_door_after")});
    one.click(3, bell).then({say("loc1_bell_after")});
}

std::map<std::string, int> quest_keys()
{
    std::map<std::string, int> out;
    for (const auto& [key, value] : Profile::current()->m_tags) {
        if (key.rfind("quest.", 0) == 0 && key.rfind("quest.prize", 0) != 0)
            out[key] = value;
    }
    return out;
}

using ScriptFrame = test::UnscriptedQuestTest;

TEST_F(ScriptFrame, KeysAndNumbersDoNotDependOnTheFirstCall)
{
    // Only the probe's keys: the set-up's new game ran the program's own scripts.
    profile.m_tags.clear();
    trace.replace(quest(), {frame_script("probe", &probe)});
    post(qc_reset);
    const auto alone = quest_keys();
    for (const char* key :
         {"quest.lamp", "quest.way1to5", "quest.1.lit", "quest.1.door.state", "quest.1.tag0", "quest.1.tag3",
          "quest.tag0", "quest.tag1", "quest.5.tag0", "quest.5.gate.state", "quest.probe_global.tag0"})
        EXPECT_EQ(alone.count(key), 1u) << key;
    EXPECT_EQ(alone.count("quest.1.tag4"), 0u);
    EXPECT_EQ(alone.at("quest.5.gate.state"), Zone::shown);

    // A fresh engine's records and an empty tag map, first asked for every zone of location 1, then
    // a new game.
    profile.m_tags.clear();
    trace.replace(quest(), {frame_script("probe", &probe)});
    test::QuestLocation room(1, {"door", "shelf"});
    enter(&room);
    QDGetAllZones all;
    quest().process(qc_get_all_zones, &all);
    EXPECT_EQ(all.m_zones.size(), 2u);
    for (const auto& [key, value] : quest_keys())
        EXPECT_EQ(key.find(".tag"), std::string::npos) << key; // no trigger reached
    post(qc_reset);
    EXPECT_EQ(quest_keys(), alone);
    enter(nullptr);
}

void unknown_thing(Script& s)
{
    Block& one = s.location(1);
    one.zone("box", "", Zone::active).hint_of_thing("no_such_thing");
    one.enter(0).when(has("no_such_thing")).then({say("loc1_never")});
}

// A thing the game data lacks: the zone's hint from it is logged by the game data and left empty,
// and a condition on holding it is false, so the game goes on.
TEST_F(ScriptFrame, AThingTheGameDataLacksStopsNothing)
{
    trace.replace(quest(), {frame_script("unknown", &unknown_thing)});
    post(qc_reset);
    test::QuestLocation room(1, {"box"});
    enter(&room);
    post(qc_load_location);
    QDGetAllZones all;
    quest().process(qc_get_all_zones, &all);
    ASSERT_EQ(all.m_zones.size(), 1u);
    EXPECT_TRUE(all.m_zones[0]->m_hint.empty());
    post(qc_location_shown);
    EXPECT_TRUE(host.talks().empty());
    enter(nullptr);
}

TEST_F(ScriptFrame, AMisnumberedTriggerFailsWithItsKey)
{
    try {
        Script script("misnumbered", &misnumbered);
        FAIL() << "built";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("quest.1.tag3"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("quest.1.tag2"), std::string::npos) << e.what();
    }
    // A location declared twice would restart its numbers.
    EXPECT_THROW(Script("twice", &twice), Exception);
    // And through an engine: the first call fails, nothing is processed by the script.
    trace.replace(quest(), {frame_script("misnumbered", &misnumbered)});
    EXPECT_THROW(post(qc_reset), Exception);
    EXPECT_EQ(quest().m_busy_depth, 0);
}

// Pending is read by the usability and hint queries only: a new game, which walks every location,
// and the completion count never ask about the passage's room.
TEST_F(ScriptFrame, OnlyTheQueriesThatReadPendingEvaluateIt)
{
    trace.replace(quest(), {frame_script("far", &far)});
    EXPECT_NO_THROW(post(qc_reset));
    QDGetCompletion completion;
    EXPECT_NO_THROW(quest().process(qc_get_completion, &completion));
    EXPECT_EQ(completion.m_total, 0);
    QDLocationUsable usable;
    usable.m_location = 1;
    usable.m_sub_room = -1;
    EXPECT_THROW(quest().process(qc_location_usable, &usable), Exception);
}

TEST_F(ScriptFrame, ABlockStepActsOnItsCodeBetweenTheRecordsAroundIt)
{
    trace.replace(quest(), {frame_script("repointing", &repointing)});
    post(qc_reset);
    test::QuestLocation room(1, {"door", "bell"});
    enter(&room);
    post(qc_load_location);
    // The last pointing found the door; the mouse has since moved onto the bell.
    quest().set_mouse(room.center("door"));
    quest().m_state.m_mouse = room.center("bell");
    auto pointed = [this] { return quest().m_state.m_pointed_zone ? quest().m_state.m_pointed_zone->m_name : "-"; };
    host.calls.clear();
    post(qc_location_shown); // another code: the step waits for its own
    EXPECT_EQ(pointed(), "door");
    quest().mouse_click();
    EXPECT_EQ(host.talks(), (std::vector<std::string>{"loc1_door_before", "loc1_bell_after"}));
    EXPECT_EQ(pointed(), "bell");
    enter(nullptr);
}

// Bindings are the engine's own: a zone bound in one engine is not pointed in another.
TEST_F(ScriptFrame, EachEngineBuildsItsOwnRecords)
{
    const QuestScript entry = frame_script("probe", &probe);
    trace.replace(quest(), {entry});
    Quest other;
    other.scripts() = {entry};

    test::QuestLocation room(1, {"door"});
    enter(&room);
    other.m_state.m_location = &room.holder;
    post(qc_load_location);

    QDGetPointedZone here;
    here.m_point = room.center("door");
    quest().process(qc_get_pointed_zone, &here);
    ASSERT_NE(here.m_zone, nullptr);
    EXPECT_EQ(here.m_zone->m_name, "door");

    QDGetPointedZone there;
    there.m_point = room.center("door");
    other.process(qc_get_pointed_zone, &there);
    EXPECT_EQ(there.m_zone, nullptr);
    other.m_state.m_location = nullptr;
}

} // namespace
} // namespace tev
