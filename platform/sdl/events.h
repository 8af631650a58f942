#pragma once

// Input and window events as our own records, in Windows terms: keys are virtual-key numbers
// (letters 0x41..0x5A, digits 0x30..0x39, F1 0x70, Escape 0x1B, Enter 0x0D ...; both shift keys
// are 0x10, both control keys 0x11, both Alt keys 0x12), the mouse buttons left, right and middle
// are keys 1, 2 and 4, a wheel notch is 120.

#include <cstdint>
#include <vector>

namespace tev::sdl {

enum class EventKind : std::uint8_t {
    key_down,     // key, repeat, modifiers
    key_up,       // key, modifiers
    sys_key_down, // a key pressed while Alt is held, Alt itself, or F10
    sys_key_up,
    character,    // code_point
    button_down,  // key 1, 2 or 4; clicks (2 for a double click as SDL counts it); x, y
    button_up,    // key; clicks; x, y
    wheel,        // wheel: +120 per notch away from the user; x, y
    mouse_move,   // x, y in client pixels (outside the client area while captured)
    mouse_enter,
    mouse_leave,
    resized,      // width, height: the new client size
    close,        // the user asks to close the window; nothing is closed
    destroyed,    // the window was destroyed from outside (another X client); it shows nothing more
    focus_gained,
    focus_lost,
    minimised,
    restored,     // back from minimised or maximised
    shown,
    hidden,
    exposed,      // the window needs drawing
    quit,         // the application is asked to end (window_id 0)
};

// Modifier bits in Event::modifiers.
enum Modifier : std::uint32_t {
    mod_shift = 1,
    mod_ctrl = 2,
    mod_alt = 4,
    mod_gui = 8,
    mod_num_lock = 16,
    mod_caps_lock = 32,
};

struct Event {
    EventKind kind = EventKind::quit;
    std::uint32_t window_id = 0;
    int key = 0;
    bool repeat = false;
    int clicks = 0;
    char32_t code_point = 0;
    int wheel = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t modifiers = 0;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void on_event(const Event& event) = 0;
};

// Keeps every event; for tests and simple loops.
class EventRecorder : public EventSink {
public:
    void on_event(const Event& event) override { events.push_back(event); }
    std::vector<Event> events;
};

// Takes every pending SDL event and delivers its records to the sink, in order. After a quit
// event it returns at once and the events behind it stay queued. Returns the number of SDL
// events taken. Does nothing while video is down.
int poll_events(EventSink& sink);

// Forgets the Alt state the translation keeps between events (text typed while Alt is held is
// dropped, as it would be a menu key). Focus loss resets it too.
void reset_input_state();

// Windows virtual-key names for the keys the engine names.
namespace vk {
inline constexpr int mouse_left = 0x01;
inline constexpr int mouse_right = 0x02;
inline constexpr int mouse_middle = 0x04;
inline constexpr int back = 0x08;
inline constexpr int tab = 0x09;
inline constexpr int enter = 0x0D;
inline constexpr int shift = 0x10;
inline constexpr int control = 0x11;
inline constexpr int menu = 0x12; // Alt
inline constexpr int escape = 0x1B;
inline constexpr int space = 0x20;
inline constexpr int left = 0x25;
inline constexpr int up = 0x26;
inline constexpr int right = 0x27;
inline constexpr int down = 0x28;
inline constexpr int del = 0x2E;
inline constexpr int f1 = 0x70;
inline constexpr int f4 = 0x73;
inline constexpr int f10 = 0x79;
inline constexpr int f12 = 0x7B;
} // namespace vk

} // namespace tev::sdl
