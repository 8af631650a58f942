// What a player sees of the UI: one frame of the draw task on the OpenGL device, read back just
// before it is presented.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/sprites/framesprite.h"
#include "engine/ui/control.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "tests/engine/render/gltest.h"
#include "tests/engine/ui/readingcursor.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using UiGlTest = GlTest;

// The window "win" is 64 × 48 with that format: design units are pixels.
TEST_F(UiGlTest, FrameShowsTheControlTintedAtItsPlaceAndTheCursorAtTheMouse)
{
    // With hw_cursor false the cursor is the software sprite set below, which is drawn into the
    // frame and so can be read back with it.
    attach(std::string(control_base_node) + "ui { name ui\n hw_cursor false\n dblclick_time 400\n"
                                             " root_control : control { } }\n");
    SharedPtr<TestWindow> window = make_window("win");
    DXArtist& artist = start_draw(window);
    SharedPtr<UI> ui(new UI(SkinPath("ui"), window, &artist));
    Mainframe::instance()->register_service(ui);

    Control panel(nullptr);
    panel.set_position({8, 6});
    panel.set_size({20, 12});
    panel.set_color(color_of(rgb(0, 102, 255)));
    SharedPtr<FrameSprite> look(new FrameSprite);
    look->set_solid();
    // The look gets no size or colour of its own, so the blue rectangle found below can only come
    // from the panel's position, size and colour.
    look->set_inherit_bits(IF_ALL, IF_RECT | IF_STATE | IF_DATA);
    panel.set_sprite(SharedPtr<Sprite>(look));
    ui->root()->attach(&panel);

    SharedPtr<ReadingCursor> pointer(new ReadingCursor);
    pointer->set_solid();
    pointer->set_size(Vector2<float>(3, 3));
    pointer->set_color(color_of(rgb(255, 0, 0)));
    pointer->set_inherit_bits(IF_ALL, 0);
    UICursor cursor;
    cursor.software = pointer;
    ui->root()->set_cursor(cursor);

    std::vector<u32> shot;
    // The pixels are read while draw() is still running, from the cursor's own drawing callback.
    // If the cursor is never drawn, shot stays empty, and the size assert stops the test before
    // at() indexes into it.
    pointer->on_drawn = [&] { shot = read({0, 0, 64, 48}); };
    ui->on_mouse_move({40, 30});
    ui->draw();
    ASSERT_EQ(shot.size(), 64u * 48u);
    // Rows are 64 pixels long, so (27, 17) is element 17 * 64 + 27 = 1115. The top byte is forced
    // to full, which leaves only the colour channels to compare.
    const auto at = [&](int x, int y) { return shot[std::size_t(y) * 64 + std::size_t(x)] | 0xFF000000u; };
    // The panel covers x 8 to 27 and y 6 to 17, so the first two points are its opposite corners
    // and the next two lie just outside it.
    EXPECT_EQ(at(8, 6), rgb(0, 102, 255));
    EXPECT_EQ(at(27, 17), rgb(0, 102, 255));
    EXPECT_EQ(at(28, 18), rgb(0, 0, 0));
    EXPECT_EQ(at(7, 6), rgb(0, 0, 0));
    EXPECT_EQ(at(40, 30), rgb(255, 0, 0));
    EXPECT_EQ(at(42, 32), rgb(255, 0, 0));
    EXPECT_EQ(at(43, 33), rgb(0, 0, 0));

    // The panel lives on this stack frame while the root refers to it by address, so it has to
    // leave the tree before the function ends.
    ui->root()->detach(&panel);
    Mainframe::instance()->unregister_service(ui);
}

} // namespace
} // namespace tev::test
