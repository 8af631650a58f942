// The main window service under the X server that scripts/test starts (1280 × 1024, no window
// manager): opening from the skin, synthetic events through the pump into the signals in design
// coordinates, modes at run time, the raise request, shutdown.
#include "engine/window/apiwindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/skin/dictionary.h"
#include "engine/window/uicursor.h"
#include "platform/os/os.h"
#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "platform/sdl/window.h"
#include "tests/engine/window/windowtest.h"
#include "tests/support/freedisplay.h"
#include "tests/support/logcapture.h"

// Last: the X headers' macros would reach everything after them.
#include <SDL_syswm.h>

namespace tev {
namespace {

namespace inject = sdl::inject;
using sdl::EventKind;

const char* const k_window_node = "base { name api_window fullscreen false color_depth 32 size \"(1024, 768)\"\n"
                                  "  fixed true caption \"\" max_display_frequency 60 }\n";

// Every signal of a window as one line each, in order.
class SignalLog {
public:
    explicit SignalLog(Window& w) : m_window(w)
    {
        auto key = [this](const char* what) {
            return [this, what](Key k, KeyState s) {
                lines.push_back(std::string(what) + " " + std::to_string(k) + " " + std::to_string(s));
            };
        };
        sign_instant(w.key_signal, this, key("key"));
        sign_instant(w.sys_key_signal, this, key("sys"));
        sign_instant(w.char_signal, this, [this](char32_t c) { lines.push_back("char " + std::to_string(c)); });
        sign_instant(w.wheel_signal, this, [this](int d) { lines.push_back("wheel " + std::to_string(d)); });
        sign_instant(w.mouse_enter_signal, this, [this] { lines.push_back("enter"); });
        sign_instant(w.mouse_leave_signal, this, [this] { lines.push_back("leave"); });
        sign_instant(w.mouse_move_signal, this, [this](Vector2<int> p) {
            lines.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
        });
        sign_instant(w.resize_signal, this, [this] { lines.push_back("resize"); });
        sign_instant(w.destroy_signal, this, [this] { lines.push_back("destroy"); });
        sign_instant(w.close_signal, this, [this] { lines.push_back("close"); });
        sign_instant(w.activate_signal, this, [this](bool on) { lines.push_back(on ? "active" : "inactive"); });
    }
    ~SignalLog() { disconnect(); }

    void disconnect()
    {
        m_window.key_signal.disconnect_owner(this);
        m_window.sys_key_signal.disconnect_owner(this);
        m_window.char_signal.disconnect_owner(this);
        m_window.wheel_signal.disconnect_owner(this);
        m_window.mouse_enter_signal.disconnect_owner(this);
        m_window.mouse_leave_signal.disconnect_owner(this);
        m_window.mouse_move_signal.disconnect_owner(this);
        m_window.resize_signal.disconnect_owner(this);
        m_window.destroy_signal.disconnect_owner(this);
        m_window.close_signal.disconnect_owner(this);
        m_window.activate_signal.disconnect_owner(this);
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    std::vector<std::string> lines;

private:
    Window& m_window;
};

using Lines = std::vector<std::string>;

class ApiWindowTest : public test::WindowServicesTest {
protected:
    void SetUp() override
    {
        test::WindowServicesTest::SetUp();
        if (!started)
            return;
        test::attach_skin(k_window_node);
    }

    void TearDown() override
    {
        if (!started)
            return;
        log.reset();
        test::WindowServicesTest::TearDown();
        os::reset_signal_flags();
        // Nothing a test made may keep video running into the next one.
        EXPECT_FALSE(sdl::video_running());
    }

    // Starts the window from "<name> : base { <keys> }" and listens to it under a synthetic id.
    APIWindow* start(const std::string& keys = "")
    {
        test::attach_skin("win : base { " + keys + " }\n");
        APIWindow* w = APIWindow::start_service("win");
        settle();
        id = w->window_id() + 1000;
        w->set_input_window_id(id);
        log = std::make_unique<SignalLog>(*w);
        // A known state, whatever the X server told the real window: active, the mouse outside.
        inject::window_event(id, EventKind::focus_gained);
        inject::window_event(id, EventKind::restored);
        inject::window_event(id, EventKind::mouse_leave);
        pump();
        return w;
    }

    // Lets the X server's own news about the new window pass.
    void settle() { Mainframe::instance()->wait(60); }

