/*
 * Answers from one stored due time, which moves on whenever a frame with a positive period is let
 * through.
 */
#include "engine/ui/framepacer.h"

#include <algorithm>

namespace tev {

bool FramePacer::due(double now, float period_ms)
{
    if (period_ms <= 0.0f)
        return true;
    const double period = period_ms;
    if (m_started && now < m_next && m_next - now <= period)
        return false;
    // With period 16, a frame due at 100 but drawn at 110 makes the next one due at 118, not 116.
    if (!m_started || now < m_next || now - m_next > period)
        m_next = now + period;
    else
        m_next = std::max(m_next + period, now + period * 0.5);
    m_started = true;
    return true;
}

} // namespace tev
