// The store's script on the real engine: the shop and its refresh, the sales, the map's check for
// new goods, the entry and the merchant, and the combinations of its global section.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/base/crtrand.h"
#include "engine/res/res.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/data/gamedata.h"
#include "game/scripts/questscripts.h"
#include "tests/support/scriptscenario.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

using Strings = std::vector<std::string>;

// A scene child that counts the refreshes its parent hands down.
class RefreshCount : public Sprite {
public:
    // Counts first, then lets the base class do its own refresh, so the counter behaves like an
    // ordinary child of the scene.
    void refresh() override
    {
        ++count;
        Sprite::refresh();
    }
    int count = 0;
};

// Runs the store's script on the real engine with a skin that has the powerup lines the shop
// sells. Tests prepare tags and gold first and enter the store afterwards, because the entry's
// refresh is what turns them into offers, shelf states and money tags. Sales then go through a
// click and the host's prepared reply.
class Store : public test::ScriptScenario {
protected:
    Scripts scripts() const override { return {{"quest_script_store", &quest_script_store}}; }
    void shape(test::ScenarioShape& s) const override
    {
        s.pieces["papers"] = 8;
        // Rooms the shop's offers and the chains wait for.
        s.links = {{13, 91}, {15, 91}, {19, 91}, {24, 91}};
    }
    // Every powerup line the shop sells, three levels above "none".
    std::string game_skin() const override
    {
        // The base skin is kept whole and the lines are inserted right behind the opening brace of
        // its powerups block. The search needs that block's exact text, line breaks included.
        std::string text = ScriptScenario::game_skin();
        const std::string head = "\npowerups\n{\n";
        const std::size_t at = text.find(head);
        EXPECT_NE(at, std::string::npos);
        std::string lines;
        for (const char* line : {"clock", "bomb", "nippers", "shocker", "frog"}) {
            lines += "  " + std::string(line) + " { hint h_" + line + "\n";
            for (int l = 0; l <= 3; ++l) {
                // The first parameter grows by ten with the level, so l2 gets 20, while l0 is the
                // state of having nothing.
                lines += "    l" + std::to_string(l) + " <level> { param1 " + std::to_string(10 * l) +
                    " param2 0 param3 0 sprite [class tev::Sprite] : gsprite {} effect [class tev::Sprite] : gsprite "
                    "{} back \"\" }\n";
            }
            lines += "  }\n";
        }
        text.insert(at + head.size(), lines);
        return text;
    }
    void SetUp() override
    {
        ScriptScenario::SetUp();
        new_game();
        start();
    }

    // The merchant's first task done and the gold in the purse.
    void open_shop(int gold)
    {
        // Call this before entering: the offers and money tags are worked out in the refresh, and
        // a change of gold after it goes unnoticed until the next one.
        profile.m_tags["quest.store_task1_t"] = 1;
        profile.m_gold[0] = gold;
    }
    // A first visit of the store, its talks and calls forgotten.
    void enter_store()
    {
        visit(91);
        host.calls.clear();
        signals->clear();
    }
    // States of the six shelf zones in order, where 2 is an offer that can be clicked and 0 an
    // empty shelf.
    std::vector<int> shelves()
    {
        std::vector<int> out;
        for (int n = 1; n <= 6; ++n)
            out.push_back(tag("quest.91.powerup" + std::to_string(n) + ".state"));
        return out;
    }
    // The offers packed into one number, three bits for each shelf, with shelf n at bit 3n. The
    // bits hold 0 for no offer, otherwise the level plus one. So 592 is 16 + 64 + 512: shelf 1
    // holds 2, its level 1, and shelves 2 and 3 hold 1, their level 0.
    int packed() { return tag("quest.store_commodities"); }
    Strings talks() const { return host.talks(); }
    RefreshCount& watch_scene()
    {
        // The scene's child list owns the counter through the shared pointer, so the reference is
        // good for as long as the scene keeps its children. Attach it after the entry if that
        // refresh is not to be counted.
        auto* count = new RefreshCount;
        screens->location(91).holder.sprite->add_child(SharedPtr<Sprite>(count));
        return *count;
    }
    std::string hint_of(const std::string& zone)
    {
        // Asks for the zones through the same query the engine uses. A zone that is not listed
        // gives "(none)", which keeps it apart from a listed zone with an empty hint.
        QDGetAllZones query;
        quest().process(qc_get_all_zones, &query);
        for (const Zone* z : query.m_zones) {
            if (z->m_name == zone)
                return z->m_hint;
        }
        return "(none)";
    }
    void buy(const std::string& zone)
    {
        // The reply has to be ready before the click, since the question is asked and answered
        // while the click is handled.
        host.answer("store_buy", "yes");
        click(zone);
    }
};

