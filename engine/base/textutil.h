#pragma once

// Text helpers: number <-> text (locale-independent), ASCII case helpers and the UTF-8 <-> UTF-16
// codec. Narrow text is UTF-8, wide text is UTF-16 in std::u16string.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tev {

// strtol-like: leading blanks and a sign are accepted, conversion stops at the first character
// that is no digit of the radix. The last character picks the radix: b/B 2, h/H 16, o/O 8, else 10
// (the suffix, being no digit of its radix, is ignored). Radix 16 accepts a "0x" prefix. Empty or
// digitless text gives 0; values beyond 32 bits give INT_MAX or INT_MIN.
int parse_int(const std::string& text);
// The same conversion in radix 16 whatever the last character.
int parse_hex(const std::string& text);

std::string int_to_string(int value);
// General notation, 9 significant digits, exponent as e, sign and three digits:
// 1 -> "1", 0.5 -> "0.5", 0.1f -> "0.100000001", 1e-5f -> "9.99999975e-006".
std::string float_to_string(float value);
// The whole text must be one decimal number (sign, digits, fraction, exponent);
// otherwise throws boost::bad_lexical_cast.
float string_to_float(const std::string& text);

// True when text begins with prefix.
bool starts_with(const char* text, const char* prefix);
// Equal ignoring the case of ASCII letters.
bool iequals(const char* a, const char* b);
// Lower-cases ASCII letters in place; other bytes (UTF-8 sequences included) stay.
void to_lower(std::string& text);
// The concatenation of the texts, up to the first null pointer.
std::string make_string(std::initializer_list<const char*> parts);

// The code point starting at text[pos]; pos moves past it. An ill-formed sequence (overlong form,
// surrogate, above U+10FFFF, bad or missing continuation) gives U+FFFD and pos moves past its
// longest valid-looking prefix, at least one byte. pos must be below text.size().
char32_t decode_utf8_code_point(std::string_view text, std::size_t& pos);
// The start of the code point that ends at pos (pos > 0): steps back over continuation bytes,
// at most three.
std::size_t utf8_previous(std::string_view text, std::size_t pos);
// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
// The number of code points (each ill-formed sequence counts as one U+FFFD).
std::size_t utf8_length(std::string_view text);

// UTF-8 to UTF-16 (surrogate pairs beyond U+FFFF); invalid input becomes U+FFFD. The result is
// exactly the converted text.
std::u16string utf8_to_wide(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string wide_to_utf8(std::u16string_view text);
// The narrow <-> wide conversions of the system: UTF-8, no locale.
inline std::u16string to_wide(std::string_view text) { return utf8_to_wide(text); }
inline std::string to_narrow(std::u16string_view text) { return wide_to_utf8(text); }
// One narrow character as a wide unit: ASCII as it is, any other byte (part of a UTF-8
// sequence) U+FFFD.
char16_t widen_char(char c);

} // namespace tev
