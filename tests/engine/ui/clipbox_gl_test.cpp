// What a player sees of a clip box: its content on the OpenGL device, shifted by the scroll and cut
// at the view's edges, read back before the frame is presented.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sprites/framesprite.h"
#include "engine/ui/clipbox.h"
#include "tests/engine/render/gltest.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using ClipBoxGlTest = GlTest;

SharedPtr<FrameSprite> solid(Vector2<float> at, Vector2<float> size, u32 colour)
{
    SharedPtr<FrameSprite> s(new FrameSprite);
    s->set_solid();
    s->set_inherit_bits(IF_ALL, IF_TRANSFORMATION | IF_STATE | IF_DATA);
    s->set_position(at);
    s->set_size(size);
    s->set_color(color_of(colour));
    return s;
}

// The window "win" is 64 × 48 with that format: design units are pixels. The box at (8, 6), 40 × 30,
// has the view {2, 4, 30, 20}: screen pixels 10..39 across and 10..29 down.
TEST_F(ClipBoxGlTest, TheContentIsShiftedByTheScrollAndCutAtTheView)
{
    const char* bar = "control { min_value 0\n max_value 0\n direction horizontal\n border 0\n pin : control {} }";
    attach(std::string(control_base_node) + "clip : control { x 8\n y 6\n sx 40\n sy 30\n ub 4\n bb 6\n lb 2\n rb 8\n" +
           " fragment \"\"\n hor_scroll : " + bar + "\n vert_scroll : " + bar + " }\n");
    DXArtist& artist = start_draw(make_window("win"));
    ClipBox box{CIIndependent(SkinPath("clip"))};
    // Blue content 100 × 100 with a red 3 × 3 mark at content point (5, 5).
    SharedPtr<FrameSprite> content = solid({0, 0}, {100, 100}, rgb(0, 0, 255));
    content->add_child(solid({5, 5}, {3, 3}, rgb(255, 0, 0)));
    box.set_fragment(content);
    box.set_content_size({100, 100});
    box.set_scroll({5, 5});

    std::vector<u32> shot;
    ASSERT_TRUE(artist.begin_scene());
    box.render(artist);
    artist.flush();
    shot = read({0, 0, 64, 48});
    artist.end_scene();
    const auto at = [&](int x, int y) { return shot[std::size_t(y) * 64 + std::size_t(x)] | 0xFF000000u; };
    EXPECT_EQ(at(10, 10), rgb(255, 0, 0)) << "the scrolled-to point at the view's corner";
    EXPECT_EQ(at(12, 12), rgb(255, 0, 0));
    EXPECT_EQ(at(13, 13), rgb(0, 0, 255));
    EXPECT_EQ(at(39, 29), rgb(0, 0, 255));
    for (auto [x, y] : {std::pair{9, 10}, {10, 9}, {40, 29}, {39, 30}, {8, 6}, {47, 35}})
        EXPECT_EQ(at(x, y), rgb(0, 0, 0)) << x << "," << y;
}

} // namespace
} // namespace tev::test
