/*
 * Builds SDL events from engine terms and puts them on SDL's queue, where poll_events later takes
 * them. Each function fills a zeroed record and hands it to push, which refuses while video is
 * down; long text takes several records. Key numbers and modifiers go through the reverse of the
 * tables the translation reads. SDL's own keyboard and mouse state stays as it was, so is_key_down
 * does not see injected input.
 */
#include "platform/sdl/inject.h"

#include <SDL.h>

#include "platform/os/utf8.h"
#include "platform/sdl/translate.h"

namespace tev::sdl::inject {
namespace {

// SDL_PushEvent gives 0 when an event filter drops the event and a negative value on an error;
// both count as refused.
bool push(SDL_Event& e)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        SDL_SetError("video is not running");
        return false;
    }
    return SDL_PushEvent(&e) == 1;
}

// The bit a modifier key stands for, by side. Caps Lock and Num Lock give 0, so their bits come
// from the caller's modifiers alone.
Uint16 own_mod(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    case SDL_SCANCODE_LGUI: return KMOD_LGUI;
    case SDL_SCANCODE_RGUI: return KMOD_RGUI;
    default: return 0;
    }
}

} // namespace

bool key(std::uint32_t window_id, int vk, bool down, std::uint32_t modifiers, bool repeat)
{
    std::int32_t keycode = 0;
    int scancode = 0;
    if (!detail::sdl_from_vk(vk, keycode, scancode)) {
        SDL_SetError("no key gives virtual key 0x%X", vk);
        return false;
    }
    Uint16 mod = detail::sdl_mod_from_modifiers(modifiers);
    // The modifiers of a key event already include the change that key makes: left Alt down with
    // modifiers 0 carries KMOD_LALT, and its key-up loses that bit even if mod_alt was passed. The
    // translator reads its Alt state from here, so a bit left on would go on dropping text.
    if (const Uint16 own = own_mod(scancode)) {
        if (down)
            mod |= own;
        else
            mod &= static_cast<Uint16>(~own);
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.sym = keycode;
    e.key.keysym.mod = mod;
    return push(e);
}

bool text(std::uint32_t window_id, const std::string& utf8)
{
    // One byte stays for the final zero, which the zeroed record supplies. With SDL's 32-byte
    // field 31 bytes fit, so eleven three-byte characters go out as ten and one.
    const std::size_t limit = sizeof(SDL_TextInputEvent::text) - 1;
    std::size_t start = 0;
    while (start < utf8.size()) {
        // Whole code points only, as many as fit.
        std::size_t end = start;
        // A code point takes four bytes at most, well under the limit, so every pass moves end
        // forward and the outer loop ends.
        while (end < utf8.size()) {
            std::size_t next = end;
            os::decode_utf8(utf8, next);
            if (next - start > limit)
                break;
            end = next;
        }
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id;
        SDL_memcpy(e.text.text, utf8.data() + start, end - start);
        // Pieces queued before a refusal stay queued. Empty text queues nothing and returns true.
        if (!push(e))
            return false;
        start = end;
    }
    return true;
}

bool button(std::uint32_t window_id, int key, bool down, int x, int y, int clicks)
{
    Uint8 b;
    switch (key) {
    case vk::mouse_left: b = SDL_BUTTON_LEFT; break;
    case vk::mouse_right: b = SDL_BUTTON_RIGHT; break;
    case vk::mouse_middle: b = SDL_BUTTON_MIDDLE; break;
    default: SDL_SetError("no mouse button is key %d", key); return false;
    }
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id;
    e.button.button = b;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // SDL keeps the count in one byte: 300 goes in as 255 instead of wrapping to 44.
    e.button.clicks = static_cast<Uint8>(clicks < 0 ? 0 : clicks > 255 ? 255 : clicks);
    e.button.x = x;
    e.button.y = y;
    return push(e);
}

bool wheel(std::uint32_t window_id, int notches, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window_id;
    e.wheel.y = notches;
    e.wheel.preciseY = static_cast<float>(notches);
    // The normal direction keeps the translator from turning the sign: 2 notches arrive as a wheel
    // value of 240.
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return push(e);
}

bool motion(std::uint32_t window_id, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id;
    e.motion.x = x;
    e.motion.y = y;
    return push(e);
}

bool window_event(std::uint32_t window_id, EventKind kind, int width, int height)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id;
    switch (kind) {
    case EventKind::mouse_enter: e.window.event = SDL_WINDOWEVENT_ENTER; break;
    case EventKind::mouse_leave: e.window.event = SDL_WINDOWEVENT_LEAVE; break;
    case EventKind::resized:
        // The translator answers to SIZE_CHANGED and ignores RESIZED, so only this one gives a
        // resized record.
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = width;
        e.window.data2 = height;
        break;
    case EventKind::close: e.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case EventKind::focus_gained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case EventKind::focus_lost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case EventKind::minimised: e.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
    case EventKind::restored: e.window.event = SDL_WINDOWEVENT_RESTORED; break;
    case EventKind::shown: e.window.event = SDL_WINDOWEVENT_SHOWN; break;
    case EventKind::hidden: e.window.event = SDL_WINDOWEVENT_HIDDEN; break;
    case EventKind::exposed: e.window.event = SDL_WINDOWEVENT_EXPOSED; break;
    default: SDL_SetError("not a window event"); return false;
    }
    return push(e);
}

bool quit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    return push(e);
}

} // namespace tev::sdl::inject