    // Steps the Mainframe until a pump run has read everything queued so far (a marker event that
    // gives no signal, put last, has left SDL's queue); the signals it gave.
    Lines pump()
    {
        EXPECT_TRUE(inject::window_event(id, EventKind::exposed));
        EXPECT_TRUE(test::wait_until([] { return !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }))
            << "the pump left input queued";
        return log->take();
    }

    std::uint32_t id = 0;
    std::unique_ptr<SignalLog> log;
};

TEST(ApiWindowStart, PrerequisitesAreCheckedInOrder)
{
    test::teardown_singletons();
    EXPECT_EQ(test::thrown_text([] { APIWindow::start_service("win"); }),
              "Unable to start service [api_window]. Mainframe not initialized correctly.");
    Mainframe::create();
    EXPECT_EQ(test::thrown_text([] { APIWindow::start_service("win"); }),
              "Unable to start service [api_window]. [res] not initialized.");
    test::TempDir tmp("window");
    test::CurrentDirGuard cwd(tmp.path());
    Res::start_service();
    EXPECT_EQ(test::thrown_text([] { APIWindow::start_service("win"); }),
              "Unable to start service [api_window]. [skin] not initialized.");
    EXPECT_EQ(Mainframe::instance()->services().size(), 1u);
    test::teardown_singletons();
}

TEST_F(ApiWindowTest, OpensFromItsNodeWithTheFormatAndTheCaption)
{
    // The caption's dictionary words become text; resolver macros give their own names.
    Dictionary words;
    words.words()[u"title.game"] = u"Brindlewood";
    words.make_current();
    test::LogCapture creation("window");
    APIWindow* w = start("caption \"{#title.game} {&edition}{/ a note}\"");

    EXPECT_EQ(w->caption(), "Brindlewood edition");
    EXPECT_EQ(w->name(), "api_window");
    EXPECT_EQ(APIWindow::instance(), w);
    EXPECT_TRUE(creation.contains("Creation Started."));
    EXPECT_TRUE(creation.contains("Creation Finished."));
    ASSERT_NE(w->platform_window(), nullptr);
    EXPECT_EQ(sdl::video_driver(), "x11");
    EXPECT_FALSE(w->fullscreen());
    EXPECT_EQ(w->size(), (Vector2<int>{1024, 768}));
    EXPECT_EQ(w->platform_window()->client_width(), 1024);
    EXPECT_EQ(w->platform_window()->client_height(), 768);
    int x = 0, y = 0;
    w->platform_window()->position(x, y);
    EXPECT_EQ(x, 128); // centred on the 1280 × 1024 desktop
    EXPECT_EQ(y, 128);
    EXPECT_TRUE(w->is_visible());
    EXPECT_EQ(w->max_display_frequency(), 60);

    // The pump is a periodic 10 ms task of the Mainframe.
    const std::vector<std::uintptr_t> tasks = Mainframe::instance()->task_ids();
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), w->pump_task()), tasks.end());

    // The built-in cursors are filed with the resource manager.
    for (const char* name : {"default.cur", "empty.cur"}) {
        ResHandle<Cursor> cursor(name);
        EXPECT_NE(dynamic_cast<WinCursor*>(cursor.get()), nullptr) << name;
    }
    EXPECT_NE(static_cast<WinCursor*>(ResHandle<Cursor>("default.cur").get())->handle(), nullptr);
    EXPECT_EQ(static_cast<WinCursor*>(ResHandle<Cursor>("empty.cur").get())->handle(), nullptr);
}

TEST_F(ApiWindowTest, InputBecomesSignalsInWindow)
{
    start();
    ASSERT_TRUE(inject::key(id, 0x41, true));
    ASSERT_TRUE(inject::text(id, "a\xE2\x82\xAC"));
    ASSERT_TRUE(inject::key(id, 0x41, true, 0, true)); // auto-repeat presses again
    ASSERT_TRUE(inject::key(id, 0x41, false));
    ASSERT_TRUE(inject::key(id, sdl::vk::menu, true));
    ASSERT_TRUE(inject::key(id, sdl::vk::enter, true, sdl::mod_alt));
    ASSERT_TRUE(inject::key(id, sdl::vk::enter, false, sdl::mod_alt));
    ASSERT_TRUE(inject::key(id, sdl::vk::menu, false));
    ASSERT_TRUE(inject::key(id, sdl::vk::back, true));
    ASSERT_TRUE(inject::wheel(id, -2));
    ASSERT_TRUE(inject::button(id, 1, true, 10, 10));
    ASSERT_TRUE(inject::button(id, 1, false, 10, 10));
    ASSERT_TRUE(inject::button(id, 2, true, 10, 10, 2)); // a double click is the UI's to find
    ASSERT_TRUE(inject::button(id, 4, false, 10, 10));
    const Lines want = {"key 65 0", "char 97",  "char 8364", "key 65 0", "key 65 1", "sys 18 0",
                        "sys 13 0", "sys 13 1", "sys 18 1",  "key 8 0",  "char 8",   "wheel -240",
                        "key 1 0",  "key 1 1",  "key 2 0",   "key 4 1"};
    EXPECT_EQ(pump(), want);
}

