// The field's generated overlays: every state, road mask and border piece the game data names has
// a picture, each a 64 x 64 overlay with alpha that leaves part of its cell showing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

std::vector<std::string> overlay_names()
{
    std::vector<std::string> names = {"liana", "gloom", "beetle", "demon"};
    for (int i = 0; i < 4; ++i) {
        names.push_back("plate_" + std::to_string(i));
        names.push_back("ice_" + std::to_string(i));
    }
    // Every mask the editor's road shape can give: 1 to 15, the lone cell 16 and the dead ends.
    for (int mask = 1; mask <= 16; ++mask)
        names.push_back("road_" + std::to_string(mask));
    for (int end : {17, 18, 20, 24})
        names.push_back("road_" + std::to_string(end));
    for (int piece = 0; piece < 12; ++piece)
        names.push_back("border_" + std::to_string(piece));
    return names;
}

TEST(GeneratedFieldArt, EveryOverlayIsACellPictureWithAlpha)
{
    for (const std::string& name : overlay_names()) {
        SCOPED_TRACE(name);
        const Pixels p = decode_resource("data/images/field/" + name + ".png");
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.height, 64);
        int clear = 0, solid = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                clear += p.alpha(x, y) == 0;
                solid += p.alpha(x, y) >= 100;
            }
        EXPECT_GT(clear, 0);
        EXPECT_GT(solid, 64);
    }
}

TEST(GeneratedFieldArt, RoadPiecesReachTheEdgesOfTheirNeighbours)
{
    // Edge midpoints at +x, +y, -x, -y: covered exactly when the mask has that direction's bit.
    const int edge[4][2] = {{63, 32}, {32, 63}, {0, 32}, {32, 0}};
    for (int mask : {1, 2, 4, 8, 5, 10, 3, 15, 16, 17, 24}) {
        SCOPED_TRACE(mask);
        const Pixels p = decode_resource("data/images/field/road_" + std::to_string(mask) + ".png");
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(p.alpha(edge[d][0], edge[d][1]) > 0, (mask & (1 << d)) != 0) << d;
        EXPECT_EQ(p.alpha(32, 32), 255);
    }
}

// What shows of a plate around a token (which covers the middle 40 of the 64 pixels): its colour
// over the levels' slate backdrop, averaged. Each state reads apart from the plain floor and from
// the others.
TEST(GeneratedFieldArt, PlatesOfEachStateReadApartAroundAToken)
{
    std::vector<std::array<double, 3>> seen;
    for (int state = 0; state < 4; ++state) {
        const Pixels p = decode_resource("data/images/field/plate_" + std::to_string(state) + ".png");
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if (std::abs(x - 32) < 20 && std::abs(y - 32) < 20)
                    continue;
                const double a = p.alpha(x, y) / 255.0;
                const double slate[3] = {70, 80, 100};
                for (int c = 0; c < 3; ++c)
                    sum[std::size_t(c)] += p.at(x, y)[c] * a + slate[c] * (1 - a);
                ++n;
            }
        for (double& v : sum)
            v /= n;
        seen.push_back(sum);
    }
    for (std::size_t a = 0; a < seen.size(); ++a)
        for (std::size_t b = a + 1; b < seen.size(); ++b) {
            const double d = std::hypot(seen[a][0] - seen[b][0], seen[a][1] - seen[b][1], seen[a][2] - seen[b][2]);
            EXPECT_GT(d, 40.0) << "plate " << a << " and " << b;
        }
}

// A border piece is centred where its hole meets the board; its wood lies on the hole's side and
// none of it on the cell's, so the frame runs around the board's outer cells.
TEST(GeneratedFieldArt, BorderPiecesLieOutsideTheirCells)
{
    // Per piece: the signs of the cell's side on x and y (0: either side).
    const int cell_side[12][2] = {{1, 0},   {0, 1},  {-1, 0}, {0, -1}, {1, 1},   {-1, 1},
                                  {-1, -1}, {1, -1}, {1, 1},  {-1, 1}, {-1, -1}, {1, -1}};
    for (int piece = 0; piece < 12; ++piece) {
        SCOPED_TRACE(piece);
        const Pixels p = decode_resource("data/images/field/border_" + std::to_string(piece) + ".png");
        const int sx = cell_side[piece][0], sy = cell_side[piece][1];
        int inside = 0, outside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                if (p.alpha(x, y) == 0)
                    continue;
                const bool on_cell_x = sx == 0 || (sx > 0 ? x >= 32 : x < 32);
                const bool on_cell_y = sy == 0 || (sy > 0 ? y >= 32 : y < 32);
                // An inner corner's knob sits in the hole, away from both of its cells.
                const bool on_cell = piece >= 8 ? (on_cell_x || on_cell_y) : (on_cell_x && on_cell_y);
                (on_cell ? inside : outside) += 1;
            }
        EXPECT_EQ(inside, 0);
        EXPECT_GT(outside, 40);
    }
}

} // namespace
} // namespace tev::test
