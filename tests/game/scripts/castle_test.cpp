// The caves of locations 15, 19 and 20 on the way to the lorn castle: the script's ways, map states
// and mission prizes, location 19 with its bat and the dresser's shelves, and location 20 under the
// illusion.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "game/scripts/questscripts.h"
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
        s.links = {{7, 20}, {19, 21}, {20, 24}, {21, 22}};
        s.pieces["goldset"] = 16;
    }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        stand_in_sample("sound/ambient/castle.ogg");
        stand_in_sample("sound/ambient/hallucination.ogg");
        new_game();
        start();
    }

    int pieces(const std::string& thing) const
    {
        for (const Profile::Slot& slot : profile.m_slots) {
            if (slot.first == StrCache(thing))
                return slot.second;
        }
        return 0;
    }
    int scene_state(int room, const std::string& field)
    {
        return screens->location(room).holder.sprite->state(StrCache(field));
    }
    int map_state(const std::string& field) { return screens->map_scene->state(StrCache(field)); }
    int zone(int room, const std::string& name) { return tag("quest." + std::to_string(room) + "." + name + ".state"); }
    void set_global(const std::string& name, int value) { profile.m_tags["quest." + name] = value; }
    // Clears what the last steps said and signalled.
    void forget()
    {
        host.calls.clear();
        signals->clear();
    }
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
    for (const char* key :
         {"quest.way21to22", "quest.loc21_key_set", "quest.19.rt_bat_talks_mask", "quest.19.tag21", "quest.20.tag18"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    for (int n = 0; n <= 7; ++n)
        EXPECT_EQ(profile.m_tags.count("quest.tag" + std::to_string(n)), 1u) << n;
    EXPECT_EQ(profile.m_tags.count("quest.19.tag22"), 0u);
    EXPECT_EQ(profile.m_tags.count("quest.20.tag19"), 0u);
    EXPECT_EQ(map_state("illusion_f"), 1);

    // A finished story goes back to the start.
    for (const char* key : {"quest.way7to20", "quest.way20to24", "quest.way21to22", "quest.loc21_door_open"})
        profile.m_tags[key] = 1;
    profile.m_tags["quest.illusion_f"] = 0;
    new_game();
    for (const char* key : {"quest.way7to20", "quest.way20to24", "quest.way21to22", "quest.loc21_door_open"})
        EXPECT_EQ(tag(key), 0) << key;
    EXPECT_EQ(tag("quest.illusion_f"), 1);

    // The three ways, either way round; any other pair is left as it was.
    const std::pair<int, int> ways[] = {{7, 20}, {20, 7}, {20, 24}, {24, 20}, {21, 22}, {22, 21}};
    for (const auto& [a, b] : ways)
        EXPECT_FALSE(connected(a, b)) << a << "-" << b;
    EXPECT_TRUE(connected(19, 21));
    profile.m_tags["quest.way7to20"] = 1;
    EXPECT_TRUE(connected(20, 7));
    EXPECT_TRUE(connected(7, 20));
    EXPECT_FALSE(connected(20, 24));
}

// The queries above code 18 meet tags and zones only.
TEST_F(Castle, TheZoneQueriesReachNoTrigger)
{
    visit(19);
    for (int n = 0; n <= 7; ++n)
        profile.m_tags.erase("quest.tag" + std::to_string(n));
    pointed("bat");
    glint_zones();
    all_zones();
    connected(7, 20);
    for (int n = 0; n <= 7; ++n)
        EXPECT_EQ(profile.m_tags.count("quest.tag" + std::to_string(n)), 0u) << n;
}

TEST_F(Castle, MissionFifteenAndThePrizes)
{
    lose(15);
    EXPECT_EQ(host.talks(), Strings{});
    win(15);
    EXPECT_EQ(host.talks(), Strings{"loc15_enter"});

    struct Prize {
        const char* event;
        const char* thing; // one piece given, or none
        Strings talks;
    };
    const Prize prizes[] = {
        {"m15goldset", "goldset", {}},
        {"m15pulley", "pulley", {"loc15_take_pulley"}},
        {"m19pendant", nullptr, {"common_new_token", "common_new_token2"}},
        {"m19lockkey", "lockkey", {"loc19_take_lockkey"}},
        {"m20goldset1", "goldset", {"loc20_take_goldset"}},
        {"m20goldset2", "goldset", {}},
        {"m21goldset", "goldset", {"loc21_take_goldset"}},
    };
    for (const Prize& prize : prizes) {
        forget();
        const int before = prize.thing ? pieces(prize.thing) : 0;
        quest().post_event(StrCache(prize.event));
        EXPECT_EQ(host.talks(), prize.talks) << prize.event;
        if (prize.thing) {
            EXPECT_EQ(pieces(prize.thing), before + 1) << prize.event;
            EXPECT_EQ(calls("sound"), Strings{"take_thing"}) << prize.event;
        }
    }
    EXPECT_EQ(pieces("goldset"), 4);
    EXPECT_EQ(profile.m_known_tokens.count(StrCache("pendant")), 1u);
}

// ---- Location 19 --------------------------------------------------------------------------------

TEST_F(Castle, TheBatSaysItsFirstWordsThenThreeRandomTalksAVisit)
{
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
    const Strings first = random_talks(4);
    check_visit(first);
    EXPECT_EQ(first.back(), "loc19_click_bat_finish");

    leave();
    forget();
    visit(19);
    EXPECT_EQ(host.talks(), Strings{}); // no second greeting
    const Strings second = random_talks(3);
    check_visit(second);
    EXPECT_EQ(pointed("bat"), "bat tell");
}

TEST_F(Castle, TheScissorsCutTheLianasOnlyWhenMissionNineteenHundredIsWon)
{
    visit(19);
    click("liana");
    EXPECT_EQ(signals->of("task_added"), Strings{"task_added(cupboard_lians)"});
    set_global("use_scissors_count", 3);
    hold("scissors");
    EXPECT_EQ(pointed("liana"), "liana mission");
    EXPECT_TRUE(hinted("!scissors *liana"));

    forget();
    screens->set_mission_result(gs_fail);
    hold("scissors");
    click("liana");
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
    click("cupboard");
    EXPECT_EQ(scene_state(19, "cupboard_f"), 1);
    EXPECT_EQ(pointed("butterflynet"), "butterflynet take");
    click("butterflynet");
    EXPECT_EQ(pieces("butterflynet"), 1);
}

TEST_F(Castle, OnlyTheDresserKeyOpensTheDresser)
{
    visit(19);
    EXPECT_EQ(glint_zones(), (Strings{"liana", "dresser"})); // not the bat nor the corridor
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
    EXPECT_EQ(zone(19, "dresser"), Zone::shown);
    EXPECT_FALSE(Quest::has_thing(StrCache("dresserkey")));
    EXPECT_EQ(scene_state(19, "zoom1_aviable"), 1);
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::active);
    EXPECT_EQ(pointed("zoom1_zone"), "zoom1_zone zoom");
}

