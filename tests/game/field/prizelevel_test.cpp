// A prize level played whole by the bot on the content's stones and chest: the chest opens at
// half-way through an owner that answers the prize record, its stone and the map's come down, the
// level is won and the prize is taken, with the field's invariants holding every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/crtrand.h"
#include "engine/base/signal.h"
#include "engine/skin/createfromskin.h"
#include "game/field/block.h"
#include "game/field/prize.h"
#include "game/quest/quest.h"
#include "tests/support/leveltest.h"

namespace tev::test {
namespace {

// Mission 9509 of the test room, with one prize.
constexpr const char* k_prize_mission =
    "map { level_test_room <room> {\n"
    "  9 <mission> : match_level { desc \"Prize\" talk \"\" factors \"{}\" music \"\" rlx_bonus 0\n"
    "    chest <prize> { sprite \"\" event \"\" } }\n"
    "} }\n";

class PrizeLevel : public WholeLevelTest {
protected:
    void SetUp() override
    {
        WholeLevelTest::SetUp();
        overlay_skin(Skin::instance()->root(), *parse_skin(k_prize_mission));
        GameData::unload();
        GameData::load();
        use_marked_decorations(*GameData::instance());
    }

    template <class T>
    static SharedPtr<T> content_item(const char* path, Vector2<int> cell, int prize = -1)
    {
        SharedPtr<T> item(dynamic_cast<T*>(rtti::create_from_skin<Item>(SkinPath(path))));
        EXPECT_NE(item, nullptr) << path;
        item->set_cell(cell);
        item->set_prize(prize);
        return item;
    }

    // The board of the content's prize level: two stones above gaps in the floor, the chest
    // between them, written as the level's map and started.
    SharedPtr<Field> start_prize_level()
    {
        const std::vector<std::string> rows = {". . . . . . .", ". . . . . . .", ". . . . . . .", ". . . . . . .",
                                               ". . . . . . .", ". . . . . . .", ". . # . # . ."};
        SharedPtr<Field> board = build_board(rows);
        board->m_level = 9509;
        board->m_view_point = Field::cell_to_pixel(board->m_size / 2) - Field::screen_centre;
        board->add_item(content_item<tev::Block>("items.block", {2, 0}).get());
        board->add_item(content_item<tev::Block>("items.block", {4, 0}).get());
        board->add_item(content_item<Prize>("items.prize", {3, 2}, 0).get());
        write_board_map(*board, tmp.path() / "bin" / "maps" / "m9509.map");
        profile.m_game_kind = gk_relaxed;
        profile.m_rate = GameData::kind(gk_relaxed).m_initial_rate;
        SharedPtr<Field> field(new Field);
        field->load_level(9509);
        field->start_new();
        return field;
    }
};

TEST_F(PrizeLevel, TheBotBringsTheStonesDownAndTheOpenedPrizeIsTaken)
{
    crt_srand(11);
    SharedPtr<Field> field = start_prize_level();
    ASSERT_EQ(field->m_blocks, 2);
    // The owner: the prize record is answered with the opening, a step later.
    int records = 0;
    sign_deffered(field->m_cargo_given, this, [&records](const Field::CargoInfo& info) {
        if (int(info.type) == 6 && info.prize) {
            ++records;
            info.prize->open();
        }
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
    ASSERT_TRUE(harness.run_until([&] { return field->m_state == 8; }, 40000)) << "state " << field->m_state;
    const std::vector<int>& states = harness.states();
    EXPECT_NE(std::find(states.begin(), states.end(), int(gs_win)), states.end()) << testing::PrintToString(states);
    EXPECT_GT(bot.moves(), 0);
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(opening_seen) << "the invariants were checked while the prize was opening";
    EXPECT_EQ(field->m_blocks, 0);
    EXPECT_TRUE(Quest::prize_taken(9509, 0));
    EXPECT_EQ(harness.fault_text(), "");
    EXPECT_EQ(error_text(), "");
    field->m_cargo_given.disconnect_owner(this);
}

TEST_F(PrizeLevel, TheContentsPrizeOpensThroughItsSpriteFile)
{
    SharedPtr<Field> field = build_board({". .", ". ."});
    field->m_level = 9509;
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
