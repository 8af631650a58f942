/*
 * Pins the results of the number, ASCII and UTF-8 helpers, mostly through tables of input and
 * expected output. The integer parsers do not fail: they take the leading digits and saturate at
 * the int limits, while string_to_float throws unless the whole text is a number. Float printing
 * and parsing are tied together by a round trip, and parsing is also held to boost::lexical_cast.
 * The UTF-8 conversions do not fail either; malformed input turns into U+FFFD.
 */
#include "engine/base/textutil.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <cstring>
#include <string>
#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

namespace tev {
namespace {

// A trailing b, o or h, in either case, selects radix 2, 8 or 16; otherwise the radix is 10.
// Digits are then taken up to the first one the radix does not allow. So "101b" is 4 + 1 = 5 and
// "17o" is 8 + 7 = 15, while "89o" has no octal digit to start with and gives 0. In "0xh" the 0 is
// read as a digit and the x stops the scan.
TEST(TextUtil, ParseIntSuffixesAndEdges)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},
        {"12", 12},
        {"101b", 5},
        {"101B", 5},
        {"1b", 1},        // b is the suffix, not a hex digit
        {"ffh", 255},
        {"FFH", 255},
        {"0xffh", 255},   // radix 16 takes a 0x prefix
        {"0xh", 0},       // ...but only with a digit after it
        {"17o", 15},
        {"17O", 15},
        {"-5", -5},
        {"+7", 7},
        {"  42", 42},     // leading blanks
        {"\t-3h", -3},
        {"12abc", 12},    // stops at the first non-digit
        {"abc", 0},
        {"-", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"7fffffffh", INT_MAX},
        {"80000000h", INT_MAX},  // beyond the signed range: saturates, no wrap
        {"ffffffffh", INT_MAX},
        {"-80000000h", INT_MIN},
        {"12b", 1},       // 2 is no binary digit
        {"89o", 0},
        {"1.5", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextUtil, ParseHexIgnoresSuffixChoice)
{
    EXPECT_EQ(parse_hex(""), 0);
    // The radix is fixed at 16, so b is a digit here: 1 * 16 + 11 = 27, where parse_int reads the
    // same text as binary 1.
    EXPECT_EQ(parse_hex("1b"), 27);
    EXPECT_EQ(parse_hex("0x10"), 16);
    EXPECT_EQ(parse_hex("FFFF"), 65535);
    EXPECT_EQ(parse_hex("xyz"), 0);
    EXPECT_EQ(parse_hex("ffffffff"), INT_MAX);
}

TEST(TextUtil, IntToString)
{
    EXPECT_EQ(int_to_string(0), "0");
    EXPECT_EQ(int_to_string(-17), "-17");
    EXPECT_EQ(int_to_string(INT_MAX), "2147483647");
    EXPECT_EQ(int_to_string(INT_MIN), "-2147483648");
}

// Nine significant digits with trailing zeros dropped, and an exponent of at least three digits.
// Exponent form starts at 1e9 and below 1e-4: 123456789.0f stays plain and shows the nearest
// float, 123456792. 1e-4f is stored slightly below 1e-4, so it already takes the exponent form,
// while 0.001f does not.
TEST(TextUtil, FloatToStringGeneralNotation)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.0f, "1"},
        {0.5f, "0.5"},
        {0.1f, "0.100000001"},
        {-2.25f, "-2.25"},
        {0.0f, "0"},
        {100.0f, "100"},
        {123456789.0f, "123456792"},
        {1e9f, "1e+009"},
        {1.5e9f, "1.5e+009"},
        {1e-4f, "9.99999975e-005"},
        {1e-5f, "9.99999975e-006"},
        {0.001f, "0.00100000005"},
        {3.0e38f, "3.00000001e+038"},
        {1e-40f, "9.9999461e-041"},
        {FLT_EPSILON, "1.1920929e-007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(float_to_string(c.value), c.text) << c.text;
}

