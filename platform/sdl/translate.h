#pragma once

// Inside the SDL layer: the key table and the event translation, kept apart from the queue so
// that they can be tested with hand-made SDL events.

#include <cstddef>
#include <cstdint>

#include "platform/sdl/events.h"

union SDL_Event;

namespace tev::sdl::detail {

// The virtual-key number of an SDL key, 0 for keys without one. Letters and digits follow the
// layout (the key code) where it gives them, else the key's position (the scan code), as Windows
// does; keypad keys give their navigation numbers while Num Lock is off.
int vk_from_sdl(std::int32_t keycode, int scancode, std::uint16_t sdl_mod);

// A key code and scan code that vk_from_sdl turns back into vk (with Num Lock on); false for a
// number no key gives. The left key of a pair stands for the shift, control and Alt numbers.
bool sdl_from_vk(int vk, std::int32_t& keycode, int& scancode);

std::uint32_t modifiers_from_sdl(std::uint16_t sdl_mod);
std::uint16_t sdl_mod_from_modifiers(std::uint32_t modifiers);

class EventTranslator {
public:
    // Delivers the records of one SDL event. Returns false for a quit.
    bool translate(const SDL_Event& event, EventSink& sink);
    void reset() { m_alt = false; }

private:
    bool m_alt = false; // Alt held, as the latest key event told
};

} // namespace tev::sdl::detail
