// The field's generated overlays: every state, road mask and border piece the game data names has
// a picture, each a 64 x 64 overlay with alpha that leaves part of its cell showing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

std::vector<std::string> overlay_names()
{
    std::vector<std::string> names = {"liana", "gloom"};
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

} // namespace
} // namespace tev::test
