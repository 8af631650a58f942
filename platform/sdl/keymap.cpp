/*
 * Maps SDL keys to Windows virtual-key numbers and back, and converts between the two sets of
 * modifier bits. One position table, vk_from_scancode, serves both directions: vk_from_sdl uses it
 * where the key code does not settle the number, and sdl_from_vk searches it for a match. A
 * changed entry therefore changes both ways. Nothing is kept between calls; Num Lock comes in with
 * the modifiers.
 */
#include "platform/sdl/translate.h"

#include <SDL_keyboard.h>

namespace tev::sdl::detail {
namespace {

// By key position (US layout), as Windows numbers the keys.
int vk_from_scancode(int sc, bool num_lock)
{
    // SDL numbers these keys in runs, so an offset is enough: C, two past A, gives 0x43. SDL puts
    // 0 after 9 while Windows puts it before 1, so 0 has its own case below.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 0x41 + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return 0x31 + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return 0x70 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return 0x7C + (sc - SDL_SCANCODE_F13);
    // Keypad 7 is six past keypad 1: 0x67 with Num Lock on, and nav[6], Home (0x24), with it off.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        if (num_lock)
            return 0x61 + (sc - SDL_SCANCODE_KP_1);
        // End, Down, Next, Left, Clear, Right, Home, Up, Prior.
        static const int nav[9] = {0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21};
        return nav[sc - SDL_SCANCODE_KP_1];
    }
    switch (sc) {
    case SDL_SCANCODE_0: return 0x30;
    case SDL_SCANCODE_RETURN: return 0x0D;
    case SDL_SCANCODE_RETURN2: return 0x0D;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    // Shares 0xDC with the backslash key. The backslash has the lower scan code, so sdl_from_vk
    // picks that one.
    case SDL_SCANCODE_NONUSHASH: return 0xDC;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_ENTER: return 0x0D;
    // With Num Lock off, keypad 0 and the period act as Insert and Delete, in step with the nav
    // table above.
    case SDL_SCANCODE_KP_0: return num_lock ? 0x60 : 0x2D;
    case SDL_SCANCODE_KP_PERIOD: return num_lock ? 0x6E : 0x2E;
    case SDL_SCANCODE_KP_COMMA: return 0x6C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_HELP: return 0x2F;
    case SDL_SCANCODE_SELECT: return 0x29;
    case SDL_SCANCODE_EXECUTE: return 0x2B;
    case SDL_SCANCODE_CLEAR: return 0x0C;
    case SDL_SCANCODE_MUTE: return 0xAD;
    case SDL_SCANCODE_VOLUMEDOWN: return 0xAE;
    case SDL_SCANCODE_VOLUMEUP: return 0xAF;
    // Both sides of control, shift and Alt share a number here; the numbers that tell them apart,
    // 0xA0..0xA5, are known to sdl_from_vk alone. The two GUI keys do keep separate numbers.
    case SDL_SCANCODE_LCTRL: return 0x11;
    case SDL_SCANCODE_LSHIFT: return 0x10;
    case SDL_SCANCODE_LALT: return 0x12;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_RALT: return 0x12;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_AUDIONEXT: return 0xB0;
    case SDL_SCANCODE_AUDIOPREV: return 0xB1;
    case SDL_SCANCODE_AUDIOSTOP: return 0xB2;
    case SDL_SCANCODE_AUDIOPLAY: return 0xB3;
    case SDL_SCANCODE_AUDIOMUTE: return 0xAD;
    case SDL_SCANCODE_MEDIASELECT: return 0xB5;
    case SDL_SCANCODE_MAIL: return 0xB4;
    case SDL_SCANCODE_AC_SEARCH: return 0xAA;
    case SDL_SCANCODE_AC_HOME: return 0xAC;
    case SDL_SCANCODE_AC_BACK: return 0xA6;
    case SDL_SCANCODE_AC_FORWARD: return 0xA7;
    case SDL_SCANCODE_AC_STOP: return 0xA9;
    case SDL_SCANCODE_AC_REFRESH: return 0xA8;
    case SDL_SCANCODE_AC_BOOKMARKS: return 0xAB;
    case SDL_SCANCODE_SLEEP: return 0x5F;
    default: return 0;
    }
}

} // namespace

