#pragma once

// Pieces of the motion and particle tests: a fixture that registers everything, a root sprite
// with a running timer, and a particle target standing at a fixed point.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/particletarget.h"
#include "engine/base/crtrand.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"
#include "tests/support/blocks.h"

namespace tev::test {

class FixedTarget : public ParticleTarget {
public:
    explicit FixedTarget(Vector2<float> at = {}) : at(at) {}
    i32 pick_point() override { return 7; }
    Vector2<float> point(i32 index) override
    {
        last_index = index;
        return at;
    }
    Vector2<float> at;
    i32 last_index = -1;
};

class MotionTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::register_blocks();
        crt_srand(1);
    }

    // A sprite with its own timer (looping, so it never ends) holding the controller.
    template <class C>
    SharedPtr<Sprite> host(const SharedPtr<C>& controller, Vector2<float> at = {}, int period = 1000,
                           SpriteTimer::Cyclic cyclic = SpriteTimer::loop)
    {
        SharedPtr<Sprite> s(new Sprite);
        s->set_position(at);
        auto* t = new SpriteTimer;
        t->set_period(period);
        t->set_cyclic(cyclic);
        s->set_timer(t);
        if (controller)
            s->add_controller(controller);
        return s;
    }
};

inline float length(Vector2<float> v) { return std::sqrt(v.x * v.x + v.y * v.y); }

} // namespace tev::test
