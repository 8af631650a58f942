/*
 * Decodes one code point per call: the first byte fixes the length, and a narrowed range for the
 * second byte rejects ill-formed sequences before their bits are used.
 */
#include "platform/os/utf8.h"

namespace tev::os {

char32_t decode_utf8(std::string_view text, std::size_t& pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        else if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        ++pos;
        return 0xFFFD;
    }
    for (int k = 0; k < need; ++k) {
        const std::size_t at = pos + 1 + k;
        if (at >= text.size()) {
            pos = at;
            return 0xFFFD;
        }
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < lo || b > hi) {
            // The offending byte is not consumed, so the next call starts on it: E2 41 gives
            // U+FFFD, then 'A'.
            pos = at;
            return 0xFFFD;
        }
        // Only the second byte has a special range. For E2 82 AC, cp runs 0x2, 0x82, 0x20AC.
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += need + 1;
    return cp;
}

} // namespace tev::os