TEST_F(ApiWindowTest, MouseEnterMoveAndLeave)
{
    start();
    ASSERT_TRUE(inject::motion(id, 100, 50));
    ASSERT_TRUE(inject::motion(id, 101, 51));
    EXPECT_EQ(pump(), (Lines{"enter", "move 100,50", "move 101,51"}));

    // Out of the client area (while captured): the move, then the leave once.
    ASSERT_TRUE(inject::motion(id, 1030, 50));
    EXPECT_EQ(pump(), (Lines{"move 1030,50", "leave"}));
    EXPECT_FALSE(APIWindow::instance()->mouse_inside());
    EXPECT_TRUE(pump().empty());

    // The right and bottom edges still count as inside.
    ASSERT_TRUE(inject::motion(id, 1024, 768));
    EXPECT_EQ(pump(), (Lines{"enter", "move 1024,768"}));
    ASSERT_TRUE(inject::window_event(id, EventKind::mouse_leave));
    ASSERT_TRUE(inject::window_event(id, EventKind::mouse_leave));
    EXPECT_EQ(pump(), (Lines{"leave"}));
}

TEST_F(ApiWindowTest, WindowEvents)
{
    APIWindow* w = start();
    ASSERT_TRUE(inject::window_event(id, EventKind::close));
    ASSERT_TRUE(inject::window_event(id, EventKind::focus_lost));
    ASSERT_TRUE(inject::window_event(id, EventKind::focus_lost)); // same state: once
    ASSERT_TRUE(inject::window_event(id, EventKind::focus_gained));
    ASSERT_TRUE(inject::window_event(id, EventKind::minimised)); // minimised counts as inactive
    ASSERT_TRUE(inject::window_event(id, EventKind::restored));
    ASSERT_TRUE(inject::window_event(id, EventKind::resized, 1024, 768)); // the same size: nothing
    ASSERT_TRUE(inject::window_event(id, EventKind::resized, 900, 700));
    ASSERT_TRUE(inject::window_event(id, EventKind::exposed));
    EXPECT_EQ(pump(), (Lines{"close", "inactive", "active", "inactive", "active", "resize"}));
    EXPECT_EQ(w->size(), (Vector2<int>{900, 700}));
    EXPECT_TRUE(w->is_active());
    // The window stays open: closing is the shell's to decide.
    EXPECT_NE(w->platform_window(), nullptr);
    EXPECT_FALSE(Mainframe::instance()->stopped());
}

TEST_F(ApiWindowTest, AQuitStopsTheMainframeAndLeavesTheRestQueued)
{
    start();
    ASSERT_TRUE(inject::key(id, 0x41, true));
    ASSERT_TRUE(inject::quit());
    ASSERT_TRUE(inject::key(id, 0x42, true));
    APIWindow::instance()->pump();
    EXPECT_TRUE(Mainframe::instance()->stopped());
    EXPECT_EQ(log->take(), (Lines{"key 65 0"}));
    APIWindow::instance()->pump();
    EXPECT_EQ(log->take(), (Lines{"key 66 0"}));
}

