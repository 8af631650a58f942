// Control timers: one scheduler task runs them all.
#include <algorithm>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/ui/ui.h"

namespace tev {

namespace {

int since(int now, int then) { return static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(then)); }

// Advances the timer by dt, calling it at every period boundary passed; false when it ended.
bool advance(UI::Timer& t, int dt)
{
    if (t.period == 0) {
        t.elapsed += dt;
        return t.callback(t.elapsed);
    }
    for (int rest = dt; rest > 0 && !t.dead;) {
        const int to_next = t.period - t.elapsed % t.period;
        const int step = std::min(to_next, rest);
        t.elapsed += step;
        rest -= step;
        if (step == to_next && !t.callback(t.elapsed))
            return false;
    }
    return true;
}

} // namespace

void UI::create_timer(Control* owner, std::function<bool(int)> callback, int period)
{
    if (!owner || !callback || period < 0) {
        log_error("Invalid timer. Ignored.", __FILE__, __LINE__);
        return;
    }
    Timer timer;
    timer.period = period;
    timer.elapsed = since(clock_ms(), m_last_tick);
    timer.callback = std::move(callback);
    m_timers.emplace(owner, std::move(timer));
}

void UI::tick_timers()
{
    // A callback may run a modal loop that ticks again: a nested tick runs the timers but erases
    // none (the outer walk stands on one of them), and the clock mark never moves back.
    const int start = m_last_tick;
    const int dt = since(clock_ms(), start);
    ++m_tick_depth;
    // Timers made meanwhile are inserted at once; those after the current place run in this tick.
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        Timer& t = it->second;
        if (!t.dead && !advance(t, dt))
            t.dead = true;
        it = (t.dead && m_tick_depth == 1) ? m_timers.erase(it) : std::next(it);
    }
    --m_tick_depth;
    const int end = static_cast<int>(static_cast<unsigned>(start) + static_cast<unsigned>(dt));
    if (since(end, m_last_tick) > 0)
        m_last_tick = end;
}

} // namespace tev
