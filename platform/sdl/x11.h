#pragma once

struct SDL_Window;

namespace tev::sdl::detail {

// After SDL has made the window full screen: on X11 without a window manager nobody resizes it,
// so move and size it over its display here. Does nothing elsewhere.
void cover_display_without_wm(SDL_Window* window);

} // namespace tev::sdl::detail