// ---- The shop ----------------------------------------------------------------------------------

TEST_F(Store, TheRefreshShowsTheLowestLevelOfEachLineThatCanBeHad)
{
    open_shop(600);
    enter_store();
    EXPECT_EQ(packed(), 592);
    EXPECT_EQ(shelves(), (std::vector<int>{2, 2, 2, 0, 0, 0}));
    // Zone 1 never shows its level 0: it starts at the second pick.
    EXPECT_EQ(tag("quest.91.p1_level"), 1);
    EXPECT_EQ(tag("quest.91.p2_level"), 0);
    // With 600 gold the pick at 500 is within reach, while the offer on shelf 3, at 750, is not.
    EXPECT_EQ(tag("quest.91.p1_enough_money"), 1);
    EXPECT_EQ(tag("quest.91.p3_enough_money"), 0);
    EXPECT_EQ(hint_of("powerup1"), "pick2");
    EXPECT_EQ(hint_of("powerup2"), "{#zones.sandglass}");
    EXPECT_EQ(hint_of("powerup4"), "");
    // The scene's state fields follow the tags.
    Sprite& scene = *screens->location(91).holder.sprite;
    EXPECT_EQ(scene.state(StrCache("p1_level")), 1);
    EXPECT_EQ(scene.state(StrCache("p1_enough_money")), 1);
    EXPECT_EQ(pointed("powerup3"), "powerup3 take");
    EXPECT_EQ(pointed("powerup4"), "- default");
    // Shelves with money tag 1 point the player at the store; the clock line never does.
    Strings store_hints;
    for (const auto& [room, hint] : hints()) {
        if (room == 91 && hint.rfind("*paper", 0) != 0)
            store_hints.push_back(hint);
    }
    // Shelf 1 is the one left: shelf 3 costs too much, and shelf 2 could be paid for but belongs
    // to the clock line. The papers' own hints were filtered out above.
    EXPECT_EQ(store_hints, Strings{"*powerup1"});
}

// An offer whose picture file is missing still talks and sells, without the picture.
TEST_F(Store, AnOfferWhosePictureCannotBeLoadedIsMadeWithoutIt)
{
    // An empty working directory makes the picture files impossible to find. The guard is declared
    // after the directory and so is destroyed before it, which gets the process out of the
    // directory before it is removed.
    test::TempDir empty("store");
    const test::CurrentDirGuard inside(empty.path());
    // The resource service may already be running for the whole process. The test stops it only if
    // it started it, so that other tests keep theirs.
    const bool started = !Res::instance();
    if (started)
        Res::start_service();
    open_shop(600);
    enter_store();
    buy("powerup2");
    EXPECT_EQ(talks(), (Strings{"store_buy", "store_buy_clock1"}));
    EXPECT_EQ(profile.m_powerups[pu_clock].level, 1);
    if (started)
        Res::stop_service();
}

TEST_F(Store, BuyingTheSandglass)
{
    open_shop(600);
    enter_store();
    RefreshCount& scene = watch_scene();
    buy("powerup2");
    // 600 less the price of 100.
    EXPECT_EQ(profile.m_gold[0], 500);
    // The sold tag is named by shelf and level: shelf 2, level 0. The refresh after the sale reads
    // the shelf as empty.
    EXPECT_EQ(tag("__commodity2_0"), 1);
    EXPECT_EQ(profile.m_powerups[pu_clock].level, 1);
    EXPECT_EQ(talks(), (Strings{"store_buy", "store_buy_clock1"}));
    EXPECT_EQ(host.talk_params.at("commodity"), "{#zones.sandglass}");
    EXPECT_EQ(host.talk_params.at("cost"), "100");
    EXPECT_EQ(calls("sound"), Strings{"buy"});
    EXPECT_EQ(calls("wait"), Strings{"300"});
    // 592 less the 64 of shelf 2, whose three bits are now 0.
    EXPECT_EQ(packed(), 528);
    EXPECT_EQ(shelves(), (std::vector<int>{2, 0, 2, 0, 0, 0}));
    // 500 against a price of 500 is enough.
    EXPECT_EQ(tag("quest.91.p1_enough_money"), 1);
    EXPECT_EQ(scene.count, 1);
    // The click was the store's: no stock answer.
    EXPECT_EQ(tag("quest.91.tag29"), 1);
}

