#pragma once

// The window and input layer over SDL2: the video subsystem, display modes, the clipboard, the
// main window, hardware cursors and the mouse. Only our own types appear here; the engine's window
// service builds its modes, signals and design coordinates on top.
//
// Everything runs on the main thread. Only the video subsystem is ever initialised (never
// joystick or game controller). init_video sets three hints first: SDL installs no signal
// handlers (platform/os owns SIGINT/SIGTERM), closing the last window gives only a close event and
// no quit, and the mouse is captured only when asked for. They take effect only when this layer is
// the first to start video, so the window comes before the GL device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tev::sdl {

// The text of the last SDL failure, for the "error" channel.
std::string last_error();

// Reference-counted start and stop of SDL's video subsystem. Every Window and Cursor holds a
// reference of its own, so they may outlive any other user of video.
bool init_video();
void quit_video();
bool video_running();
// The name of the video driver in use ("x11", "offscreen", ...), empty while video is down.
std::string video_driver();

// True when video runs on a driver that shows nothing (offscreen, dummy) that the user did not
// choose in SDL_VIDEODRIVER: SDL falls back to one when there is no display, and a program that
// renders to nowhere would only look hung.
bool video_shows_nothing();

// Called when the connection to the X display is lost, before the process ends with exit code 1
// (Xlib allows nothing else: every later call on the connection would fail). The handler must not
// touch the display; it may release what other processes wait for and end the process itself.
void set_display_lost_handler(void (*handler)());

// Holds one video reference for its lifetime; ok() tells whether it was taken.
class VideoSession {
public:
    VideoSession() : m_ok(init_video()) {}
    ~VideoSession()
    {
        if (m_ok)
            quit_video();
    }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 32 for the usual X8R8G8B8 desktop (the bytes of a pixel × 8, as Windows counts it).
    std::uint32_t bits_per_pixel = 0;
    std::uint32_t refresh_rate = 0; // Hz, 0 when unknown
};

// The current mode of the primary display. Takes a video reference for the call when video is
// not running. False (mode untouched) on failure.
bool desktop_display_mode(DisplayMode& mode);
// Every mode of the primary display in SDL's order; empty on failure.
std::vector<DisplayMode> display_modes();

// Clipboard text, UTF-8. The clipboard belongs to the video subsystem: text set while no window or
// session holds video is lost when it stops. Without video, set fails and get gives "".
bool set_clipboard_text(const std::string& text);
std::string clipboard_text();

// True while the key with this Windows virtual-key number is held (mouse keys 1, 2 and 4 read the
// mouse buttons). False while video is down.
bool is_key_down(int vk);

// Pixel format of an OpenGL window. On X11 the visual is chosen when the window is created, so the
// GL device can only get what the window was made with.
struct GlFormat {
    int red = 8;
    int green = 8;
    int blue = 8;
    int alpha = 0; // the back buffer has no alpha channel
    int depth = 0;
    int stencil = 0;
    bool double_buffer = true;
};

// A window position that centres the window on the primary display.
inline constexpr int position_centered = -0x7FFF0000;

struct WindowDesc {
    std::string title;
    int width = 1024; // client size in a window; full screen takes the desktop's size
    int height = 768;
    int x = position_centered;
    int y = position_centered;
    bool fullscreen = false; // desktop full screen
    bool resizable = false;
    bool visible = true;
    bool opengl = true; // required for a GL context on the window
    GlFormat gl;
};

class Window {
public:
    // Nullptr on failure (last_error() tells why).
    static std::unique_ptr<Window> create(const WindowDesc& desc);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The id that events carry in Event::window_id.
    std::uint32_t id() const { return m_id; }
    // The SDL_Window* for the GL device (SDL_GL_CreateContext, SDL_GL_SwapWindow,
    // SDL_GL_GetDrawableSize). Valid for the Window's lifetime.
    void* sdl_window() const { return m_window; }

    void show();
    void hide();
    void minimise();
    void restore();
    void raise();
    void set_title(const std::string& title);
    // Width × height pixels, 4 bytes each in the order R, G, B, A.
    bool set_icon(int width, int height, const std::uint8_t* rgba);

    int client_width() const;
    int client_height() const;
    void set_client_size(int width, int height);
    // Top-left of the client area in desktop pixels.
    void position(int& x, int& y) const;
    void set_position(int x, int y); // position_centered allowed per coordinate

    bool is_minimised() const;
    // Shown and not minimised.
    bool is_visible() const;
    // Holds the keyboard focus.
    bool is_active() const;

    // Desktop full screen (never a video-mode switch). Leaving it gives back the client size and
    // position the window had before. Also works on an X server without a window manager.
    bool set_fullscreen(bool on);
    bool is_fullscreen() const;

    // The mouse in client pixels, read from the desktop pointer, so it may lie outside the client
    // area. False when it cannot be read.
    bool cursor_position(int& x, int& y) const;
    void set_cursor_position(int x, int y);
    // Mouse capture: events keep coming while the mouse is outside. Capture fails when no window
    // of ours has the keyboard focus.
    bool capture_mouse();
    void release_mouse();

private:
    Window() = default;

    void* m_window = nullptr;
    std::uint32_t m_id = 0;
    // Where the window goes when it leaves full screen.
    int m_windowed_x = position_centered;
    int m_windowed_y = position_centered;
    int m_windowed_width = 0;
    int m_windowed_height = 0;
};

// A hardware cursor.
class Cursor {
public:
    // Width × height pixels of R, G, B, A bytes; the hot spot must lie inside. Nullptr on failure.
    static std::unique_ptr<Cursor> from_rgba(int width, int height, const std::uint8_t* rgba,
                                             int hot_x, int hot_y);
    // The system arrow.
    static std::unique_ptr<Cursor> arrow();
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

private:
    Cursor() = default;
    friend void set_cursor(const Cursor*);

    void* m_cursor = nullptr;
};

// Shows this cursor over our windows; nullptr hides the cursor. A cursor still set when it is
// destroyed is replaced by the system's default.
void set_cursor(const Cursor* cursor);
void show_cursor(bool shown);
bool cursor_shown();

} // namespace tev::sdl
