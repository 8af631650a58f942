/*
 * Moves a shown number toward its target in whole steps paid for with clock time. A call with a
 * new target only records the distance and the starting moment; later calls turn elapsed time into
 * steps until the value arrives.
 */
#include "engine/ui/tardycounter.h"

#include <algorithm>

#include "engine/app/mainframe.h"

namespace tev {

void TardyCounter::update(int target)
{
    const int now = clock_ms();
    if (target != m_target) {
        m_target = target;
        m_delta = std::int64_t(target) - m_value;
        m_last_time = now;
        return;
    }
    if (m_value == m_target)
        return;
    const std::int64_t magnitude = m_delta < 0 ? -m_delta : m_delta;
    const std::int64_t duration = std::min<std::int64_t>(magnitude * m_unit_time, m_max_time);
    // Beyond the run's duration the value is at its target anyway; the cap keeps the product small.
    const std::int64_t elapsed = std::clamp<std::int64_t>(std::int64_t(now) - m_last_time, 0, std::max<std::int64_t>(duration, 0));
    std::int64_t step = m_delta;
    if (duration > 0) {
        // With m_delta 10 and a duration of 1000, 250 ms elapsed give a step of 2; that uses up
        // 200 ms, and the other 50 count next time.
        step = m_delta * elapsed / duration;
        const std::int64_t used = step * duration / m_delta;
        // Readings wrap like the clock's.
        m_last_time = static_cast<int>(static_cast<std::uint32_t>(m_last_time) +
                                       static_cast<std::uint32_t>(used < 0 ? -used : used));
    }
    std::int64_t value = std::int64_t(m_value) + step;
    // The step is a share of the whole run, so it can pass the target: at 9 of 10, a full duration
    // elapsed gives 19, held to 10.
    value = m_delta >= 0 ? std::min<std::int64_t>(value, m_target) : std::max<std::int64_t>(value, m_target);
    m_value = static_cast<int>(value);
}

} // namespace tev