TEST_F(Store, APickBoughtTakesTheOneBeforeAndGivesTheNextFromTheShelf)
{
    open_shop(2000);
    profile.m_tags["quest.sham_task5"] = 2;
    enter_store();
    // The first sale takes 500 from 2000 and puts the next pick on the same shelf. The second
    // leaves 300 of the remaining 1500, so that pick costs 1200, and the pick bought before is
    // taken away.
    buy("powerup1");
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(pick2, 0, sprite)"});
    EXPECT_EQ(calls("wait"), (Strings{"300", "1500"}));
    EXPECT_EQ(tag("quest.91.p1_level"), 2);
    EXPECT_EQ(tag("quest.91.powerup1.state"), Zone::active);
    signals->clear();
    buy("powerup1");
    EXPECT_EQ(signals->of("thing_removed"), Strings{"thing_removed(pick2)"});
    EXPECT_EQ(profile.m_gold[0], 300);
    // Bought out: the shelf stays hidden and its tags keep the last offer, also on later visits.
    EXPECT_EQ(tag("quest.91.powerup1.state"), Zone::hidden);
    leave();
    visit(91);
    EXPECT_EQ(tag("quest.91.powerup1.state"), Zone::hidden);
    EXPECT_EQ(tag("quest.91.p1_level"), 2);
    EXPECT_EQ(tag("quest.91.p1_enough_money"), 1);
    // The three bits of shelf 1 are 0, so nothing of the line counts as on offer, although
    // p1_level still reads 2.
    EXPECT_EQ(packed() & (7 << 3), 0);
}

TEST_F(Store, BeforeTheMerchantsTaskNothingIsSold)
{
    profile.m_gold[0] = 5000;
    profile.room_opened(13) = true;
    enter_store();
    // The goods stand on the shelves but are not packed as offers, so the map has nothing to
    // announce yet. Even with 5000 gold the money tags stay 0.
    EXPECT_EQ(packed(), 0);
    EXPECT_EQ(shelves(), (std::vector<int>{2, 2, 2, 2, 2, 0}));
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(tag("quest.91.p" + std::to_string(n) + "_enough_money"), 0) << n;
    click("powerup2");
    EXPECT_EQ(talks(), Strings{"store_no_task1"});
    EXPECT_EQ(profile.m_gold[0], 5000);
    // No shelf points the player at the store.
    for (const auto& [room, hint] : hints())
        EXPECT_EQ(hint.rfind("*powerup", 0), std::string::npos) << hint;
}

// The sale trusts the tags of the last refresh; only the purchase looks at the gold.
TEST_F(Store, StaleMoneyTags)
{
    open_shop(600);
    enter_store();
    // The gold has dropped since: the question is asked, nothing is bought.
    profile.m_gold[0] = 100;
    // The money tag still says 1 from the entry at 600, so the question is put. The purchase then
    // finds 100 against a price of 500 and changes nothing.
    buy("powerup1");
    EXPECT_EQ(talks(), Strings{"store_buy"});
    EXPECT_EQ(profile.m_gold[0], 100);
    EXPECT_EQ(tag("__commodity1_1"), 0);
    EXPECT_TRUE(calls("sound").empty());
    EXPECT_EQ(tag("quest.91.p1_enough_money"), 0); // the refresh after the sale corrects it

    // The gold has grown since: refused until the next refresh.
    host.calls.clear();
    profile.m_gold[0] = 800;
    // The tag for shelf 3 was worked out at 600 gold and is still 0, so the click is refused
    // without a question, although 800 would pay for it. Clicking again does not refresh it
    // either.
    click("powerup3");
    click("powerup3");
    EXPECT_EQ(talks(), (Strings{"store_no_money", "store_no_money"}));
    // The check works out the tags anew without a visit or a sale; the purchase then leaves 800 -
    // 750 = 50.
    quest().post_event(StrCache("store_check"));
    buy("powerup3");
    EXPECT_EQ(profile.m_gold[0], 50);
    EXPECT_EQ(tag("__commodity3_0"), 1);
}

