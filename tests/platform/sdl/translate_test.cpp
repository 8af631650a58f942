// The key table and the event translation, fed with hand-made SDL events: no display needed.
#include "platform/os/utf8.h"
#include "platform/sdl/translate.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace tev::sdl {
namespace {

using detail::EventTranslator;

// One row of the key table test: the symbol a key types, its physical place and the modifier
// state, then the virtual-key number they must give together. A number of 0 means that the key has
// none.
struct KeyCase {
    SDL_Keycode sym;
    SDL_Scancode sc;
    Uint16 mod;
    int vk;
};

TEST(SdlKeyTable, GivesTheWindowsVirtualKeys)
{
    // The symbol is looked at first and the scancode is the fallback, so an unknown symbol at the
    // position of F still gives 0x46. Modifiers change the answer for the keypad digits and
    // period: KP_1 gives 0x61 with KMOD_NUM and 0x23, the same as End, without it. KP_PLUS and the
    // other operators give their own numbers even with no modifier set.
    const KeyCase cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 0, 0x41},
        {SDLK_z, SDL_SCANCODE_Z, KMOD_LSHIFT, 0x5A},
        // A layout that moves letters: the letter the key types counts (AZERTY's A key).
        {SDLK_a, SDL_SCANCODE_Q, 0, 0x41},
        // A letter of another script: the key's position.
        {0x0444, SDL_SCANCODE_A, 0, 0x41},
        {SDLK_0, SDL_SCANCODE_0, 0, 0x30},
        {SDLK_9, SDL_SCANCODE_9, 0, 0x39},
        // The digit row of a layout whose unshifted keys type accented letters.
        {0xE9, SDL_SCANCODE_2, 0, 0x32},
        {SDLK_F1, SDL_SCANCODE_F1, 0, 0x70},
        {SDLK_F10, SDL_SCANCODE_F10, 0, 0x79},
        {SDLK_F12, SDL_SCANCODE_F12, 0, 0x7B},
        {SDLK_F13, SDL_SCANCODE_F13, 0, 0x7C},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0x1B},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 0x0D},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 0x0D},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 0x20},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 0x08},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, 0x09},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 0x2E},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 0x2D},
        {SDLK_HOME, SDL_SCANCODE_HOME, 0, 0x24},
        {SDLK_END, SDL_SCANCODE_END, 0, 0x23},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 0x21},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 0x22},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 0x25},
        {SDLK_UP, SDL_SCANCODE_UP, 0, 0x26},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 0x27},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 0x28},
        {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, 0x13},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, 0x14},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 0, 0x2C},
        // Both keys of a pair give the one number.
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0x10},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, 0x10},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, 0x11},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, 0x11},
        {SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, 0x12},
        {SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT, 0x12},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 0, 0x5B},
        // Caps Lock remapped to Control: the key acts as Control.
        {SDLK_LCTRL, SDL_SCANCODE_CAPSLOCK, KMOD_LCTRL, 0x11},
        // AltGr is no Alt key.
        {SDLK_MODE, SDL_SCANCODE_RALT, KMOD_MODE, 0},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NUM, 0x61},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 0x60},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0x6E},
        // Num Lock off: the keypad navigates.
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 0x23},
        {SDLK_KP_8, SDL_SCANCODE_KP_8, 0, 0x26},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 0, 0x0C},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 0, 0x2D},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 0x2E},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, 0x6B},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, 0x6D},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, 0x6A},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 0x6F},
        {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0, 0x90},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 0xBD},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0, 0xBB},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 0, 0xBC},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0, 0xBE},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 0, 0xBF},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 0xBA},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 0xDE},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 0xC0},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, 0xDB},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, 0xDC},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, 0xDD},
        {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0, 0xE2},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, 0},
        {SDLK_UNKNOWN, SDL_SCANCODE_F, 0, 0x46},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(detail::vk_from_sdl(c.sym, c.sc, c.mod), c.vk)
            << "key " << SDL_GetKeyName(c.sym) << " scancode " << c.sc << " mod " << c.mod;
    }
}