TEST_F(ApiWindowTest, FullScreenLetterbox)
{
    APIWindow* w = start("size \"(800, 600)\" fullscreen true");
    ASSERT_TRUE(w->fullscreen());
    EXPECT_EQ(w->size(), (Vector2<int>{1280, 1024}));
    EXPECT_EQ(w->format_rect(), (Recti{0, 32, 1280, 960}));
    EXPECT_TRUE(w->platform_window()->is_fullscreen());
    EXPECT_EQ(w->platform_window()->client_width(), 1280);
    EXPECT_EQ(w->platform_window()->client_height(), 1024);

    ASSERT_TRUE(inject::motion(id, 32, 32));
    ASSERT_TRUE(inject::motion(id, 640, 512));
    ASSERT_TRUE(inject::motion(id, 0, 0)); // in the top bar: above the design
    ASSERT_TRUE(inject::motion(id, 1279, 1023));
    // In full screen the window keeps the desktop's size whatever it hears.
    ASSERT_TRUE(inject::window_event(id, EventKind::resized, 800, 600));
    EXPECT_EQ(pump(), (Lines{"enter", "move 20,0", "move 400,300", "move 0,-20", "move 799,619"}));
    EXPECT_EQ(w->size(), (Vector2<int>{1280, 1024}));
}

TEST_F(ApiWindowTest, TheCursorInDesignCoordinatesThroughTheLetterbox)
{
    APIWindow* w = start("size \"(800, 600)\" fullscreen true");
    ASSERT_TRUE(w->fullscreen());
    pump();
    int x = 0, y = 0;
    w->set_cursor_position({20, 0});
    ASSERT_TRUE(w->platform_window()->cursor_position(x, y));
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 32);
    EXPECT_EQ(w->cursor_position(), (Vector2<int>{20, 0}));
    // The query rounds half away from zero where the mouse signal truncates: client (33, 33) is
    // design (20.625, 0.625), and client (1, 1) in the top bar is design (0.625, -19.375).
    w->platform_window()->set_cursor_position(33, 33);
    EXPECT_EQ(w->cursor_position(), (Vector2<int>{21, 1}));
    w->platform_window()->set_cursor_position(1, 1);
    EXPECT_EQ(w->cursor_position(), (Vector2<int>{1, -19}));
    w->set_cursor_position({400, 300});
    ASSERT_TRUE(w->platform_window()->cursor_position(x, y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 512);
}

TEST_F(ApiWindowTest, SwitchingModesAtRunTime)
{
    APIWindow* w = start();
    w->set_fullscreen(false);
    EXPECT_TRUE(log->take().empty());

    w->set_fullscreen(true);
    EXPECT_EQ(log->take(), (Lines{"resize"}));
    EXPECT_TRUE(w->platform_window()->is_fullscreen());
    EXPECT_EQ(w->size(), (Vector2<int>{1280, 1024}));
    EXPECT_EQ(w->format_rect(), (Recti{0, 32, 1280, 960}));
    pump();
    EXPECT_EQ(w->platform_window()->client_width(), 1280);
    ASSERT_TRUE(inject::motion(id, 640, 512));
    EXPECT_EQ(pump().back(), "move 512,384");

    w->set_fullscreen(false);
    EXPECT_EQ(log->take(), (Lines{"resize"}));
    EXPECT_FALSE(w->platform_window()->is_fullscreen());
    pump();
    EXPECT_EQ(w->platform_window()->client_width(), 1024);
    EXPECT_EQ(w->platform_window()->client_height(), 768);
    int x = 0, y = 0;
    w->platform_window()->position(x, y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 128);
    EXPECT_EQ(w->size(), (Vector2<int>{1024, 768}));
}

// Where the window stands among the X server's top-level windows, bottom first.
int stacking_index(const sdl::Window& w)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w.sdl_window()), &info) || info.subsystem != SDL_SYSWM_X11)
        return -1;
    Display* display = info.info.x11.display;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == info.info.x11.window)
            index = static_cast<int>(i);
    if (children)
        XFree(children);
    return index;
}

// A plain window opened over the program's.
auto cover_window()
{
    sdl::WindowDesc desc;
    desc.title = "cover";
    desc.opengl = false;
    return sdl::Window::create(desc);
}

TEST_F(ApiWindowTest, ARaiseRequestBringsTheShownWindowsToTheFront)
{
    APIWindow* w = start();
    os::install_signal_handlers();
    auto cover = cover_window();
    ASSERT_TRUE(cover);
    settle();
    ASSERT_GE(stacking_index(*w->platform_window()), 0);
    ASSERT_LT(stacking_index(*w->platform_window()), stacking_index(*cover));

    ASSERT_EQ(std::raise(SIGUSR1), 0);
    // The raise reaches the X server on one of the next pump runs.
    EXPECT_TRUE(test::wait_until([&] { return stacking_index(*w->platform_window()) > stacking_index(*cover); }));
    EXPECT_TRUE(w->is_visible());

    // A hidden window stays hidden.
    w->show(false);
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    pump();
    EXPECT_FALSE(w->is_visible());
}

