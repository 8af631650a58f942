/*
 * Works out a finished level's gold and next time rate in integer arithmetic, leaving the profile
 * unchanged. level_result derives the limit from the profile's rate and what remains of it, then
 * feeds both to the bonus and the rate step. LevelResult::rest measures the time left afresh under
 * the new rate.
 */
#include "game/data/levelresult.h"

#include <algorithm>

#include "game/data/gamedata.h"
#include "game/data/profile.h"

namespace tev {

int level_time_bonus(std::int64_t remaining, std::int64_t nominal, std::int64_t limit)
{
    if (limit <= 0)
        return 0;
    // Multiplying first keeps the fractions: 30000 left of 60000 with a nominal 120000 pays 30.
    return int(remaining * nominal * 30 / limit / 60000);
}

int adapt_time_rate(bool won, int rate, int limit, int used, const GameKindData& kind)
{
    if (!won)
        return std::min(rate + rate * 10 / 100, kind.m_max_rate);
    if (limit <= 0 || kind.m_norm_timing <= 0)
        return rate;
    const std::int64_t spent = std::min(limit, used);
    // The share used, as a percentage of the norm: 15000 of 60000 with norm 50 gives 50. At rate
    // 100 the target is then 83, but the cap of a tenth stops at 90, before the kind's bounds.
    const std::int64_t x = spent * 10000 / limit / kind.m_norm_timing;
    const std::int64_t target = (x * rate / 100 + 2 * std::int64_t(rate)) / 3;
    const std::int64_t d = target - rate;
    const std::int64_t most = rate * 10 / 100;
    const std::int64_t step = d >= 0 ? std::min(d, most) : -std::min(-d, most);
    return int(std::clamp<std::int64_t>(rate + step, kind.m_min_rate, kind.m_max_rate));
}

std::int64_t LevelResult::rest(int time_limit, std::int64_t extra, int elapsed) const
{
    return std::max<std::int64_t>(extra + level_limit(time_limit, new_rate) - elapsed, 0);
}

LevelResult level_result(const LevelEnd& end, const Profile* profile)
{
    LevelResult result;
    result.rate = profile ? profile->m_rate : 100;
    result.limit = level_limit(end.time_limit, result.rate);
    result.all = end.extra + result.limit;
    result.remaining = std::max<std::int64_t>(result.all - end.elapsed, 0);
    result.new_rate = result.rate;
    if (end.won && end.rewarded && !end.fight) {
        if (profile && profile->m_game_kind == gk_relaxed) {
            result.gold = GameData::mission(end.mission).m_rlx_bonus;
        } else {
            // The limit at the nominal rate.
            const std::int64_t nominal = end.extra + level_limit(end.time_limit, 100);
            result.gold = level_time_bonus(result.remaining, nominal, result.all);
        }
    }
    if (!end.fight && profile)
        result.new_rate = adapt_time_rate(end.won, result.rate, int(result.limit), end.elapsed, profile->game_kind_data());
    return result;
}

} // namespace tev
