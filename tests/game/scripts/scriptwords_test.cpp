// The action words, the census and the patterns built from them: random click talks, piece
// groups and way tags.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/base/crtrand.h"
#include "game/scripts/scriptwords.h"
#include "tests/support/scriptscenario.h"

namespace tev {
namespace {

using namespace script;
using Strings = std::vector<std::string>;

// One zone per word, in room 1; the tag counts what the words set.
void words(Script& s)
{
    Block& one = s.location(1);
    auto& count = one.tag("count");
    auto& box = one.zone("box", "", Zone::active);
    int n = 0;
    const auto word = [&](const std::string& zone, Actions actions) {
        one.click(n++, one.zone(zone, "", Zone::active)).then(std::move(actions));
    };
    word("gold", {give_gold(300, box)});
    word("map", {notify_map_changed()});
    word("refresh", {refresh_screen()});
    word("ask", {ask("loc1_ask", "yes", {increment(count)})});
    word("numbered", {say_numbered("loc1_n", 2)});
    word("sounds", {sound("bell"), sound_wait("gong", 200), wait(50)});
    word("task", {add_task("find_key"), remove_task("old_task")});
    word("give", {give_from("rope", box), give_at("rope", box), take("rope")});
    word("select", {select("rope"), drop(), select("rope"), keep_held()});
    word("token", {introduce_token("ruby", box)});
    word("powerup", {give_powerup(pu_hammer, 1)});
    word("event", {post_event("story"), start_mission(105)});
    word("clear", {clear_items()});
}

class ScriptWords : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"words", &words}}; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
        visit(1);
        screens->record.clear();
    }
};

