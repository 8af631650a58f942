#pragma once

// Paces a drawing loop where presenting does not wait for the display (no vertical sync, as under
// Xvfb): frames keep to the display's period on average, a late frame may catch up by half a
// period but never more, so no second holds more frames than the display shows. After a pause,
// or a clock that went back, the count starts afresh.

namespace tev {

class FramePacer {
public:
    // Whether a frame is due at `now` (ms) for the period; a due frame is counted. A period of 0
    // (presenting keeps step with the display itself) makes every frame due.
    bool due(double now, float period_ms);

private:
    bool m_started = false;
    double m_next = 0.0;
};

} // namespace tev
