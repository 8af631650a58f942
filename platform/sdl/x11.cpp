// Full screen where no window manager acts on SDL's request (a bare X server): the window covers
// the display by itself. Kept apart because Xlib's names clash with ours.
#include "platform/sdl/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <map>

#include "platform/sdl/window.h"

namespace tev::sdl::detail {
namespace {

void (*g_display_lost)() = nullptr;
// SDL's connection, known once a window of ours exists; valid while video runs.
Display* g_display = nullptr;

// X ids of our windows and their SDL ids.
std::map<unsigned long, std::uint32_t>& windows()
{
    static std::map<unsigned long, std::uint32_t> map;
    return map;
}

int on_x_error(Display* display, XErrorEvent* e)
{
    char text[256] = {};
    XGetErrorText(display, e->error_code, text, sizeof text);
    SDL_SetError("X error: %s (request %d, resource 0x%lx)", text, int(e->request_code), e->resourceid);
    return 0;
}

// Xlib ends the process when this returns: the handler decides how.
int on_x_io_error(Display*)
{
    if (g_display_lost)
        g_display_lost();
    std::fputs("the connection to the X display was lost\n", stderr);
    _exit(1);
}

// The X side of an SDL window; false on other drivers.
bool x11_info(SDL_Window* window, SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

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
    if (!x11_info(window, info))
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

void handle_x11_errors()
{
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
}

void watch_x11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0)
        return;
    handle_x11_errors();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void note_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!x11_info(window, info))
        return;
    g_display = info.info.x11.display;
    windows()[info.info.x11.window] = SDL_GetWindowID(window);
}

void forget_display()
{
    g_display = nullptr;
    windows().clear();
}

void sync_x11()
{
    if (g_display && SDL_WasInit(SDL_INIT_VIDEO) != 0)
        XSync(g_display, False);
}

void forget_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (x11_info(window, info))
        windows().erase(info.info.x11.window);
}

std::uint32_t destroyed_window(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != DestroyNotify)
        return 0;
    const auto it = windows().find(x.xdestroywindow.window);
    return it == windows().end() ? 0 : it->second;
}

} // namespace tev::sdl::detail

namespace tev::sdl {

void set_display_lost_handler(void (*handler)())
{
    detail::g_display_lost = handler;
}

} // namespace tev::sdl
