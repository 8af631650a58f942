// The store: its offers, price texts, purchases, the gold shortage and gifts of gold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "game/data/gamedata.h"
#include "game/data/quest.h"
#include "game/data/storecommodity.h"
#include "game/data/zone.h"
#include "tests/support/fakeclock.h"
#include "tests/support/questharness.h"

namespace tev {
namespace {

class QuestStore : public test::QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        GameData* data = GameData::instance();
        for (const char* thing : {"pick", "pick2", "pick3", "frog", "frog2"})
            data->m_things[StrCache(thing)] = data->m_things.at(StrCache("rope"));
        // The fixture describes the hammer only; the clock borrows its levels.
        data->m_powerups[pu_clock] = data->m_powerups[pu_hammer];
        trace.add(quest(), "zones", [this](Quest*, QuestState* state, int code, QuestData* d) {
            offer.handle(d, code, state);
            if (code == qc_get_hints) {
                for (const auto& entry : hints)
                    static_cast<QDGetHints*>(d)->m_hints.insert(entry);
            }
        });
        // The store scene keeps the level on offer of each slot in a state field.
        for (int slot = 1; slot <= 6; ++slot)
            store.holder.sprite->logic_for_edit()->events().push_back(
                SpriteLogic::EventEntry{StrCache("p" + std::to_string(slot) + "_level"), 2, {}, 2 * (slot - 1)});
        enter(&store);
        post(qc_load_location);
        host.calls.clear();
        signals->clear();
    }

    void take_store_task() { quest().m_global_tags[gt_store_task1_t]->set(&quest(), 1); }
    static void bought(int slot, int level)
    {
        Profile::current()->set_tag("__commodity" + std::to_string(slot) + "_" + std::to_string(level), 1);
    }
    StoreCommodity commodity(int slot, int level)
    {
        StoreCommodity c;
        c.m_price = -7;
        quest().store_commodity(slot, level, c);
        return c;
    }
    // The price text of a slot with the level shown in the scene.
    std::string price(int slot, int level, bool* answered = nullptr)
    {
        store.holder.sprite->set_state(StrCache("p" + std::to_string(slot) + "_level"), level);
        std::string out = "unchanged";
        const bool ok = quest().store_zone_hint("cost_p" + std::to_string(slot), out);
        if (answered)
            *answered = ok;
        return out;
    }

    test::QuestLocation store{91, {"offer"}};
    Zone offer{"quest.91", "offer", 2, ""};
    Quest::HintList hints;
};

