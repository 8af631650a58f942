// The UI over the real main window, under the X server that scripts/test starts: synthetic SDL
// input through the window's pump reaches the hovered control one scheduler step later.
#include <gtest/gtest.h>

#include "engine/ui/control.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/ui.h"
#include "engine/window/apiwindow.h"
#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "platform/sdl/window.h"
#include "tests/engine/window/windowtest.h"

namespace tev {
namespace {

namespace inject = sdl::inject;
using sdl::EventKind;

class UiWindowTest : public test::WindowServicesTest {
protected:
    void SetUp() override
    {
        test::WindowServicesTest::SetUp();
        // When the base fixture did not start, the skin is not attached either.
        if (!started)
            return;
        test::attach_skin(
            "win { name api_window fullscreen false color_depth 32 size \"(1024, 768)\"\n"
            "  fixed true caption \"\" max_display_frequency 60 }\n"
            "control { x 0\n y 0\n z 0\n sx 32\n sy 32\n x_snap left\n y_snap top\n sx_snap absolute\n"
            " sy_snap absolute\n z_snap normal\n hidden false\n disabled false\n transparency none\n"
            " dblclicks false\n hw_cursor \"\"\n sw_cursor \"\"\n sprite \"\" }\n"
            "ui { name ui\n hw_cursor false\n dblclick_time 400\n root_control : control { } }\n");
    }

};

TEST_F(UiWindowTest, ClickThroughThePumpClicksTheHoveredControlOnce)
{
    APIWindow* window = APIWindow::start_service("win");
    Mainframe::instance()->wait(60);
    // The window is given a made-up input id, and the injected events carry the same one, which
    // keeps them apart from events sent under the window's own id.
    const std::uint32_t id = window->window_id() + 1000;
    window->set_input_window_id(id);
    inject::window_event(id, EventKind::focus_gained);
    inject::window_event(id, EventKind::restored);
    SharedPtr<UI> ui = UI::start_service(SkinPath("ui"), SharedPtr<Window>(window), nullptr);

    Control button(nullptr);
    // The control covers x 200 to 280 and y 100 to 140, so the injected point (220,110) falls
    // inside it.
    button.set_position({200, 100});
    button.set_size({80, 40});
    ui->root()->attach(&button);
    int clicks = 0;
    sign_instant(button.m_click, this, [&] { ++clicks; });

    // Motion goes first so that the control is hovered when the button goes down. These calls only
    // queue the events; the click count moves once wait_until lets the scheduler run the pump.
    ASSERT_TRUE(inject::motion(id, 220, 110));
    ASSERT_TRUE(inject::button(id, 1, true, 220, 110));
    ASSERT_TRUE(inject::button(id, 1, false, 220, 110));
    EXPECT_TRUE(test::wait_until([&] { return clicks > 0; }));
    // A second click would come with the same pump run.
    Mainframe::instance()->wait(3 * APIWindow::pump_period_ms);
    EXPECT_EQ(ui->hovered(), &button);
    EXPECT_EQ(ui->mouse_position(), (Vector2<int>{220, 110}));
    EXPECT_EQ(clicks, 1);

    // Teardown runs in reverse order of setup: the control lives on the stack and leaves the root
    // first, then the UI stops, and last the window that the UI was started with.
    ui->root()->detach(&button);
    ui->stop_service();
    APIWindow::stop_service(window);
}

} // namespace
} // namespace tev
