#pragma once

// Controllers that move their sprite by themselves, without keys.
//
// ShakeController jitters the sprite: its position and rotation drift toward random targets inside
// a box of the given amplitudes, at a speed of one amplitude per period; a new target is drawn
// whenever the old one is reached. The offsets it added can be taken back (revert).
//
// SplashController makes a moving sprite look stretched by its motion: it samples the sprite's
// world position, turns the sprite toward its direction of motion and stretches it along its own
// x axis in proportion to its speed.

#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/base/types.h"
#include "engine/sprites/controller.h"

namespace tev {

class ShakeController : public SpriteController {
public:
    enum : int {
        SP_SHAKE_PERIOD = 10000,
        SP_SHAKE_SHIFT = 10001,
        SP_SHAKE_ROLL = 10002,
    };
    // The shortest period the property stores, and the one a period of 0 or less runs with.
    static constexpr i32 min_period = 10;

    ShakeController() = default;
    ShakeController(const ShakeController& other) = default;
    ~ShakeController() override = default;

    // Version 1: the SpriteController record, period, shift_amplitude, roll_amplitude (from 1).
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The SpriteController keys, then "period", "shift_amplitude" and "roll_amplitude" (radians),
    // taken as written.
    void load(const SkinPath& path) override;

    // Offsets and targets back to 0 (the sprite is not moved back), then new targets.
    void start() override;
    // The base update, then one shake step.
    void update(const int& time) override;
    // Takes the offsets off the sprite.
    void revert() override;

    // 10000 "Shake Period" (seconds), 10001 "Shake Shift", 10002 "Shake Roll".
    void property(int op, int id, void* data) override;

    i32 period() const { return m_period; }
    void set_period(i32 ms) { m_period = ms; }
    const Vector2<float>& shift_amplitude() const { return m_shift_amplitude; }
    void set_shift_amplitude(Vector2<float> a) { m_shift_amplitude = a; }
    float roll_amplitude() const { return m_roll_amplitude; }
    void set_roll_amplitude(float a) { m_roll_amplitude = a; }
    const Vector2<float>& shift_offset() const { return m_shift_offset; }
    float roll_offset() const { return m_roll_offset; }
    const Vector2<float>& shift_target() const { return m_shift_target; }
    float roll_target() const { return m_roll_target; }

private:
    void draw_shift_target();
    void draw_roll_target();
    void step();

    i32 m_period = 100;
    Vector2<float> m_shift_amplitude{1.0f, 1.0f};
    float m_roll_amplitude = 0.0f;
    Vector2<float> m_shift_target;
    float m_roll_target = 0.0f;
    Vector2<float> m_shift_offset;
    float m_roll_offset = 0.0f;
};

class SplashController : public SpriteController {
public:
    enum : int {
        SP_NORMAL_SPEED = 11000,
        SP_SPLASH_SMOOTHNESS = 11001,
    };

    SplashController() = default;
    SplashController(const SplashController& other) = default;
    ~SplashController() override = default;

    // Version 0: the SpriteController record, normal_speed, smoothness.
    void write(BStream& s) const override;
    void read(BStream& s) override;

    // Takes the sprite's world position at time 0, then starts and applies once.
    void start() override;
    // One sample, when more than 20 ms have passed since the previous one.
    void apply() override;

    // 11000 "Normal Speed", 11001 "Splash Smoothness".
    void property(int op, int id, void* data) override;

    float normal_speed() const { return m_normal_speed; }
    void set_normal_speed(float speed) { m_normal_speed = speed; }
    float smoothness() const { return m_smoothness; }
    void set_smoothness(float s) { m_smoothness = s; }

private:
    float m_normal_speed = 100.0f;
    float m_smoothness = 0.25f;
    Vector2<float> m_last_position;
    i32 m_last_time = 0;
};

} // namespace tev

TEV_TYPE_NAME(tev::ShakeController, "class tev::ShakeController");
TEV_TYPE_NAME(tev::SplashController, "class tev::SplashController");