TEST(SdlKeyTable, EveryNumberAKeyGivesComesBackFromItsKey)
{
    // Counts the numbers that have a key. Numbers without one are skipped in the loop, so without
    // this count an empty table would pass. The bound is 36 letters and digits, 24 function keys
    // and 10 keypad digits, 70 in all, and at least one more key must be found.
    int found = 0;
    for (int vk = 1; vk < 0x100; ++vk) {
        std::int32_t keycode = 0;
        int scancode = 0;
        if (!detail::sdl_from_vk(vk, keycode, scancode))
            continue;
        ++found;
        // 0xA0 to 0xA5 are the separate left and right numbers of Shift, Control and Alt, which
        // come back as the shared one. Integer division pairs them: 0xA0 and 0xA1 give 0x10, 0xA2
        // and 0xA3 give 0x11, and 0xA5 gives 0x10 + 5 / 2 = 0x12.
        const int expected = vk >= 0xA0 && vk <= 0xA5 ? 0x10 + (vk - 0xA0) / 2 : vk;
        // Num Lock is passed as on because the keypad digits only come back as themselves that
        // way; with it off, 0x61 would return as 0x23.
        EXPECT_EQ(detail::vk_from_sdl(keycode, scancode, KMOD_NUM), expected) << std::hex << vk;
    }
    // Letters, digits, F1..F24, the keypad and the rest are all there.
    EXPECT_GT(found, 36 + 24 + 10);
    std::int32_t keycode = 0;
    int scancode = 0;
    EXPECT_FALSE(detail::sdl_from_vk(0x07, keycode, scancode));
    EXPECT_FALSE(detail::sdl_from_vk(0x01, keycode, scancode)); // a mouse key, not a keyboard key
}