TEST_F(QuestStore, TheTableAndItsConditions)
{
    take_store_task();
    profile.m_gold[0] = 1000;
    const StoreCommodity pick2 = commodity(1, 1);
    EXPECT_TRUE(pick2.m_offered && pick2.m_available && pick2.m_affordable && pick2.m_counts_for_gold);
    EXPECT_EQ(pick2.m_price, 500);
    EXPECT_EQ(pick2.m_give.str(), "pick2");
    EXPECT_EQ(pick2.m_take.str(), "pick");
    EXPECT_EQ(pick2.m_powerup, pu_hammer);
    EXPECT_EQ(pick2.m_level, 2);
    EXPECT_EQ(pick2.m_talk_sprite.name().str(), "talks/c1_1.spr");
    const StoreCommodity sandglass = commodity(2, 0);
    EXPECT_EQ(sandglass.m_name, "{#zones.sandglass}");
    EXPECT_TRUE(sandglass.m_give.empty());
    EXPECT_FALSE(sandglass.m_counts_for_gold);
    EXPECT_FALSE(commodity(1, 0).m_available); // the starting pick is never sold

    // Outside the table: the empty offer, whatever was there before.
    for (const auto& [slot, level] : std::vector<std::pair<int, int>>{{0, 0}, {7, 0}, {1, 3}, {3, -1}}) {
        const StoreCommodity c = commodity(slot, level);
        EXPECT_FALSE(c.m_offered || c.m_available || c.m_affordable || c.m_counts_for_gold);
        EXPECT_EQ(c.m_price, 0);
        EXPECT_EQ(c.m_powerup, -1);
        EXPECT_EQ(c.m_level, 0);
        EXPECT_TRUE(c.m_give.empty() && c.m_take.empty() && c.m_name.empty());
    }

    // Conditions: the previous level and the story's progress.
    struct Case {
        int slot, level;
        const char* needs;
    };
    const Case cases[] = {{1, 2, "sham_task5 2"}, {2, 1, "room 19"},     {2, 2, "trap 1"},  {3, 2, "trap 2"},
                          {4, 0, "room 13"},      {5, 1, "way22to26 1"}, {6, 0, "room 19"}, {6, 2, "trap 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needs);
        profile.m_tags.clear();
        profile.m_rooms.clear();
        take_store_task();
        if (c.level > 0)
            bought(c.slot, c.level - 1);
        // The progress alone, without the previous level, is not enough for a higher level.
        const std::string need = c.needs;
        const auto grant = [&] {
            if (need.starts_with("room"))
                profile.room_opened(std::stoi(need.substr(5))) = true;
            else
                profile.set_tag("quest." + need.substr(0, need.find(' ')), std::stoi(need.substr(need.find(' ') + 1)));
        };
        EXPECT_FALSE(commodity(c.slot, c.level).m_available);
        grant();
        EXPECT_TRUE(commodity(c.slot, c.level).m_available);
        bought(c.slot, c.level);
        EXPECT_FALSE(commodity(c.slot, c.level).m_available);
        if (c.level > 0) {
            profile.set_tag("__commodity" + std::to_string(c.slot) + "_" + std::to_string(c.level), 0);
            profile.set_tag("__commodity" + std::to_string(c.slot) + "_" + std::to_string(c.level - 1), 0);
            EXPECT_FALSE(commodity(c.slot, c.level).m_available);
        }
    }
    // Asking reads every condition, leaving its tags behind.
    profile.m_tags.clear();
    commodity(9, 9);
    for (const char* key : {"quest.sham_task5", "quest.way22to26", "quest.trap"})
        EXPECT_EQ(profile.m_tags.count(key), 1u) << key;
}

TEST_F(QuestStore, BeforeTheStoreTaskNothingCanBeBought)
{
    profile.m_gold[0] = 100000;
    for (int slot = 1; slot <= 6; ++slot) {
        for (int level = 0; level < 3; ++level)
            EXPECT_FALSE(commodity(slot, level).m_affordable) << slot << " " << level;
        bool answered = false;
        EXPECT_EQ(price(slot, 0, &answered), "_ _");
        EXPECT_TRUE(answered);
    }
    quest().store_buy(1, 1, &offer);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(profile.m_gold[0], 100000);
    EXPECT_EQ(quest().store_gold_shortage(), 0);
    // Other names are not the store's.
    std::string out = "kept";
    EXPECT_FALSE(quest().store_zone_hint("cost_x1", out));
    EXPECT_EQ(out, "kept");
}

TEST_F(QuestStore, PriceTextsFollowTheLevelOnOffer)
{
    take_store_task();
    bool answered = false;
    EXPECT_EQ(price(1, 1, &answered), "500");
    EXPECT_TRUE(answered);
    EXPECT_EQ(price(3, 0), "750");
    bought(1, 1);
    EXPECT_EQ(price(1, 1, &answered), "unchanged"); // bought: the scene keeps its own text
    EXPECT_FALSE(answered);
    EXPECT_EQ(price(1, 2, &answered), "unchanged"); // the shaman's task is not done yet
    EXPECT_FALSE(answered);
}

TEST_F(QuestStore, BuyingTakesTheGoldAndSwapsTheThing)
{
    take_store_task();
    struct Case {
        const char* what;
        int slot, level;
        bool holds_pick;
        std::vector<std::string> calls;
        std::vector<std::string> things;
        int gold_left;
    };
    const Case cases[] = {
        {"pick held",
         1,
         1,
         true,
         {"sound buy", "wait 300", "wait 1500"},
         {"thing_removed(pick)", "thing_given(pick2, 0, "},
         100},
        {"no pick", 1, 1, false, {"sound buy", "wait 300", "wait 1500"}, {"thing_given(pick2, 0, "}, 100},
        {"clock", 2, 0, false, {"sound buy", "wait 300"}, {}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile.m_tags.erase("__commodity1_1");
        take_store_task();
        profile.m_slots.clear();
        if (c.holds_pick)
            quest().give_thing(StrCache("pick"), SharedPtr<Sprite>());
        offer.set_state(Zone::active);
        profile.m_gold[0] = 600;
        profile.m_powerups[c.slot == 1 ? pu_hammer : pu_clock].level = 0;
        host.calls.clear();
        signals->clear();
        const int start = clock().now();
        quest().store_buy(c.slot, c.level, &offer);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(clock().now() - start, c.calls.size() == 3 ? 1800 : 300);
        EXPECT_EQ(offer.state(), Zone::hidden);
        EXPECT_EQ(profile.m_gold[0], c.gold_left);
        EXPECT_EQ(profile.tag("__commodity" + std::to_string(c.slot) + "_" + std::to_string(c.level), 0), 1);
        std::vector<std::string> things = signals->of("thing_removed");
        for (const std::string& line : signals->of("thing_given"))
            things.push_back(line.substr(0, line.rfind(' ') + 1));
        EXPECT_EQ(things, c.things);
        const std::string level = c.slot == 1 ? "2" : "1";
        EXPECT_EQ(signals->of("powerup_given"),
                  std::vector<std::string>{"powerup_given(" + std::to_string(c.slot - 1) + ", " + level + ", -)"});
        EXPECT_EQ(profile.has_thing(StrCache("pick")), false);
    }

    // Bought once, it cannot be bought again; too little gold buys nothing.
    host.calls.clear();
    profile.m_gold[0] = 10000;
    quest().store_buy(2, 0, &offer);
    profile.m_gold[0] = 749;
    quest().store_buy(3, 0, &offer);
    quest().store_buy(1, 7, &offer);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(QuestStore, TheShortageIsTheLeastMissingForAWantedOffer)
{
    take_store_task();
    profile.m_gold[0] = 480;
    EXPECT_EQ(quest().store_gold_shortage(), 20); // the second pick at 500
    profile.m_gold[0] = 500;
    EXPECT_EQ(quest().store_gold_shortage(), 250); // the dynamite at 750; the pick is affordable

    // Only the third frog is left, and it is not wanted.
    profile.m_gold[0] = 0;
    for (const auto& [slot, level] : std::vector<std::pair<int, int>>{{1, 1}, {3, 0}, {6, 0}, {6, 1}})
        bought(slot, level);
    profile.set_tag("quest.trap", 1);
    EXPECT_TRUE(commodity(6, 2).m_available);
    EXPECT_EQ(quest().store_gold_shortage(), 0);
}

// With no other step hinted the gift covers the shortage, with up to a quarter more; while one is,
// it is a draw of 110 to 300 whatever the store lacks. Always a multiple of ten.
TEST_F(QuestStore, GiftsOfGoldAreTenfoldAndCoverTheShortageOnlyWhenNothingElseIsHinted)
{
    take_store_task();
    profile.m_gold[0] = 0; // the second pick is 500 short
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        crt_srand(seed);
        hints.clear();
        const int amount = quest().random_gold_amount();
        EXPECT_EQ(amount % 10, 0) << seed;
        EXPECT_GT(amount, 500) << seed;
        EXPECT_LE(amount, 630) << seed; // up to a quarter more, to the next ten
        hints = {{12, "*mine"}}; // does not count as an open step
        crt_srand(seed);
        EXPECT_EQ(quest().random_gold_amount(), amount) << seed;
        // Another step open: a draw, whatever the 500 short.
        hints = {{12, "*mine"}, {3, "*door"}};
        const int draw = quest().random_gold_amount();
        EXPECT_GE(draw, 110) << seed;
        EXPECT_LE(draw, 300) << seed;
        EXPECT_EQ(draw % 10, 0) << seed;
    }
    // Two draws whether or not the shortage leaves a quarter to draw from.
    for (int gold : {0, 498, 500 + 750 + 1}) {
        profile.m_gold[0] = gold;
        hints.clear();
        crt_srand(9);
        quest().random_gold_amount();
        const std::uint32_t after = crt_state();
        crt_srand(9);
        crt_rand();
        crt_rand();
        EXPECT_EQ(crt_state(), after) << gold;
    }
}

} // namespace
} // namespace tev
