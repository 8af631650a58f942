/*
 * Renders a small tree of controls and checks what their sprites meet while being drawn. A panel
 * holds a visible and a hidden child, each with a pen sprite that notes the artist's transform and
 * alpha and its own state word at that moment. The tests change the controls, render from the root
 * and read the strokes, or ask the pen directly for its size and variables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/artist.h"
#include "tests/engine/render/probeartist.h"
#include "engine/sprites/sprite.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;

// Notes where and in which colour it is drawn, and its state word then.
class RenderPenSprite : public Sprite {
public:
    struct Stroke {
        Vector2<float> at;
        float alpha;
        u32 state;
    };
    void draw_self(Artist& artist) override
    {
        // The sprite's own origin put through the transform gives its place on the screen.
        strokes.push_back({artist.transform().transform_point({0, 0}), artist.global_color().a, state()});
    }
    std::vector<Stroke> strokes;
};

class RenderTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        panel.place(100, 100, 200, 200);
        // Only the panel is half transparent, so an alpha of 0.5 at the child's pen shows that
        // colours pass down the tree.
        panel.set_color(Color(1, 1, 1, 0.5f));
        child.place(10, 10, 50, 40);
        hidden.hide();
        pen->set_inherit_bits(IF_ALL, IF_RECT | IF_STATE | IF_DATA);
        child.set_sprite(SharedPtr<Sprite>(pen));
        SharedPtr<RenderPenSprite> unseen(new RenderPenSprite);
        hidden_pen = unseen.get();
        hidden.set_sprite(unseen);
        panel.attach(&child);
        panel.attach(&hidden);
        root().attach(&panel);
    }

    Probe panel{journal, "panel"};
    Probe child{journal, "child"};
    Probe hidden{journal, "hidden"};
    SharedPtr<RenderPenSprite> pen{new RenderPenSprite};
    RenderPenSprite* hidden_pen = nullptr;
    ProbeArtist artist;
};

TEST_F(RenderTest, TreeDrawsUnderItsPositionsAndColoursWithTheControlsState)
{
    ui->point({120, 120});
    child.on_button(key_mouse_left, ks_press);
    root().render(artist);
    ASSERT_EQ(pen->strokes.size(), 1u);
    EXPECT_EQ(pen->strokes[0].at, (Vector2<float>{110, 110}));
    EXPECT_FLOAT_EQ(pen->strokes[0].alpha, 0.5f);
    EXPECT_EQ(pen->strokes[0].state & 15u, unsigned(Control::vf_pointed | Control::vf_pressed | Control::vf_focused));
    EXPECT_TRUE(hidden_pen->strokes.empty()) << "a hidden control draws nothing";
    // The artist comes back with the transform and colour it had, so what is drawn next is neither
    // shifted nor dimmed.
    EXPECT_EQ(artist.transform(), Matrix3());
    EXPECT_FLOAT_EQ(artist.global_color().a, 1.0f);

    // No release was sent for the press above, yet the disabled control must show neither pressed
    // nor focused.
    child.set_disabled(true);
    ui->point({5, 5});
    root().render(artist);
    EXPECT_EQ(pen->strokes.back().state & 15u, unsigned(Control::vf_disabled));
}

TEST_F(RenderTest, SpriteFollowsTheControlsSizeAndVariables)
{
    EXPECT_EQ(pen->size(), (Vector2<float>{50, 40}));
    child.set_size({70, 30});
    EXPECT_EQ(pen->size(), (Vector2<float>{70, 30}));

    panel.set_var("gold", "12");
    std::string value;
    ASSERT_TRUE(pen->query_data("gold", value));
    EXPECT_EQ(value, "12");
    child.set_sprite(SharedPtr<Sprite>());
    EXPECT_FALSE(pen->query_data("gold", value)) << "the old sprite no longer asks the control";
}

} // namespace
} // namespace tev::test
