#pragma once

// Synthetic input for tests: each call puts one SDL event (or a few, for long text) on SDL's
// queue, as the system would, so that poll_events translates it like real input. Needs video
// running; false when SDL refuses the event.

#include <cstdint>
#include <string>

#include "platform/sdl/events.h"

namespace tev::sdl::inject {

// A key by its virtual-key number (0xA0..0xA5 pick the left or right shift, control or Alt).
// modifiers are the Modifier bits held; a modifier key adds its own bit while it is down, as SDL
// reports it. Gives no text: follow with text() for what the key types.
bool key(std::uint32_t window_id, int vk, bool down, std::uint32_t modifiers = 0,
         bool repeat = false);
// Typed text, UTF-8; split into SDL's text events at code-point boundaries.
bool text(std::uint32_t window_id, const std::string& utf8);
// key is 1, 2 or 4; clicks is SDL's count (2 for the second click of a double click).
bool button(std::uint32_t window_id, int key, bool down, int x, int y, int clicks = 1);
// Positive notches turn away from the user.
bool wheel(std::uint32_t window_id, int notches, int x = 0, int y = 0);
bool motion(std::uint32_t window_id, int x, int y);
// mouse_enter, mouse_leave, resized (width, height), close, focus_gained, focus_lost, minimised,
// restored, shown, hidden or exposed; false for any other kind.
bool window_event(std::uint32_t window_id, EventKind kind, int width = 0, int height = 0);
bool quit();

} // namespace tev::sdl::inject