TEST_F(ScriptWords, EachWordActsThroughTheEngine)
{
    struct Case {
        const char* zone;
        Strings signals; // besides busy
        Strings calls;
    };
    const Case cases[] = {
        {"gold", {"gold_given(300, box)"}, {}},
        {"map", {"map_changed()"}, {}},
        {"refresh", {"refresh_screen()"}, {}},
        {"numbered", {}, {"talk loc1_n2"}},
        {"sounds",
         {"cursor_changed(wait)", "cursor_changed(default)", "cursor_changed(wait)", "cursor_changed(default)"},
         {"sound bell", "sound gong", "wait 200", "wait 50"}},
        {"task", {"task_added(find_key)"}, {}},
        {"give", {"thing_given(rope, 0, box)", "thing_given(rope, 0, sprite)", "thing_removed(rope)"}, {}},
        {"select",
         {"held_thing_changed(rope)", "held_thing_changed()", "held_thing_changed(rope)"},
         {"sound select_thing", "sound select_thing"}},
        {"token",
         {"token_introduced(ruby)"},
         {"talk_param token_name=ruby", "talk_param token_desc=ruby", "talk common_new_token",
          "talk common_new_token2"}},
        {"powerup", {"powerup_given(0, 1, -)"}, {}},
        {"event", {"start_mission(105)"}, {}},
        {"clear", {"items_cleared()"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        quest().drop_thing();
        signals->clear();
        host.calls.clear();
        screens->click(c.zone);
        Strings seen;
        for (const std::string& line : signals->lines) {
            if (line.rfind("busy(", 0) != 0 && line.rfind("cursor_state", 0) != 0 && line.rfind("pointed_text", 0) != 0)
                seen.push_back(line);
        }
        EXPECT_EQ(seen, c.signals);
        EXPECT_EQ(host.calls, c.calls);
        screens->settle();
    }
    // The click on "select" kept the thing in hand; the mission started by "event" was run.
    EXPECT_EQ(std::count(screens->record.begin(), screens->record.end(), "mission 105 = 5"), 1);
}

TEST_F(ScriptWords, AnAskActsOnTheReplyItTests)
{
    click("ask");
    EXPECT_EQ(tag("quest.1.count"), 0);
    host.answer("loc1_ask", "no");
    click("ask");
    EXPECT_EQ(tag("quest.1.count"), 0);
    host.answer("loc1_ask", "yes");
    click("ask");
    EXPECT_EQ(tag("quest.1.count"), 1);
}

// The census names every id the records name, per room, each once.
void named(Script& s)
{
    s.way(1, 8).map_state("way1");
    Block& one = s.location(1);
    one.tag("lit").location_state("lit").music_when(1, "music/cave.ogg");
    auto& door = one.zone("door", "{#zones.door}", Zone::active).cursor(QuestCursor::mission, "pick");
    one.use(0, door, "key").then({say("loc1_door"), give_from("rope", door)}).mission(104, {add_task("t1")});
    one.click(1, door).then({ask("loc1_ask", "yes", {post_event("story")}), sound("creak")});
    one.click(2, door).then({code([](Step&) {}, {talk_id("loc1_code"), token_id("ruby")})});
    s.tail("named_global").combine(0, "key", "rope").then({give("pick")});
}

TEST(ScriptCensus, ListsExactlyTheIdsTheRecordsName)
{
    const Script script("named", &named);
    using N = Name;
    const std::map<int, std::set<Name>> expected = {
        {-1,
         {N{Kind::tag, "quest.way1to8", ""}, N{Kind::map_state, "way1", ""}, N{Kind::thing, "key", ""},
          N{Kind::thing, "rope", ""}, N{Kind::thing, "pick", ""}}},
        {1,
         {N{Kind::tag, "quest.1.lit", ""}, N{Kind::location_state, "lit", ""}, N{Kind::music, "music/cave.ogg", ""},
          N{Kind::zone, "door", "{#zones.door}"}, N{Kind::thing, "pick", ""}, N{Kind::thing, "key", ""},
          N{Kind::talk, "loc1_door", ""}, N{Kind::thing, "rope", ""}, N{Kind::mission, "104", ""},
          N{Kind::task, "t1", ""}, N{Kind::talk, "loc1_ask", ""}, N{Kind::talk, "loc1_ask", "yes"},
          N{Kind::event, "story", ""}, N{Kind::sound, "creak", ""}, N{Kind::talk, "loc1_code", ""},
          N{Kind::token, "ruby", ""}}},
    };
    EXPECT_EQ(script.census.rooms(), expected);
    EXPECT_EQ(script.census.ids(Kind::thing), (Strings{"key", "pick", "rope"}));
    EXPECT_EQ(script.census.triggers(),
              (Strings{"quest.1.tag0", "quest.1.tag1", "quest.1.tag2", "quest.named_global.tag0"}));
}

TEST(ScriptIds, TheStoreCheckIsTheInternedText) { EXPECT_EQ(key_store_check(), StrCache("store_check")); }

// Random click talks (three talks, two per visit) and a piece group of three masks.
void shaman(Script& s)
{
    Block& place = s.location(90);
    const RandomTalk talks = place.random_talk("shaman", 3, 2);
    auto& shaman = place.zone("shaman", "", Zone::active).cursor(QuestCursor::tell);
    place.enter(0).silent().then({reset_talks(talks)});
    place.click(1, shaman).silent().then({random_say(talks, "sham_click_shaman", "sham_click_shaman_end")});
    const auto masks = place.pieces(2, "mask", 3, "masks", Zone::shown);
    place.click(5, place.zone("chest", "", Zone::active)).once().then({zones_to(masks, Zone::active)});
}

class ScriptShaman : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"shaman", &shaman}}; }
    void shape(test::ScenarioShape& s) const override { s.pieces["masks"] = 3; }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
        visit(90);
        host.calls.clear();
    }
};

// The first seed whose draws below 3 run 0, 0, 1.
std::uint32_t seed_for_draws()
{
    for (std::uint32_t seed = 1;; ++seed) {
        crt_srand(seed);
        if (rand_below(3) == 0 && rand_below(3) == 0 && rand_below(3) == 1)
            return seed;
    }
}

TEST_F(ScriptShaman, RandomTalksWithoutRepeatsThenTheFinishTalk)
{
    crt_srand(seed_for_draws());
    click("shaman");
    click("shaman"); // draws 0 again, then 1
    click("shaman");
    EXPECT_EQ(host.talks(), (Strings{"sham_click_shaman1", "sham_click_shaman2", "sham_click_shaman_end"}));
    EXPECT_EQ(tag("quest.90.rt_shaman_talks_mask"), 3);
    EXPECT_EQ(tag("quest.90.rt_shaman_click_count"), 2);
    // Silent: no hint (the chest's is the only one), not counted.
    EXPECT_EQ(hints(), (std::multimap<int, std::string>{{90, "*chest"}}));
    EXPECT_EQ(completion().first, 4);
    // A new visit starts afresh.
    leave();
    visit(90);
    EXPECT_EQ(tag("quest.90.rt_shaman_talks_mask"), 0);
    EXPECT_EQ(tag("quest.90.rt_shaman_click_count"), 0);
}

