/*
 * Converts numbers to and from text without regard to the locale, compares and joins plain
 * strings, and translates between UTF-8 and UTF-16. The integer parsers choose a radix and share
 * one digit loop, while float parsing checks the whole text before converting. Whatever walks
 * UTF-8 goes through one decoder, so lengths, backward steps and conversions agree on where a code
 * point ends, even in ill-formed text.
 */
#include "engine/base/textutil.h"
#include "platform/os/utf8.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

#include <boost/lexical_cast.hpp>

namespace tev {

namespace {

// Letters count up to 35 so that the suffixes 'h' (17) and 'o' (24) are no digits of their own
// radix; 99 is above every radix used here.
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtol in the "C" locale, saturating at the 32-bit range (long is 32 bits where the data was
// first written).
int convert_int(std::string_view s, int radix)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && is_c_space(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows: "0x1F" reads as 31, while in "0xg" the
    // '0' is the number and the 'x' ends it.
    if (radix == 16 && i + 2 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        digit_value(s[i + 2]) < 16)
        i += 2;

    constexpr std::int64_t limit = std::int64_t(INT_MAX) + 1;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const int d = digit_value(s[i]);
        if (d >= radix)
            break;
        // Once value is past 2^31 it stops growing while digits are still consumed, so the 64-bit
        // sum cannot overflow however long the text is.
        if (value <= limit)
            value = value * radix + d;
    }
    // The magnitude 2147483648 fits only as a negative number, so it becomes INT_MIN here and
    // INT_MAX below.
    if (negative)
        return value >= limit ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Optional sign, digits with an optional fraction (at least one digit), optional exponent.
bool is_decimal_number(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    // Advances the shared i over a run of digits and returns its length, so "5." and ".5" pass
    // with one mantissa digit, while "." and "1e" fail.
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < n && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Expects at most U+10FFFF. U+1F600 leaves 0xF600 after the subtraction; its top bits 0x3D give
// 0xD83D and its low ten bits 0x200 give 0xDE00.
void append_utf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

int parse_int(const std::string& text)
{
    if (text.empty())
        return 0;
    int radix = 10;
    // "101b" is read in radix 2 and stops at the 'b', giving 5; "1Fh" gives 31. Without the 'h',
    // "0x1F" is read in radix 10 and gives 0, so such text needs parse_hex.
    switch (text.back()) {
    case 'b':
    case 'B':
        radix = 2;
        break;
    case 'h':
    case 'H':
        radix = 16;
        break;
    case 'o':
    case 'O':
        radix = 8;
        break;
    default:
        break;
    }
    return convert_int(text, radix);
}

int parse_hex(const std::string& text)
{
    return convert_int(text, 16);
}

std::string int_to_string(int value)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string float_to_string(float value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 9);
    std::string s(buf, r.ptr);
    // The exponent is written with at least three digits.
    const auto e = s.find('e');
    // e + 2 skips the 'e' and its sign: "1e+09" has two digits there, so one '0' goes in and gives
    // "1e+009".
    if (e != std::string::npos && e + 2 <= s.size()) {
        const std::size_t digits = s.size() - (e + 2);
        if (digits < 3)
            s.insert(e + 2, 3 - digits, '0');
    }
    return s;
}

float string_to_float(const std::string& text)
{
    // This check also keeps out "inf" and "nan", which from_chars would accept.
    if (!is_decimal_number(text))
        throw boost::bad_lexical_cast(typeid(std::string), typeid(float));
    // Both conversions round correctly, so where from_chars takes the whole text in range its
    // value is lexical_cast's, without building a stream for every number a skin holds. A sign
    // of '+', and values beyond float's range, keep lexical_cast's own answer.
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    if (r.ec == std::errc() && r.ptr == end)
        return value;
    return boost::lexical_cast<float>(text);
}

bool starts_with(const char* text, const char* prefix)
{
    if (!text || !prefix)
        return false;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool iequals(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
        if (*a == 0)
            return true;
    }
}

void to_lower(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
}

std::string make_string(std::initializer_list<const char*> parts)
{
    std::string out;
    for (const char* p : parts) {
        if (!p)
            break;
        out += p;
    }
    return out;
}

char32_t decode_utf8_code_point(std::string_view text, std::size_t& pos) { return os::decode_utf8(text, pos); }

std::size_t utf8_previous(std::string_view text, std::size_t pos)
{
    if (pos == 0)
        return 0;
    if (pos > text.size())
        pos = text.size();
    // For the bytes 61 E2 82 AC and pos 4, p steps back from 3 to 1 and decoding there ends at 4,
    // so the result is 1. For 61 80 and pos 2, decoding at 0 ends at 1, so the stray 80 counts
    // alone and the result is again 1.
    std::size_t p = pos - 1;
    for (int steps = 0; steps < 3 && p > 0 && is_continuation(static_cast<unsigned char>(text[p]));
         ++steps)
        --p;
    // Only a lead byte whose sequence reaches back to pos owns the continuation bytes.
    std::size_t end = p;
    decode_utf8_code_point(text, end);
    return end == pos ? p : pos - 1;
}

void append_utf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t utf8_length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        decode_utf8_code_point(text, pos);
    return count;
}

std::u16string utf8_to_wide(std::string_view text)
{
    std::u16string out;
    // Enough for any input: a code point takes no more UTF-16 units than it took bytes, four bytes
    // giving two units.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        append_utf16(out, decode_utf8_code_point(text, pos));
    return out;
}

std::string wide_to_utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i keeps the
            // low half from being taken for a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, cp); // a lone surrogate becomes U+FFFD here
    }
    return out;
}

char16_t widen_char(char c)
{
    // A plain char may be signed, and a negative value would pass the test below 0x80.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 ? char16_t(b) : char16_t(0xFFFD);
}

} // namespace tev
