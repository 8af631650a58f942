#pragma once

// The own time of a sprite-tree object: how long one run lasts (with a random spread), whether it
// repeats (loop, pingpong), a delay, and a coefficient 0..1 that controllers interpolate with, made
// from the local time by one of seven laws. Advanced with the frame time by the owner's walk.
//
// Held by its owner through a shared handle to its own count block, so every holder shares one
// count (a timer read once from a stream may be named by several objects).

#include "engine/base/sharedptr.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/skin/skinobject.h"

namespace tev {

class BStream;
class TStream;

class SpriteTimer : public SharedObject, public SkinIO {
public:
    enum Cyclic : i32 {
        none = 0,
        loop = 1,
        pingpong = 2,
    };

    enum CoeffLaw : i32 {
        linear = 0,
        cos = 1,
        sin = 2,
        fullsin = 3,
        random = 4,
        reverse = 5,
        linear_swing = 6,
    };

    SpriteTimer() = default;
    // Every field, run-time ones included; the owner's copy resets it.
    SpriteTimer(const SpriteTimer&) = default;
    SpriteTimer& operator=(const SpriteTimer&) = default;
    ~SpriteTimer() override = default;

    // Version 2: period, cyclic, coeff_law, random_start, period_spread (from 1), delay (from 2).
    // The run-time fields are not stored; fields an older record lacks keep their values.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // "period", "cyclic", "coeff_law", "random_start", "period_spread", all mandatory (delay has
    // no key). Values are taken as written: only set_period corrects a period below 1.
    void load(const SkinPath& path) override;

    // Advances to the frame time: the first advance after a reset starts a run (drawing the
    // actual period, and the start point when random_start is set).
    void update(const int& now);
    // Back to stopped: actual period, start, current and previous time -1, coefficient 0.
    void reset();

    // Time inside the current run; 0 while stopped.
    int local_time() const;
    // The coefficient of the last advance; while stopped the law's value at local time 0.
    float coefficient() const;
    // The law for a local time. A delay not shorter than the period makes a step at the delay.
    float coefficient_at(int local) const;
    // current - previous time; 0 while stopped.
    int delta() const;
    // current - start time; 0 while stopped.
    int elapsed() const;
    // The current time; 0 while stopped.
    int time() const;
    // The actual period when above 0, else period.
    int effective_period() const;
    // Started, and the local time is above the actual period.
    bool is_over() const;
    bool is_started() const { return m_started; }

    // max(p, 1), then reset.
    void set_period(int p);
    int period() const { return m_period; }
    int period_spread() const { return m_period_spread; }
    void set_period_spread(int spread) { m_period_spread = spread; }
    Cyclic cyclic() const { return m_cyclic; }
    void set_cyclic(Cyclic c) { m_cyclic = c; }
    CoeffLaw coeff_law() const { return m_coeff_law; }
    void set_coeff_law(CoeffLaw law) { m_coeff_law = law; }
    int delay() const { return m_delay; }
    void set_delay(int delay) { m_delay = delay; }
    bool random_start() const { return m_random_start; }
    void set_random_start(bool on) { m_random_start = on; }

    int actual_period() const { return m_actual_period; }
    int start_time() const { return m_start_time; }
    int current_time() const { return m_current_time; }
    int previous_time() const { return m_previous_time; }

protected:
    i32 m_period = 1000;
    i32 m_period_spread = 0;
    Cyclic m_cyclic = none;
    CoeffLaw m_coeff_law = linear;
    i32 m_delay = 0;
    bool m_random_start = false;

    i32 m_actual_period = -1;
    float m_coefficient = 0.0f;
    i32 m_start_time = -1;
    i32 m_current_time = -1;
    i32 m_previous_time = -1;
    // Kept apart from the start time, which may itself be -1 at a run's start.
    bool m_started = false;
};

// The enumerations' text forms by their registered names (the skin reads them this way).
TStream& operator<<(TStream& s, SpriteTimer::Cyclic v);
TStream& operator>>(TStream& s, SpriteTimer::Cyclic& v);
TStream& operator<<(TStream& s, SpriteTimer::CoeffLaw v);
TStream& operator>>(TStream& s, SpriteTimer::CoeffLaw& v);

} // namespace tev

TEV_TYPE_NAME(tev::SpriteTimer, "class tev::SpriteTimer");
TEV_TYPE_NAME(tev::SpriteTimer::Cyclic, "enum tev::SpriteTimer::Cyclic");
TEV_TYPE_NAME(tev::SpriteTimer::CoeffLaw, "enum tev::SpriteTimer::CoeffLaw");
