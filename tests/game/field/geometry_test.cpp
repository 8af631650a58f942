// The field's geometry and lookups: cells to pixels and back, the cell table, the view and active
// windows, the light of the view window, the outline, and the level's mission and prizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/data/gamedata.h"
#include "game/field/field.h"
#include "tests/support/board.h"
#include "tests/support/fieldtest.h"
#include "tests/support/thrown.h"

namespace tev::test {
namespace {

// Checks how the field turns pixels into cells and back, and what its lookups answer at and just
// past their edges. The conversions are static and need no field. The other tests take a default
// field or a board built from text rows, set members by hand and ask the lookups for the result.
// Each test makes its own field, so none depends on another.
TEST(FieldGeometry, PixelsRoundHalfAwayFromZero)
{
    struct Case {
        float pixel;
        int cell;
    };
    // Cells are 52 pixels wide and centred on multiples of 52, so cell 0 ends at 26. -78 / 52 is
    // -1.5 and must give -2; adding a half and rounding down would give -1.
    for (const Case& c : {Case{25.9f, 0}, Case{26.0f, 1}, Case{-26.0f, -1}, Case{-25.9f, 0}, Case{0.0f, 0},
                          Case{52.0f, 1}, Case{77.9f, 1}, Case{78.0f, 2}, Case{-78.0f, -2}}) {
        EXPECT_EQ(Field::pixel_to_cell({c.pixel, c.pixel}), Vector2<int>(c.cell, c.cell)) << c.pixel;
    }
    EXPECT_EQ(Field::cell_to_pixel({3, -2}), Vector2<float>(156.0f, -104.0f));
}

TEST(FieldGeometry, TheInitialViewCentresCellZero)
{
    Field field;
    EXPECT_EQ(field.m_view_point, Vector2<float>(-512.0f, -384.0f));
    EXPECT_EQ(Field::pixel_to_cell(field.m_view_point + Field::screen_centre), Vector2<int>(0, 0));
    // The window of 22 by 17 cells covers columns -11 to 10 and rows -8 to 8. Moving the view
    // point by whole cells shifts its corner and keeps its size.
    EXPECT_EQ(field.view_rect(), Rect<int>(-11, -8, 22, 17));
    field.m_view_point = {-512.0f + 52.0f * 3, -384.0f - 52.0f};
    EXPECT_EQ(field.view_rect(), Rect<int>(-8, -9, 22, 17));
}

using FieldLookupTest = FieldTest;

TEST_F(FieldLookupTest, CellsOutsideTheTableAndHolesAreNull)
{
    SharedPtr<Field> field = build_board({". . .", ". # ."});
    ASSERT_EQ(field->m_grid, Vector2<int>(3, 2));
    EXPECT_NE(field->cell({0, 0}), nullptr);
    EXPECT_NE(field->cell({2, 1}), nullptr);
    EXPECT_EQ(field->cell({1, 1}), nullptr);
    for (Vector2<int> at : {Vector2<int>(-1, 0), Vector2<int>(3, 0), Vector2<int>(0, -1), Vector2<int>(0, 2)})
        EXPECT_EQ(field->cell(at), nullptr) << at.x << "," << at.y;
    // The table is stored row by row: 1 * 3 + 2 = 5.
    EXPECT_EQ(field->cell({2, 1}), field->m_cells[5]);
}

TEST_F(FieldLookupTest, TheActiveRectangleIsTheBoardOrTheTrailWindow)
{
    SharedPtr<Field> field = build_board({". . . . .", ". . . . .", ". . . . ."});
    EXPECT_EQ(field->active_rect(), Rect<int>(0, 0, 5, 3));
    field->m_rules = gr_fight;
    EXPECT_EQ(field->active_rect(), Rect<int>(0, 0, 5, 3));
    // Without a head the trail window centres on (5 / 2 + 1, 3 / 2 + 1).
    field->m_rules = gr_trail;
    EXPECT_EQ(field->road_view_cell(), Vector2<int>(3, 2));
    // The window is not clipped to the board: it starts at (-5, -3) and runs to column 11 of a
    // board five wide.
    EXPECT_EQ(field->active_rect(), Rect<int>(3 - 8, 2 - 5, 17, 11));
}

TEST_F(FieldLookupTest, LightCoversTheViewWindow)
{
    Field field;
    ASSERT_EQ(field.m_light.size(), 22u * 17u);
    for (float v : field.m_light)
        ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(field.light_at({-11, -8}), &field.m_light[0]);
    EXPECT_EQ(field.light_at({10, 8}), &field.m_light[22 * 17 - 1]);
    EXPECT_EQ(field.light_at({0, 0}), &field.m_light[8 * 22 + 11]);
    for (Vector2<int> at : {Vector2<int>(-12, 0), Vector2<int>(11, 0), Vector2<int>(0, -9), Vector2<int>(0, 9)})
        EXPECT_EQ(field.light_at(at), nullptr) << at.x << "," << at.y;
}

TEST_F(FieldLookupTest, InsideOnlyTheOutlineInScreenSpace)
{
    Field field;
    EXPECT_FALSE(field.is_inside({0.0f, 0.0f}));
    field.m_outline = {Rect<float>(10, 10, 20, 20)};
    // Screen point = field point - view point.
    EXPECT_TRUE(field.is_inside({-502.0f, -374.0f}));
    // This is screen point (30, 10), on the right edge of a box that starts at 10 and is 20 wide.
    // That edge is outside, while the left one is inside.
    EXPECT_FALSE(field.is_inside({-482.0f, -374.0f}));
}

TEST_F(FieldLookupTest, TheLevelsMissionAndPrizes)
{
    Field field;
    field.m_level = 97;
    EXPECT_EQ(field.mission().m_desc, "Field test");
    ASSERT_NE(field.prize(1), nullptr);
    EXPECT_EQ(field.prize(1)->m_event.str(), "field_test_prize");
    EXPECT_NE(field.prize(0), nullptr);
    EXPECT_EQ(field.prize(2), nullptr);
    EXPECT_EQ(field.prize(-1), nullptr);
    field.m_level = 9701;
    EXPECT_EQ(field.mission().m_desc, "Field test 2");
    EXPECT_EQ(field.prize(0), nullptr);
    field.m_level = 96;
    EXPECT_EQ(thrown_text([&] { field.mission(); }), "No mission found: 96");
}

TEST_F(FieldLookupTest, FightersAndTheClockAreReferences)
{
    Field field;
    field.fighter(1).current = 40;
    EXPECT_EQ(field.m_fighters[1].current, 40);
    field.time() = 500;
    EXPECT_EQ(field.m_time, 500);
}

TEST_F(FieldLookupTest, TheBoardBuilderLaysOutItsMarks)
{
    // Rows may differ in length: the width is the longest row's, and the cells missing after the
    // lone r are holes like #.
    SharedPtr<Field> field = build_board({"p1 p2g i1 L", "r r # p3", "r"});
    ASSERT_EQ(field->m_size, Vector2<int>(4, 3));
    EXPECT_EQ(field->cell({0, 0})->m_plate, 1);
    EXPECT_EQ(field->cell({1, 0})->m_plate, 2);
    EXPECT_TRUE(field->cell({1, 0})->m_gloom);
    EXPECT_EQ(field->cell({2, 0})->m_ice, 1);
    EXPECT_EQ(field->cell({3, 0})->m_ice, 3);
    EXPECT_EQ(field->cell({3, 1})->m_plate, 3);
    EXPECT_EQ(field->cell({2, 1}), nullptr);
    // A road links to its road neighbours; an end has fewer than two.
    EXPECT_EQ(field->cell({0, 1})->m_road, 1 | 2);
    // Its one road neighbour is to the left, bit 4, and 16 marks an end; (0, 2) has only the one
    // above, bit 8. The bend at (0, 1) has two neighbours, right and below, and so no 16.
    EXPECT_EQ(field->cell({1, 1})->m_road, 4 | 16);
    EXPECT_EQ(field->cell({0, 2})->m_road, 8 | 16);
    EXPECT_EQ(field->cell({1, 2}), nullptr);
    EXPECT_EQ(field->cell({0, 0})->m_position, Vector2<float>());
    EXPECT_EQ(field->cell({3, 1})->m_position, Vector2<float>(156.0f, 52.0f));
}

} // namespace
} // namespace tev::test
