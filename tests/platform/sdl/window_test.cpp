// The window, the pump and the desktop services under the X server that scripts/test starts
// (1280 × 1024, no window manager).
#include "platform/sdl/window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "tests/support/freedisplay.h"

namespace tev::sdl {
namespace {

class SdlWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_NE(std::getenv("DISPLAY"), nullptr)
            << "window tests need an X server: run them through scripts/test";
    }

    void TearDown() override
    {
        reset_input_state();
        // Nothing a test made may keep video running into the next one.
        EXPECT_FALSE(video_running());
    }

    std::unique_ptr<Window> open(bool fullscreen = false, bool visible = true)
    {
        WindowDesc desc;
        desc.title = "Brindlewood test";
        desc.width = 1024;
        desc.height = 768;
        desc.fullscreen = fullscreen;
        desc.visible = visible;
        auto w = Window::create(desc);
        EXPECT_NE(w, nullptr) << last_error();
        if (w)
            settle();
        return w;
    }

    // Takes what the X server says about a new window (shown, exposed, focus, enter ...) until it
    // has been quiet for a while.
    static std::vector<Event> settle()
    {
        EventRecorder rec;
        int quiet = 0;
        for (int i = 0; i < 100 && quiet < 5; ++i) {
            quiet = poll_events(rec) == 0 ? quiet + 1 : 0;
            SDL_Delay(10);
        }
        return rec.events;
    }

    // settle() until what the test waits for has come (5 s at most, for a loaded X server); every
    // event taken.
    static std::vector<Event> settle_until(const std::function<bool(const std::vector<Event>&)>& done)
    {
        std::vector<Event> taken;
        const Uint32 start = SDL_GetTicks();
        do {
            const std::vector<Event> more = settle();
            taken.insert(taken.end(), more.begin(), more.end());
        } while (!done(taken) && SDL_GetTicks() - start < 5000);
        return taken;
    }

    // Other tests' windows share the X server and move its pointer and focus, so our window may
    // hear of it at any time. Synthetic events carry an id no real window has, and only their
    // records (and quit) are kept.
    static std::uint32_t synthetic_id(const Window& w) { return w.id() + 1000; }

    static std::vector<Event> pump(std::uint32_t keep_id)
    {
        EventRecorder rec;
        poll_events(rec);
        std::vector<Event> kept;
        for (const Event& e : rec.events)
            if (e.window_id == keep_id || e.kind == EventKind::quit)
                kept.push_back(e);
        return kept;
    }
};

TEST_F(SdlWindowTest, OpensAWindowWithTheClientSizeAskedFor)
{
    auto w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(video_running());
    EXPECT_EQ(video_driver(), "x11");
    EXPECT_EQ(w->client_width(), 1024);
    EXPECT_EQ(w->client_height(), 768);
    EXPECT_NE(w->id(), 0u);
    ASSERT_NE(w->sdl_window(), nullptr);
    EXPECT_EQ(SDL_GetWindowID(static_cast<SDL_Window*>(w->sdl_window())), w->id());
    EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(w->sdl_window())) & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(w->is_visible());
    EXPECT_FALSE(w->is_minimised());
    EXPECT_FALSE(w->is_fullscreen());
    // Centred on the 1280 × 1024 desktop.
    int x = 0, y = 0;
    w->position(x, y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 128);
    // Only video: never the joystick or game-controller subsystems.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC), 0u);

    w->set_title("Other title");
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(w->sdl_window())), "Other title");
    std::vector<std::uint8_t> icon(32 * 32 * 4, 0x80);
    EXPECT_TRUE(w->set_icon(32, 32, icon.data()));
    EXPECT_FALSE(w->set_icon(0, 32, icon.data()));
    EXPECT_FALSE(w->set_icon(32, 32, nullptr));
    EXPECT_FALSE(w->set_icon(100000, 100000, icon.data()));

    w->set_client_size(800, 600);
    EXPECT_EQ(w->client_width(), 800);
    EXPECT_EQ(w->client_height(), 600);
}

TEST_F(SdlWindowTest, ABadSizeOrAMissingServerIsAFailureNotACrash)
{
    WindowDesc desc;
    desc.width = 0;
    EXPECT_EQ(Window::create(desc), nullptr);
    EXPECT_FALSE(last_error().empty());
    EXPECT_FALSE(video_running());

    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", tev::test::absent_display().c_str(), 1);
    EXPECT_EQ(Window::create(WindowDesc{}), nullptr);
    DisplayMode mode;
    EXPECT_FALSE(desktop_display_mode(mode));
    EXPECT_TRUE(display_modes().empty());
    setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(SdlWindowTest, HiddenUntilShown)
{
    auto w = open(false, false);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->is_visible());
    w->show();
    EXPECT_TRUE(w->is_visible());
    w->hide();
    EXPECT_FALSE(w->is_visible());
}

