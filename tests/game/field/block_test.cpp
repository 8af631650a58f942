// Blocks collected at the bottom of the board and dropped off it, their count, their appearing;
// boxes that stand, divert falls and block slides; the worth of clearing the way under a block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/anim/movecontroller.h"
#include "engine/sprites/spritetimer.h"
#include "tests/game/field/prizefixture.h"
#include "tests/support/records.h"

namespace tev::test {
namespace {

using BlockTest = PrizeBoardTest;

TEST_F(BlockTest, IsCollectedWhenItComesToRestOnTheBottom)
{
    struct Case {
        const char* what;
        std::vector<std::string> cells;
        const char* kind;
        Vector2<int> at;
        std::vector<std::pair<const char*, Vector2<int>>> others;
        Vector2<int> gravity;
        bool collected;
    };
    // A block is collected when the next cell along gravity is off the board, a hole or a box. An
    // ordinary token just carries it, and an empty cell means it still has to fall. For the 2 x 1
    // block one such cell is enough: at (0, 0) it has a token below (0, 0) but a hole below (1,
    // 0), and it is collected.
    const Case cases[] = {
        {"on the bottom row", {". .", ". ."}, "block", {0, 1}, {}, {0, 1}, true},
        {"on an ordinary token", {". .", ". ."}, "block", {0, 0}, {{"s", {0, 1}}}, {0, 1}, false},
        {"above an empty cell", {". .", ". ."}, "block", {0, 0}, {}, {0, 1}, false},
        {"above a hole", {". .", "# ."}, "block", {0, 0}, {}, {0, 1}, true},
        {"half above a hole", {". . .", ". # ."}, "wide", {0, 0}, {{"s", {0, 1}}}, {0, 1}, true},
        {"wide on two tokens", {". . .", ". . ."}, "wide", {0, 0}, {{"s", {0, 1}}, {"s", {1, 1}}}, {0, 1}, false},
        {"on a box", {". .", ". ."}, "block", {0, 0}, {{"box", {0, 1}}}, {0, 1}, true},
        {"at the edge gravity points to", {". .", ". ."}, "block", {1, 0}, {}, {1, 0}, true},
        {"sideways, away from the edge", {". .", ". ."}, "block", {0, 0}, {}, {1, 0}, false},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> field = build_board(c.cells);
        field->m_gravity = c.gravity;
        for (const auto& [kind, cell] : c.others) {
            // The loop variable kind hides the fixture's method of the same name, so the call has
            // to go through this.
            if (std::string(kind) == "s") {
                SharedPtr<Token> t = this->kind("s");
                t->set_cell(cell);
                field->add_item(t.get());
            } else {
                put(*field, kind, cell);
            }
        }
        // Putting a block on the board does not collect it, even on the bottom row. The check
        // comes with the arrival, which snap_to_cell brings about here without running the clock.
        SharedPtr<tev::Block> block = put<tev::Block>(*field, c.kind, c.at);
        EXPECT_FALSE(block->m_dying) << c.what << ": before it arrives";
        block->snap_to_cell();
        EXPECT_EQ(block->m_dying, c.collected) << c.what;
        EXPECT_EQ(awaits(*block, "fall"), c.collected) << c.what;
        // Collecting has two stages: m_dying is set and the block waits for "fall", and m_removed
        // follows only when that wait ends.
        EXPECT_FALSE(block->m_removed) << c.what << ": it waits for its fall";
    }
}

TEST_F(BlockTest, AFallingBlockIsCollectedOnArrivalAndDroppedOffTheBoard)
{
    SharedPtr<Field> field = build_board({".", ".", "."});
    SharedPtr<tev::Block> block = put<tev::Block>(*field, "block", {0, 0});
    // The block gives up its own handle when it is collected, so this one keeps the sprite at hand
    // for the comparison below.
    SharedPtr<Sprite> explosion = block->m_explosion;
    EXPECT_EQ(field->m_blocks, 1);

    // It falls two cells and is collected only once it rests on the bottom row.
    for (int i = 0; i < 100 && !block->m_dying; ++i) {
        // m_cell can already name the bottom cell while the sprite is still on its way. Being at
        // (0, 2) without moving and without dying would mean that the arrival was missed.
        EXPECT_TRUE(block->m_cell != Vector2<int>(0, 2) || block->m_moving) << "collected late";
        run(*field, 20);
    }
    ASSERT_TRUE(block->m_dying);
    EXPECT_EQ(block->m_cell, Vector2<int>(0, 2));
    // The explosion went into the block's sprite, in front of its image.
    EXPECT_EQ(block->m_explosion, nullptr);
    EXPECT_EQ(block->m_sprite->first_child(), explosion.get());

    // The shake ends with "fall": a copy of the picture drops over 5 s and the block goes.
    run(*field, 1000);
    EXPECT_TRUE(block->m_removed);
    EXPECT_EQ(block->m_field, nullptr) << "purged";
    EXPECT_EQ(field->m_blocks, 0);
    EXPECT_EQ(field->cell({0, 2})->m_token, nullptr);
    // A big token's kill normally puts its explosion on this layer. Here the explosion already
    // went into the block's sprite, so the dropped copy must be the only child.
    ASSERT_EQ(field->m_layers[0].children().size(), 1u) << "one copy and no second explosion";
    Sprite& copy = *field->m_layers[0].children().front();
    EXPECT_TRUE(copy.transient());
    ASSERT_NE(copy.timer(), nullptr);
    EXPECT_EQ(copy.timer()->period(), 5000);
    Sprite* image = copy.find(StrCache("image"), false);
    ASSERT_NE(image, nullptr);
    // The picture is moved by a single controller that accelerates it downwards by 500, while the
    // timer on the copy around it sets how long it lasts.
    ASSERT_EQ(image->controllers().size(), 1u);
    auto* move = dynamic_cast<MoveController*>(image->controllers().front().get());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->acceleration(), Vector2<float>(0.0f, 500.0f));
}

TEST_F(BlockTest, WithoutAnImageItIsDestroyedAtOnce)
{
    SharedPtr<Field> field = build_board({".", "."});
    SharedPtr<tev::Block> block = put<tev::Block>(*field, "bare", {0, 0});
    // Moving a block that is already on the board straight into the bottom row collects it within
    // this call, so no clock has to run.
    block->set_cell({0, 1});
    EXPECT_TRUE(block->m_removed);
    // Without an image there is no shake to end with "fall". A wait left here would keep the block
    // on the board.
    EXPECT_TRUE(block->m_waits.empty());
    // The big token's own explosion, on the board.
    ASSERT_EQ(field->m_layers[0].children().size(), 1u);
    EXPECT_EQ(field->m_layers[0].children().front()->name().str(), "explosion");
    // The count drops when the block leaves the field, not when it is marked as removed, so the
    // purge comes before the check.
    field->purge_items();
    EXPECT_EQ(field->m_blocks, 0);
}

TEST_F(BlockTest, ACarriedPrizeIsTakenWhenTheBlockGoes)
{
    GameData::mission(97).m_prizes[0].m_sprite = MarkSprite::make("prize_picture");
    SharedPtr<Field> field = build_board({".", "."});
    // The level number leads from the block's prize index 0 to prize 0 of mission 97, the one
    // given a picture above.
    field->m_level = 97;
    SharedPtr<tev::Block> block = put<tev::Block>(*field, "block", {0, 0}, 0);
    block->set_cell({0, 1});
    ASSERT_TRUE(block->m_dying);
    // This carries the collected block through to its removal without stepping the clock. The
    // prize counts as taken by the time it returns.
    field->settle_items();
    EXPECT_TRUE(Quest::prize_taken(97, 0));
    EXPECT_EQ(field->m_blocks, 0);
}

TEST_F(BlockTest, TheCountFollowsAttachAndDetach)
{
    SharedPtr<Field> field = build_board({". . .", ". . .", ". . ."});
    EXPECT_EQ(field->m_blocks, 0);
    SharedPtr<tev::Block> a = put<tev::Block>(*field, "block", {0, 0});
    // A block two cells wide still counts once, and the box put next does not count at all: three
    // items give a count of 2.
    SharedPtr<tev::Block> b = put<tev::Block>(*field, "wide", {1, 0});
    put(*field, "box", {0, 2});
    EXPECT_EQ(field->m_blocks, 2);
    // Both ways off the board, direct removal and mark with purge, must lower the count by one.
    // Missing either would leave blocks counted that are gone.
    field->remove_item(a.get());
    EXPECT_EQ(field->m_blocks, 1);
    b->m_removed = true;
    field->purge_items();
    EXPECT_EQ(field->m_blocks, 0);
}

TEST_F(BlockTest, AnAppearingBlockWaitsForItsEffectBeforeItFalls)
{
    // Without a prize picture the block's own sprite shows the effect.
    SharedPtr<Field> field = build_board({".", ".", "."});
    SharedPtr<tev::Block> block = put<tev::Block>(*field, "block", {0, 0});
    block->appear();
    EXPECT_TRUE(block->m_appearing);
    EXPECT_TRUE(awaits(*block, "appeared"));
    EXPECT_FALSE(block->can_fall());
    field->m_busy = {false, false};
    // The effect is still running after 500 and over by 1000. The cells below are empty all that
    // time, so the appearing state is the one thing that holds the block at (0, 0).
    run(*field, 500);
    EXPECT_EQ(block->m_cell, Vector2<int>(0, 0)) << "it does not fall while appearing";
    run(*field, 500);
    EXPECT_FALSE(block->m_appearing);
    EXPECT_FALSE(awaits(*block, "appeared"));
    run(*field, 1000);
    EXPECT_EQ(block->m_cell, Vector2<int>(0, 2));
    EXPECT_TRUE(block->m_dying);
}

TEST_F(BlockTest, TheAppearingEffectGoesOnThePrizePictureOrAtOnceWithoutASprite)
{
    GameData::mission(97).m_prizes[0].m_sprite = MarkSprite::make("prize_picture");
    SharedPtr<Field> field = build_board({". .", ". ."});
    field->m_level = 97;
    SharedPtr<tev::Block> block = put<tev::Block>(*field, "block", {0, 0}, 0);
    ASSERT_NE(block->m_prize_mark, nullptr);
    Sprite* picture = block->m_prize_mark->first_child();
    ASSERT_NE(picture, nullptr);
    // Controllers are counted on both sprites before the call, because the effect shows up as
    // added controllers: more on the prize picture, and none on the block's own sprite.
    const std::size_t before = picture->controllers().size();
    const std::size_t own = block->m_sprite->controllers().size();
    block->appear();
    EXPECT_GT(picture->controllers().size(), before);
    EXPECT_EQ(block->m_sprite->controllers().size(), own);
    // The mark runs on the field clock while the block appears, drawn or not.
    run(*field, 1000);
    EXPECT_FALSE(block->m_appearing);

    SharedPtr<tev::Block> faceless = put<tev::Block>(*field, "faceless", {1, 0});
    // Cleared here so that the check at the end shows that appear itself marked the field busy.
    field->m_busy = {false, false};
    faceless->appear();
    // With no sprite there is no effect to wait for, so the appearing state ends within the call.
    // Otherwise the block would be unable to fall for good.
    EXPECT_FALSE(faceless->m_appearing);
    EXPECT_TRUE(faceless->m_waits.empty());
    EXPECT_TRUE(field->m_busy[0]);
}

TEST_F(BlockTest, BoxesStandAndShedFallingTokensSideways)
{
    SharedPtr<Field> field = build_board({". .", ". ."});
    SharedPtr<Box> box = put<Box>(*field, "box", {0, 1});
    EXPECT_FALSE(box->can_fall());
    EXPECT_FALSE(box->can_swap());
    EXPECT_FALSE(box->can_destroy());
    EXPECT_TRUE(box->diverts_fall());
    EXPECT_TRUE(box->blocks_slide());
    EXPECT_TRUE(box->is_fixed());
    // A nonzero clean on its cell makes the box count as not fixed, although the box itself has
    // not changed. It is set back before the falling part, which needs a standing box.
    field->cell({0, 1})->clean = 1;
    EXPECT_FALSE(box->is_fixed());
    field->cell({0, 1})->clean = 0;

    // The token resting on the box slides into the empty cell beside it.
    SharedPtr<Token> t = kind("s");
    t->set_cell({0, 0});
    field->add_item(t.get());
    // The box at (0, 1) stops the straight fall from (0, 0), so the token goes diagonally to (1,
    // 1) in this one call.
    field->apply_gravity();
    EXPECT_EQ(t->m_cell, Vector2<int>(1, 1));

    // A hit does not destroy it.
    field->hit_cell({0, 1}, 1, 3);
    EXPECT_FALSE(box->m_removed);
}

TEST_F(BlockTest, ClearingTheWayUnderABlockIsWorthMore)
{
    // Cells of column 0 under the block (through consecutive cells) earn 5000; the hole stops
    // the walk in column 1, and a block beside the column counts for nothing.
    SharedPtr<Field> field = board({". . .", ". # .", ". . .", ". . ."}, {"s s s", "s # s", "a a a", "a a a"});
    // The token makes room for the block that is put in this cell below.
    at(*field, 0, 0)->m_removed = true;
    field->purge_items();
    field->cell({1, 0})->set_token(nullptr);
    put<tev::Block>(*field, "block", {0, 0});
    put<tev::Block>(*field, "block", {1, 0});
    struct Case {
        Vector2<int> at;
        int score;
    };
    // From (0, 3) the walk passes (0, 2) and (0, 1) and meets the block at (0, 0). From (1, 2) it
    // ends at the hole (1, 1), before the block at (1, 0). Column 2 has no block.
    for (const Case& c : {Case{{0, 2}, 5000}, Case{{0, 3}, 5000}, Case{{1, 2}, 0}, Case{{2, 3}, 0}})
        EXPECT_EQ(field->score_cell(c.at, 3, nullptr), c.score) << c.at.x << "," << c.at.y;
    // The walk goes against gravity, so with (0, -1) it leads from (0, 2) down to (0, 3) and off
    // the board, away from the block at (0, 0).
    field->m_gravity = {0, -1};
    EXPECT_EQ(field->score_cell({0, 2}, 3, nullptr), 0) << "the block lies downstream";
}

// What destroying the token at the cell is worth in normal rules, the way up to a block found by
// walking the column cell by cell.
int walked_score(const Field& f, const Vector2<int>& at, const Token& t)
{
    const SharedPtr<Cell> c = f.cell(at);
    if (!c || !t.can_destroy())
        return 0;
    // Any depth of ice adds 1000 and any plate 2000, whatever their level. An iced cell with a
    // plate and one gloomy neighbour comes to 3500.
    int s = (c->m_ice > 0 ? 1000 : 0) + (c->m_plate != 0 ? 2000 : 0);
    for (int d = 0; d < 4; ++d)
        if (const SharedPtr<Cell> n = f.cell(at + direction(d)); n && n->m_gloom)
            s += 500;
    // Starts one cell up from the target. The condition ends the walk at the first null cell, a
    // hole or the edge, and the first block found returns, so several blocks in line still add
    // 5000 once.
    for (Vector2<int> p = at - f.m_gravity; const SharedPtr<Cell> up = f.cell(p); p -= f.m_gravity)
        if (dynamic_cast<const tev::Block*>(up->m_token.get()))
            return s + 5000;
    return s;
}

// Every swap that matches on the whole board, scored with walked_score, by score then cells.
std::vector<std::tuple<int, int, int, int, int>> walked_moves(Field& f)
{
    MatchGrid grid = f.match_grid(f.active_rect());
    std::vector<std::tuple<int, int, int, int, int>> moves;
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            for (const Vector2<int> b : {Vector2<int>(x + 1, y), Vector2<int>(x, y + 1)}) {
                // The partner b is the right or the lower neighbour, so each pair is tried once.
                // On the last column or row it falls outside the grid and is skipped.
                const Vector2<int> a{x, y};
                if (!grid.contains(b))
                    continue;
                Token* ta = grid.at(a).token;
                Token* tb = grid.at(b).token;
                if (!ta || !tb || !ta->can_swap() || !tb->can_swap())
                    continue;
                // The swap happens in the grid alone and is undone before the next pair, so the
                // field and the tokens' m_cell stay as they were.
                std::swap(grid.at(a).token, grid.at(b).token);
                int sum = 0;
                const bool hit = find_matches(
                    [&](Token* t, int) {
                        // Both swapped tokens still hold their old m_cell. Each is scored at the
                        // other's cell, where it would be destroyed, and the rest at their own.
                        sum += walked_score(f, t == ta ? b : t == tb ? a : t->m_cell, *t);
                    },
                    grid);
                std::swap(grid.at(a).token, grid.at(b).token);
                if (hit)
                    moves.emplace_back(-sum, a.x, a.y, b.x, b.y);
            }
    std::sort(moves.begin(), moves.end());
    return moves;
}

TEST_F(BlockTest, TheListedMovesScoreTheWayUnderBlocksAsAWalkUpTheColumnDoes)
{
    struct Case {
        const char* what;
        std::vector<std::string> cells;
        std::vector<std::string> tokens;
        std::vector<Vector2<int>> blocks;
        Vector2<int> gravity;
        // Some move clears the way under a block.
        bool under_block;
    };
    const std::vector<std::string> cells{". . . . .", ". # . . .", ". . . i1 .", ". . g . .", ". . . . ."};
    const std::vector<std::string> tokens{"e a e e c", "d # c d c", "e c e c a", "d e c a d", "e e b a c"};
    // A block pays where cells lie downstream of it without a hole between. At (1, 0) the hole (1,
    // 1) cuts it off at once. The cases with turned gravity put the block at the edge the tokens
    // fall away from, such as (0, 2) for gravity (1, 0), so that the rest of its row can earn the
    // bonus.
    const Case cases[] = {
        {"no block", cells, tokens, {}, {0, 1}, false},
        {"a block on top", cells, tokens, {{0, 0}}, {0, 1}, true},
        {"a block over a hole", cells, tokens, {{1, 0}}, {0, 1}, false},
        {"two blocks, one deep", cells, tokens, {{0, 0}, {3, 2}}, {0, 1}, true},
        {"a block, gravity up", cells, tokens, {{2, 4}}, {0, -1}, true},
        {"a block, gravity right", cells, tokens, {{0, 2}}, {1, 0}, true},
        {"a block, gravity left", cells, tokens, {{4, 3}}, {-1, 0}, true},
    };
    for (const Case& c : cases) {
        SharedPtr<Field> field = board(c.cells, c.tokens);
        field->m_gravity = c.gravity;
        for (const Vector2<int>& cell : c.blocks) {
            at(*field, cell.x, cell.y)->m_removed = true;
            field->purge_items();
            field->cell(cell)->set_token(nullptr);
            put<tev::Block>(*field, "block", cell);
        }
        field->build_possible_swaps();
        std::vector<std::tuple<int, int, int, int, int>> listed;
        for (const PossibleSwap& p : field->m_possible)
            listed.emplace_back(-p.score, p.a.x, p.a.y, p.b.x, p.b.y);
        // The field's list only has to run from best to worst. The order among equal scores is
        // left open, so the list is sorted by cells as well before it is compared.
        for (std::size_t i = 1; i < listed.size(); ++i)
            EXPECT_LE(std::get<0>(listed[i - 1]), std::get<0>(listed[i])) << c.what << ": best first";
        std::sort(listed.begin(), listed.end());
        const auto expected = walked_moves(*field);
        // Two empty lists would compare as equal and prove nothing.
        EXPECT_FALSE(expected.empty()) << c.what;
        EXPECT_EQ(listed, expected) << c.what;
        // The board has one iced cell worth 1000 and no plates, so its other bonuses stay below
        // 5000 and a sum that high means a block was counted.
        const bool under_block =
            std::any_of(expected.begin(), expected.end(), [](const auto& m) { return -std::get<0>(m) >= 5000; });
        EXPECT_EQ(under_block, c.under_block) << c.what;
    }
}

TEST_F(BlockTest, RecordsOfBlocksAndBoxes)
{
    SharedPtr<tev::Block> block = make_kind<tev::Block>("wide");
    block->m_cell = {1, 2};
    block->m_appearing = true;
    const std::vector<u8> record = write_bytes([&](BStream& s) { block->write(s); });
    // Each class writes its version ahead of its base's: block, big token, token. The box record
    // starts with 0, 2 because it has no big token part.
    EXPECT_THAT(std::vector<u8>(record.begin(), record.begin() + 3), testing::ElementsAre(0, 0, 2));
    tev::Block back;
    read_bytes(record, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.m_cell, Vector2<int>(1, 2));
    EXPECT_EQ(back.m_dims, Vector2<int>(2, 1));
    EXPECT_FALSE(back.m_appearing) << "not stored";
    expect_every_cut_fails(record, [] { return [](BStream& s) { tev::Block().read(s); }; });

    SharedPtr<Box> box = make_kind<Box>("box");
    const std::vector<u8> box_record = write_bytes([&](BStream& s) { box->write(s); });
    EXPECT_THAT(std::vector<u8>(box_record.begin(), box_record.begin() + 2), testing::ElementsAre(0, 2));
    read_bytes(box_record, [](BStream& s) { Box().read(s); });
    expect_every_cut_fails(box_record, [] { return [](BStream& s) { Box().read(s); }; });
    // The records are copied into the pairs, so spoiling a byte in one round does not carry over
    // to the next.
    for (auto [bytes, at] : {std::pair{record, std::size_t(0)}, std::pair{record, std::size_t(1)},
                             std::pair{box_record, std::size_t(0)}}) {
        bytes[at] = 1;
        // The length tells which class to read with, so this works as long as the two records
        // differ in size.
        const bool is_block = bytes.size() == record.size();
        EXPECT_EQ(read_error(bytes, [is_block](BStream& s) { is_block ? tev::Block().read(s) : Box().read(s); }),
                  "Stream [memory buffer]: unsupported version.")
            << at;
    }
}

} // namespace
} // namespace tev::test