TEST_F(Store, OnlyTheReplyYesBuys)
{
    open_shop(600);
    enter_store();
    // A copy of all the tags, so that a refused sale that wrote to any other key would fail the
    // comparison at the end.
    const auto before = profile.m_tags;
    for (const char* reply : {"no", ""}) {
        SCOPED_TRACE(reply);
        if (*reply)
            host.answer("store_buy", reply);
        click("powerup2");
        EXPECT_EQ(profile.m_gold[0], 600);
        EXPECT_EQ(profile.m_powerups[pu_clock].level, 0);
    }
    // Only the sale trigger's done-tag has changed.
    auto expected = before;
    expected["quest.91.tag29"] = 1;
    EXPECT_EQ(profile.m_tags, expected);
}

TEST_F(Store, TheClockTalksAreSilentWhileTheMerchantIsTrapped)
{
    open_shop(600);
    // With this tag up the sale goes through as usual, and the question is still asked; only the
    // remark that follows a clock purchase is left out.
    profile.m_tags["quest.91.man_f"] = 1;
    enter_store();
    buy("powerup2");
    EXPECT_EQ(profile.m_powerups[pu_clock].level, 1);
    EXPECT_EQ(talks(), Strings{"store_buy"});
}

TEST_F(Store, AClickOnAShelfWithAThingHeldStartsNoSale)
{
    open_shop(600);
    enter_store();
    hold("photo");
    click("powerup2");
    EXPECT_EQ(talks(), Strings{"common_bad_use"});
    EXPECT_EQ(profile.m_gold[0], 600);
    // The sale trigger never ran: a held thing turns the click into a use, which gets the stock
    // answer.
    EXPECT_EQ(tag("quest.91.tag29"), 0);
}

TEST_F(Store, TheSceneIsRefreshedOnEntryAndAfterASaleButNotOnTheCheck)
{
    open_shop(600);
    enter_store();
    // Attached after the first entry, so the count begins at 0: the check adds nothing, the second
    // entry makes 1, the refused sale leaves it, and the completed sale makes 2.
    RefreshCount& scene = watch_scene();
    quest().post_event(StrCache("store_check"));
    EXPECT_EQ(scene.count, 0);
    leave();
    visit(91);
    EXPECT_EQ(scene.count, 1);
    host.answer("store_buy", "no");
    click("powerup2");
    EXPECT_EQ(scene.count, 1); // no sale, no refresh
    buy("powerup2");
    EXPECT_EQ(scene.count, 2);
}

TEST_F(Store, PointersAndGlints)
{
    open_shop(600);
    enter_store();
    EXPECT_EQ(pointed("merchant"), "merchant tell");
    EXPECT_EQ(pointed("paper1"), "paper1 take");
    EXPECT_EQ(pointed("powerup1"), "powerup1 take");
    // The apparatus is visible but not active at this stage, so the pointer passes over it as if
    // nothing were there.
    EXPECT_EQ(pointed("weldingapparatus"), "- default");
    // A shelf's text is its offer's name.
    quest().set_mouse(screens->location(91).center("powerup2"));
    quest().update_pointed_zone();
    EXPECT_EQ(quest().pointed_zone_text(), "{#zones.sandglass}");
    hold("photo");
    EXPECT_EQ(pointed("merchant"), "merchant action");
    // The hand is emptied first, so that the glints are those of a player holding nothing.
    quest().drop_thing();
    // The merchant and the shelves never glint; the papers may.
    const Strings glint = glint_zones();
    EXPECT_EQ(glint, (Strings{"paper1", "paper2", "paper3", "paper4", "paper5", "paper6", "paper7", "paper8"}));
}

// ---- The map's check ----------------------------------------------------------------------------

TEST_F(Store, TheMapAnnouncesNewGoodsOnce)
{
    open_shop(600);
    enter_store();
    buy("powerup2");
    ASSERT_EQ(packed(), 528);
    host.calls.clear();
    // The refresh after the sale has already stored the smaller set of goods, so leaving finds
    // nothing new to announce.
    leave();
    EXPECT_TRUE(talks().empty());
    profile.room_opened(13) = true;
    quest().map_shown();
    // Room 13 brings shelves 4 and 5 at their level 0: 528 + 4096 + 32768 = 37392. The new bits
    // cause the announcement, and the next showing finds the same number and says nothing.
    EXPECT_EQ(packed(), 37392);
    EXPECT_EQ(talks(), Strings{"map_store_goods_aviable"});
    host.calls.clear();
    quest().map_shown();
    EXPECT_TRUE(talks().empty());
}