TEST_F(SdlWindowTest, KeysThroughThePump)
{
    auto w = open();
    ASSERT_TRUE(w);
    const std::uint32_t id = synthetic_id(*w);
    ASSERT_TRUE(inject::key(id, 0x41, true));
    ASSERT_TRUE(inject::text(id, "a"));
    ASSERT_TRUE(inject::key(id, 0x41, false));
    // Alt+A: the Alt key itself and the key pressed with it are system keys; the letter it
    // would type is dropped.
    ASSERT_TRUE(inject::key(id, vk::menu, true));
    ASSERT_TRUE(inject::key(id, 0x41, true, mod_alt));
    ASSERT_TRUE(inject::text(id, "a"));
    ASSERT_TRUE(inject::key(id, 0x41, false, mod_alt));
    ASSERT_TRUE(inject::key(id, vk::menu, false));
    ASSERT_TRUE(inject::key(id, vk::f10, true));
    ASSERT_TRUE(inject::key(id, vk::f10, false));
    ASSERT_TRUE(inject::key(id, vk::enter, true, mod_shift, true));

    const std::vector<Event> got = pump(id);
    struct Want {
        EventKind kind;
        int key;
        char32_t code_point;
    };
    const Want want[] = {
        {EventKind::key_down, 0x41, 0},      {EventKind::character, 0, U'a'},
        {EventKind::key_up, 0x41, 0},        {EventKind::sys_key_down, 0x12, 0},
        {EventKind::sys_key_down, 0x41, 0},  {EventKind::sys_key_up, 0x41, 0},
        {EventKind::sys_key_up, 0x12, 0},    {EventKind::sys_key_down, 0x79, 0},
        {EventKind::sys_key_up, 0x79, 0},    {EventKind::key_down, 0x0D, 0},
        {EventKind::character, 0, U'\r'},
    };
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].key, want[i].key);
        EXPECT_EQ(got[i].code_point, want[i].code_point);
        EXPECT_EQ(got[i].window_id, id);
    }
    EXPECT_TRUE(got[9].repeat);
    EXPECT_EQ(got[9].modifiers, static_cast<std::uint32_t>(mod_shift));
    EXPECT_EQ(got[3].modifiers, static_cast<std::uint32_t>(mod_alt)); // Alt's own bit, as SDL sets it
}

TEST_F(SdlWindowTest, TextInputGivesOneCharacterPerCodePoint)
{
    auto w = open();
    ASSERT_TRUE(w);
    // Longer than one SDL text event holds, with multi-byte characters at the seams.
    std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\xF0\x9F\x98\x80";
    for (int i = 0; i < 5; ++i)
        text += "\xE2\x82\xAC\xC3\xA9";
    ASSERT_TRUE(inject::text(synthetic_id(*w), text));
    std::u32string got;
    for (const Event& e : pump(synthetic_id(*w))) {
        ASSERT_EQ(e.kind, EventKind::character);
        got += e.code_point;
    }
    std::u32string want = U"Grüße €😀";
    for (int i = 0; i < 5; ++i)
        want += U"€é";
    EXPECT_EQ(got, want);
}

TEST_F(SdlWindowTest, MouseThroughThePump)
{
    auto w = open();
    ASSERT_TRUE(w);
    const std::uint32_t id = synthetic_id(*w);
    ASSERT_TRUE(inject::window_event(id, EventKind::mouse_enter));
    ASSERT_TRUE(inject::motion(id, 100, 200));
    ASSERT_TRUE(inject::button(id, vk::mouse_left, true, 100, 200));
    ASSERT_TRUE(inject::button(id, vk::mouse_left, false, 100, 200));
    ASSERT_TRUE(inject::button(id, vk::mouse_left, true, 100, 200, 2));
    ASSERT_TRUE(inject::button(id, vk::mouse_right, true, 1, 2));
    ASSERT_TRUE(inject::button(id, vk::mouse_middle, false, 3, 4));
    ASSERT_TRUE(inject::wheel(id, 1, 100, 200));
    ASSERT_TRUE(inject::wheel(id, -2));
    ASSERT_TRUE(inject::window_event(id, EventKind::mouse_leave));
    EXPECT_FALSE(inject::button(id, 3, true, 0, 0));

    const std::vector<Event> got = pump(id);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0].kind, EventKind::mouse_enter);
    EXPECT_EQ(got[1].kind, EventKind::mouse_move);
    EXPECT_EQ(got[1].x, 100);
    EXPECT_EQ(got[1].y, 200);
    EXPECT_EQ(got[2].kind, EventKind::button_down);
    EXPECT_EQ(got[2].key, 1);
    EXPECT_EQ(got[2].clicks, 1);
    EXPECT_EQ(got[3].kind, EventKind::button_up);
    EXPECT_EQ(got[4].kind, EventKind::button_down);
    EXPECT_EQ(got[4].clicks, 2);
    EXPECT_EQ(got[5].key, 2);
    EXPECT_EQ(got[5].x, 1);
    EXPECT_EQ(got[5].y, 2);
    EXPECT_EQ(got[6].kind, EventKind::button_up);
    EXPECT_EQ(got[6].key, 4);
    EXPECT_EQ(got[7].kind, EventKind::wheel);
    EXPECT_EQ(got[7].wheel, 120);
    EXPECT_EQ(got[7].x, 100);
    EXPECT_EQ(got[8].wheel, -240);
    EXPECT_EQ(got[9].kind, EventKind::mouse_leave);
}

