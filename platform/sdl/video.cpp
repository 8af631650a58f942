/*
 * Starts and stops SDL's video subsystem and answers questions about displays, the clipboard and
 * held keys. SDL counts the starts, so each successful init_video needs its own quit_video, and
 * the display is forgotten only after the last. Display queries go through a VideoSession and give
 * up when it is not ok. Clipboard and key queries start nothing and give false or an empty string
 * while video is down.
 */
#include "platform/sdl/window.h"

#include <SDL.h>

#include "platform/sdl/translate.h"
#include "platform/sdl/x11.h"

namespace tev::sdl {
namespace {

DisplayMode to_mode(const SDL_DisplayMode& m)
{
    DisplayMode out;
    out.width = static_cast<std::uint32_t>(m.w);
    out.height = static_cast<std::uint32_t>(m.h);
    // Windows counts an X8R8G8B8 desktop as 32 bits; SDL's bit count would say 24.
    const int bytes = SDL_BYTESPERPIXEL(m.format);
    // Formats smaller than a byte a pixel have a byte count of 0, so their bit count stands in. A
    // 15-bit mode takes 2 bytes and counts as 16.
    out.bits_per_pixel = static_cast<std::uint32_t>(bytes > 0 ? bytes * 8 : SDL_BITSPERPIXEL(m.format));
    out.refresh_rate = m.refresh_rate > 0 ? static_cast<std::uint32_t>(m.refresh_rate) : 0;
    return out;
}

} // namespace

std::string last_error()
{
    return SDL_GetError();
}

bool init_video()
{
    // Normal priority: an environment variable of the same name still wins.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Otherwise closing the last window would also queue SDL_QUIT, and poll_events stops at that.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        detail::handle_x11_errors();
    // Xvfb now and then hangs up on a new connection before answering it; a second try gets
    // through. A display that is not there fails every try at once.
    for (int attempt = 0;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            detail::watch_x11();
            return true;
        }
        // Five tries in all, with four waits of 5 ms between them.
        if (attempt == 4)
            return false;
        SDL_Delay(5);
    }
}

void quit_video()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    // Comes before the quit, which may close the display connection.
    detail::sync_x11();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Video is still up here when another start has not been matched yet; the display must then
    // stay known.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        detail::forget_display();
}

bool video_running()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

std::string video_driver()
{
    const char* name = video_running() ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

bool video_shows_nothing()
{
    // A driver named in the environment gives false even if it is "dummy"; only one SDL picked by
    // itself can give true.
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen)
        return false;
    const std::string driver = video_driver();
    return driver == "offscreen" || driver == "dummy";
}

bool desktop_display_mode(DisplayMode& mode)
{
    VideoSession video;
    if (!video.ok())
        return false;
    // Display 0 only. mode is written on success alone.
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0)
        return false;
    mode = to_mode(m);
    return true;
}

std::vector<DisplayMode> display_modes()
{
    std::vector<DisplayMode> modes;
    VideoSession video;
    if (!video.ok())
        return modes;
    const int count = SDL_GetNumDisplayModes(0);
    // A negative count, SDL's sign of an error, skips the loop and gives an empty list.
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            modes.push_back(to_mode(m));
    }
    return modes;
}

bool set_clipboard_text(const std::string& text)
{
    if (!video_running()) {
        SDL_SetError("the clipboard needs the video subsystem");
        return false;
    }
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string clipboard_text()
{
    if (!video_running())
        return {};
    char* text = SDL_GetClipboardText(); // "" when there is none, never null in practice
    std::string out = text ? text : "";
    // SDL allocated this copy, so it goes back through SDL_free, after out has taken its
    // characters.
    SDL_free(text);
    return out;
}

bool is_key_down(int vk)
{
    if (!video_running())
        return false;
    if (vk == vk::mouse_left || vk == vk::mouse_right || vk == vk::mouse_middle) {
        // Asks for the global state, so a button pressed outside our windows counts too.
        const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        const int button = vk == vk::mouse_left    ? SDL_BUTTON_LEFT
                           : vk == vk::mouse_right ? SDL_BUTTON_RIGHT
                                                   : SDL_BUTTON_MIDDLE;
        return (buttons & SDL_BUTTON(button)) != 0;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // vk_from_sdl folds both sides into 0x10..0x12, so the search below would never find these;
    // the side's scan code is read directly.
    if (vk >= 0xA0 && vk <= 0xA5) { // one side of shift, control or Alt
        std::int32_t keycode = 0;
        int scancode = 0;
        return detail::sdl_from_vk(vk, keycode, scancode) && scancode < count && state[scancode];
    }
    // Held keys go through the same translation as events, so layout and Num Lock count: with Num
    // Lock off, a held keypad 7 answers to 0x24 and not to 0x67.
    const auto mod = static_cast<std::uint16_t>(SDL_GetModState());
    for (int sc = 1; sc < count; ++sc) {
        if (state[sc] &&
            detail::vk_from_sdl(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)), sc, mod) == vk)
            return true;
    }
    return false;
}

} // namespace tev::sdl
