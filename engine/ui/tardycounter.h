#pragma once

// A value shown on screen that runs toward its target over time instead of jumping to it: a change
// of n units takes n × m_unit_time milliseconds, at most m_max_time. The owner calls update with
// the current target once a frame and shows m_value. Time comes from the scheduler's clock; a
// clock going backwards counts as no time. The run's arithmetic is 64-bit, so long gaps between
// calls and large changes cannot overflow.

#include <cstdint>

namespace tev {

class TardyCounter {
public:
    virtual ~TardyCounter() = default;

    // A new target starts a run from the shown value (and shows nothing new in that call);
    // otherwise the value moves by the time since the last accounted moment, the unused
    // remainder carried over.
    void update(int target);

    int m_value = 0;
    int m_target = 0;
    // m_target - m_value when the target last changed.
    std::int64_t m_delta = 0;
    int m_max_time = 2000;
    int m_unit_time = 100;
    // The clock reading up to which the run has been accounted.
    int m_last_time = -1;
};

} // namespace tev
