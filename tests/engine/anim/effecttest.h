#pragma once

// Pieces of the tests of the effect, event, map-keyed and self-moving controllers and of the
// deformers: a sprite with one quad per grid cell over its rectangle, timers, and a fixture that
// registers everything.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/class.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"
#include "tests/engine/anim/animtest.h"
#include "tests/support/blocks.h"

namespace tev::test {

// cells x cells quads covering the local rectangle, corners in the order top-left, top-right,
// bottom-right, bottom-left.
class GridSprite : public Sprite {
public:
    GridSprite() = default;
    GridSprite(const GridSprite&) = default;

    void build_quads() override
    {
        const u32 n = static_cast<u32>(cells);
        SpriteQuad* q = set_quad_count(n * n);
        const Rect<float> r = local_rect();
        const float w = r.width / static_cast<float>(cells), h = r.height / static_cast<float>(cells);
        for (int j = 0; j < cells; ++j) {
            for (int i = 0; i < cells; ++i) {
                const float x = r.x + w * static_cast<float>(i), y = r.y + h * static_cast<float>(j);
                SpriteQuad& quad = q[static_cast<u32>(j * cells + i)];
                quad.v[0] = Vertex(x, y, m_color);
                quad.v[1] = Vertex(x + w, y, m_color);
                quad.v[2] = Vertex(x + w, y + h, m_color);
                quad.v[3] = Vertex(x, y + h, m_color);
            }
        }
    }

    int cells = 1;
};

inline SpriteTimer* fx_timer(int period, SpriteTimer::Cyclic cyclic = SpriteTimer::none)
{
    auto* t = new SpriteTimer;
    t->set_period(period);
    t->set_cyclic(cyclic);
    return t;
}

template <class T = Sprite>
SharedPtr<T> fx_sprite(const char* name, Vector2<float> position = {}, Vector2<float> size = {32, 32})
{
    SharedPtr<T> s(new T);
    s->set_name(StrCache(name));
    s->set_position(position);
    s->set_size(size);
    return s;
}

// The world positions of the sprite's vertices after prepare, quad by quad.
inline std::vector<Vector2<float>> corners_of(Sprite& s)
{
    s.ensure_prepared();
    std::vector<Vector2<float>> out;
    for (u32 i = 0; i < s.quad_count(); ++i) {
        for (const Vertex& v : s.quads()[i].v)
            out.emplace_back(v.x, v.y);
    }
    return out;
}

inline void register_effect_test_types() { rtti::register_class<GridSprite, Sprite>(); }

class FxTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::register_blocks();
        register_effect_test_types();
    }
};

#define EXPECT_VEC_NEAR(a, b, eps)                                                                 \
    do {                                                                                           \
        const auto va_ = (a);                                                                      \
        const auto vb_ = (b);                                                                      \
        EXPECT_NEAR(va_.x, vb_.x, eps);                                                            \
        EXPECT_NEAR(va_.y, vb_.y, eps);                                                            \
    } while (0)

} // namespace tev::test

TEV_TYPE_NAME(tev::test::GridSprite, "class tev::test::GridSprite");
