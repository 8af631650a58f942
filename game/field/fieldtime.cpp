// The level's time limit under the profile's time factor.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/data/leveltime.h"
#include "game/data/profile.h"
#include "game/field/field.h"

namespace tev {

namespace {

// The limit in 64 bits: a large factor on a large level time must not wrap.
std::int64_t limit64(const Field& field, bool raw)
{
    const Profile* profile = Profile::current();
    const int rate = !raw && profile ? profile->m_rate : 100;
    return std::int64_t(field.m_extra_time) + level_limit(field.m_time_limit, rate);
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
