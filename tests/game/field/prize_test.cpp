// Closed prizes on the board: their start, their veto of the win, their opening at half-way
// into a block, and the classes the skin must give them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/gamedata.h"
#include "game/data/quest.h"
#include "game/field/decor.h"
#include "game/field/head.h"
#include "tests/game/field/prizefixture.h"
#include "tests/support/records.h"

namespace tev::test {
namespace {

class PrizeItemTest : public PrizeBoardTest {
protected:
    void SetUp() override
    {
        PrizeBoardTest::SetUp();
        // Prize 0 of mission 97 gets a picture here, which a box holding that prize shows as its
        // m_prize_mark.
        GameData::mission(97).m_prizes[0].m_sprite = MarkSprite::make("prize_picture");
    }

    // A board of the test mission, with the level's state.
    static SharedPtr<Field> level(const std::vector<std::string>& rows, GameRules rules = gr_normal)
    {
        // The board is only built, not started: tests that need the head, the fly-in or the start
        // of the prizes call start_new themselves, after putting their items.
        SharedPtr<Field> field = build_board(rows);
        field->m_level = 97;
        field->m_rules = rules;
        return field;
    }

    // Null stands both for a missing cell and for an empty one. The pointer is borrowed from the
    // cell, so a test that needs the token after its removal must hold a SharedPtr of its own.
    static Token* token_at(Field& field, Vector2<int> cell)
    {
        const SharedPtr<Cell> c = field.cell(cell);
        return c ? c->m_token.get() : nullptr;
    }

