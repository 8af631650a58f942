// The level's time limit under the profile's time factor.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/data/profile.h"
#include "game/field/field.h"

namespace tev {

namespace {

constexpr std::int64_t k_longest_limit = 600000;

// The limit in 64 bits: a large factor on a large level time must not wrap.
std::int64_t limit64(const Field& field, bool raw)
{
    std::int64_t t = field.m_time_limit;
    if (!raw) {
        const Profile* profile = Profile::current();
        t = t * (profile ? profile->m_rate : 100) / 100;
    }
    return std::int64_t(field.m_extra_time) + std::min(t, k_longest_limit);
}

int clamp_to_int(std::int64_t v)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

int Field::time_limit(bool raw) const { return clamp_to_int(limit64(*this, raw)); }

int Field::time_left(bool raw) const
{
    return clamp_to_int(std::max<std::int64_t>(0, limit64(*this, raw) - m_elapsed));
}

bool Field::is_time_short() const
{
    if (m_state >= gs_fail || m_rules == gr_fight)
        return false;
    // In the relaxed kind no level is timed.
    const Profile* profile = Profile::current();
    if (profile && profile->m_game_kind != gk_normal)
        return false;
    return limit64(*this, false) - m_elapsed < 30001;
}

} // namespace tev
