// The border around the board: which piece goes where, the appear and disappear effects, and a
// game data without border records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/crtrand.h"
#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"

namespace tev::test {
namespace {

// Gives every border kind a single marked prototype, so that a piece's name tells which kind was
// built. SetUp refills the whole table before each test, so tests may change the shared GameData
// lists freely.
class FieldBorderTest : public FieldTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so nothing it does can replace the marked prototypes or
        // disturb the seed set below.
        FieldTest::SetUp();
        crt_srand(1);
        // Marked pieces "b<kind>", so a piece names its kind.
        for (int k = 0; k < GameData::border_count; ++k)
            GameData::instance()->m_borders[static_cast<std::size_t>(k)] = {MarkSprite::make("b" + std::to_string(k))};
    }

    // Each piece as "b<kind>@x,y<-cx,cy", sorted.
    static std::vector<std::string> describe(const std::vector<Field::Piece>& pieces)
    {
        // Sorting makes the comparison independent of the order in which pieces are built. The
        // order is that of text, so "b10" comes before "b4". In "<--1,0" the arrow is "<-" and the
        // cell is -1,0.
        std::vector<std::string> out;
        for (const Field::Piece& p : pieces) {
            const Vector2<float> at = p.sprite->position();
            out.push_back(p.sprite->name().str() + "@" + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) +
                          "<-" + std::to_string(p.cell.x) + "," + std::to_string(p.cell.y));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Cells are 52 apart and a piece sits half a cell from the outside cell it is recorded with,
// towards the board. The right edge for cell 2,0 is at 2 * 52 - 26 = 78, the left edge for cell
// -1,0 at -52 + 26 = -26. List 0 holds the edges, list 1 the corners.
TEST_F(FieldBorderTest, EdgesOnSharedSidesCornersWhereTheBorderTurns)
{
    // An L: the hole at (1, 1) gives an inner corner.
    SharedPtr<Field> field = build_board({". .", ". #"});
    field->build_border(true);
    // Three cells in an L have eight open sides, hence eight edges. The hole at 1,1 is the outside
    // cell of two of them, b2 and b3, and of the inner corner b10 as well.
    EXPECT_EQ(describe(field->m_border[0]), (std::vector<std::string>{
                                                "b0@-26,0<--1,0",
                                                "b0@-26,52<--1,1",
                                                "b1@0,-26<-0,-1",
                                                "b1@52,-26<-1,-1",
                                                "b2@26,52<-1,1",
                                                "b2@78,0<-2,0",
                                                "b3@0,78<-0,2",
                                                "b3@52,26<-1,1",
                                            }));
    EXPECT_EQ(describe(field->m_border[1]), (std::vector<std::string>{
                                                "b10@26,26<-1,1",
                                                "b4@-26,-26<--1,-1",
                                                "b5@78,-26<-2,-1",
                                                "b6@26,78<-1,2",
                                                "b6@78,26<-2,1",
                                                "b7@-26,78<--1,2",
                                            }));
    // Building again replaces the pieces.
    field->build_border(true);
    // Appending instead of replacing would give 16 and 12 here.
    EXPECT_EQ(field->m_border[0].size(), 8u);
    EXPECT_EQ(field->m_border[1].size(), 6u);
}

// The controllers on a piece count its effects: none when build_border gets true, one when it gets
// false. A single cell needs four edges and four corners.
TEST_F(FieldBorderTest, PiecesAppearAndDisappearWithTheirEffects)
{
    SharedPtr<Field> field = build_board({"."});
    field->build_border(true);
    for (const Field::Piece& p : field->m_border[0])
        EXPECT_TRUE(p.sprite->controllers().empty());
    field->build_border(false);
    ASSERT_EQ(field->m_border[0].size(), 4u);
    ASSERT_EQ(field->m_border[1].size(), 4u);
    for (const auto& list : field->m_border)
        for (const Field::Piece& p : list)
            EXPECT_EQ(p.sprite->controllers().size(), 1u);
    // The board's end: every piece of both lists takes the disappear effect too.
    field->m_state = gs_win;
    field->set_state(gs_border_out);
    // No update runs in between, so the appear effect is still attached and the disappear effect
    // makes two.
    for (const auto& list : field->m_border)
        for (const Field::Piece& p : list)
            EXPECT_EQ(p.sprite->controllers().size(), 2u);
}

// Predicts the choices from a seed, then reseeds and lets add_border_piece make them. The two
// agree only if each piece uses exactly one draw; an extra draw would shift all later choices.
TEST_F(FieldBorderTest, APieceIsADrawnPrototypeOfItsKind)
{
    GameData::instance()->m_borders[0] = {MarkSprite::make("first"), MarkSprite::make("second")};
    SharedPtr<Field> field = build_board({". . . . . . . . . . . . . . . .", ". . . . . . . . . . . . . . . ."});
    std::vector<Field::Piece> pieces;
    // Draws rand() * 2 / 32768 from seed 5, one per piece.
    crt_srand(5);
    std::vector<std::string> expected;
    // With two prototypes a raw draw of 16383 gives 32766 / 32768 = 0, "first", and 16384 gives 1,
    // "second".
    for (int i = 0; i < 8; ++i)
        expected.push_back(rand_below(2) == 0 ? "first" : "second");
    crt_srand(5);
    for (int i = 0; i < 8; ++i)
        field->add_border_piece(0, pieces, {float(i), 0.0f}, {i, 0}, true);
    ASSERT_EQ(pieces.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pieces[i].sprite->name().str(), expected[i]);
        EXPECT_EQ(pieces[i].cell, (Vector2<int>{i, 0}));
    }
    // Each piece is a clone of its own.
    EXPECT_NE(pieces[0].sprite.get(), GameData::instance()->m_borders[0][0].get());
}

// A kind with an empty list is skipped while the others are still built, and a board with no
// border pieces at all can still change state and draw.
TEST_F(FieldBorderTest, WithoutBorderRecordsTheBoardHasNoBorderAndDraws)
{
    GameData& data = *GameData::instance();
    for (SpriteList& list : data.m_borders)
        list.clear();
    // Every record empty but one: only that kind is built.
    data.m_borders[2] = {MarkSprite::make("b2")};
    SharedPtr<Field> field = build_board({". .", ". ."});
    field->build_border(false);
    // Only the right edge is left: one piece for each of the two rows, at x = 2 * 52 - 26 = 78.
    EXPECT_EQ(describe(field->m_border[0]), (std::vector<std::string>{"b2@78,0<-2,0", "b2@78,52<-2,1"}));
    EXPECT_TRUE(field->m_border[1].empty());

    data.m_borders[2].clear();
    field->m_rules = gr_trail;
    // Under gr_trail a request for gs_fly_in ends in gs_border_in. The two b2 pieces built earlier
    // must be gone afterwards, since no kind has a prototype now.
    field->set_state(gs_fly_in);
    EXPECT_EQ(field->m_state, gs_border_in);
    EXPECT_TRUE(field->m_border[0].empty());
    EXPECT_TRUE(field->m_border[1].empty());
    NullArtist artist;
    field->draw(artist);
    // No kind outside the table either.
    std::vector<Field::Piece> pieces;
    // Kinds 12 and -1 must return without adding a piece.
    field->add_border_piece(12, pieces, {}, {}, true);
    field->add_border_piece(-1, pieces, {}, {}, true);
    EXPECT_TRUE(pieces.empty());
}

} // namespace
} // namespace tev::test