    // Frames of the field's own update until the predicate holds; false when it never did.
    template <class P>
    static bool update_until(Field& field, P done, int frames = 1000)
    {
        // The predicate is asked before each update, so a condition that already holds costs no
        // frame, and once more after the last. The default 1000 frames are 20 seconds of play.
        for (int i = 0; i < frames; ++i) {
            if (done())
                return true;
            field.update(20, false);
        }
        return done();
    }
};

TEST_F(PrizeItemTest, ATakenPrizeGoesAtTheStartOnlyWhereTagsAreKept)
{
    for (GameRules rules : {gr_trail, gr_fight, gr_normal}) {
        // The tag is set anew in each round, so that no round depends on what the start of the one
        // before did to it.
        profile.set_tag(Quest::prize_key(97, 0), 1);
        // The trail's train stands on the road's first two cells.
        SharedPtr<Field> field = level({"r r r", ". . ."}, rules);
        SharedPtr<Prize> prize = put<Prize>(*field, "prize", {1, 1}, 0);
        field->start_new();
        // Normal rules clear the mission's tags first.
        const bool gone = rules != gr_normal;
        EXPECT_EQ(prize->m_field == nullptr, gone) << rules;
        EXPECT_EQ(token_at(*field, {1, 1}) == prize.get(), !gone) << rules;
    }
}

TEST_F(PrizeItemTest, OnARoadThePrizeBoxTakesItsCellAndIndex)
{
    SharedPtr<Field> field = level({"r r r r", ". . . ."}, gr_trail);
    SharedPtr<Prize> on_road = put<Prize>(*field, "prize", {3, 0}, 0);
    // The second prize lies off the road and has another index, which shows that only the one on
    // the road turns into a box.
    SharedPtr<Prize> beside = put<Prize>(*field, "prize", {1, 1}, 1);
    field->start_new();

    EXPECT_TRUE(on_road->m_removed);
    EXPECT_EQ(on_road->m_field, nullptr);
    auto* box = dynamic_cast<Box*>(token_at(*field, {3, 0}));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_prize, 0);
    EXPECT_EQ(box->m_cell, Vector2<int>(3, 0));
    EXPECT_NE(box->m_prize_mark, nullptr) << "the box shows the prize";
    EXPECT_EQ(token_at(*field, {1, 1}), beside.get());
    EXPECT_FALSE(beside->m_removed);
}

TEST_F(PrizeItemTest, TheHeadDrivesThroughABoxOnTheRoadAndCollectsIt)
{
    // An empty board: nothing blocks the road but the box that the prize became.
    profile.m_known_tokens.clear();
    SharedPtr<Field> field = level({"r r r r r r", ". . . . . ."}, gr_trail);
    put<Prize>(*field, "prize", {4, 0}, 0);
    field->start_new();
    // The test shares ownership of the box, since it reads m_removed after the head has driven
    // through and the field may have dropped it.
    const SharedPtr<Box> box(dynamic_cast<Box*>(token_at(*field, {4, 0})));
    ASSERT_NE(box, nullptr);
    const SharedPtr<Head> head = field->m_head.lock();
    ASSERT_NE(head, nullptr);

    ASSERT_TRUE(update_until(*field, [&] { return head->m_cell.x >= 4; }));
    EXPECT_TRUE(box->m_removed);
    // The tag is read only after the items are settled, not at the moment the box is marked as
    // removed.
    field->settle_items();
    EXPECT_TRUE(Quest::prize_taken(97, 0));
}

TEST_F(PrizeItemTest, ABoxIsCollectedWithinSixtyPixelsOfTheHead)
{
    profile.m_known_tokens.clear();
    SharedPtr<Field> field = level({"r r r r r r", ". . . . . ."}, gr_trail);
    field->m_start = {0, 0};
    field->start_new();
    const SharedPtr<Head> head = field->m_head.lock();
    ASSERT_NE(head, nullptr);
    // The two distances lie on either side of the limit: 60.5 leaves the box alone, while exactly
    // 60 collects it, as the reach is inclusive.
    for (const float distance : {60.5f, 60.0f}) {
        SharedPtr<Box> box = put<Box>(*field, "box", {4, 1});
        // The head is set straight above the box, so the vertical offset is the whole distance
        // between them.
        head->m_position = box->position() + Vector2<float>(0.0f, -distance);
        box->update(10);
        EXPECT_EQ(box->m_dying, distance <= Box::reach) << distance;
        // The box is taken off by hand in both rounds, whether collected or not, so that the next
        // one can be put in the same cell.
        box->m_removed = true;
        field->purge_items();
    }
}

TEST_F(PrizeItemTest, NeverFallsAndTokensSlidePastIt)
{
    SharedPtr<Field> field = board({". . .", ". . .", ". . ."}, {"s s s", "s . s", "s . s"});
    field->m_level = 97;
    SharedPtr<Prize> prize = put<Prize>(*field, "prize", {1, 1}, 0);
    EXPECT_FALSE(prize->can_fall());
    EXPECT_TRUE(prize->is_fixed());
    EXPECT_FALSE(prize->can_swap());
    EXPECT_FALSE(prize->can_destroy());
    EXPECT_TRUE(prize->blocks_slide());
    EXPECT_EQ(prize->layer(), 8);
    settle(*field);
    EXPECT_EQ(token_at(*field, {1, 1}), prize.get());
    // The fixed prize at (1, 1) closes the column from above, so a token can reach the empty cell
    // (1, 2) only from a neighbouring column.
    ASSERT_NE(token_at(*field, {1, 2}), nullptr) << "a side token slid in under it";
    EXPECT_EQ(token_at(*field, {1, 2})->m_gen, 1);
    // A hit leaves it.
    field->hit_cell({1, 1}, 1, 3);
    EXPECT_FALSE(prize->m_removed);
}

TEST_F(PrizeItemTest, AVetoedWinKeepsTheStateTheFieldIsIn)
{
    SharedPtr<Field> field = level({". ."});
    SharedPtr<Prize> prize = put<Prize>(*field, "prize", {0, 0}, 0);
    for (GameState state : {gs_fly_in, gs_border_in, gs_play, gs_opponent}) {
        field->m_state = state;
        // The result is passed in and out: it holds the state the field is about to enter, and the
        // prize turns a win back by writing the field's present state over it.
        GameState result = gs_win;
        prize->on_game_state(gs_win, &result);
        EXPECT_EQ(int(result), state);
        result = gs_fail;
        prize->on_game_state(gs_fail, &result);
        EXPECT_EQ(result, gs_fail) << "a fail passes";
    }
    // The flag alone ends the veto; the prize is still in the field's list at this point.
    prize->m_removed = true;
    GameState result = gs_win;
    prize->on_game_state(gs_win, &result);
    EXPECT_EQ(result, gs_win) << "a removed prize vetoes nothing";
}

TEST_F(PrizeItemTest, CompletedInOneStepTheLevelIsWonOnlyOnceThePrizeHasGone)
{
    // The prize stands above a hole, so that its block is collected as soon as it has appeared.
    SharedPtr<Field> field = level({"p1 . .", ". . .", ". # ."});
    // With one plate at the start, clearing it goes from nothing to everything done, so half-way
    // and the win fall into the same update.
    field->m_initial_plates = 1;
    SharedPtr<Prize> prize = put<Prize>(*field, "prize", {1, 1}, 0);
    field->m_state = gs_play;
    std::vector<int> states;
    field->m_state_changed.connect([&states](GameState s) { states.push_back(s); }, this);

    field->cell({0, 0})->set_plate(0);
    field->update(20, false);
    // Half-way came first in the same update: with nothing connected the prize opened itself.
    EXPECT_TRUE(field->m_halfway_done);
    EXPECT_TRUE(prize->is_opening());
    auto* block = dynamic_cast<tev::Block*>(token_at(*field, {1, 1}));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_prize, 0);
    EXPECT_TRUE(block->m_appearing);
    EXPECT_EQ(field->m_state, gs_play) << "the win was turned back";
    // A win that is turned back must not be announced either: listeners hear only of a state that
    // is really entered.
    EXPECT_TRUE(states.empty());

