// Control timers and the animations built on them: the colour fade and the move step.
#include <algorithm>
#include <cmath>

#include "engine/app/mainframe.h"
#include "engine/base/exception.h"
#include "engine/ui/control.h"
#include "engine/ui/ui.h"

namespace tev {

void Control::create_timer(int period, std::function<bool(int)> callback)
{
    if (!m_ui) {
        log_error("Unattached controls cannot create timers.", __FILE__, __LINE__);
        return;
    }
    m_ui->create_timer(this, std::move(callback), period);
}

void Control::fade_color(const Color& from, const Color& to, int duration, bool wait)
{
    if (!is_attached())
        return;
    m_color = from;
    create_timer(0, [this, from, to, duration](int elapsed) {
        return fade_color_step(*this, from, to, duration, elapsed);
    });
    if (wait) {
        if (Mainframe* mainframe = Mainframe::instance())
            mainframe->wait(duration);
    }
}

bool Control::fade_color_step(Control& control, const Color& from, const Color& to, int duration, int elapsed)
{
    if (elapsed >= duration) {
        control.m_color = to;
        return false;
    }
    // In single precision, as the fades have always been computed.
    const float k = std::sin(float(elapsed) * 0.0015707964f / (float(duration) * 0.001f));
    control.m_color = from + (to - from) * k;
    return true;
}

bool Control::move_step(Control& control, const Vector2<int>& from, const Vector2<int>& to, int duration,
                        int elapsed)
{
    // A move of no duration has nothing to ease: it ends where it goes.
    if (elapsed > duration || duration <= 0) {
        control.m_x = to.x;
        control.m_y = to.y;
        control.update_layout(false);
        return false;
    }
    const float t = float(std::max(elapsed, 0)) / float(duration);
    const float k = std::sin(std::sqrt(t) * 1.5707964f);
    control.m_x = static_cast<int>(float(from.x) + float(to.x - from.x) * k);
    control.m_y = static_cast<int>(float(from.y) + float(to.y - from.y) * k);
    control.update_layout(false);
    return true;
}

} // namespace tev