class CastleShelves : public Castle {
protected:
    void SetUp() override
    {
        Castle::SetUp();
        visit(19);
        hold("dresserkey");
        click("dresser");
        click("zoom1_zone");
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
    EXPECT_EQ(hints(), (Hints{{19, "*goldset1"}, {19, "*goldset3"}, {19, "*goldset4"}, {19, "*plate"}}));

    // The second piece lies under the plate.
    EXPECT_EQ(pointed("goldset2"), "- default");
    click("goldset2");
    EXPECT_EQ(pieces("goldset"), 0);
    EXPECT_EQ(pointed("plate"), "plate take");
    click("plate");
    EXPECT_EQ(signals->of("token_introduced"), Strings{"token_introduced(plate)"});
    EXPECT_EQ(zone(19, "plate"), Zone::hidden);
    EXPECT_EQ(zone(19, "goldset2"), Zone::active);

    for (const char* piece : {"goldset1", "goldset2", "goldset3"})
        click(piece);
    EXPECT_EQ(scene_state(19, "zoom1_active"), 1);
    EXPECT_FALSE(hinted("*zoom1_close"));
    EXPECT_EQ(calls("wait"), Strings{});
    click("goldset4");
    EXPECT_EQ(pieces("goldset"), 4);
    EXPECT_EQ(calls("wait"), Strings{"1500"});
    EXPECT_EQ(scene_state(19, "zoom1_active"), 0);
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::shown);
    leave();
    visit(19);
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::shown);

    // Open and empty, the close button is the one hint.
    profile.m_tags["quest.19.zoom1_active"] = 1;
    EXPECT_EQ(hints(), (Hints{{19, "*zoom1_close"}}));
}