TEST_F(SdlWindowTest, WindowEventsAndQuitThroughThePump)
{
    auto w = open();
    ASSERT_TRUE(w);
    const std::uint32_t id = synthetic_id(*w);
    for (EventKind k : {EventKind::focus_lost, EventKind::focus_gained, EventKind::minimised,
                        EventKind::restored, EventKind::close})
        ASSERT_TRUE(inject::window_event(id, k));
    ASSERT_TRUE(inject::window_event(id, EventKind::resized, 640, 480));
    EXPECT_FALSE(inject::window_event(id, EventKind::key_down));
    ASSERT_TRUE(inject::quit());
    ASSERT_TRUE(inject::key(id, 0x42, true));

    // The pump stops at the quit; what follows it stays queued for the next run.
    std::vector<Event> got = pump(id);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].kind, EventKind::focus_lost);
    EXPECT_EQ(got[1].kind, EventKind::focus_gained);
    EXPECT_EQ(got[2].kind, EventKind::minimised);
    EXPECT_EQ(got[3].kind, EventKind::restored);
    EXPECT_EQ(got[4].kind, EventKind::close);
    EXPECT_EQ(got[5].kind, EventKind::resized);
    EXPECT_EQ(got[5].width, 640);
    EXPECT_EQ(got[5].height, 480);
    EXPECT_EQ(got[6].kind, EventKind::quit);
    EXPECT_EQ(got[6].window_id, 0u);

    got = pump(id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, EventKind::key_down);
    EXPECT_EQ(got[0].key, 0x42);
    // A close request closes nothing.
    EXPECT_TRUE(w->is_visible());
}

TEST_F(SdlWindowTest, FullScreenTakesTheDesktopSizeAndGivesTheWindowBack)
{
    auto w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->set_fullscreen(false)); // already windowed: nothing happens
    EXPECT_EQ(w->client_width(), 1024);

    ASSERT_TRUE(w->set_fullscreen(true));
    EXPECT_TRUE(w->is_fullscreen());
    EXPECT_EQ(w->client_width(), 1280);
    EXPECT_EQ(w->client_height(), 1024);
    bool resized = false;
    const auto resize_heard = [](const std::vector<Event>& events) {
        return std::any_of(events.begin(), events.end(), [](const Event& e) { return e.kind == EventKind::resized; });
    };
    for (const Event& e : settle_until(resize_heard)) {
        if (e.kind == EventKind::resized) {
            resized = true;
            EXPECT_EQ(e.width, 1280);
            EXPECT_EQ(e.height, 1024);
            EXPECT_EQ(e.window_id, w->id());
        }
    }
    EXPECT_TRUE(resized);
    // The desktop mode is untouched: no video-mode switch.
    DisplayMode mode;
    ASSERT_TRUE(desktop_display_mode(mode));
    EXPECT_EQ(mode.width, 1280u);
    EXPECT_EQ(mode.height, 1024u);

    ASSERT_TRUE(w->set_fullscreen(false));
    EXPECT_FALSE(w->is_fullscreen());
    settle_until([&](const std::vector<Event>&) { return w->client_width() == 1024; });
    EXPECT_EQ(w->client_width(), 1024);
    EXPECT_EQ(w->client_height(), 768);
}

TEST_F(SdlWindowTest, CreatedInFullScreen)
{
    auto w = open(true);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->is_fullscreen());
    EXPECT_EQ(w->client_width(), 1280);
    EXPECT_EQ(w->client_height(), 1024);
    // A size set in full screen is the size the window gets back.
    w->set_client_size(800, 600);
    ASSERT_TRUE(w->set_fullscreen(false));
    settle_until([&](const std::vector<Event>&) { return w->client_width() == 800; });
    EXPECT_EQ(w->client_width(), 800);
    EXPECT_EQ(w->client_height(), 600);
}