// The key code goes first and the position last, so a remapped layout wins over the US table.
// SDLK_F1, for example, is 0x4000003A; without the mask bit it leaves scan code 58, which the
// table turns into 0x70.
int vk_from_sdl(std::int32_t keycode, int scancode, std::uint16_t sdl_mod)
{
    const bool num_lock = (sdl_mod & KMOD_NUM) != 0;
    // Keys without a character: the key code names the key as the layout (and any remapping)
    // gives it. One the table does not know (AltGr as SDLK_MODE) has no number, whatever its
    // position.
    if (keycode & SDLK_SCANCODE_MASK)
        return vk_from_scancode(keycode & ~SDLK_SCANCODE_MASK, num_lock);
    // SDL gives these keys plain character codes without the mask bit, so the branch above does
    // not take them.
    switch (keycode) {
    case SDLK_RETURN: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_SPACE: return 0x20;
    case SDLK_DELETE: return 0x2E;
    default: break;
    }
    // On a French layout the key in the US Q position sends SDLK_a and gives 0x41, not 0x51.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 0x41 + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return 0x30 + (keycode - SDLK_0);
    // Punctuation and letters of other scripts: by position.
    if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES)
        return vk_from_scancode(scancode, num_lock);
    // Neither a known key code nor a valid position: the translator delivers no record for such a
    // key.
    return 0;
}

// Both outputs are set on success; on failure keycode is left as it was. The one-sided numbers
// 0xA0..0xA5 are taken too, but vk_from_sdl gives them back as 0x10..0x12.
bool sdl_from_vk(int vk, std::int32_t& keycode, int& scancode)
{
    if (vk >= 0x41 && vk <= 0x5A) {
        keycode = SDLK_a + (vk - 0x41);
        scancode = SDL_SCANCODE_A + (vk - 0x41);
        return true;
    }
    if (vk >= 0x30 && vk <= 0x39) {
        keycode = SDLK_0 + (vk - 0x30);
        scancode = vk == 0x30 ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + (vk - 0x31);
        return true;
    }
    switch (vk) {
    case 0xA0: scancode = SDL_SCANCODE_LSHIFT; break;
    case 0xA1: scancode = SDL_SCANCODE_RSHIFT; break;
    case 0xA2: scancode = SDL_SCANCODE_LCTRL; break;
    case 0xA3: scancode = SDL_SCANCODE_RCTRL; break;
    case 0xA4: scancode = SDL_SCANCODE_LALT; break;
    case 0xA5: scancode = SDL_SCANCODE_RALT; break;
    default:
        scancode = SDL_SCANCODE_UNKNOWN;
        // The lowest scan code wins: 0x0D finds Return (40) before keypad Enter (88). Num Lock is
        // taken as on because the keypad digits 0x60..0x69 are in the table only then.
        for (int sc = SDL_SCANCODE_UNKNOWN + 1; sc < SDL_NUM_SCANCODES; ++sc) {
            if (vk_from_scancode(sc, true) == vk) {
                scancode = sc;
                break;
            }
        }
        if (scancode == SDL_SCANCODE_UNKNOWN)
            return false;
        break;
    }
    // SDL names these six by character, so the general rule below would build a key code other
    // than the one SDL uses.
    switch (scancode) {
    case SDL_SCANCODE_RETURN: keycode = SDLK_RETURN; break;
    case SDL_SCANCODE_ESCAPE: keycode = SDLK_ESCAPE; break;
    case SDL_SCANCODE_BACKSPACE: keycode = SDLK_BACKSPACE; break;
    case SDL_SCANCODE_TAB: keycode = SDLK_TAB; break;
    case SDL_SCANCODE_SPACE: keycode = SDLK_SPACE; break;
    case SDL_SCANCODE_DELETE: keycode = SDLK_DELETE; break;
    // Punctuation gets a masked code here, unlike SDL's own SDLK_SEMICOLON, but vk_from_sdl ends
    // at the same table entry: 0xBA for the semicolon.
    default: keycode = SDL_SCANCODE_TO_KEYCODE(scancode); break;
    }
    return true;
}

// The KMOD masks cover both sides, so left and right shift both become mod_shift. SDL bits without
// a Modifier counterpart are dropped.
std::uint32_t modifiers_from_sdl(std::uint16_t m)
{
    std::uint32_t out = 0;
    if (m & KMOD_SHIFT)
        out |= mod_shift;
    if (m & KMOD_CTRL)
        out |= mod_ctrl;
    if (m & KMOD_ALT)
        out |= mod_alt;
    if (m & KMOD_GUI)
        out |= mod_gui;
    if (m & KMOD_NUM)
        out |= mod_num_lock;
    if (m & KMOD_CAPS)
        out |= mod_caps_lock;
    return out;
}

// The left key stands for each pair, so modifiers_from_sdl gives the same Modifier bits back,
// though a right-hand key returns as a left one.
std::uint16_t sdl_mod_from_modifiers(std::uint32_t m)
{
    unsigned out = 0;
    if (m & mod_shift)
        out |= KMOD_LSHIFT;
    if (m & mod_ctrl)
        out |= KMOD_LCTRL;
    if (m & mod_alt)
        out |= KMOD_LALT;
    if (m & mod_gui)
        out |= KMOD_LGUI;
    if (m & mod_num_lock)
        out |= KMOD_NUM;
    if (m & mod_caps_lock)
        out |= KMOD_CAPS;
    return static_cast<std::uint16_t>(out);
}

} // namespace tev::sdl::detail