TEST_F(CastleShelves, LeavingOrTheButtonClosesThem)
{
    click("zoom1_close");
    EXPECT_EQ(tag("quest.19.zoom1_active"), 0);
    EXPECT_EQ(calls("wait"), Strings{}); // things are left: no closing wait
    EXPECT_EQ(zone(19, "zoom1_zone"), Zone::active);
    click("zoom1_zone");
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
    profile.room_opened(21) = true;
    visit(19);
    EXPECT_EQ(zone(19, "pass21"), Zone::shown);
    leave();
    profile.room_opened(21) = false;
    visit(19);
    EXPECT_EQ(zone(19, "pass21"), Zone::shown);
}

// ---- Location 20 --------------------------------------------------------------------------------

TEST_F(Castle, UnderTheIllusionOnlyTheIllusionAnswers)
{
    visit(20);
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(sound/ambient/hallucination.ogg)"});
    EXPECT_EQ(host.calls, (Strings{"wait 1000", "talk loc20_enter"}));
    EXPECT_EQ(scene_state(20, "illusion_f"), 1);
    EXPECT_EQ(glint_zones(), Strings{});
    for (const char* sprite : {"doors_open", "door", "portrait", "goldset1", "coins", "liana", "blackface"})
        EXPECT_EQ(pointed(sprite), "- default") << sprite;
    EXPECT_EQ(screens->location(20).sprite("doors_open")->visibility(), Sprite::visible);

    forget();
    click("illusion");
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
    quest().add_task(StrCache("use_potion"));
    forget();
    hold("mothpotion");
    click("illusion");
    EXPECT_EQ(signals->of("music_changed"), Strings{"music_changed(sound/ambient/castle.ogg)"});
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(mothpotion)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(use_potion)"});
    EXPECT_EQ(scene_state(20, "illusion_f"), 0);
    EXPECT_EQ(map_state("illusion_f"), 0);
    for (const char* name : {"door", "portrait", "goldset2", "goldset4", "goldset5", "blackface", "liana"})
        EXPECT_EQ(zone(20, name), Zone::active) << name;
    EXPECT_EQ(zone(20, "illusion"), Zone::shown);
    EXPECT_EQ(tag("quest.sham_task5"), 2);
    EXPECT_EQ(tag("quest.way7to20"), 1);

    // The door: the chest key only fails, the door key opens the corridor.
    hold("chestkey");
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
    profile.m_tags["quest.20.blackface.state"] = Zone::active;
    forget();
    screens->set_mission_result(gs_fail);
    EXPECT_EQ(pointed("blackface"), "blackface mission");
    click("blackface");
    EXPECT_EQ(host.talks(), (Strings{"loc20_click_blackface", "common_fight_blackface_fail"}));
    EXPECT_EQ(zone(20, "blackface"), Zone::active);

    forget();
    screens->set_mission_result(gs_win);
    click("blackface");
    EXPECT_EQ(host.talks(), Strings{"loc20_click_blackface"});
    EXPECT_EQ(calls("wait"), Strings{"1000"});
    EXPECT_EQ(zone(20, "blackface"), Zone::shown);
    EXPECT_EQ(scene_state(20, "blackface_f"), 1);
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
    profile.room_opened(24) = true;
    quest().add_task(StrCache("find_portrait"));

    EXPECT_EQ(pointed("portrait"), "portrait action");
    EXPECT_TRUE(usable(20));
    EXPECT_FALSE(usable(20, -1, true));
    EXPECT_EQ(hints(), Hints{});
    forget();
    click("portrait");
    EXPECT_EQ(host.talks(), Strings{"loc20_click_portrait"});

    set_global("queen_task3", 2);
    EXPECT_EQ(pointed("portrait"), "portrait take");
    forget();
    click("portrait");
    EXPECT_EQ(host.calls, Strings{});
    EXPECT_FALSE(quest().m_state.m_handled);

    set_global("queen_task3", 1);
    EXPECT_EQ(hints(), (Hints{{20, "*portrait"}}));
    click("portrait");
    EXPECT_EQ(calls("sound"), (Strings{"tear_paper", "take_thing"}));
    EXPECT_EQ(scene_state(20, "picture_f"), 1);
    EXPECT_EQ(pieces("portrait"), 1);
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(find_portrait)"});
    EXPECT_FALSE(usable(20));
}

} // namespace
} // namespace tev
