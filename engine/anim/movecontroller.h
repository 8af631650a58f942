#pragma once

// Controllers that move and turn their sprite every frame by the effective timer's step: the move
// controller integrates a velocity with acceleration, optionally pushed away from, around and
// pulled onto a particle target's point; the turn controller turns at a constant angular speed.
// The emitter gives every particle one of each and sets their fields directly.

#include "engine/anim/particletarget.h"
#include "engine/base/geometry.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/controller.h"

namespace tev {

class MoveController : public SpriteController {
public:
    // Longest frame step the controller integrates at once, in milliseconds.
    static constexpr int max_step = 50;

    MoveController() = default;
    MoveController(const MoveController& other) = default;
    ~MoveController() override = default;

    // The SpriteController keys, then "speed" and "acceleration" (both mandatory). The record is
    // SpriteController's: none of the motion fields are stored.
    void load(const SkinPath& path) override;

    // The controllers and apply, then one step of motion (nothing without an effective timer).
    void update(const int& time) override;

    void set_target(const ParticleTarget::Handle& target, i32 index)
    {
        m_target = target;
        m_target_index = index;
    }
    const ParticleTarget::Handle& target() const { return m_target; }
    i32 target_index() const { return m_target_index; }

    // Units per second.
    const Vector2<float>& speed() const { return m_speed; }
    void set_speed(Vector2<float> v) { m_speed = v; }
    // Change of speed per second.
    const Vector2<float>& acceleration() const { return m_acceleration; }
    void set_acceleration(Vector2<float> a) { m_acceleration = a; }
    // Along the line from the target point to the sprite: positive pushes away.
    float radial_acceleration() const { return m_radial_acceleration; }
    void set_radial_acceleration(float a) { m_radial_acceleration = a; }
    // Across that line.
    float tangential_acceleration() const { return m_tangential_acceleration; }
    void set_tangential_acceleration(float a) { m_tangential_acceleration = a; }
    // When above 0, the time (ms) in which the sprite would close the distance to the target.
    i32 attraction_period() const { return m_attraction_period; }
    void set_attraction_period(i32 ms) { m_attraction_period = ms; }

private:
    Vector2<float> m_speed;
    Vector2<float> m_acceleration;
    ParticleTarget::Handle m_target;
    i32 m_target_index = 0;
    float m_radial_acceleration = 0.0f;
    float m_tangential_acceleration = 0.0f;
    i32 m_attraction_period = -1;
};

class TurnController : public SpriteController {
public:
    TurnController() = default;
    TurnController(const TurnController& other) = default;
    ~TurnController() override = default;

    // The controllers and apply, then the sprite turned by the timer's step times the speed.
    void update(const int& time) override;

    // Radians per second.
    void set_speed(float speed) { m_speed = speed; }
    float speed() const { return m_speed; }

private:
    float m_speed = 0.0f;
};

} // namespace tev

TEV_TYPE_NAME(tev::MoveController, "class tev::MoveController");
TEV_TYPE_NAME(tev::TurnController, "class tev::TurnController");
