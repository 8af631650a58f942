// The fixture prize level played whole by the bot: the chest opens at half-way through the
// harness's answer to the prize record (the game frame's), its stone and the map's come down, the
// level is won and the prize is taken, with the field's invariants holding every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/signal.h"
#include "engine/skin/createfromskin.h"
#include "game/data/quest.h"
#include "game/field/block.h"
#include "game/field/prize.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

using PrizeLevel = WholeLevelTest;

// The program's own prize mission, its map the one the build wrote.
const LevelSpec k_prize_level{.level = KindLevel::prize};

template <class T>
SharedPtr<T> content_item(const char* path, Vector2<int> cell, int prize = -1)
{
    SharedPtr<T> item(dynamic_cast<T*>(rtti::create_from_skin<Item>(SkinPath(path))));
    EXPECT_NE(item, nullptr) << path;
    item->set_cell(cell);
    item->set_prize(prize);
    return item;
}

TEST_F(PrizeLevel, TheBotBringsTheStonesDownAndTheOpenedPrizeIsTaken)
{
    crt_srand(11);
    SharedPtr<Field> field = start_level(k_prize_level);
    ASSERT_EQ(field->m_blocks, 2);
    // The harness answers the prize record as the game frame does: with the opening, a step later.
    int records = 0;
    sign_instant(field->m_cargo_given, this, [&records](const Field::CargoInfo& info) {
        records += int(info.type) == 6 && info.prize ? 1 : 0;
    });
    LevelHarness harness(field);
    Bot bot;
    harness.use_bot(&bot);
    bool opening_seen = false;
    harness.after_frame = [&](int) {
        field->for_each_item([&](Item* item) {
            if (auto* prize = dynamic_cast<Prize*>(item); prize && prize->is_opening())
                opening_seen = true;
        });
    };
    ASSERT_TRUE(harness.run_until([&] { return field->m_state == gs_gone; }, 40000)) << "state " << field->m_state;
    const std::vector<int>& states = harness.states();
    EXPECT_NE(std::find(states.begin(), states.end(), int(gs_win)), states.end()) << testing::PrintToString(states);
    EXPECT_GT(bot.moves(), 0);
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(opening_seen) << "the invariants were checked while the prize was opening";
    EXPECT_EQ(field->m_blocks, 0);
    EXPECT_TRUE(Quest::prize_taken(KindLevel::prize, 0));
    EXPECT_EQ(harness.fault_text(), "");
    EXPECT_EQ(error_text(), "");
    field->m_cargo_given.disconnect_owner(this);
}

TEST_F(PrizeLevel, TheContentsPrizeOpensThroughItsSpriteFile)
{
    SharedPtr<Field> field = build_board({". .", ". ."});
    field->m_level = KindLevel::prize;
    SharedPtr<Prize> prize = content_item<Prize>("items.prize", {0, 0}, 0);
    field->add_item(prize.get());
    ASSERT_NE(prize->m_sprite, nullptr);
    ASSERT_NE(prize->m_sprite->state_field(StrCache("state")), nullptr);
    prize->open();
    EXPECT_EQ(prize->m_sprite->state(StrCache("state")), 1);
    auto* block = dynamic_cast<tev::Block*>(field->cell({0, 0})->m_token.get());
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100 && (!prize->m_removed || block->m_appearing); ++i) {
        field->m_time += 20;
        field->update_items(20);
    }
    EXPECT_TRUE(prize->m_removed) << "the opening told \"open\"";
    EXPECT_FALSE(block->m_appearing) << "the block's effect told \"appeared\"";
    EXPECT_EQ(error_text(), "");
}

} // namespace
} // namespace tev::test