    // The win needs both the prize gone and its block collected, which the two checks after it
    // confirm.
    ASSERT_TRUE(update_until(*field, [&] { return field->m_state == gs_win; }));
    EXPECT_EQ(states, std::vector<int>{gs_win});
    EXPECT_EQ(prize->m_field, nullptr);
    EXPECT_EQ(field->m_blocks, 0);
    field->settle_items();
    EXPECT_TRUE(Quest::prize_taken(97, 0));
}

TEST_F(PrizeItemTest, AnOwnerOpensThePrizeWhenItAnswersTheRecord)
{
    SharedPtr<Field> field = level({". .", ". ."});
    SharedPtr<Prize> prize = put<Prize>(*field, "prize", {0, 1}, 0);
    std::vector<Field::CargoInfo> given;
    // A connected listener changes what half-way does: the prize sends its record and stays
    // closed, where without one it opens itself.
    field->m_cargo_given.connect([&given](const Field::CargoInfo& info) { given.push_back(info); }, this);
    prize->on_halfway();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(int(given[0].type), 6);
    EXPECT_EQ(given[0].prize, prize);
    EXPECT_FALSE(prize->is_opening()) << "the owner decides when";
    EXPECT_EQ(token_at(*field, {0, 1}), prize.get());

    // The record carries a shared pointer to the prize, so the owner can answer at a later time of
    // its choosing.
    given[0].prize->open();
    EXPECT_TRUE(prize->is_opening());
    // State 1 starts the sprite's opening child, which tells "open" after 500 ms. The block is on
    // the board and counted at once, without waiting for that.
    EXPECT_EQ(prize->m_sprite->state(StrCache("state")), 1);
    EXPECT_NE(dynamic_cast<tev::Block*>(token_at(*field, {0, 1})), nullptr);
    EXPECT_EQ(field->m_blocks, 1);
    // A second answer changes nothing.
    given[0].prize->open();
    EXPECT_EQ(field->m_blocks, 1);

    // The opening tells "open" and the prize goes; settling delivers it at once.
    field->settle_items();
    EXPECT_EQ(prize->m_field, nullptr);
}

TEST_F(PrizeItemTest, APrizeLevelWithoutGoalsFinishesItsFlyInAndSweepBeforeTheWin)
{
    // The board has no plates or other goals, so it counts as complete from the first update,
    // while the fly-in still runs.
    SharedPtr<Field> field = level({". . .", ". . .", ". # ."});
    SharedPtr<Prize> prize = put<Prize>(*field, "prize", {1, 1}, 0);
    std::vector<int> states;
    bool prize_gone_at_win = false;
    // The listener notes whether the prize is gone at the very moment of the win; a look after the
    // loop could not tell which came first.
    field->m_state_changed.connect(
        [&](GameState s) {
            states.push_back(s);
            if (s == gs_win)
                prize_gone_at_win = prize->m_removed;
        },
        this);
    field->start_new();
    field->update(20, false);
    EXPECT_TRUE(prize->is_opening()) << "completed during the fly-in";
    EXPECT_EQ(field->m_state, gs_fly_in);

    // The fly-in ends and the light sweeps in as usual; the win waits for the prize.
    ASSERT_TRUE(update_until(*field, [&] { return field->m_state == gs_win; }));
    // Only the first two states and the last are fixed, which leaves room for others between them.
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(states.back(), gs_win);
    EXPECT_TRUE(prize_gone_at_win);
}

