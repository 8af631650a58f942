#pragma once

// The text streams' tokenizer, over 8-bit (char) or 16-bit little-endian (char16_t) units.
// Private to the text streams: include it only from their .cpp files.

#include <cstdlib>
#include <string>

#include "engine/base/stream.h"
#include "engine/base/textutil.h"
#include "engine/base/types.h"

namespace tev::detail {

enum class CharClass { line_feed, blank, quote, word, other };

// Line feed; every other value up to 32; the double quote; letters, digits, '-', '.', '_', '`'
// and everything above 127; the remaining printable signs and 127.
inline CharClass classify(u32 c)
{
    if (c == 10)
        return CharClass::line_feed;
    if (c <= 32)
        return CharClass::blank;
    if (c == 34)
        return CharClass::quote;
    if (c > 127 || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
        (c >= 95 && c <= 122))
        return CharClass::word;
    return CharClass::other;
}

template <class Unit>
struct EofToken;
template <>
struct EofToken<char> {
    static constexpr const char* value = "#EOF#";
};
template <>
struct EofToken<char16_t> {
    static constexpr const char16_t* value = u"#EOF#";
};

// One scan over the stream: reads one unit per buffer call and steps back at most one. Failures
// go through the stream's error operation, which names the buffer and the line.
// A token like "1e" or "-2.5E": a number whose last character is an exponent mark.
template <class String>
bool ends_with_exponent_mark(const String& token)
{
    if (token.size() < 2 || (token.back() != 'e' && token.back() != 'E'))
        return false;
    bool digit = false;
    for (std::size_t i = 0; i + 1 < token.size(); ++i) {
        const auto c = token[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!(c == '.' || (c == '-' && i == 0)))
            return false;
    }
    return digit;
}

template <class Unit>
class Tokenizer {
public:
    using String = std::basic_string<Unit>;

    Tokenizer(Stream& stream, int& line) : m_stream(stream), m_line(line) {}

    // Appends the next token to token (emptied by the caller), or sets the end token.
    void scan(String& token)
    {
        bool started = false;
        for (;;) {
            Unit c;
            if (!read(c)) {
                if (!started)
                    token = EofToken<Unit>::value;
                return;
            }
            switch (classify(value(c))) {
            case CharClass::line_feed:
                ++m_line;
                if (started)
                    return;
                break;
            case CharClass::blank:
                if (started)
                    return;
                break;
            case CharClass::word:
                token += c;
                started = true;
                break;
            case CharClass::quote:
                if (started) {
                    step_back();
                    return;
                }
                scan_quoted(token);
                return;
            case CharClass::other:
                // A float written with a positive exponent ("1e+009") stays one token, so every
                // float the writer makes reads back.
                if (started && c == Unit('+') && ends_with_exponent_mark(token)) {
                    token += c;
                    break;
                }
                if (started) {
                    step_back();
                    return;
                }
                if (c == Unit('[')) {
                    scan_bracket(token);
                    return;
                }
                if (c == Unit(']'))
                    m_stream.error("mismatched closing bracked ']'.");
                if (c == Unit('/')) {
                    if (skip_comment()) {
                        token.clear();
                        break;
                    }
                    token += c;
                    started = true;
                    break;
                }
                token = String(1, c);
                return;
            }
        }
    }

private:
    static u32 value(Unit c)
    {
        if constexpr (sizeof(Unit) == 1)
            return static_cast<unsigned char>(c);
        else
            return static_cast<u32>(c);
    }

    bool read(Unit& c)
    {
        if constexpr (sizeof(Unit) == 1) {
            return m_stream.read(&c, 1) == 1;
        } else {
            u8 b[2];
            if (m_stream.read(b, 2) != 2)
                return false;
            c = static_cast<Unit>(b[0] | (b[1] << 8));
            return true;
        }
    }

    void step_back()
    {
        const u32 origin = SO_CURRENT;
        m_stream.seek(-static_cast<int>(sizeof(Unit)), origin);
    }

    [[noreturn]] void fail(const std::string& text)
    {
        m_stream.error(text.c_str());
        std::abort(); // error always throws; the compiler cannot see through the virtual call
    }

    // After a '/' outside a token: true when a comment was skipped.
    bool skip_comment()
    {
        Unit c;
        if (!read(c))
            return false;
        if (c == Unit('/')) {
            while (read(c)) {
                if (c == Unit('\n')) {
                    ++m_line;
                    break;
                }
            }
            return true;
        }
        if (c == Unit('*')) {
            const int opened = m_line;
            Unit prev = 0;
            for (;;) {
                if (!read(c))
                    fail("comment '/*' opened on line " + std::to_string(opened) +
                         " not matched by '*/'.");
                if (c == Unit('\n'))
                    ++m_line;
                if (prev == Unit('*') && c == Unit('/'))
                    return true;
                prev = c;
            }
        }
        step_back();
        return false;
    }

    // A carriage return after a backslash: the line goes on; a line feed right after is consumed.
    void continue_line()
    {
        ++m_line;
        Unit d;
        if (read(d) && d != Unit('\n'))
            step_back();
    }

    void scan_quoted(String& token)
    {
        const int opened = m_line;
        for (;;) {
            Unit c;
            if (!read(c))
                fail("quote opened on line " + std::to_string(opened) + " not matched.");
            if (c == Unit('"'))
                return;
            if (c == Unit('\n')) {
                ++m_line;
                token += c;
                continue;
            }
            if (c != Unit('\\')) {
                token += c;
                continue;
            }
            if (!read(c)) {
                token += Unit('\\');
                continue;
            }
            switch (value(c)) {
            case '\\': token += Unit('\\'); break;
            case '"': token += Unit('"'); break;
            case 'n': token += Unit('\n'); break;
            case 'r': token += Unit('\r'); break;
            case 't': token += Unit('\t'); break;
            case '\r': continue_line(); break;
            case ' ':
            case '\t':
                while (read(c)) {
                    if (c == Unit(' ') || c == Unit('\t'))
                        continue;
                    if (c != Unit('\r'))
                        fail("spare symbols between backslash and enter");
                    continue_line();
                    break;
                }
                break;
            default:
                fail("unknown backslash sequence \"\\" + narrow(c) + "\"");
            }
        }
    }

    void scan_bracket(String& token)
    {
        const int opened = m_line;
        int depth = 0;
        bool in_quotes = false;
        for (;;) {
            Unit c;
            if (!read(c))
                fail("square bracket '[' opened on line " + std::to_string(opened) + " not matched.");
            if (c == Unit('\n'))
                ++m_line;
            if (c == Unit('"')) {
                in_quotes = !in_quotes;
            } else if (!in_quotes) {
                if (c == Unit('[')) {
                    ++depth;
                } else if (c == Unit(']')) {
                    if (depth == 0)
                        return;
                    --depth;
                }
            }
            token += c;
        }
    }

    // A unit as 8-bit message text.
    static std::string narrow(Unit c)
    {
        if constexpr (sizeof(Unit) == 1)
            return std::string(1, c);
        else
            return wide_to_utf8(std::u16string(1, c));
    }

    Stream& m_stream;
    int& m_line;
};

} // namespace tev::detail