TEST_F(Store, BeforeThePapersTheMapNeverAnnounces)
{
    profile.m_gold[0] = 5000;
    // Open rooms and plenty of gold would bring offers, but until the merchant's task is done the
    // packed number stays 0, whether the map is shown, the store visited or the trap sprung.
    for (const int room : {13, 19})
        profile.room_opened(room) = true;
    quest().map_shown();
    visit(91);
    leave();
    profile.m_tags["quest.trap"] = 1;
    quest().map_shown();
    EXPECT_EQ(packed(), 0);
    const Strings said = talks();
    EXPECT_EQ(std::count(said.begin(), said.end(), "map_store_goods_aviable"), 0);
}

TEST_F(Store, TheCheckReachesTheStoreFromElsewhere)
{
    open_shop(2000);
    visit(13);
    // The point of the test is that the event is handled outside the store; without this check a
    // failed visit could go unseen.
    ASSERT_EQ(quest().current_room(), 13);
    quest().post_event(StrCache("store_check"));
    EXPECT_EQ(shelves(), (std::vector<int>{2, 2, 2, 2, 2, 0}));
    EXPECT_EQ(tag("quest.91.p4_enough_money"), 1);
    // Levels plus one for shelves 1 to 5: 2 at bit 3, then 1 at bits 6, 9, 12 and 15.
    EXPECT_EQ(packed(), 16 + 64 + 512 + 4096 + 32768);
    // The scene's fields take the tags when the store is loaded.
    visit(91);
    EXPECT_EQ(screens->location(91).holder.sprite->state(StrCache("p4_enough_money")), 1);
}

// ---- Entry and merchant ------------------------------------------------------------------------

TEST_F(Store, TheFirstEntryTalksEachAfterItsWait)
{
    // Both conditions are set before the visit, so that the three talks are due together and their
    // order can be seen.
    profile.m_tags["quest.grapnel"] = 1;
    profile.room_opened(15) = true;
    visit(91);
    Strings steps;
    for (const std::string& call : host.calls) {
        // Talks and waits are kept in one list, because separate lists would not show that each
        // talk follows its own wait.
        if (call.rfind("talk ", 0) == 0 || call.rfind("wait ", 0) == 0)
            steps.push_back(call);
    }
    EXPECT_EQ(steps,
              (Strings{"wait 500", "talk store_enter", "wait 500", "talk store_enter_need_grapnel", "wait 500",
                       "talk store_find_weapon"}));
    EXPECT_EQ(signals->of("task_added"), (Strings{"task_added(store_task1)", "task_added(find_weapon)"}));
    // Once only.
    leave();
    host.calls.clear();
    visit(91);
    EXPECT_TRUE(talks().empty());
}

