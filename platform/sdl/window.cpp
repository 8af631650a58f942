/*
 * Wraps SDL2 windows and hardware cursors in owning objects. Each Window or Cursor holds one
 * reference on the video subsystem: its factory takes it with init_video, gives it back if a later
 * step fails, and otherwise leaves it to the destructor, which returns it once the SDL object is
 * gone. Handles are kept as void* and cast back here, so the header needs no SDL. The window
 * remembers a windowed rectangle for leaving full screen, and the detail functions size it over
 * the display where no window manager does. The free cursor functions act only while video runs.
 */
#include "platform/sdl/window.h"

#include <SDL.h>

#include "platform/sdl/x11.h"

namespace tev::sdl {
namespace {

SDL_Window* win(void* w)
{
    return static_cast<SDL_Window*>(w);
}

// Translates one coordinate at a time, so the two may be mixed: (position_centered, 40) becomes
// (SDL_WINDOWPOS_CENTERED, 40).
int sdl_position(int p)
{
    return p == position_centered ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : p;
}

// Icons and cursors: sizes far beyond any real one are refused before SDL sees the pixels.
constexpr int max_image_side = 1024;

// Sides from 1 to 1024 pass, 1025 does not, which also keeps the row size width * 4 at 4096 bytes
// or less. A refusal sets SDL's error text, so callers can simply return failure.
bool image_ok(int width, int height, const std::uint8_t* rgba)
{
    if (!rgba || width <= 0 || height <= 0 || width > max_image_side || height > max_image_side) {
        SDL_SetError("bad image size %dx%d", width, height);
        return false;
    }
    return true;
}

// The surface borrows the pixels, so rgba must outlive it and hold width * 4 * height bytes: a
// 32x32 image has rows of 128 bytes, 4096 in all. RGBA32 means R, G, B, A in memory order on
// either endianness.
SDL_Surface* wrap_rgba(int width, int height, const std::uint8_t* rgba)
{
    // SDL only reads the pixels (icons and cursors are copied), so the const_cast is safe.
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32,
                                              width * 4, SDL_PIXELFORMAT_RGBA32);
}

} // namespace

std::unique_ptr<Window> Window::create(const WindowDesc& desc)
{
    // Checked before init_video, so this exit has no video reference to give back.
    if (desc.width <= 0 || desc.height <= 0) {
        SDL_SetError("bad window size %dx%d", desc.width, desc.height);
        return nullptr;
    }
    if (!init_video())
        return nullptr;
    Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // These attributes are SDL-wide state read by SDL_CreateWindow, so they must be set before
    // that call.
    if (desc.opengl) {
        // The X11 visual is fixed here, before any GL context exists.
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, desc.gl.red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, desc.gl.green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, desc.gl.blue);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, desc.gl.alpha);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, desc.gl.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, desc.gl.stencil);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, desc.gl.double_buffer ? 1 : 0);
        flags |= SDL_WINDOW_OPENGL;
    }
    if (desc.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* w = SDL_CreateWindow(desc.title.c_str(), sdl_position(desc.x), sdl_position(desc.y),
                                     desc.width, desc.height, flags);
    if (!w) {
        quit_video();
        return nullptr;
    }
    // The constructor is private, which rules out make_unique. Once m_window is set, the
    // destructor answers for both the SDL window and the video reference.
    std::unique_ptr<Window> out(new Window);
    out->m_window = w;
    out->m_id = SDL_GetWindowID(w);
    // A window created in full screen has no earlier windowed rectangle, so the requested one is
    // what set_fullscreen(false) goes back to.
    out->m_windowed_x = desc.x;
    out->m_windowed_y = desc.y;
    out->m_windowed_width = desc.width;
    out->m_windowed_height = desc.height;
    // A hidden window is left alone here; show() covers the display when it appears.
    if (desc.fullscreen && desc.visible)
        detail::cover_display_without_wm(w);
    detail::note_window(w);
    return out;
}

Window::~Window()
{
    // The order matters: forget_window asks SDL for the window's X id, so the window must still
    // exist, and video must still run while it is destroyed.
    detail::forget_window(win(m_window));
    SDL_DestroyWindow(win(m_window));
    quit_video();
}

void Window::show()
{
    SDL_ShowWindow(win(m_window));
    if (is_fullscreen())
        detail::cover_display_without_wm(win(m_window));
}

void Window::hide()
{
    SDL_HideWindow(win(m_window));
}

void Window::minimise()
{
    SDL_MinimizeWindow(win(m_window));
}

void Window::restore()
{
    SDL_RestoreWindow(win(m_window));
}

void Window::raise()
{
    SDL_RaiseWindow(win(m_window));
}

void Window::set_title(const std::string& title)
{
    SDL_SetWindowTitle(win(m_window), title.c_str());
}

bool Window::set_icon(int width, int height, const std::uint8_t* rgba)
{
    if (!image_ok(width, height, rgba))
        return false;
    SDL_Surface* surface = wrap_rgba(width, height, rgba);
    if (!surface)
        return false;
    SDL_SetWindowIcon(win(m_window), surface);
    SDL_FreeSurface(surface);
    return true;
}

