#pragma once

// Controllers that move one sprite attribute from a start value to an end value while their timer
// runs: alpha, scale, spin speed, colour, RGB and a displacement. They share the interpolation and
// differ only in how they put the value on the sprite. Each run starts at start_value, or, with a
// variation, at a random point moved that far into the range.
//
// The record is SpriteController's: the values come from the skin or from a copy.

#include <cmath>

#include "engine/base/crtrand.h"
#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/skin/skinreader.h"
#include "engine/sprites/controller.h"

namespace tev {

class Sprite;

template <class T>
class InterpolateController : public SpriteController {
public:
    InterpolateController() = default;
    InterpolateController(const InterpolateController& other) = default;
    ~InterpolateController() override = default;

    // The SpriteController keys, then "start_value", "end_value" and "variation" (all mandatory);
    // the run starts at start_value.
    void load(const SkinPath& path) override
    {
        SpriteController::load(path);
        SkinPath p(path);
        static const StrCache k_start_value("start_value");
        static const StrCache k_end_value("end_value");
        static const StrCache k_variation("variation");
        read_skin_child(p, k_start_value, m_start_value);
        read_skin_child(p, k_end_value, m_end_value);
        read_skin_child(p, k_variation, m_variation);
        m_from = m_start_value;
    }

    // SpriteController's start; then the run's starting point: start_value without a variation
    // (no random number drawn), else randomize.
    void start() override
    {
        SpriteController::start();
        if (std::fabs(m_variation) < 1.1920929e-7f)
            m_from = m_start_value;
        else
            randomize();
    }

    // The controllers and apply, then the value at the effective timer's coefficient put on the
    // sprite; nothing without a timer.
    void update(const int& time) override
    {
        SpriteController::update(time);
        SpriteTimer* timer = effective_timer();
        if (!timer)
            return;
        const float k = timer->coefficient();
        apply_value(m_from + (m_end_value - m_from) * k, timer);
    }

    // One random number moves every component the same fraction into the range.
    virtual void randomize()
    {
        const float f = m_variation * static_cast<float>(crt_rand()) * 3.0517578e-5f;
        m_from = m_start_value + (m_end_value - m_start_value) * f;
    }

    // Puts the value on the sprite.
    virtual void apply_value(const T& value, SpriteTimer* timer) = 0;

    const T& start_value() const { return m_start_value; }
    void set_start_value(const T& v) { m_start_value = v; }
    const T& end_value() const { return m_end_value; }
    void set_end_value(const T& v) { m_end_value = v; }
    float variation() const { return m_variation; }
    void set_variation(float v) { m_variation = v; }
    // Where the current run starts.
    const T& run_start() const { return m_from; }
    void set_run_start(const T& v) { m_from = v; }

protected:
    T m_start_value{};
    T m_end_value{};
    float m_variation = 0.0f;
    T m_from{};
};

// Sets the sprite's alpha, keeping its RGB.
class AlphaController : public InterpolateController<float> {
public:
    AlphaController() = default;
    AlphaController(const AlphaController& other) = default;
    void apply_value(const float& value, SpriteTimer* timer) override;
};

// Sets the sprite's scale to (value, value).
class ScaleController : public InterpolateController<float> {
public:
    ScaleController() = default;
    ScaleController(const ScaleController& other) = default;
    void apply_value(const float& value, SpriteTimer* timer) override;
};

// Turns the sprite; the value is an angular speed in radians per second, applied over the
// timer's step.
class SpinController : public InterpolateController<float> {
public:
    SpinController() = default;
    SpinController(const SpinController& other) = default;
    void apply_value(const float& value, SpriteTimer* timer) override;
};

// Sets the sprite's RGBA colour. Each channel of a varied start draws its own random number.
class ColorController : public InterpolateController<Color> {
public:
    ColorController() = default;
    ColorController(const ColorController& other) = default;
    void randomize() override;
    void apply_value(const Color& value, SpriteTimer* timer) override;
};

// Sets the sprite's RGB, keeping its alpha. Each channel of a varied start draws its own random
// number.
class Color3Controller : public InterpolateController<Color3> {
public:
    Color3Controller() = default;
    Color3Controller(const Color3Controller& other) = default;
    void randomize() override;
    void apply_value(const Color3& value, SpriteTimer* timer) override;
};

// Moves the sprite by the change of the value since the last application, so that it stays
// displaced by the current value from where it stood before.
class ShiftController : public InterpolateController<Vector2<float>> {
public:
    ShiftController() = default;
    ShiftController(const ShiftController& other) = default;
    void apply_value(const Vector2<float>& value, SpriteTimer* timer) override;

    const Vector2<float>& last() const { return m_last; }

private:
    Vector2<float> m_last;
};

} // namespace tev

TEV_TYPE_NAME(tev::AlphaController, "class tev::AlphaController");
TEV_TYPE_NAME(tev::ScaleController, "class tev::ScaleController");
TEV_TYPE_NAME(tev::SpinController, "class tev::SpinController");
TEV_TYPE_NAME(tev::ColorController, "class tev::ColorController");
TEV_TYPE_NAME(tev::Color3Controller, "class tev::Color3Controller");
TEV_TYPE_NAME(tev::ShiftController, "class tev::ShiftController");
