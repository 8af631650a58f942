#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace tev::sdl::detail {

// Once video runs on X11: X protocol errors are kept for last_error() instead of ending the
// process (a window destroyed from outside makes SDL's later calls on it fail), a lost connection
// calls the display-lost handler, and X events come as SDL_SYSWMEVENTs so a window's destruction
// can be seen. Does nothing on other drivers.
void watch_x11();
// Before SDL starts video: SDL keeps the handler it finds and puts it back when it closes the
// display, which runs the close hooks of the GL library (errors of a window destroyed from outside
// arrive there too). Without this, Xlib's own handler would be back for them and end the process.
void handle_x11_errors();
// Our window's X id, so that its destruction is recognised; forget it when SDL destroys it.
void note_window(SDL_Window* window);
void forget_window(SDL_Window* window);
// Before video stops: the errors still on their way (a window destroyed from outside and then by
// SDL) are taken while our handler is in place; SDL puts Xlib's, which ends the process, back when
// it closes the display.
void sync_x11();
// After video has stopped: the connection is gone.
void forget_display();
// The SDL id of our window an SDL_SYSWMEVENT reports destroyed, else 0.
std::uint32_t destroyed_window(const SDL_Event& event);

// After SDL has made the window full screen: on X11 without a window manager nobody resizes it,
// so move and size it over its display here. Does nothing elsewhere.
void cover_display_without_wm(SDL_Window* window);

} // namespace tev::sdl::detail