// Digits are needed on at least one side of the point, so "+.5" and "5." pass and "." fails.
// Blanks, hex, "inf" and "nan" are refused too.
TEST(TextUtil, StringToFloatAcceptsOnlyWholeNumbers)
{
    EXPECT_EQ(string_to_float("1.5e-3"), 1.5e-3f);
    EXPECT_EQ(string_to_float("-2"), -2.0f);
    EXPECT_EQ(string_to_float("+.5"), 0.5f);
    EXPECT_EQ(string_to_float("5."), 5.0f);
    EXPECT_EQ(string_to_float("1E2"), 100.0f);
    EXPECT_EQ(string_to_float("0.100000001"), 0.1f);

    for (const char* bad : {"", "abc", "1.5x", " 1", "1 ", "-", ".", "e5", "1e", "1e+", "0x10",
                            "inf", "nan", "1,5", "--1", "1.2.3"})
        EXPECT_THROW(string_to_float(bad), boost::bad_lexical_cast) << '"' << bad << '"';
}

// The fast conversion must give lexical_cast's answer, bit for bit, at the edges of float's range
// and precision too.
TEST(TextUtil, StringToFloatMatchesLexicalCast)
{
    // The values sit on rounding limits. 3.4028235e38 rounds to the largest float, while
    // 3.4028236e38 lies past the halfway point and overflows. 16777217 is 2^24 + 1, a tie between
    // two floats. 7e-46 is just under half the smallest denormal and rounds to zero.
    for (const char* text : {"0", "-0", "0.1", "1e38", "3.4028235e38", "3.4028236e38", "1e39", "-1e50", "1e-38",
                             "1.4e-45", "7e-46", "1e-50", "-1e-50", "16777217", "0.30000001192092896",
                             "123456789012345678901234567890", "00000.5000000000000000000001"}) {
        // The expected outcome, value or exception, comes from lexical_cast at run time, so the
        // table needs no results.
        float expected = 0.0f;
        bool expected_throws = false;
        try {
            expected = boost::lexical_cast<float>(std::string(text));
        } catch (const boost::bad_lexical_cast&) {
            expected_throws = true;
        }
        if (expected_throws) {
            EXPECT_THROW(string_to_float(text), boost::bad_lexical_cast) << text;
            continue;
        }
        const float got = string_to_float(text);
        // Bytes are compared because 0.0f == -0.0f is true, which would hide a sign lost from "-0"
        // or "-1e-50".
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got << " vs " << expected;
    }
}

// Nine significant digits are enough to identify any float, denormals included, so exact equality
// is required.
TEST(TextUtil, FloatTextRoundTrips)
{
    for (float v : {0.1f, 1.0f / 3.0f, -123.456f, 1e-5f, 3.0e38f, 1e-40f, FLT_MIN, FLT_MAX, 16777217.0f})
        EXPECT_EQ(string_to_float(float_to_string(v)), v) << float_to_string(v);
}

TEST(TextUtil, AsciiHelpers)
{
    EXPECT_TRUE(starts_with("data/skin", "data/"));
    EXPECT_TRUE(starts_with("abc", ""));
    EXPECT_FALSE(starts_with("ab", "abc"));
    EXPECT_FALSE(starts_with("abc", "b"));

    EXPECT_TRUE(iequals("Hello", "hELLO"));
    EXPECT_TRUE(iequals("", ""));
    EXPECT_FALSE(iequals("abc", "abcd"));
    EXPECT_FALSE(iequals("abcd", "abc"));
    EXPECT_FALSE(iequals("\xc3\x84", "\xc3\xa4")); // only ASCII folds
    // A null second argument counts as unequal instead of being read.
    EXPECT_FALSE(iequals("a", nullptr));

    std::string s = "MiXeD 123 \xc3\x84Z";
    to_lower(s);
    EXPECT_EQ(s, "mixed 123 \xc3\x84z");

    EXPECT_EQ(make_string({"a", "bc", "", "d"}), "abcd");
    // A null entry ends the list, so the "b" after it is dropped; an empty string adds nothing and
    // the joining goes on.
    EXPECT_EQ(make_string({"a", nullptr, "b"}), "a");
    EXPECT_EQ(make_string({}), "");
}

