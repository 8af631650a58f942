// Big tokens over several cells and the locks that open when the plates around them are gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/field/tokenfixture.h"
#include "tests/support/records.h"

namespace tev::test {
namespace {

using BigTokenTest = TokenTest;

TEST_F(BigTokenTest, StandsInEveryCoveredCellAndLeavesThemAll)
{
    SharedPtr<Field> field = build_board({". . .", ". . .", ". . ."});
    SharedPtr<BigToken> big = place<BigToken>(*field, "big", {1, 1});
    EXPECT_EQ(big->dims(), Vector2<int>(2, 2));
    // The anchor is the top left cell, so a 2 x 2 token at (1, 1) covers x 1 to 2 and y 1 to 2,
    // and all four cells point to the same token.
    for (Vector2<int> c : {Vector2<int>{1, 1}, {2, 1}, {1, 2}, {2, 2}})
        EXPECT_EQ(field->cell(c)->m_token, big) << c.x << "," << c.y;
    EXPECT_EQ(field->cell({0, 1})->m_token, nullptr);

    // The old and new rectangles share (1, 1). A move that entered the new cells before leaving
    // the old ones would wipe the token out of the shared cell, and the loop below would catch it.
    big->set_cell({0, 0});
    for (Vector2<int> c : {Vector2<int>{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        EXPECT_EQ(field->cell(c)->m_token, big) << c.x << "," << c.y;
    EXPECT_EQ(field->cell({2, 2})->m_token, nullptr);
    EXPECT_EQ(field->cell({2, 1})->m_token, nullptr);

    // Removal takes two steps, the mark and then the purge. After the purge no cell may still
    // point to the token, not just its anchor.
    big->m_removed = true;
    field->purge_items();
    for (const SharedPtr<Cell>& cell : field->m_cells)
        EXPECT_EQ(cell->m_token, nullptr);
}

TEST_F(BigTokenTest, FallsExactlyWhenItsShadowIsFree)
{
    // A 2 x 2 anchored at (3, 4) with gravity (0, 1): its shadow is (3, 6) and (4, 6).
    struct Case {
        const char* what;
        std::vector<std::string> row6;
        std::vector<Vector2<int>> blockers;
        bool falls;
    };
    // The body covers (3, 4) to (4, 5). One blocked shadow cell, left or right, is enough to hold
    // it, while tokens at (2, 6), (5, 6) and (5, 5) lie beside the shadow or the body and must not
    // count.
    const Case cases[] = {
        {"free", {". . . . . ."}, {}, true},
        {"(3, 6) a hole", {". . . # . ."}, {}, false},
        {"(4, 6) a hole", {". . . . # ."}, {}, false},
        {"(4, 6) taken", {". . . . . ."}, {{4, 6}}, false},
        {"beside the shadow taken", {". . . . . ."}, {{2, 6}, {5, 6}, {5, 5}}, true},
        {"no row below", {}, {}, false},
    };
    for (const Case& c : cases) {
        // Six rows give y 0 to 5, and row6 adds y 6. Without it the body stands on the last row,
        // so its shadow is off the board and counts as blocked.
        std::vector<std::string> rows(6, ". . . . . .");
        rows.insert(rows.end(), c.row6.begin(), c.row6.end());
        SharedPtr<Field> field = build_board(rows);
        SharedPtr<BigToken> big = place<BigToken>(*field, "big", {3, 4});
        for (Vector2<int> b : c.blockers)
            place(*field, "plain", b);
        EXPECT_EQ(big->can_fall(), c.falls) << c.what;
        EXPECT_EQ(big->is_fixed(), !c.falls) << c.what;
    }

    // Sideways gravity looks sideways.
    SharedPtr<Field> field = build_board({". . .", ". . ."});
    // This token is 1 x 2, so under gravity (1, 0) its shadow is (1, 0) and (1, 1). The blocker
    // goes on the lower cell to show that the whole side is tested, not just the anchor's row.
    SharedPtr<BigToken> tall = place<BigToken>(*field, "tall", {0, 0});
    field->m_gravity = {1, 0};
    EXPECT_TRUE(tall->can_fall());
    place(*field, "plain", {1, 1});
    EXPECT_FALSE(tall->can_fall());
}

TEST_F(BigTokenTest, AboveAHoleItNeverFalls)
{
    // From (0, 0) the token reaches down to (0, 1) and its shadow (0, 2) is the hole. In column 1
    // the shadow (1, 2) is free, so that token can fall until it is dying.
    SharedPtr<Field> field = build_board({". .", ". .", "# ."});
    SharedPtr<BigToken> tall = place<BigToken>(*field, "tall", {0, 0});
    EXPECT_FALSE(tall->can_fall());
    SharedPtr<BigToken> beside = place<BigToken>(*field, "tall", {1, 0});
    EXPECT_TRUE(beside->can_fall());
    beside->m_dying = true;
    EXPECT_FALSE(beside->can_fall());
}

TEST_F(BigTokenTest, NeverSwapsSlidesOrDiesInARun)
{
    SharedPtr<Field> field = build_board({". . . .", ". . . .", ". . . ."});
    SharedPtr<BigToken> big = place<BigToken>(*field, "big", {0, 0});
    EXPECT_FALSE(big->can_swap());
    EXPECT_FALSE(big->can_slide());
    EXPECT_FALSE(big->can_destroy());
    SharedPtr<Token> twin = place(*field, "plain", {3, 0});
    twin->m_gen = big->m_gen;
    // Its matches answer is the token's, but no hit destroys it.
    EXPECT_TRUE(big->matches(*twin));
    big->add_kick({5.0f, 0.0f});
    EXPECT_EQ(big->m_kick, Vector2<float>(0.0f, 0.0f));
}

TEST_F(BigTokenTest, DrawnAtTheRectanglesCentreAndExplodesAtItsAnchor)
{
    SharedPtr<Field> field = build_board({". . .", ". . ."});
    SharedPtr<BigToken> wide = place<BigToken>(*field, "wide", {0, 0});
    // The centre of 3 x 2 cells lies one cell right and half a cell down from the centre of the
    // anchor cell: (52, 26) at 52 units a cell.
    EXPECT_EQ(wide->sprite_position(), Vector2<float>(52.0f, 26.0f));
    EXPECT_EQ(wide->position(), Vector2<float>(0.0f, 0.0f));
    ASSERT_NE(wide->m_explosion, nullptr);
    // Moved away from the anchor first, so that finding it at (0, 0) later proves that kill placed
    // it.
    wide->m_explosion->set_position(Vector2<float>(7.0f, 7.0f));

    wide->kill(3);
    EXPECT_TRUE(wide->m_removed);
    Sprite& layer = field->m_layers[0];
    ASSERT_EQ(layer.children().size(), 1u);
    Sprite* explosion = layer.first_child();
    EXPECT_EQ(explosion, wide->m_explosion.get());
    EXPECT_EQ(explosion->position(), Vector2<float>(0.0f, 0.0f));
    EXPECT_TRUE(explosion->transient());
}

TEST_F(BigTokenTest, ALockInACornerWithoutPlatesOpensInItsFirstUpdate)
{
    // The lock covers (0, 0) alone, so the ring cells on the board are (1, 0), (0, 1) and (1, 1).
    // The plate at (2, 1) is one column too far to hold it.
    SharedPtr<Field> field = build_board({". . .", ". . p1", ". . ."});
    SharedPtr<BigToken> lock = place<BigToken>(*field, "lock", {0, 0});
    EXPECT_FALSE(lock->can_fall());
    EXPECT_FALSE(lock->is_fixed() && lock->m_moving);
    lock->update(10);
    EXPECT_TRUE(lock->m_dying);
    EXPECT_TRUE(lock->m_removed);
    EXPECT_EQ(field->m_layers[0].children().size(), 1u);
}

TEST_F(BigTokenTest, APlateOnTheRingHoldsTheLockUntilCleared)
{
    // A 2 x 1 lock at (1, 1): its ring runs from (0, 0) to (3, 2); (3, 2) is a diagonal neighbour.
    SharedPtr<Field> field = build_board({". . . . .", ". . . . .", ". . . p3 .", ". . . . p2"});
    SharedPtr<BigToken> lock = place<BigToken>(*field, "wide_lock", {1, 1});
    // Several updates show that the plate holds the lock, not a delay that runs out.
    for (int i = 0; i < 3; ++i)
        lock->update(10);
    EXPECT_FALSE(lock->m_dying);
    EXPECT_FALSE(lock->m_removed);
    // The plate at (4, 3) stays, but it is outside the ring, so clearing (3, 2) is enough.
    field->cell({3, 2})->set_plate(0);
    lock->update(10);
    EXPECT_TRUE(lock->m_dying);
    EXPECT_TRUE(lock->m_removed);
}

TEST_F(BigTokenTest, RecordsOfBigTokensAndLocks)
{
    SharedPtr<BigToken> big = make<BigToken>("wide");
    big->m_cell = {2, 3};
    const std::vector<u8> record = write_bytes([&](BStream& s) { big->write(s); });
    ASSERT_EQ(record[0], 0u);
    ASSERT_EQ(record[1], 2u);
    BigToken back;
    read_bytes(record, [&](BStream& s) { back.read(s); });
    EXPECT_EQ(back.m_cell, Vector2<int>(2, 3));
    EXPECT_EQ(back.m_dims, Vector2<int>(3, 2));
    EXPECT_NE(back.m_explosion, nullptr);
    expect_every_cut_fails(record, [] { return [](BStream& s) { BigToken().read(s); }; });

    SharedPtr<BigToken> lock = make<BigToken>("lock");
    const std::vector<u8> lock_record = write_bytes([&](BStream& s) { lock->write(s); });
    EXPECT_THAT(std::vector<u8>(lock_record.begin(), lock_record.begin() + 3), testing::ElementsAre(0, 0, 2));
    Lock lock_back;
    read_bytes(lock_record, [&](BStream& s) { lock_back.read(s); });
    EXPECT_EQ(lock_back.m_dims, Vector2<int>(1, 1));
    // Bytes 0 and 1 are the versions of the lock part and of the big token part inside it. Each is
    // checked on its own, so spoiling either one stops the read.
    for (std::size_t at : {std::size_t(0), std::size_t(1)}) {
        std::vector<u8> later = lock_record;
        later[at] = 1;
        EXPECT_EQ(read_error(later, [](BStream& s) { Lock().read(s); }), "Stream [memory buffer]: unsupported version.")
            << at;
    }
    expect_every_cut_fails(lock_record, [] { return [](BStream& s) { Lock().read(s); }; });
}

} // namespace
} // namespace tev::test