// A profile whose count and mask disagree (every talk marked said, none counted) gets the finish
// talk at once instead of a draw that could never end.
TEST_F(ScriptShaman, EveryTalkMarkedSaidGivesTheFinishTalk)
{
    profile.m_tags["quest.90.rt_shaman_talks_mask"] = 7;
    click("shaman");
    EXPECT_EQ(host.talks(), Strings{"sham_click_shaman_end"});
    EXPECT_EQ(tag("quest.90.rt_shaman_click_count"), 0);
}

TEST_F(ScriptShaman, APieceGroupGivesOnePiecePerZone)
{
    EXPECT_EQ(pointed("mask1"), "- default"); // shown, not yet active
    click("chest");
    EXPECT_EQ(pointed("mask2"), "mask2 take");
    EXPECT_EQ(hints(), (std::multimap<int, std::string>{{90, "*mask1"}, {90, "*mask2"}, {90, "*mask3"}}));
    signals->clear();
    for (const char* mask : {"mask1", "mask2", "mask3"})
        click(mask);
    EXPECT_EQ(calls("sound"), (Strings{"take_thing", "take_thing", "take_thing"}));
    EXPECT_EQ(
        signals->of("thing_given"),
        (Strings{"thing_given(masks, 0, mask1)", "thing_given(masks, 0, mask2)", "thing_given(masks, 0, mask3)"}));
    EXPECT_TRUE(Quest::has_thing(StrCache("masks")));
    EXPECT_EQ(tag("quest.90.mask3.state"), Zone::hidden);
    EXPECT_FALSE(usable(90));
}

// The engine's global tags: set through the engine's own object, so a binding to it follows the
// change at once, and read by conditions.
void words_globals(Script& s)
{
    Block& one = s.location(1);
    one.global_tag(gt_mother).location_state("mother_f");
    auto& bell = one.zone("bell", "", Zone::active);
    one.click(0, bell).when(global_is(gt_mother, 0)).then({set_global(gt_mother, 1)});
    one.click(1, bell).when(global_at_least(gt_mother, 1)).then({say("loc1_mother")});
}

class ScriptEngineGlobals : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"globals", &words_globals}}; }
};

TEST_F(ScriptEngineGlobals, AGlobalTagIsSetReadAndBoundThroughTheEngine)
{
    new_game();
    start();
    visit(1);
    const auto field = [&] { return screens->location(1).holder.sprite->state(StrCache("mother_f")); };
    EXPECT_EQ(field(), 0);
    click("bell");
    EXPECT_EQ(tag("quest.mother"), 1);
    EXPECT_EQ(field(), 1);
    EXPECT_EQ(host.talks(), Strings{"loc1_mother"}); // the later trigger reads the new value
    profile.m_tags["quest.mother"] = 0;
    leave();
    visit(1);
    EXPECT_EQ(field(), 0);
}

// Way tags: the way stays open only while the tag is above 0, whichever way round it is asked.
void ways(Script& s)
{
    s.way(1, 5);
    Block& one = s.location(1);
    auto& again = one.tag("again");
    one.event(0, "bell").pending_is(tag_is(again, 1));
    Block& five = s.location(5);
    five.event(0, "gong").silent().pending_is(tag_is(five.tag("quiet"), 0));
}

class ScriptWays : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"ways", &ways}}; }
};

TEST_F(ScriptWays, AWayTagClosesItsWayUntilSet)
{
    new_game();
    EXPECT_FALSE(connected(1, 5));
    EXPECT_FALSE(connected(5, 1));
    EXPECT_TRUE(connected(1, 8));
    profile.m_tags["quest.way1to5"] = 1;
    EXPECT_TRUE(connected(5, 1));
    // An answer already false stays false.
    QDRoomsConnected query;
    query.m_room_a = 5;
    query.m_room_b = 1;
    query.m_connected = false;
    quest().process(qc_rooms_connected, &query);
    EXPECT_FALSE(query.m_connected);
}

// A computed pending holds whether the trigger is done or not; silent still wins.
TEST_F(ScriptWays, AComputedPendingIgnoresTheDoneTag)
{
    new_game();
    EXPECT_FALSE(usable(1));
    quest().post_event(StrCache("bell"));
    profile.m_tags["quest.1.again"] = 1;
    EXPECT_EQ(tag("quest.1.tag0"), 1);
    EXPECT_TRUE(usable(1));
    profile.m_tags["quest.1.again"] = 0;
    EXPECT_FALSE(usable(1));
    EXPECT_FALSE(usable(5)); // silent, though its computed pending holds
}

} // namespace
} // namespace tev
