// The field's geometry: cells to pixels and back, the table lookups, the view and active windows.
#include <gtest/gtest.h>

#include "game/field/field.h"

namespace tev {
namespace {

TEST(FieldGeometry, PixelsRoundHalfAwayFromZero)
{
    struct Case {
        float pixel;
        int cell;
    };
    for (const Case& c : {Case{25.9f, 0}, Case{26.0f, 1}, Case{-26.0f, -1}, Case{-25.9f, 0}, Case{0.0f, 0},
                          Case{52.0f, 1}, Case{77.9f, 1}, Case{78.0f, 2}}) {
        EXPECT_EQ(Field::pixel_to_cell({c.pixel, c.pixel}), Vector2<int>(c.cell, c.cell)) << c.pixel;
    }
    EXPECT_EQ(Field::cell_to_pixel({3, -2}), Vector2<float>(156.0f, -104.0f));
}

} // namespace
} // namespace tev
