/*
 * Provides two tables, one of texts with the tokens they split into and one of texts with the
 * failure they end in. Each is a static inside an inline function, built on the first call and
 * shared by the sources that include it. Tokens are listed without their quotes or outer square
 * brackets, so "" and [] stand for one empty token, not for none.
 */
#pragma once

// Token splits and tokenizer failures shared by the 8-bit and 16-bit text stream tests: both
// streams run the same tokenizer and must agree on every case.

#include <string>
#include <vector>

namespace tev::test {

struct TokenCase {
    std::string text;
    std::vector<std::string> tokens;
};

inline const std::vector<TokenCase>& token_cases()
{
    // A slash directly after a name starts a new token and keeps the name behind it: "a/b/c" gives
    // a, /b, /c. Square brackets nest, and a quoted "]" inside them does not close them. Within
    // quotes, a backslash, optional blanks and a CR or CR LF join two lines.
    static const std::vector<TokenCase> cases = {
        {"", {}},
        {" \t\r\n ", {}},
        {"name {x 1.5e-3 -2}", {"name", "{", "x", "1.5e-3", "-2", "}"}},
        {"a\"b c\"d", {"a", "b c", "d"}},
        {"/ x", {"/", "x"}},
        {"/", {"/"}},
        {"abc//x", {"abc"}},
        {"a // rest\nb", {"a", "b"}},
        {"data/skin", {"data", "/skin"}},
        {"a/b/c", {"a", "/b", "/c"}},
        {"/{", {"/", "{"}},
        {"a /* x * / y */ b", {"a", "b"}},
        {"a /* x */b/**/c", {"a", "b", "c"}},
        {"a /***/ b", {"a", "b"}},
        {"[x [y] \"]\" z]", {"x [y] \"]\" z"}},
        {"[a // no comment]b", {"a // no comment", "b"}},
        {"[]", {""}},
        {"\"a\nb\"", {"a\nb"}},
        {"\"a\\  \r\nb\"", {"ab"}},
        {"\"a\\\r\nb\"", {"ab"}},
        {"\"a\\\rb\"", {"ab"}},
        {"\"a\\ \t\rb\"", {"ab"}},
        {"\"\\\\\\\"\\n\\r\\t\"", {"\\\"\n\r\t"}},
        {"\"tab\tcr\r\"", {"tab\tcr\r"}},
        {"\"\" x", {"", "x"}},
        {"x=1,y;", {"x", "=", "1", ",", "y", ";"}},
        {"a\r\nb", {"a", "b"}},
        {"f(1.5,-2)", {"f", "(", "1.5", ",", "-2", ")"}},
        {"1e+009", {"1e+009"}},
        {"x+1", {"x", "+", "1"}},
        {"#EOF#", {"#", "EOF", "#"}},
        {"`a_b`z", {"`a_b`z"}},
        {"a\x01" "b\x7f" "c", {"a", "b", "\x7f", "c"}},
        {"{}[ab]{}", {"{", "}", "ab", "{", "}"}},
        {"ab\"c\"", {"ab", "c"}},
        {"x\\y", {"x", "\\", "y"}},
    };
    return cases;
}

struct TokenErrorCase {
    std::string text;
    int line;
    std::string message;
};

// Reading every token of the text fails with the message at the line.
inline const std::vector<TokenErrorCase>& token_error_cases()
{
    // Texts that split cleanly fail as well, because reading goes on past their last token. A bare
    // line feed after a backslash is an unknown sequence, reported before that line is counted.
    static const std::vector<TokenErrorCase> cases = {
        {"", 1, "unexcepted end of file reached."},
        {"a b", 1, "unexcepted end of file reached."},
        {"a\n\n]", 3, "mismatched closing bracked ']'."},
        {"]", 1, "mismatched closing bracked ']'."},
        {"x /* abc\n\n", 3, "comment '/*' opened on line 1 not matched by '*/'."},
        {"x\n/* abc *", 2, "comment '/*' opened on line 2 not matched by '*/'."},
        {"x\n[ab\ncd", 3, "square bracket '[' opened on line 2 not matched."},
        {"[a [b]", 1, "square bracket '[' opened on line 1 not matched."},
        {"[a \"]\"", 1, "square bracket '[' opened on line 1 not matched."},
        {"\"ab\ncd", 2, "quote opened on line 1 not matched."},
        {"\"a\\", 1, "quote opened on line 1 not matched."},
        {"\"a\\  ", 1, "quote opened on line 1 not matched."},
        {"\n\"a\\x\"", 2, "unknown backslash sequence \"\\x\""},
        {"\"a\\\nb\"", 1, "unknown backslash sequence \"\\\n\""},
        {"\"a\\  x\"", 1, "spare symbols between backslash and enter"},
        {"\"a\\\r\n\\q\"", 2, "unknown backslash sequence \"\\q\""},
    };
    return cases;
}

} // namespace tev::test
