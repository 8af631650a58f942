#pragma once

// A level's time limit under the player's time rate. The field's clock, the gold a win pays for
// the time left and the editor's time field all take the limit from here, so they never disagree.

#include <algorithm>
#include <cstdint>

namespace tev {

// The longest time a level's limit reaches under any rate: ten minutes.
inline constexpr std::int64_t longest_level_limit = 600000;

// The level's own time scaled by the rate (percent), at most ten minutes; in 64 bits, so a large
// rate on a large time does not wrap.
constexpr std::int64_t level_limit(int time_limit, int rate)
{
    return std::min<std::int64_t>(std::int64_t(time_limit) * rate / 100, longest_level_limit);
}

} // namespace tev