TEST_F(Store, TheMerchantsTalksAndThePapers)
{
    visit(91);
    host.calls.clear();
    click("merchant");
    EXPECT_EQ(talks(), Strings{"store_first_click_merchant"});
    host.calls.clear();
    click("merchant");
    click("merchant");
    EXPECT_EQ(talks(), (Strings{"store_click_merchant1", "store_click_merchant1"}));

    for (int n = 1; n <= 8; ++n)
        click("paper" + std::to_string(n));
    EXPECT_TRUE(Quest::has_thing(StrCache("papers")));
    hold("papers");
    host.calls.clear();
    signals->clear();
    // Attached just before the papers are handed over, so the single refresh counted is the one
    // that opens the shop.
    RefreshCount& scene = watch_scene();
    click("merchant");
    EXPECT_EQ(talks(), Strings{"store_use_papers"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(store_task1)"});
    EXPECT_FALSE(Quest::has_thing(StrCache("papers")));
    EXPECT_EQ(tag("quest.store_task1_t"), 1);
    // The same number as with 600 gold in the other tests, though no gold is set here: the packed
    // offers do not depend on what the player can pay.
    EXPECT_EQ(packed(), 592);
    EXPECT_EQ(scene.count, 1);

    // Two different random talks per visit, then the closing one; afresh on the next visit.
    for (int visit_no = 0; visit_no < 2; ++visit_no) {
        host.calls.clear();
        for (int i = 0; i < 4; ++i)
            click("merchant");
        const Strings said = talks();
        // Stops the test here if a talk is missing, since the lines below index the list.
        ASSERT_EQ(said.size(), 4u);
        // No seed is set, so any of the three random talks may come; what is fixed is that the
        // second differs from the first.
        EXPECT_NE(said[0], said[1]);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(said[i] == "store_click_merchant_r1" || said[i] == "store_click_merchant_r2" ||
                        said[i] == "store_click_merchant_r3")
                << said[i];
        EXPECT_EQ(said[2], "store_click_merchant2");
        EXPECT_EQ(said[3], "store_click_merchant2");
        // Leaving and entering again lets the second pass expect two random talks once more,
        // rather than the closing one straight away.
        leave();
        visit(91);
    }
}

TEST_F(Store, RemarksOnTheMerchantDrawNoHintAndNoCount)
{
    visit(91);
    click("merchant"); // the first click's talk out of the way
    for (const char* thing : {"ironclaws", "radio", "radiooff", "breakfast"})
        give_pieces(thing, 1);
    // Taken after the things are given, as having them may itself change the hints and the count.
    // What differs later can then only come from the remarks.
    const auto hints_before = hints();
    const auto count_before = completion();
    struct Case {
        const char* thing;
        const char* talk;
    };
    for (const Case& c : {Case{"ironclaws", "store_use_ironclaws"}, Case{"radio", "store_use_radio"},
                          Case{"radiooff", "store_use_radio"}, Case{"breakfast", "store_use_breakfast"}}) {
        SCOPED_TRACE(c.thing);
        // Played twice to show that the remark is not used up and the thing is not taken.
        for (int twice = 0; twice < 2; ++twice) {
            host.calls.clear();
            hold(c.thing);
            click("merchant");
            EXPECT_EQ(talks(), Strings{c.talk});
            EXPECT_TRUE(Quest::has_thing(StrCache(c.thing)));
        }
    }
    EXPECT_EQ(hints(), hints_before);
    EXPECT_EQ(completion(), count_before);
    for (const auto& [room, hint] : hints())
        EXPECT_EQ(hint.find("*merchant"), std::string::npos) << hint;
}

TEST_F(Store, ThePhotoAndTheWeapons)
{
    visit(91);
    click("merchant");
    // The tasks must be open for their removal to be signalled further down.
    quest().add_task(StrCache("photo"));
    quest().add_task(StrCache("find_weapon"));
    hold("photo");
    signals->clear();
    host.calls.clear();
    click("merchant");
    EXPECT_EQ(talks(), Strings{"store_use_photo"});
    EXPECT_EQ(calls("sound"), Strings{"take_thing"});
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(ironclaws, 0, -)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(photo)"});
    EXPECT_FALSE(Quest::has_thing(StrCache("photo")));

    // The weapons buy the apparatus only once it is on show, after the trap, and only once.
    hold("weapons");
    signals->clear();
    host.calls.clear();
    click("merchant");
    EXPECT_EQ(talks(), Strings{"store_use_merchant_weapons_early"});
    EXPECT_TRUE(signals->of("thing_given").empty());
    EXPECT_TRUE(Quest::has_thing(StrCache("weapons")));
    for (const auto& [room, hint] : hints())
        EXPECT_EQ(hint.find("!weapons"), std::string::npos) << hint;
    // The early refusal leaves the weapons with the player. They are put away, and the store is
    // entered again with the trap sprung, since the entry is what makes the apparatus active.
    quest().drop_thing();
    leave();
    profile.m_tags["quest.trap"] = 1;
    visit(91);
    // A hint names the thing with "!" and the zone it is used on with "*". The pair must appear
    // once now that the exchange is possible, and it was absent before.
    const auto open = hints();
    EXPECT_EQ(std::count_if(open.begin(), open.end(), [](const auto& h) { return h.second == "!weapons *merchant"; }),
              1);
    hold("weapons");
    signals->clear();
    click("merchant");
    EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(weldingapparatus, 1, weldingapparatus)"});
    EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(find_weapon)"});
    EXPECT_EQ(tag("quest.91.weldingapparatus.state"), Zone::hidden);
    EXPECT_FALSE(Quest::has_thing(StrCache("weapons")));
    // The weapons are put in hand a second time although the merchant took them, to show that he
    // never hands over a second apparatus.
    hold("weapons");
    signals->clear();
    click("merchant");
    EXPECT_TRUE(signals->of("thing_given").empty());
    for (const auto& [room, hint] : hints())
        EXPECT_EQ(hint.find("!weapons"), std::string::npos) << hint;
}

// A host that notes the scene's "man_f" at every wait.
class PeekingHost : public test::FakeQuestHost {
public:
    // Reads the field from the scene at the moment of the wait, which the state after the visit
    // could not show. It notes -1 when there is no current location, and then passes the wait on
    // so that it is still recorded.
    void wait(int ms) override
    {
        SpriteClock* location = GameData::quest().m_state.m_location;
        seen.push_back(location ? location->sprite->state(StrCache("man_f")) : -1);
        FakeQuestHost::wait(ms);
    }
    std::vector<int> seen;
};

TEST_F(Store, TheTrapsTwoStages)
{
    visit(91);
    EXPECT_EQ(pointed("weldingapparatus"), "- default"); // shown, not active
    leave();
    // The trap is sprung from outside the store; its effect on the scene comes with the next
    // entry.
    profile.m_tags["quest.trap"] = 1;
    PeekingHost peek;
    quest().set_host(&peek);
    visit(91);
    // The usual host is put back right after the visit. Later talks are read from it, and the
    // local one must not stay set once the test ends.
    quest().set_host(&host);
    EXPECT_EQ(peek.talks(), Strings{"store_enter_trap"});
    EXPECT_EQ(peek.seen, std::vector<int>{1}); // set before the wait
    EXPECT_EQ(tag("quest.91.man_f"), 1);
    EXPECT_EQ(tag("quest.91.weldingapparatus.state"), Zone::active);
    host.calls.clear();
    click("weldingapparatus");
    EXPECT_EQ(talks(), Strings{"store_click_weldingapparatus"});
    leave();
    // The second stage frees the merchant, and again it takes an entry for the tag and the scene's
    // field to fall back to 0.
    profile.m_tags["quest.trap"] = 2;
    visit(91);
    EXPECT_EQ(tag("quest.91.man_f"), 0);
    EXPECT_EQ(screens->location(91).holder.sprite->state(StrCache("man_f")), 0);
}

TEST_F(Store, ATrapSprungBeforeAnyEntryNeverTrapsTheMerchant)
{
    // Both stages pass with no visit between them. The entry then sees only the value 2, so
    // trigger 12 never acts and just trigger 13 does.
    profile.m_tags["quest.trap"] = 1;
    profile.m_tags["quest.trap"] = 2;
    visit(91);
    const Strings said = talks();
    EXPECT_EQ(std::count(said.begin(), said.end(), "store_enter_trap"), 0);
    EXPECT_EQ(tag("quest.91.weldingapparatus.state"), Zone::shown);
    EXPECT_EQ(tag("quest.91.man_f"), 0);
    EXPECT_EQ(tag("quest.91.tag12"), 0);
    EXPECT_EQ(tag("quest.91.tag13"), 1);
}

TEST_F(Store, TheStoreIsUsableWhilePapersLie)
{
    // The steps on the merchant done, the shop closed: only the papers are left.
    for (const int done : {20, 21, 42})
        profile.m_tags["quest.91.tag" + std::to_string(done)] = 1;
    EXPECT_TRUE(usable(91));
    visit(91);
    // Seven of the eight papers are taken and the one left keeps the store usable; the eighth
    // click ends it.
    for (int n = 1; n <= 7; ++n)
        click("paper" + std::to_string(n));
    EXPECT_TRUE(usable(91));
    EXPECT_TRUE(usable(91, -1, true));
    click("paper8");
    EXPECT_FALSE(usable(91));
}

// ---- The combinations ---------------------------------------------------------------------------

TEST_F(Store, TheBatteryWakesTheRadioEitherWay)
{
    // The held thing and the clicked one change places, and both orders must give the same result.
    for (const auto& [held, clicked] : {std::pair{"battery", "radiooff"}, std::pair{"radiooff", "battery"}}) {
        SCOPED_TRACE(held);
        quest().add_task(StrCache("radio_battery"));
        // Only the clicked thing needs giving, as hold() provides the other.
        give_pieces(clicked, 1);
        hold(held);
        signals->clear();
        host.calls.clear();
        click_thing(clicked);
        EXPECT_FALSE(Quest::has_thing(StrCache("battery")));
        EXPECT_FALSE(Quest::has_thing(StrCache("radiooff")));
        EXPECT_TRUE(Quest::has_thing(StrCache("radio")));
        EXPECT_EQ(signals->of("thing_given"), Strings{"thing_given(radio, 0, -)"});
        EXPECT_EQ(signals->of("task_removed"), Strings{"task_removed(radio_battery)"});
        EXPECT_EQ(signals->of("map_changed"), Strings{"map_changed()"});
        EXPECT_EQ(calls("sound"), Strings{"radio_on"});
        EXPECT_EQ(talks(), Strings{"common_batteryradio"});
        // Takes the radio away so that the second order starts from the same possessions as the
        // first.
        quest().remove_thing(StrCache("radio"));
    }
}

TEST_F(Store, TheChainsAndTheNippersEverywhereButInRoom24)
{
    struct Case {
        int room; // -1: the map
        Strings talks;
    };
    // The map case has to come first: it makes no visit, and the loop never leaves a room, so
    // after the others the player would no longer be on the map.
    for (const Case& c : {Case{-1, {"common_chainsnippers"}}, Case{91, {"common_chainsnippers"}}, Case{24, {}}}) {
        SCOPED_TRACE(c.room);
        if (c.room >= 0)
            visit(c.room);
        give_pieces("chains", 1);
        hold("nippers");
        host.calls.clear();
        click_thing("chains");
        Strings said = talks();
        said.erase(std::remove(said.begin(), said.end(), "store_enter"), said.end());
        EXPECT_EQ(said, c.talks);
        quest().drop_thing();
    }
}

TEST_F(Store, TheBatteryOnTheWeldingApparatusIsOnlyARemark)
{
    give_pieces("weldingapparatus", 1);
    // The first round sets the done-tag of the remark's trigger; the second shows that this does
    // not silence it. Neither thing is used up, but the hand is emptied each time.
    for (int i = 0; i < 2; ++i) {
        hold("battery3");
        host.calls.clear();
        click_thing("weldingapparatus");
        EXPECT_EQ(talks(), Strings{"common_weldingapparatus_battery3"});
        EXPECT_TRUE(quest().m_state.m_held_thing.empty());
        EXPECT_TRUE(Quest::has_thing(StrCache("battery3")));
        EXPECT_TRUE(Quest::has_thing(StrCache("weldingapparatus")));
    }
    EXPECT_EQ(tag("quest.store_global.tag4"), 1);
}

// ---- Keys ----------------------------------------------------------------------------------------

TEST_F(Store, ANewGameLeavesEveryKey)
{
    new_game();
    for (const char* key : {"quest.91.p6_enough_money", "quest.91.rt_merchant_talks_mask", "quest.91.tag42",
                            "quest.store_global.tag4", "quest.91.paper8.state", "quest.91.man_f"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    // The last keys present and the first ones absent fix the ends of both sections: tags 0 to 42
    // for the room, 0 to 4 for the global part.
    EXPECT_EQ(profile.m_tags.count("quest.91.tag43"), 0u);
    EXPECT_EQ(profile.m_tags.count("quest.store_global.tag5"), 0u);
    const Strings& triggers = census("quest_script_store").triggers();
    // 43 triggers of the room and 5 of the global section, in that order, so index 43 is where the
    // second section begins with its own tag0.
    ASSERT_EQ(triggers.size(), 48u);
    EXPECT_EQ(triggers[42], "quest.91.tag42");
    EXPECT_EQ(triggers[43], "quest.store_global.tag0");
    for (const std::string& key : triggers)
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
    // Defaults: the apparatus shown, the merchant and the papers active, the shelves hidden.
    EXPECT_EQ(tag("quest.91.weldingapparatus.state"), Zone::shown);
    EXPECT_EQ(tag("quest.91.merchant.state"), Zone::active);
    EXPECT_EQ(tag("quest.91.powerup1.state"), Zone::hidden);
}

} // namespace
} // namespace tev
