#include "platform/sdl/events.h"

#include <SDL.h>

#include "platform/os/utf8.h"
#include "platform/sdl/translate.h"
#include "platform/sdl/x11.h"

namespace tev::sdl {
namespace detail {
namespace {

int mouse_key(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return vk::mouse_left;
    case SDL_BUTTON_RIGHT: return vk::mouse_right;
    case SDL_BUTTON_MIDDLE: return vk::mouse_middle;
    default: return 0; // the extra buttons have no key here
    }
}

void window_event(const SDL_WindowEvent& w, EventSink& sink, bool& alt)
{
    Event ev;
    ev.window_id = w.windowID;
    switch (w.event) {
    case SDL_WINDOWEVENT_SHOWN: ev.kind = EventKind::shown; break;
    case SDL_WINDOWEVENT_HIDDEN: ev.kind = EventKind::hidden; break;
    case SDL_WINDOWEVENT_EXPOSED: ev.kind = EventKind::exposed; break;
    // SIZE_CHANGED follows every resize, whoever made it; RESIZED only some.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        ev.kind = EventKind::resized;
        ev.width = w.data1;
        ev.height = w.data2;
        break;
    case SDL_WINDOWEVENT_MINIMIZED: ev.kind = EventKind::minimised; break;
    case SDL_WINDOWEVENT_RESTORED: ev.kind = EventKind::restored; break;
    case SDL_WINDOWEVENT_ENTER: ev.kind = EventKind::mouse_enter; break;
    case SDL_WINDOWEVENT_LEAVE: ev.kind = EventKind::mouse_leave; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: ev.kind = EventKind::focus_gained; break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The key-up of an Alt released elsewhere never reaches us.
        alt = false;
        ev.kind = EventKind::focus_lost;
        break;
    case SDL_WINDOWEVENT_CLOSE: ev.kind = EventKind::close; break;
    default: return;
    }
    sink.on_event(ev);
}

} // namespace

bool EventTranslator::translate(const SDL_Event& e, EventSink& sink)
{
    Event ev;
    switch (e.type) {
    case SDL_QUIT:
        ev.kind = EventKind::quit;
        sink.on_event(ev);
        return false;

    case SDL_WINDOWEVENT:
        window_event(e.window, sink, m_alt);
        return true;

    case SDL_SYSWMEVENT:
        if (const std::uint32_t id = destroyed_window(e)) {
            ev.kind = EventKind::destroyed;
            ev.window_id = id;
            sink.on_event(ev);
        }
        return true;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keysym& ks = e.key.keysym;
        m_alt = (ks.mod & KMOD_ALT) != 0;
        const int key = vk_from_sdl(ks.sym, ks.scancode, ks.mod);
        if (key == 0)
            return true;
        // The keys Windows gives to the system menu: anything with Alt held, Alt, F10.
        const bool sys = m_alt || key == vk::menu || key == vk::f10;
        if (sys)
            ev.kind = down ? EventKind::sys_key_down : EventKind::sys_key_up;
        else
            ev.kind = down ? EventKind::key_down : EventKind::key_up;
        ev.window_id = e.key.windowID;
        ev.key = key;
        ev.repeat = down && e.key.repeat != 0;
        ev.modifiers = modifiers_from_sdl(ks.mod);
        sink.on_event(ev);
        // SDL gives no text for these; Windows gives their control characters.
        if (down && !sys &&
            (key == vk::back || key == vk::tab || key == vk::enter || key == vk::escape)) {
            Event ch;
            ch.kind = EventKind::character;
            ch.window_id = e.key.windowID;
            ch.code_point = static_cast<char32_t>(key);
            ch.modifiers = ev.modifiers;
            sink.on_event(ch);
        }
        return true;
    }

    case SDL_TEXTINPUT: {
        // Alt+letter is a menu key, never typed text.
        if (m_alt)
            return true;
        const char* text = e.text.text;
        std::size_t size = 0;
        while (size < sizeof e.text.text && text[size] != '\0')
            ++size;
        std::size_t pos = 0;
        while (pos < size) {
            const char32_t cp = os::decode_utf8(std::string_view(text, size), pos);
            // Control characters come from their keys above.
            if (cp < 0x20 || cp == 0x7F)
                continue;
            Event ch;
            ch.kind = EventKind::character;
            ch.window_id = e.text.windowID;
            ch.code_point = cp;
            sink.on_event(ch);
        }
        return true;
    }

    case SDL_MOUSEMOTION:
        ev.kind = EventKind::mouse_move;
        ev.window_id = e.motion.windowID;
        ev.x = e.motion.x;
        ev.y = e.motion.y;
        sink.on_event(ev);
        return true;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int key = mouse_key(e.button.button);
        if (key == 0)
            return true;
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::button_down : EventKind::button_up;
        ev.window_id = e.button.windowID;
        ev.key = key;
        ev.clicks = e.button.clicks;
        ev.x = e.button.x;
        ev.y = e.button.y;
        sink.on_event(ev);
        return true;
    }

    case SDL_MOUSEWHEEL: {
        // Whole notches only; SDL adds up the fractions of smooth wheels into y itself.
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        if (notches == 0)
            return true;
        ev.kind = EventKind::wheel;
        ev.window_id = e.wheel.windowID;
        ev.wheel = notches * 120;
        ev.x = e.wheel.mouseX;
        ev.y = e.wheel.mouseY;
        sink.on_event(ev);
        return true;
    }

    default:
        return true;
    }
}

} // namespace detail

namespace {
detail::EventTranslator g_translator;
}

int poll_events(EventSink& sink)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return 0;
    // One pump a call. SDL_PollEvent would also queue and take back a marker event each call,
    // which costs as much again as reading the empty X connection.
    SDL_PumpEvents();
    int taken = 0;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        ++taken;
        if (!g_translator.translate(e, sink))
            break;
    }
    return taken;
}

void reset_input_state()
{
    g_translator.reset();
}

} // namespace tev::sdl