int Window::client_width() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(win(m_window), &w, &h);
    return w;
}

int Window::client_height() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(win(m_window), &w, &h);
    return h;
}

void Window::set_client_size(int width, int height)
{
    // Also keeps the saved size positive, which set_fullscreen requires before it restores it.
    if (width <= 0 || height <= 0)
        return;
    if (is_fullscreen()) {
        // SDL keeps it for leaving full screen; so do we.
        m_windowed_width = width;
        m_windowed_height = height;
    }
    SDL_SetWindowSize(win(m_window), width, height);
}

void Window::position(int& x, int& y) const
{
    SDL_GetWindowPosition(win(m_window), &x, &y);
}

void Window::set_position(int x, int y)
{
    // Saved untranslated, so position_centered survives until set_fullscreen passes it through
    // sdl_position.
    if (is_fullscreen()) {
        m_windowed_x = x;
        m_windowed_y = y;
    }
    SDL_SetWindowPosition(win(m_window), sdl_position(x), sdl_position(y));
}

bool Window::is_minimised() const
{
    return (SDL_GetWindowFlags(win(m_window)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::is_visible() const
{
    const Uint32 f = SDL_GetWindowFlags(win(m_window));
    return (f & SDL_WINDOW_SHOWN) && !(f & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

bool Window::is_active() const
{
    return (SDL_GetWindowFlags(win(m_window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Window::set_fullscreen(bool on)
{
    // Besides saving work, this protects the saved rectangle: a second call with true would
    // overwrite it with the full-screen size.
    if (on == is_fullscreen())
        return true;
    SDL_Window* w = win(m_window);
    if (on) {
        // Read before the switch, while SDL still reports the windowed values, such as 800x600 at
        // (100, 50).
        SDL_GetWindowSize(w, &m_windowed_width, &m_windowed_height);
        SDL_GetWindowPosition(w, &m_windowed_x, &m_windowed_y);
    }
    if (SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    if (on) {
        detail::cover_display_without_wm(w);
    } else if (m_windowed_width > 0 && m_windowed_height > 0) {
        // A window manager restores these itself; without one nobody would.
        SDL_SetWindowSize(w, m_windowed_width, m_windowed_height);
        SDL_SetWindowPosition(w, sdl_position(m_windowed_x), sdl_position(m_windowed_y));
    }
    return true;
}

bool Window::is_fullscreen() const
{
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test holds for desktop full screen.
    return (SDL_GetWindowFlags(win(m_window)) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Window::cursor_position(int& x, int& y) const
{
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(win(m_window), &wx, &wy);
    // With the pointer at (500, 300) and the client area at (520, 100), this gives (-20, 200),
    // left of the window.
    x = gx - wx;
    y = gy - wy;
    return true;
}

void Window::set_cursor_position(int x, int y)
{
    SDL_WarpMouseInWindow(win(m_window), x, y);
}

bool Window::capture_mouse()
{
    return SDL_CaptureMouse(SDL_TRUE) == 0;
}

void Window::release_mouse()
{
    SDL_CaptureMouse(SDL_FALSE);
}

std::unique_ptr<Cursor> Cursor::from_rgba(int width, int height, const std::uint8_t* rgba, int hot_x,
                                          int hot_y)
{
    if (!image_ok(width, height, rgba))
        return nullptr;
    // Valid hot spots run from 0 to side - 1: for 32x32, (31, 31) passes and (32, 0) is refused.
    if (hot_x < 0 || hot_y < 0 || hot_x >= width || hot_y >= height) {
        SDL_SetError("cursor hot spot (%d, %d) outside %dx%d", hot_x, hot_y, width, height);
        return nullptr;
    }
    if (!init_video())
        return nullptr;
    // Stays null whether the surface or the cursor fails, so one exit below returns the video
    // reference for both.
    SDL_Cursor* c = nullptr;
    if (SDL_Surface* surface = wrap_rgba(width, height, rgba)) {
        c = SDL_CreateColorCursor(surface, hot_x, hot_y);
        SDL_FreeSurface(surface);
    }
    if (!c) {
        quit_video();
        return nullptr;
    }
    std::unique_ptr<Cursor> out(new Cursor);
    out->m_cursor = c;
    return out;
}

std::unique_ptr<Cursor> Cursor::arrow()
{
    if (!init_video())
        return nullptr;
    SDL_Cursor* c = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (!c) {
        quit_video();
        return nullptr;
    }
    std::unique_ptr<Cursor> out(new Cursor);
    out->m_cursor = c;
    return out;
}

Cursor::~Cursor()
{
    // Freed while this object's video reference still keeps the subsystem up.
    SDL_FreeCursor(static_cast<SDL_Cursor*>(m_cursor));
    quit_video();
}

void set_cursor(const Cursor* cursor)
{
    if (!video_running())
        return;
    if (!cursor) {
        // Only hides: the cursor last set stays selected, so show_cursor(true) brings it back.
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor->m_cursor));
    SDL_ShowCursor(SDL_ENABLE);
}

void show_cursor(bool shown)
{
    if (video_running())
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool cursor_shown()
{
    // SDL_QUERY reads the state without changing it.
    return video_running() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

} // namespace tev::sdl