TEST_F(SdlWindowTest, DesktopModeAndModeList)
{
    // Works with no window: video runs for the call only.
    DisplayMode mode;
    ASSERT_TRUE(desktop_display_mode(mode)) << last_error();
    EXPECT_FALSE(video_running());
    EXPECT_EQ(mode.width, 1280u);
    EXPECT_EQ(mode.height, 1024u);
    EXPECT_EQ(mode.bits_per_pixel, 32u);

    const std::vector<DisplayMode> modes = display_modes();
    ASSERT_FALSE(modes.empty());
    bool found = false;
    for (const DisplayMode& m : modes)
        found = found || (m.width == mode.width && m.height == mode.height &&
                          m.bits_per_pixel == mode.bits_per_pixel);
    EXPECT_TRUE(found);
}

TEST_F(SdlWindowTest, ClipboardRoundTrip)
{
    EXPECT_FALSE(set_clipboard_text("no video"));
    EXPECT_EQ(clipboard_text(), "");

    auto w = open();
    ASSERT_TRUE(w);
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e, line 1\nline 2 \xE2\x82\xAC";
    ASSERT_TRUE(set_clipboard_text(text)) << last_error();
    EXPECT_EQ(clipboard_text(), text);
    ASSERT_TRUE(set_clipboard_text(""));
    EXPECT_EQ(clipboard_text(), "");
}

TEST_F(SdlWindowTest, CursorsFromPixels)
{
    // A 32 × 32 arrow-ish cursor: opaque black triangle, transparent elsewhere.
    std::vector<std::uint8_t> pixels(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x <= y; ++x)
            pixels[(y * 32 + x) * 4 + 3] = 255;

    // Not even video needs to run for a bad one to be refused.
    EXPECT_EQ(Cursor::from_rgba(32, 32, pixels.data(), 32, 0), nullptr);
    EXPECT_EQ(Cursor::from_rgba(32, 32, pixels.data(), -1, 0), nullptr);
    EXPECT_EQ(Cursor::from_rgba(0, 32, pixels.data(), 0, 0), nullptr);
    EXPECT_EQ(Cursor::from_rgba(32, 32, nullptr, 0, 0), nullptr);
    EXPECT_EQ(Cursor::from_rgba(5000, 5000, pixels.data(), 0, 0), nullptr);

    auto w = open();
    ASSERT_TRUE(w);
    auto cursor = Cursor::from_rgba(32, 32, pixels.data(), 3, 4);
    ASSERT_NE(cursor, nullptr) << last_error();
    auto arrow = Cursor::arrow();
    ASSERT_NE(arrow, nullptr) << last_error();

    set_cursor(cursor.get());
    EXPECT_TRUE(cursor_shown());
    set_cursor(nullptr);
    EXPECT_FALSE(cursor_shown());
    set_cursor(arrow.get());
    EXPECT_TRUE(cursor_shown());
    show_cursor(false);
    EXPECT_FALSE(cursor_shown());
    show_cursor(true);
    EXPECT_TRUE(cursor_shown());

    // Destroying the cursor in use falls back to the default one.
    arrow.reset();
    EXPECT_TRUE(cursor_shown());
    set_cursor(cursor.get());

    // A cursor outlives the window that was there when it was made.
    w.reset();
    EXPECT_TRUE(video_running());
    cursor.reset();
}

TEST_F(SdlWindowTest, CursorPositionInClientPixels)
{
    auto w = open();
    ASSERT_TRUE(w);
    w->set_cursor_position(10, 20);
    int x = 0, y = 0;
    ASSERT_TRUE(w->cursor_position(x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // Outside the client area the position is still told, relative to the client area.
    SDL_WarpMouseGlobal(5, 6);
    ASSERT_TRUE(w->cursor_position(x, y));
    EXPECT_EQ(x, 5 - 128);
    EXPECT_EQ(y, 6 - 128);
    EXPECT_FALSE(is_key_down(vk::mouse_left));
    EXPECT_FALSE(is_key_down(0x41));
    // Capture asks for the keyboard focus; without it capture fails and release is harmless.
    if (w->is_active()) {
        EXPECT_TRUE(w->capture_mouse()) << last_error();
    }
    w->release_mouse();
}

TEST_F(SdlWindowTest, NoVideoNoEvents)
{
    EventRecorder rec;
    EXPECT_EQ(poll_events(rec), 0);
    EXPECT_FALSE(inject::quit());
    EXPECT_FALSE(is_key_down(0x41));
}

} // namespace
} // namespace tev::sdl
