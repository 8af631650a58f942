#pragma once

// A sprite that, while it is shown and its timer runs, releases particles: clones of a prototype
// sprite born at random points of its own shape at a set rate per second. Each particle gets a
// move controller (and a turn controller when spin is set) with start values drawn from the
// configured ranges, is made transient, ticked once and handed to the nearest accepting ancestor
// (IF_ACCEPTOR), so that it moves on its own afterwards.
//
// The emitter is also the particles' default target: every index means its own origin.

#include "engine/anim/particletarget.h"
#include "engine/base/typedesc.h"
#include "engine/sprites/sprite.h"

namespace tev {

// Property ids of the emitter (PropertyOwner); every one is a single float.
enum EmitterPropertyId : int {
    EP_EMISSION = 3000,
    EP_SPEED = 3010,
    EP_SPEED_SPREAD = 3011,
    EP_SPIN = 3015,
    EP_SPIN_SPREAD = 3016,
    EP_GRAVITY = 3020,
    EP_GRAVITY_SPREAD = 3021,
    EP_RADIAL_ACC = 3030,
    EP_RADIAL_ACC_SPREAD = 3031,
    EP_TANGENTIAL_ACC = 3040,
    EP_TANGENTIAL_ACC_SPREAD = 3041,
    EP_DIRECTION = 3050,
    EP_DIRECTION_SPREAD = 3051,
    EP_ORIENTATION = 3060,
    EP_ORIENTATION_SPREAD = 3061,
};

class EmitterSprite : public Sprite, public ParticleTarget {
public:
    // Longest timer step gathered at once, in milliseconds: bounds the burst after a stall.
    static constexpr int max_step = 100;

    // A float range [min, max) that particle values are drawn from.
    struct Range {
        float min = 0.0f;
        float max = 0.0f;
        float mean() const { return (min + max) * 0.5f; }
        float width() const { return max > min ? max - min : min - max; }
        // Moves the range to the mean, keeping its width.
        void set_mean(float v);
        // Keeps the mean: [mean - w/2, mean + w/2].
        void set_width(float w);
    };

    EmitterSprite();
    // The Sprite copy with a target cell of its own, every setting, and a deep clone of the
    // prototype; no target, nothing gathered, nothing emitted.
    EmitterSprite(const EmitterSprite& other);
    ~EmitterSprite() override;

    // Version 3: the Sprite record, emission, the speed, gravity, radial and tangential ranges,
    // attraction_period, direction, direction_relative, spread, particle; orientation and its
    // spread, orientation_relative, spin and its spread (from 1); edge_only, edge_width (from 2);
    // emit_mode, limited, particle_limit (from 3). Fields an older record lacks keep their values.
    void write(BStream& s) const override;
    void read(BStream& s) override;
    // The Sprite keys, then "emission", the four ranges' "_min"/"_max" keys, "attraction_period",
    // "direction" (degrees), "direction_relative", "spread" (degrees) and the "particle" node, all
    // mandatory.
    void load(const SkinPath& path) override;

    // The Sprite's, then the prototype's.
    void stop_all() override;
    // The Sprite's update, then the emission step.
    void update(const int& time) override;
    // The Sprite's start; nothing gathered, nothing emitted.
    void start() override;
    // The Sprite's resources, then the prototype's.
    void enum_resources(const ResourceVisitor& visitor) override;

    // Ids 3000 to 3061, then the Sprite's.
    void property(int op, int id, void* data) override;

    // ParticleTarget: every index is the emitter's own origin.
    i32 pick_point() override { return 0; }
    Vector2<float> point(i32 index) override;

    // max(rate, 0); the gathered time is cut to at most one interval of the new rate.
    void set_emission(float rate);
    float emission() const { return m_emission; }
    // The target given to new particles; an empty or dead one means the emitter itself.
    void set_target(const ParticleTarget::Handle& target) { m_target = target; }
    const ParticleTarget::Handle& target() const { return m_target; }

