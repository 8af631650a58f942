/*
 * Turns frame times into a local time and a coefficient for one run. The first update after a
 * reset draws the actual period and fixes the start time; later ones only move the previous and
 * current time on. Each update ends by storing the coefficient that coefficient_at gives for
 * local_time. Times are subtracted in 64 bits and clamped on the way back, so distant values do
 * not overflow.
 */
#include "engine/sprites/spritetimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/crtrand.h"
#include "engine/base/enumdesc.h"
#include "engine/base/storage.h"
#include "engine/base/stream.h"
#include "engine/base/tstream.h"
#include "engine/skin/skinreader.h"

namespace tev {

namespace {

constexpr float k_pi = 3.1415927f;

i32 clamp_to_int(i64 v)
{
    return static_cast<i32>(std::clamp<i64>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

} // namespace

void SpriteTimer::write(BStream& s) const
{
    AutoStream& out = s;
    write_version(s, 2);
    out << m_period << static_cast<i32>(m_cyclic) << static_cast<i32>(m_coeff_law) << m_random_start
        << m_period_spread << m_delay;
}

void SpriteTimer::read(BStream& s)
{
    AutoStream& in = s;
    const u8 version = read_version(s, 2);
    // Read as plain integers and cast without a check. A number outside the enumerations reaches
    // the default branches, which act as no repeat and as the linear law.
    i32 cyclic;
    i32 law;
    in >> m_period >> cyclic >> law >> m_random_start;
    m_cyclic = static_cast<Cyclic>(cyclic);
    m_coeff_law = static_cast<CoeffLaw>(law);
    if (version >= 1)
        in >> m_period_spread;
    if (version >= 2)
        in >> m_delay;
}

void SpriteTimer::load(const SkinPath& path)
{
    SkinPath p(path);
    static const StrCache k_period("period");
    static const StrCache k_cyclic("cyclic");
    static const StrCache k_coeff_law("coeff_law");
    static const StrCache k_random_start("random_start");
    static const StrCache k_period_spread("period_spread");
    read_skin_child(p, k_period, m_period);
    read_skin_child(p, k_cyclic, m_cyclic);
    read_skin_child(p, k_coeff_law, m_coeff_law);
    read_skin_child(p, k_random_start, m_random_start);
    read_skin_child(p, k_period_spread, m_period_spread);
}

void SpriteTimer::update(const int& now)
{
    if (!m_started) {
        // Both draws happen in this order whatever the settings, so a seed replays the same runs.
        const i64 spread = m_period_spread;
        // The spread lies around the period: 1000 with a spread of 200 gives 900 for a draw of 0
        // and 1099 for 32767. The lower limit of 1 keeps the result a valid divisor and marks it
        // as drawn for effective_period.
        const i64 drawn = i64(m_period) - spread / 2 + (i64(crt_rand()) * spread) / 32768;
        m_actual_period = clamp_to_int(std::max<i64>(drawn, 1));
        // With random_start the start moves back by a share of the nominal period, not the drawn
        // one, so the run begins partway: a draw of 16384 at period 1000 puts it 500 before now.
        i64 start = now;
        if (m_random_start)
            start -= (i64(crt_rand()) * m_period) / 32768;
        m_start_time = clamp_to_int(start);
        // The first delta therefore equals the time elapsed since the start, which is 0 without a
        // random start.
        m_previous_time = m_start_time;
        m_started = true;
    } else {
        m_previous_time = m_current_time;
    }
    m_current_time = now;
    // Stored once per update so that the random law gives every caller the same value until the
    // next one; while stopped, that law draws anew at each call of coefficient.
    m_coefficient = coefficient_at(local_time());
}

void SpriteTimer::reset()
{
    m_actual_period = -1;
    m_start_time = -1;
    m_current_time = -1;
    m_previous_time = -1;
    m_coefficient = 0.0f;
    m_started = false;
}

int SpriteTimer::local_time() const
{
    if (!m_started)
        return 0;
    const i64 t = i64(m_current_time) - m_start_time;
    // Running, the actual period is at least 1; the guard keeps a stray value from dividing by 0.
    const i64 p = std::max(effective_period(), 1);
    switch (m_cyclic) {
    case loop:
        // The period itself wraps to 0: with period 1000, time 1000 gives 0 and 1300 gives 300.
        return clamp_to_int(t % p);
    case pingpong: {
        // Odd passes run backwards. With period 1000, time 1300 is in pass 1 and gives 700, while
        // 2300 is in pass 2 and gives 300.
        const i64 q = t / p;
        const i64 r = t % p;
        return clamp_to_int(q % 2 == 0 ? r : p - r);
    }
    default:
        return clamp_to_int(t);
    }
}

float SpriteTimer::coefficient_at(int local) const
{
    const i64 d = m_delay;
    // The delay takes its time out of the period: with period 1000 and delay 200, local time 600
    // gives 400 / 800 = 0.5.
    const i64 span = i64(effective_period()) - d;
    float x;
    if (span <= 0)
        x = (local >= d) ? 1.0f : 0.0f;
    else
        x = std::clamp(static_cast<float>(i64(local) - d) / static_cast<float>(span), 0.0f, 1.0f);

    switch (m_coeff_law) {
    case cos:
        // Eases in and out: x of 0, 0.5 and 1 gives 0, 0.5 and 1, with the slope flat at both
        // ends.
        return (std::cos((x + 1.0f) * k_pi) + 1.0f) * 0.5f;
    case sin:
        return std::sin(x * (k_pi / 2.0f));
    case fullsin:
        return (std::sin(x * (2.0f * k_pi)) + 1.0f) * 0.5f;
    case random:
        return static_cast<float>(crt_rand()) * (1.0f / 32768.0f);
    case reverse:
        return 1.0f - x;
    case linear_swing:
        // Straight lines from 0.5 up to 1 at x = 0.25, down to 0 at 0.75 and back to 0.5 at the
        // end.
        return std::fabs(1.0f - std::fabs(0.5f - 2.0f * x));
    default:
        return x;
    }
}

float SpriteTimer::coefficient() const { return m_started ? m_coefficient : coefficient_at(0); }

int SpriteTimer::delta() const { return m_started ? clamp_to_int(i64(m_current_time) - m_previous_time) : 0; }

int SpriteTimer::elapsed() const { return m_started ? clamp_to_int(i64(m_current_time) - m_start_time) : 0; }

int SpriteTimer::time() const { return m_started ? m_current_time : 0; }

int SpriteTimer::effective_period() const { return m_actual_period > 0 ? m_actual_period : m_period; }

// For times at or after the start, loop and pingpong do not exceed the period, so only a timer
// without repeat gets over. The end itself does not count: 1000 of 1000 is not over, 1001 is.
bool SpriteTimer::is_over() const { return m_started && local_time() > m_actual_period; }

void SpriteTimer::set_period(int p)
{
    // The actual period is drawn only when a run starts, so without the reset a running timer
    // would keep its old length.
    m_period = std::max(p, 1);
    reset();
}

TStream& operator<<(TStream& s, SpriteTimer::Cyclic v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, SpriteTimer::Cyclic& v) { return rtti::read_enum(s, v); }
TStream& operator<<(TStream& s, SpriteTimer::CoeffLaw v) { return rtti::write_enum(s, v); }
TStream& operator>>(TStream& s, SpriteTimer::CoeffLaw& v) { return rtti::read_enum(s, v); }

} // namespace tev