TEST_F(ApiWindowTest, ARaiseRequestRestoresAMinimisedWindow)
{
    APIWindow* w = start();
    os::install_signal_handlers();
    auto cover = cover_window();
    ASSERT_TRUE(cover);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w->platform_window()->sdl_window()), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    const ::Window xw = info.info.x11.window;
    // SDL's own connection: a new one to the X server may be hung up on under load.
    Display* display = info.info.x11.display;

    // The test minimises the window as a window manager would: it takes it off the screen.
    XUnmapWindow(display, xw);
    XSync(display, False);
    // SDL hears of it on a later pump run.
    ASSERT_TRUE(test::wait_until([&] { return w->platform_window()->is_minimised(); }));
    EXPECT_FALSE(w->is_visible());

    ASSERT_EQ(std::raise(SIGUSR1), 0);
    pump();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, xw, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_GT(stacking_index(*w->platform_window()), stacking_index(*cover));
}

TEST_F(ApiWindowTest, StoppingClosesTheWindow)
{
    APIWindow* w = start();
    const std::uintptr_t task = w->pump_task();
    SignalLog* signals = log.get();
    SharedPtr<Service> keep(w);
    APIWindow::stop_service(w);
    EXPECT_EQ(signals->take(), (Lines{"destroy"}));
    EXPECT_EQ(w->platform_window(), nullptr);
    EXPECT_EQ(w->window_id(), 0u);
    const std::vector<std::uintptr_t> tasks = Mainframe::instance()->task_ids();
    EXPECT_EQ(std::find(tasks.begin(), tasks.end(), task), tasks.end());
    EXPECT_TRUE(Mainframe::instance()->services().size() == 2); // res and skin
    log.reset();
    keep = nullptr;
    EXPECT_EQ(APIWindow::instance(), nullptr);
}

TEST_F(ApiWindowTest, DesktopModesAndClipboard)
{
    // Without a display the mode is unknown, and the failure is logged.
    {
        const std::string display = std::getenv("DISPLAY");
        setenv("DISPLAY", tev::test::absent_display().c_str(), 1);
        test::LogCapture errors("error");
        VideoMode untouched{7, 7, 7, 7};
        EXPECT_FALSE(get_desktop_video_mode(untouched));
        setenv("DISPLAY", display.c_str(), 1);
        EXPECT_EQ(untouched.width, 7u);
        EXPECT_TRUE(errors.contains("Failed to get_desktop_video_mode."));
    }

    VideoMode desktop;
    ASSERT_TRUE(get_desktop_video_mode(desktop));
    EXPECT_EQ(desktop.width, 1280u);
    EXPECT_EQ(desktop.height, 1024u);
    EXPECT_EQ(desktop.bits_per_pixel, 32u);
    std::vector<VideoMode> modes{VideoMode{1, 1, 1, 1}};
    enum_video_modes(modes);
    EXPECT_NE(std::find_if(modes.begin(), modes.end(),
                           [&](const VideoMode& m) {
                               return m.width == desktop.width && m.height == desktop.height &&
                                   m.bits_per_pixel == desktop.bits_per_pixel;
                           }),
              modes.end());
    EXPECT_EQ(std::count_if(modes.begin(), modes.end(), [](const VideoMode& m) { return m.width == 1; }), 0);

    // The clipboard lives with the video the window holds.
    start();
    set_clipboard_text("Gr\xC3\xBC\xC3\x9F aus dem Spiel");
    EXPECT_EQ(get_clipboard_text(), "Gr\xC3\xBC\xC3\x9F aus dem Spiel");
    set_clipboard_text("");
    EXPECT_EQ(get_clipboard_text(), "");
}

TEST_F(ApiWindowTest, AMissingNodeOrKeyFailsBeforeAnythingOpens)
{
    EXPECT_EQ(test::thrown_text([] { APIWindow::start_service("nowhere"); }),
              "SERVICE [skin]: node not found [nowhere.name]");
    test::attach_skin("partial { name api_window fullscreen false }\n");
    EXPECT_EQ(test::thrown_text([] { APIWindow::start_service("partial"); }),
              "SERVICE [skin]: node not found [partial.color_depth]");
    EXPECT_EQ(Mainframe::instance()->services().size(), 2u);
    EXPECT_EQ(APIWindow::instance(), nullptr);
}

} // namespace
} // namespace tev