TEST(SdlUtf8, DecodesCodePointsAndReplacesIllFormedSequences)
{
    // Calls decode_utf8 until the text is used up. Each call moves pos past what it read, and it
    // has to advance on ill-formed input too, or this loop would never end.
    auto decode = [](const std::string& s) {
        std::vector<char32_t> out;
        std::size_t pos = 0;
        while (pos < s.size())
            out.push_back(os::decode_utf8(s, pos));
        return out;
    };
    // One code point of each encoded length, from one byte to four. For the three-byte one, E2 82
    // AC carries the bits 0x2, 0x02 and 0x2C, and 0x2000 + 0x80 + 0x2C is 0x20AC.
    EXPECT_EQ(decode("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600}));
    // C0 can start no valid sequence, so it is replaced alone, and AF is then a stray continuation
    // byte with a replacement of its own.
    EXPECT_EQ(decode("\xC0\xAF"), (std::vector<char32_t>{0xFFFD, 0xFFFD})); // overlong
    // After ED only 80 to 9F may follow, since A0 and up would encode surrogates. The sequence
    // therefore ends at ED, and each of the three bytes is replaced separately.
    EXPECT_EQ(decode("\xED\xA0\x80"), (std::vector<char32_t>{0xFFFD, 0xFFFD, 0xFFFD})); // surrogate
    // E2 82 is a valid beginning, so both bytes together give one replacement, unlike the cases
    // above. In the next check the x that breaks the sequence is not swallowed but decoded as
    // itself.
    EXPECT_EQ(decode("\xE2\x82"), (std::vector<char32_t>{0xFFFD})); // cut short
    EXPECT_EQ(decode("\xE2\x82x"), (std::vector<char32_t>{0xFFFD, U'x'}));
    // F4 allows only 80 to 8F as its second byte. 90 ends the sequence at once, which makes four
    // replacements for four bytes.
    EXPECT_EQ(decode("\xF4\x90\x80\x80"),
              (std::vector<char32_t>{0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})); // above U+10FFFF
}

// Hand-made SDL events.
SDL_Event key_event(bool down, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // The builders here share window id 7, which belongs to no open window; the translator only
    // has to copy it into the record.
    e.key.windowID = 7;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_event(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 7;
    // The event holds a fixed array. Longer text would be cut by bytes, possibly inside a
    // multi-byte character, so test strings have to fit.
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

SDL_Event window_event(Uint8 which, int d1 = 0, int d2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 7;
    // data1 and data2 are the width and height for the size events and the position for a move;
    // the other kinds leave them at 0.
    e.window.event = which;
    e.window.data1 = d1;
    e.window.data2 = d2;
    return e;
}

// A compact picture of the records: kind, key or code point or delta.
std::string describe(const std::vector<Event>& events)
{
    // Numbers are printed in decimal, so the A key, 0x41, appears as down:65. Repeat, modifiers,
    // window id, click count and button position are left out, and tests that care about those
    // read the records directly.
    std::string out;
    for (const Event& e : events) {
        if (!out.empty())
            out += ' ';
        // There is no default label, so compilers that warn about unhandled enumerators can point
        // out a new kind. At run time such a kind would add nothing but the separator.
        switch (e.kind) {
        case EventKind::key_down: out += "down:" + std::to_string(e.key); break;
        case EventKind::key_up: out += "up:" + std::to_string(e.key); break;
        case EventKind::sys_key_down: out += "sysdown:" + std::to_string(e.key); break;
        case EventKind::sys_key_up: out += "sysup:" + std::to_string(e.key); break;
        case EventKind::character: out += "char:" + std::to_string(e.code_point); break;
        case EventKind::button_down: out += "bdown:" + std::to_string(e.key); break;
        case EventKind::button_up: out += "bup:" + std::to_string(e.key); break;
        case EventKind::wheel: out += "wheel:" + std::to_string(e.wheel); break;
        case EventKind::mouse_move:
            out += "move:" + std::to_string(e.x) + "," + std::to_string(e.y);
            break;
        case EventKind::mouse_enter: out += "enter"; break;
        case EventKind::mouse_leave: out += "leave"; break;
        case EventKind::resized:
            out += "resized:" + std::to_string(e.width) + "x" + std::to_string(e.height);
            break;
        case EventKind::close: out += "close"; break;
        case EventKind::destroyed: out += "destroyed"; break;
        case EventKind::focus_gained: out += "focus"; break;
        case EventKind::focus_lost: out += "unfocus"; break;
        case EventKind::minimised: out += "minimised"; break;
        case EventKind::restored: out += "restored"; break;
        case EventKind::shown: out += "shown"; break;
        case EventKind::hidden: out += "hidden"; break;
        case EventKind::exposed: out += "exposed"; break;
        case EventKind::quit: out += "quit"; break;
        }
    }
    return out;
}

// Feeds a batch of events and returns the picture of what came out. The translator is passed by
// reference because it keeps state, such as a held Alt, between calls, while the recorder is new
// each time, so the result shows this batch only.
std::string run(EventTranslator& t, std::initializer_list<SDL_Event> events)
{
    EventRecorder rec;
    for (const SDL_Event& e : events)
        t.translate(e, rec);
    return describe(rec.events);
}

TEST(SdlTranslate, PlainKeysAndTheirControlCharacters)
{
    EventTranslator t;
    // A letter needs both sorts of event: the key events give 65, the virtual key, and the text
    // event gives 97, the code point. The next batch has no text events at all, so its characters
    // are made from the key-down events alone, and the releases add none.
    EXPECT_EQ(run(t, {key_event(true, SDLK_a, SDL_SCANCODE_A, 0), text_event("a"),
                      key_event(false, SDLK_a, SDL_SCANCODE_A, 0)}),
              "down:65 char:97 up:65");
    // Backspace, Tab, Enter and Escape type their control characters; repeats type again.
    EXPECT_EQ(run(t, {key_event(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0),
                      key_event(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, true),
                      key_event(false, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0),
                      key_event(true, SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT),
                      key_event(true, SDLK_RETURN, SDL_SCANCODE_RETURN, 0),
                      key_event(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0),
                      key_event(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0)}),
              "down:8 char:8 down:8 char:8 up:8 down:9 char:9 down:13 char:13 down:13 char:13 "
              "down:27 char:27");
    // A key without a number gives nothing.
    EXPECT_EQ(run(t, {key_event(true, SDLK_MODE, SDL_SCANCODE_RALT, KMOD_MODE)}), "");
}

TEST(SdlTranslate, KeyRecordsCarryRepeatModifiersAndWindow)
{
    EventTranslator t;
    EventRecorder rec;
    t.translate(key_event(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_RSHIFT, true), rec);
    // A single record also shows that C with Control held makes no character from the key, unlike
    // Enter or Tab.
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, EventKind::key_down);
    EXPECT_EQ(rec.events[0].key, 0x43);
    EXPECT_TRUE(rec.events[0].repeat);
    // Left Control and right Shift are reported as plain Control and Shift; the side is not kept.
    EXPECT_EQ(rec.events[0].modifiers, mod_ctrl | mod_shift);
    EXPECT_EQ(rec.events[0].window_id, 7u);
}

TEST(SdlTranslate, AltAndF10GoToTheSystemKeys)
{
    // The Alt release arrives with its modifier bit already cleared and must still be a system
    // key, because the key itself decides. For other keys the state at that moment decides: F4
    // goes down as sysdown:115 under Alt, but comes up as up:115 once Alt has been released.
    EventTranslator t;
    // Alt, Alt+Enter (no character), release Alt, then Enter alone again.
    EXPECT_EQ(run(t, {key_event(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                      key_event(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
                      key_event(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
                      key_event(false, SDLK_LALT, SDL_SCANCODE_LALT, 0),
                      key_event(true, SDLK_RETURN, SDL_SCANCODE_RETURN, 0)}),
              "sysdown:18 sysdown:13 sysup:13 sysup:18 down:13 char:13");
    // Right Alt with F4; F10 on its own is a system key too, and F9 is not.
    EXPECT_EQ(run(t, {key_event(true, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT),
                      key_event(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_RALT),
                      key_event(false, SDLK_RALT, SDL_SCANCODE_RALT, 0),
                      key_event(false, SDLK_F4, SDL_SCANCODE_F4, 0),
                      key_event(true, SDLK_F10, SDL_SCANCODE_F10, 0),
                      key_event(false, SDLK_F10, SDL_SCANCODE_F10, 0),
                      key_event(true, SDLK_F9, SDL_SCANCODE_F9, 0)}),
              "sysdown:18 sysdown:115 sysup:18 up:115 sysdown:121 sysup:121 down:120");
}

TEST(SdlTranslate, TextGivesOneCharacterPerCodePoint)
{
    EventTranslator t;
    // Ten bytes make four records, in decimal: 0xE9 is 233, 0x20AC is 8364 and 0x1F600 is 128512.
    // In the second text the literal is split before b, which would otherwise be read as another
    // digit of the hex escape.
    EXPECT_EQ(run(t, {text_event("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")}),
              "char:97 char:233 char:8364 char:128512");
    // Control characters come from the keys only; ill-formed text becomes U+FFFD.
    EXPECT_EQ(run(t, {text_event("\r\x7F" "b\xFF")}), "char:98 char:65533");
}

TEST(SdlTranslate, TextTypedWithAltHeldIsDropped)
{
    EventTranslator t;
    // A text event carries no modifier state, so Alt has to be remembered from the key events
    // before it. The x falls between press and release and leaves no record; the y comes after the
    // release and gives char:121.
    EXPECT_EQ(run(t, {key_event(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                      key_event(true, SDLK_x, SDL_SCANCODE_X, KMOD_LALT), text_event("x"),
                      key_event(false, SDLK_x, SDL_SCANCODE_X, KMOD_LALT),
                      key_event(false, SDLK_LALT, SDL_SCANCODE_LALT, 0), text_event("y")}),
              "sysdown:18 sysdown:88 sysup:88 sysup:18 char:121");
    // Alt held when the window loses the focus: its release never comes, the focus loss ends it.
    EXPECT_EQ(run(t, {key_event(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                      window_event(SDL_WINDOWEVENT_FOCUS_LOST), text_event("z")}),
              "sysdown:18 unfocus char:122");
}

TEST(SdlTranslate, MouseButtonsWheelAndMotion)
{
    EventTranslator t;
    auto button = [](bool down, Uint8 b, int clicks) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = 7;
        e.button.button = b;
        e.button.clicks = static_cast<Uint8>(clicks);
        e.button.x = 10;
        e.button.y = 20;
        return e;
    };
    // Builds a wheel event in whole steps; direction tells whether SDL reports the turn as
    // flipped.
    auto wheel = [](int y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = 7;
        e.wheel.y = y;
        e.wheel.x = 3; // sideways turns are not passed on
        e.wheel.direction = direction;
        return e;
    };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = 7;
    motion.motion.x = -5;
    motion.motion.y = 900;
    // SDL numbers the middle button 2 and the right one 3, while the records use 2 for right and 4
    // for middle; X1 gives no record. A wheel step counts 120, so -3 gives -360, a flipped 2 is
    // negated to -240, and a turn of 0 gives nothing. Motion keeps coordinates outside the window,
    // here -5, without clamping.
    EXPECT_EQ(run(t, {button(true, SDL_BUTTON_LEFT, 1), button(false, SDL_BUTTON_LEFT, 1),
                      button(true, SDL_BUTTON_RIGHT, 1), button(false, SDL_BUTTON_RIGHT, 1),
                      button(true, SDL_BUTTON_MIDDLE, 1), button(false, SDL_BUTTON_MIDDLE, 1),
                      button(true, SDL_BUTTON_X1, 1), button(false, SDL_BUTTON_X1, 1),
                      wheel(1, SDL_MOUSEWHEEL_NORMAL), wheel(-3, SDL_MOUSEWHEEL_NORMAL),
                      wheel(2, SDL_MOUSEWHEEL_FLIPPED), wheel(0, SDL_MOUSEWHEEL_NORMAL), motion}),
              "bdown:1 bup:1 bdown:2 bup:2 bdown:4 bup:4 wheel:120 wheel:-360 wheel:-240 "
              "move:-5,900");

    EventRecorder rec;
    t.translate(button(true, SDL_BUTTON_LEFT, 2), rec);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].clicks, 2);
    EXPECT_EQ(rec.events[0].x, 10);
    EXPECT_EQ(rec.events[0].y, 20);
}

TEST(SdlTranslate, WindowEventsAndQuit)
{
    EventTranslator t;
    // The move gives no record, and the two size events with the same 800 by 600 give a single
    // resized record, so one change of size is not reported twice.
    EXPECT_EQ(run(t, {window_event(SDL_WINDOWEVENT_SHOWN), window_event(SDL_WINDOWEVENT_EXPOSED),
                      window_event(SDL_WINDOWEVENT_MOVED, 5, 5),
                      window_event(SDL_WINDOWEVENT_RESIZED, 800, 600),
                      window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
                      window_event(SDL_WINDOWEVENT_ENTER), window_event(SDL_WINDOWEVENT_LEAVE),
                      window_event(SDL_WINDOWEVENT_FOCUS_GAINED),
                      window_event(SDL_WINDOWEVENT_FOCUS_LOST),
                      window_event(SDL_WINDOWEVENT_MINIMIZED),
                      window_event(SDL_WINDOWEVENT_RESTORED), window_event(SDL_WINDOWEVENT_CLOSE),
                      window_event(SDL_WINDOWEVENT_HIDDEN)}),
              "shown exposed resized:800x600 enter leave focus unfocus minimised restored close "
              "hidden");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EventRecorder rec;
    // A false result tells the caller to stop, yet the quit record is still delivered. A window's
    // close request is different: it is only recorded, and the result stays true.
    EXPECT_FALSE(t.translate(quit, rec));
    EXPECT_EQ(describe(rec.events), "quit");
    EXPECT_TRUE(t.translate(window_event(SDL_WINDOWEVENT_CLOSE), rec));
}

} // namespace
} // namespace tev::sdl