TEST_F(PrizeItemTest, TheSkinMustNameTheRightClasses)
{
    // Each case gives one item node a wrong parent. The on_road flag picks the path that uses the
    // node: the level start makes the box, the opening makes the block.
    struct Case {
        const char* what;
        const char* node;
        const char* value;
        bool on_road;
    };
    const Case cases[] = {
        {"a box that is a decoration", "prize_box", "level_bad_decor", true},
        {"a box that is a prize", "prize_box", "prize_test.prize", true},
        {"a box without a class", "prize_box", "prize_test_none", true},
        {"a block that is a plain token", "prize_block", "prize_test.box", false},
        {"a block without a class", "prize_block", "prize_test_none", false},
    };
    Skin::instance()->root().merge(*parse_skin(
        "level_bad_decor [class tev::Decor] : decor { sprite \"\" }\n"
        "prize_test_none \"\" : field_test_quick {}\n"));
    for (const Case& c : cases) {
        redefine(c.node, c.value);
        SharedPtr<Field> field = level({c.on_road ? "r r" : ". .", ". ."}, gr_trail);
        SharedPtr<Prize> prize = put<Prize>(*field, "prize", {0, 0}, 0);
        try {
            if (c.on_road)
                prize->on_level_start();
            else
                prize->open();
            // Reached only when nothing was thrown; without it a wrong class that was accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("is not a kind of")) << c.what;
        }
        // The class must be checked before anything changes: after the error the prize still holds
        // its cell, and no half-made box or block is left among the items.
        EXPECT_EQ(token_at(*field, {0, 0}), prize.get()) << c.what << ": the prize is untouched";
        EXPECT_FALSE(prize->m_removed) << c.what;
        EXPECT_FALSE(prize->is_opening()) << c.what;
        EXPECT_EQ(field->m_items.size(), 1u) << c.what;
        // The right parent is put back, so that the next case has just one wrong node.
        redefine(c.node, std::string("prize_test.") + (c.on_road ? "box" : "block"));
    }
    // Any token class serves as the box.
    redefine("prize_box", "items.test_a");
    SharedPtr<Field> field = level({"r r"}, gr_trail);
    put<Prize>(*field, "prize", {0, 0}, 0)->on_level_start();
    ASSERT_NE(token_at(*field, {0, 0}), nullptr);
    EXPECT_EQ(token_at(*field, {0, 0})->m_prize, 0);
}

TEST_F(PrizeItemTest, ThePrizeRecord)
{
    SharedPtr<Prize> prize = make_kind<Prize>("prize");
    prize->m_cell = {2, 1};
    prize->set_prize(1);
    const std::vector<u8> record = write_bytes([&](BStream& s) { prize->write(s); });
    EXPECT_THAT(std::vector<u8>(record.begin(), record.begin() + 2), testing::ElementsAre(0, 2));
    // The reader starts from a bare Prize made without the skin, so the cell and the index can
    // come only from the record.
    Prize back;
    read_bytes(record, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.m_cell, Vector2<int>(2, 1));
    EXPECT_EQ(back.m_prize, 1);
    // The reader makes a new Prize for every cut, so nothing read from a longer or shorter one
    // carries over.
    expect_every_cut_fails(record, [] { return [](BStream& s) { Prize().read(s); }; });
    std::vector<u8> later = record;
    // The first byte is the version. Raising it from 0 to 1 must be refused by name, not read as
    // if the layout were the same.
    later[0] = 1;
    EXPECT_EQ(read_error(later, [](BStream& s) { Prize().read(s); }), "Stream [memory buffer]: unsupported version.");
}

} // namespace
} // namespace tev::test