    const SharedPtr<Sprite>& particle() const { return m_particle; }
    void set_particle(const SharedPtr<Sprite>& prototype) { m_particle = prototype; }
    // The grouping key every particle of this emitter carries (Sprite::order): unique per emitter.
    i32 particle_order() const { return m_particle_order; }

    bool limited() const { return m_limited; }
    void set_limited(bool on) { m_limited = on; }
    i32 particle_limit() const { return m_particle_limit; }
    void set_particle_limit(i32 n) { m_particle_limit = n; }
    // 0: the clone is the particle; 1: each child of the clone becomes one.
    i32 emit_mode() const { return m_emit_mode; }
    void set_emit_mode(i32 mode) { m_emit_mode = mode; }

    float orientation() const { return m_orientation; }
    void set_orientation(float radians) { m_orientation = radians; }
    float orientation_spread() const { return m_orientation_spread; }
    void set_orientation_spread(float radians) { m_orientation_spread = radians; }
    bool orientation_relative() const { return m_orientation_relative; }
    void set_orientation_relative(bool on) { m_orientation_relative = on; }
    float spin() const { return m_spin; }
    void set_spin(float v) { m_spin = v; }
    float spin_spread() const { return m_spin_spread; }
    void set_spin_spread(float v) { m_spin_spread = v; }

    Range& start_speed() { return m_start_speed; }
    const Range& start_speed() const { return m_start_speed; }
    Range& gravity() { return m_gravity; }
    const Range& gravity() const { return m_gravity; }
    Range& radial_acceleration() { return m_radial_acceleration; }
    const Range& radial_acceleration() const { return m_radial_acceleration; }
    Range& tangential_acceleration() { return m_tangential_acceleration; }
    const Range& tangential_acceleration() const { return m_tangential_acceleration; }

    i32 attraction_period() const { return m_attraction_period; }
    void set_attraction_period(i32 ms) { m_attraction_period = ms; }
    float direction() const { return m_direction; }
    void set_direction(float radians) { m_direction = radians; }
    bool direction_relative() const { return m_direction_relative; }
    void set_direction_relative(bool on) { m_direction_relative = on; }
    float spread() const { return m_spread; }
    void set_spread(float radians) { m_spread = radians; }
    bool edge_only() const { return m_edge_only; }
    void set_edge_only(bool on) { m_edge_only = on; }
    float edge_width() const { return m_edge_width; }
    void set_edge_width(float w) { m_edge_width = w; }

    // Microseconds gathered and not yet spent.
    i64 accumulated() const { return m_accumulated; }
    // Particles since the last start.
    i32 emitted() const { return m_emitted; }

private:
    void emit(const int& time);
    // True when the candidate point may carry a particle.
    bool accepts(Vector2<float> point);
    // Sets the particle up, ticks it and hands it to the receiver.
    void launch(const SharedPtr<Sprite>& p, const int& time);
    // This sprite or its nearest IF_ACCEPTOR ancestor; else the root of the tree.
    Sprite* receiver();

    float m_emission = 10.0f;
    bool m_limited = false;
    i32 m_particle_limit = 1;
    float m_orientation = 0.0f;
    float m_orientation_spread = 0.0f;
    bool m_orientation_relative = true;
    Range m_start_speed;
    float m_spin = 0.0f;
    float m_spin_spread = 0.0f;
    Range m_gravity;
    Range m_radial_acceleration;
    Range m_tangential_acceleration;
    i32 m_attraction_period = -1;
    float m_direction = 0.0f;
    bool m_direction_relative = false;
    float m_spread = 0.0f;
    bool m_edge_only = false;
    float m_edge_width = 16.0f;
    SharedPtr<Sprite> m_particle;
    i32 m_emit_mode = 0;
    ParticleTarget::Handle m_target;
    i64 m_accumulated = 0;
    i32 m_emitted = 0;
    i32 m_particle_order;
};

// Registration of the interpolating, move, turn and animation controllers and the emitter (part
// of the animation folder's block).
void register_motion_types();

} // namespace tev

TEV_TYPE_NAME(tev::EmitterSprite, "class tev::EmitterSprite");