TEST(TextUtil, Utf8RoundTrips)
{
    const struct {
        const char* utf8;
        std::u16string wide;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xef\xbb\xbf" "x", u"\ufeffx"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},            // surrogate pair
        {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
        {"a\xc2\x80" "b", u"a\u0080b"},
    };
    // Each pair is checked in both directions, and to_wide and to_narrow must agree with the
    // longer-named functions. For U+1F600, subtracting 0x10000 leaves 0xF600, which splits into
    // the surrogates D83D and DE00. A leading U+FEFF is kept as an ordinary character.
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_wide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(wide_to_utf8(c.wide), c.utf8) << c.utf8;
        EXPECT_EQ(to_wide(c.utf8), c.wide);
        EXPECT_EQ(to_narrow(c.wide), c.utf8);
    }
    EXPECT_EQ(utf8_to_wide("\xf0\x9f\x98\x80").size(), 2u); // no padding to the byte count
}

// One U+FFFD stands for the longest run of bytes that could still begin a valid sequence. E2 82 is
// such a run, so it gives a single replacement. E0 must be followed by A0..BF, so in E0 80 AF each
// byte fails by itself and gives three.
TEST(TextUtil, Utf8InvalidInputBecomesReplacement)
{
    const struct {
        const char* utf8;
        std::u16string wide;
    } cases[] = {
        {"\x80", u"\ufffd"},                          // lone continuation
        {"a\xff" "b", u"a\ufffdb"},
        {"\xc0\xaf", u"\ufffd\ufffd"},                // overlong '/'
        {"\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},      // overlong, second byte out of range
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},      // encoded surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // above U+10FFFF
        {"\xe2\x82", u"\ufffd"},                      // truncated at the end: one replacement
        {"\xe2\x82x", u"\ufffdx"},                    // truncated before an ASCII byte
        {"\xf0\x9f\x98", u"\ufffd"},
        {"\xc3", u"\ufffd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_to_wide(c.utf8), c.wide) << testing::PrintToString(std::string(c.utf8));

    // The literal is split so that the b is not taken as another hex digit of the escape.
    EXPECT_EQ(wide_to_utf8(u"a\xd800" "b"), "a\xef\xbf\xbd" "b"); // unpaired high surrogate
    EXPECT_EQ(wide_to_utf8(u"\xdc00"), "\xef\xbf\xbd");          // lone low surrogate
    EXPECT_EQ(wide_to_utf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd"); // at the end
}

TEST(TextUtil, CodePointStepping)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" "b";
    std::size_t pos = 0;
    std::vector<char32_t> cps;
    std::vector<std::size_t> starts;
    // decode_utf8_code_point moves pos past the sequence it read. The lengths 1, 2, 3, 4 and 1
    // give the starts 0, 1, 3, 6 and 10 in a text of 11 bytes.
    while (pos < text.size()) {
        starts.push_back(pos);
        cps.push_back(decode_utf8_code_point(text, pos));
    }
    EXPECT_EQ(cps, (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600, U'b'}));
    EXPECT_EQ(utf8_length(text), 5u);

    std::size_t back = text.size();
    // Stepping back from 11 must visit the same starts in reverse: 10, 6, 3, 1, 0. At 0 the
    // position stays put.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        back = utf8_previous(text, back);
        EXPECT_EQ(back, *it);
    }
    EXPECT_EQ(utf8_previous(text, 0), 0u);

    // Stray continuation bytes step back one at a time.
    EXPECT_EQ(utf8_previous("a\x80\x80", 3), 2u);

    std::string out;
    for (char32_t cp : cps)
        append_utf8(out, cp);
    EXPECT_EQ(out, text);
    out.clear();
    // Surrogates and values above U+10FFFF have no UTF-8 form, so each is appended as the three
    // bytes of U+FFFD.
    append_utf8(out, 0xD800);
    append_utf8(out, 0x110000);
    EXPECT_EQ(out, "\xef\xbf\xbd\xef\xbf\xbd");

    EXPECT_EQ(widen_char('A'), u'A');
    // A single byte of a longer sequence has no character of its own, so it widens to the
    // replacement.
    EXPECT_EQ(widen_char('\xc3'), u'\ufffd');
}

} // namespace
} // namespace tev
