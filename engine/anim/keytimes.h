#pragma once

// Lookups shared by the controllers that keep their keys in an ordered map from time to value.

#include <cmath>
#include <iterator>

namespace tev {

// The time of the key nearest to the given time: the first key's before it, the last key's at or
// after it, otherwise the nearer of its neighbours with a tie going to the earlier; -1 without
// keys.
template <class Map>
float nearest_key_time(const Map& keys, float time)
{
    if (keys.empty())
        return -1.0f;
    const auto next = keys.upper_bound(time);
    if (next == keys.begin())
        return next->first;
    if (next == keys.end())
        return std::prev(next)->first;
    const auto before = std::prev(next);
    return (next->first - time) < (time - before->first) ? next->first : before->first;
}

} // namespace tev
