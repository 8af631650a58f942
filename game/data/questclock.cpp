// The quest clock: hint recharge every frame, and the clock with its alarms while nothing is
// being processed.

#include <algorithm>

#include "game/data/profile.h"
#include "game/data/quest.h"

namespace tev {

void Quest::update(int dt)
{
    dt = std::max(dt, 0);
    if (Profile* profile = Profile::current()) {
        const int charge = profile->m_hint_charge;
        if (charge < full_hint_charge) {
            const int next =
                static_cast<int>(std::min<long long>(static_cast<long long>(charge) + dt, full_hint_charge));
            if (next != charge) {
                profile->m_hint_charge = next;
                m_hint_charge_changed(next);
            }
        }
    }
    if (m_busy_depth != 0)
        return;
    m_clock += dt;
    // From the front after each firing: an alarm a firing entered or removed counts at once.
    for (;;) {
        const auto due = std::find_if(m_alarms.begin(), m_alarms.end(),
                                      [this](const QuestAlarm& alarm) { return alarm.m_due <= m_clock; });
        if (due == m_alarms.end())
            return;
        const StrCache id = due->m_id;
        m_alarms.erase(due);
        fire_alarm(id);
    }
}

void Quest::fire_alarm(StrCache alarm)
{
    QDAlarmTimer data;
    data.m_alarm = alarm;
    process(qc_alarm, &data);
}

void Quest::add_alarm(StrCache alarm, int delay) { m_alarms.push_back(QuestAlarm{alarm, m_clock + delay}); }

} // namespace tev
