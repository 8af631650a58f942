// The powerups on the field: arming and applying them, their preview, and the clock's time.
#include <algorithm>
#include <cstdlib>

#include "game/field/field.h"

namespace tev {

std::vector<Vector2<int>> Field::bomb_shape(int level)
{
    std::vector<Vector2<int>> cells;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int manhattan = std::abs(dx) + std::abs(dy);
            const int chebyshev = std::max(std::abs(dx), std::abs(dy));
            if ((level == 1 && manhattan > 1) || (level == 2 && chebyshev > 1) || (level == 3 && manhattan > 2))
                continue;
            cells.push_back({dx, dy});
        }
    return cells;
}

} // namespace tev
