// The powerups on the field: arming, the targeted presses, the instant powerups, the preview and
// the time they add.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/field/field.h"

namespace tev::test {
namespace {

TEST(BombShape, EachLevelHitsItsShapeRowsFromTheTop)
{
    struct Case {
        int level;
        std::size_t cells;
        int reach; // the largest |dx| + |dy|
    };
    for (const Case c : {Case{1, 5, 1}, Case{2, 9, 2}, Case{3, 13, 2}, Case{4, 25, 4}, Case{0, 25, 4}, Case{-7, 25, 4}}) {
        const std::vector<Vector2<int>> shape = Field::bomb_shape(c.level);
        EXPECT_EQ(shape.size(), c.cells) << c.level;
        int reach = 0;
        for (const Vector2<int>& d : shape)
            reach = std::max(reach, std::abs(d.x) + std::abs(d.y));
        EXPECT_EQ(reach, c.reach) << c.level;
        EXPECT_TRUE(std::is_sorted(shape.begin(), shape.end(), [](const Vector2<int>& a, const Vector2<int>& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        })) << c.level;
        EXPECT_NE(std::find(shape.begin(), shape.end(), Vector2<int>(0, 0)), shape.end()) << c.level;
    }
    // The 3 x 3 square holds its corners; the small diamond does not.
    const auto has = [](int level, Vector2<int> d) {
        const std::vector<Vector2<int>> s = Field::bomb_shape(level);
        return std::find(s.begin(), s.end(), d) != s.end();
    };
    EXPECT_TRUE(has(2, {1, 1}));
    EXPECT_FALSE(has(1, {1, 1}));
    EXPECT_FALSE(has(3, {2, 1}));
    EXPECT_TRUE(has(3, {0, -2}));
}

} // namespace
} // namespace tev::test
