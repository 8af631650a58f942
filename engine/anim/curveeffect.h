#pragma once

// Sprites that make the particles of their child emitters gather on curves. A curve particle
// effect owns a curve target, read from its skin node's "target", and gives it to every emitter
// among its direct children when it starts; it signals `finished` when it is killed. The powerup
// effect moves its curves with its timer: large and turning at (512, 384), then resting, then
// shrinking to almost nothing on the way up to y = 0.
//
// The binary record of both is the plain sprite record: neither the curves nor the signal is
// stored.

#include "engine/anim/curvetarget.h"
#include "engine/base/signal.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/sprite.h"

namespace tev {

class CurveParticleEffect : public Sprite {
public:
    CurveParticleEffect() = default;
    // The sprite copy, the curves copied (with a target handle of their own) and a signal
    // without connections.
    CurveParticleEffect(const CurveParticleEffect& other) = default;
    ~CurveParticleEffect() override = default;

    // The sprite's keys, then the curve target from "target" (mandatory).
    void load(const SkinPath& path) override;
    // The sprite's start, then the curve target for every emitter among the direct children.
    void start() override;
    void on_kill() override;

    CurveParticleTarget& curve_target() { return m_curve_target; }
    const CurveParticleTarget& curve_target() const { return m_curve_target; }

    // Emitted once when the effect is killed.
    Socket<void()> finished;

private:
    CurveParticleTarget m_curve_target;
};

class PowerupAddEffect : public CurveParticleEffect {
public:
    PowerupAddEffect() = default;
    PowerupAddEffect(const PowerupAddEffect& other) = default;
    ~PowerupAddEffect() override = default;

    // Places the curves by the effective timer's coefficient (skipped without a timer), then the
    // sprite's update.
    void update(const int& time) override;

    // The placement of the curves at a coefficient.
    static Matrix3 placement(float k);
};

// Registration of both effects (part of the animation folder's block).
void register_curve_effect_types();

} // namespace tev

TEV_TYPE_NAME(tev::CurveParticleEffect, "class tev::CurveParticleEffect");
TEV_TYPE_NAME(tev::PowerupAddEffect, "class tev::PowerupAddEffect");
