// Drawing a sprite tree through the Artist into the recording device: what is drawn, in which
// order, tinted by IF_GLOBALCOLOR, and what leaves the Artist's stacks as it found them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/sprites/spritedrawtest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

class SpriteDrawTest : public SpriteArtistTest {
protected:
    static SharedPtr<QuadSprite> quad(float x, float y, float w, float h, const Color& c = Color(1, 1, 1, 1))
    {
        SharedPtr<QuadSprite> s(new QuadSprite);
        s->set_position(Vector2<float>(x, y));
        s->set_size(Vector2<float>(w, h));
        s->set_color(c);
        return s;
    }

    // Each quad drawn as (its first vertex's position, its colour), in drawing order.
    struct Drawn {
        float x;
        float y;
        u32 color;
    };
    std::vector<Drawn> drawn()
    {
        std::vector<Drawn> out;
        for (const gfx::DrawRecord& d : device().draws()) {
            for (std::size_t i = 0; i + 3 < d.vertices.size(); i += 4)
                out.push_back({d.vertices[i].x, d.vertices[i].y, d.vertices[i].color});
        }
        return out;
    }
};

TEST_F(SpriteDrawTest, ChildrenDrawOverTheirParentInListOrderUnlessHiddenDeadOrInactive)
{
    auto root = quad(0, 0, 64, 48, Color(0, 0, 1, 1));
    auto first = quad(10, 10, 8, 8, Color(1, 0, 0, 1));
    auto hidden = quad(20, 10, 8, 8);
    auto dead = quad(30, 10, 8, 8);
    auto off = quad(40, 10, 8, 8);
    auto last = quad(2, 30, 8, 8, Color(0, 1, 0, 1));
    auto under_hidden = quad(21, 21, 4, 4);
    hidden->set_hidden(true);
    hidden->add_child(under_hidden);
    off->set_state_condition(1, 1);
    for (auto& c : {first, hidden, dead, off, last})
        root->add_child(c);
    dead->kill();

    draw(*root);
    const std::vector<Drawn> d = drawn();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].color, rgb(0, 0, 255));
    EXPECT_EQ(d[1].color, rgb(255, 0, 0));
    EXPECT_EQ(d[2].color, rgb(0, 255, 0));
    EXPECT_NEAR(d[1].x, 10.0f, 1.0f);
    EXPECT_NEAR(d[2].y, 30.0f, 1.0f);

    // A hidden root draws nothing at all.
    root->set_hidden(true);
    draw(*root);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(SpriteDrawTest, GlobalColourTintsTheDescendantsOnly)
{
    auto root = quad(0, 0, 64, 48, Color(1, 0, 0, 0.5f));
    root->add_inherit_flags(IF_GLOBALCOLOR);
    auto child = quad(4, 4, 8, 8);
    auto group = quad(20, 4, 20, 20, Color(1, 1, 1, 0.5f));
    group->add_inherit_flags(IF_GLOBALCOLOR);
    auto grandchild = quad(24, 8, 4, 4, Color(1, 1, 0, 1));
    auto after = quad(50, 4, 4, 4);
    root->add_child(child);
    root->add_child(group);
    group->add_child(grandchild);
    root->add_child(after);

    draw(*root);
    const std::vector<Drawn> d = drawn();
    std::vector<u32> colors;
    for (const Drawn& q : d)
        colors.push_back(q.color);
    // Own quad untinted; below it half alpha with green and blue gone; nested flags multiply.
    EXPECT_THAT(colors, ElementsAre(argb(127, 255, 0, 0), argb(127, 255, 0, 0), argb(63, 255, 0, 0),
                                    argb(63, 255, 0, 0), argb(127, 255, 0, 0)));
    EXPECT_EQ(d[0].color, DXArtist::pack(Color(1, 0, 0, 0.5f)));
    // The stacks are as they were.
    EXPECT_EQ(artist->global_color(), Color(1, 1, 1, 1));
    EXPECT_EQ(artist->transform(), Matrix3());
}

TEST_F(SpriteDrawTest, DrawingHandsTheRenderStateAndPreparesOnlyWhatChanged)
{
    auto root = quad(0, 0, 64, 48);
    auto glow = quad(8, 8, 8, 8);
    glow->set_render_state(render_state::blend_additive | render_state::wrap);
    root->add_child(glow);
    draw(*root);
    EXPECT_EQ(artist->render_state(), render_state::blend_additive | render_state::wrap);
    ASSERT_EQ(device().draws().size(), 2u); // the state change splits the batch
    EXPECT_NE(device().draws()[0].render, device().draws()[1].render);

    // Moved, the sprite's vertices follow at the next frame; the rest stays prepared.
    EXPECT_TRUE(root->is_prepared());
    glow->set_position(Vector2<float>(30, 20));
    EXPECT_TRUE(root->is_prepared());
    EXPECT_FALSE(glow->is_prepared());
    draw(*root);
    ASSERT_EQ(drawn().size(), 2u);
    EXPECT_NEAR(drawn()[1].x, 30.0f, 1.0f);
    EXPECT_NEAR(drawn()[1].y, 20.0f, 1.0f);
}

} // namespace
} // namespace tev::test
