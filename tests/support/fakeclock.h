#pragma once

// A scheduler clock that only moves when told: sleeping advances it by the time asked (or by what
// the test scripts), so scheduling tests never really wait.

#include <functional>
#include <vector>

#include "engine/app/mainframe.h"

namespace tev::test {

class FakeClock : public Clock {
public:
    explicit FakeClock(int start = 1000) : m_now(start) {}

    int now() override { return m_now; }

    void sleep(int ms, SleepEvent* holder) override
    {
        sleeps.push_back(ms);
        holder_seen = holder;
        if (during_sleep) {
            // Whatever runs here (adding a task, stopping) happens while the sleep is under way.
            holder->active = true;
            during_sleep(ms);
            holder->active = false;
        }
        advance(ms + overslept);
    }

    // Readings wrap like the real clock's.
    void advance(int ms) { m_now = static_cast<int>(static_cast<unsigned>(m_now) + static_cast<unsigned>(ms)); }
    void set(int now) { m_now = now; }

    // Every sleep asked for, in order.
    std::vector<int> sleeps;
    SleepEvent* holder_seen = nullptr;
    // Extra milliseconds each sleep takes beyond the time asked.
    int overslept = 0;
    // Called inside each sleep with the time asked.
    std::function<void(int)> during_sleep;

private:
    int m_now;
};

} // namespace tev::test
