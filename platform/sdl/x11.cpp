// Full screen where no window manager acts on SDL's request (a bare X server): the window covers
// the display by itself. Kept apart because Xlib's names clash with ours.
#include "platform/sdl/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tev::sdl::detail {
namespace {

// An EWMH window manager announces itself on the root window.
bool has_window_manager(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int result = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    const bool found = result == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace

void cover_display_without_wm(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    if (has_window_manager(display))
        return;
    SDL_Rect bounds;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0)
        return;
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y,
                      static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
    XRaiseWindow(display, info.info.x11.window);
    XSync(display, False);
}

} // namespace tev::sdl::detail
