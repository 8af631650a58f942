/*
 * Tests the text stream in both directions: splitting text into tokens and typed values, and
 * writing values with indentation. A reading stream holds one scanned token ahead; token() shows
 * it, and reading or skipping it scans the next, so a bad token is reported while the one before
 * it is being taken. Stream failures go to the error log and are then thrown as Exception, with
 * the buffer's name and the line in the message. The round-trip tests feed the output of one
 * StringStream into a second one and require the same values back.
 */
#include "engine/base/tstream.h"

#include <climits>
#include <functional>
#include <vector>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <gtest/gtest.h>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "tests/engine/base/tokenizer_cases.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

std::vector<std::string> tokens_of(const std::string& text)
{
    StringStream s(text);
    std::vector<std::string> tokens;
    // eof() has to be asked before each read, since reading at the end token throws.
    while (!s.stream().eof())
        tokens.push_back(s.stream().read_token());
    return tokens;
}

// Turns the outcome into text, so a missing failure shows up as a mismatch with "(no error)".
// Exceptions not derived from Exception pass through.
std::string tstream_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

std::string memory_text(const MemBuffer& b)
{
    return std::string(b.data().begin(), b.data().end());
}

TEST(TStream, TokenSplits)
{
    for (const auto& c : test::token_cases())
        EXPECT_EQ(tokens_of(c.text), c.tokens) << testing::PrintToString(c.text);
}

TEST(TStream, TokenizerErrorsNameTheBufferAndLine)
{
    test::LogCapture error("error");
    for (const auto& c : test::token_error_cases()) {
        // A StringStream is named by its own text, which therefore appears between the brackets of
        // the message.
        const std::string expected =
            "Text stream [" + c.text + "] at line " + std::to_string(c.line) + ": " + c.message;
        EXPECT_EQ(tstream_error_text([&] {
                      // Built inside the lambda because construction already scans the first
                      // token: for "]" the failure comes from here, before any read_token().
                      StringStream s(c.text);
                      for (;;)
                          s.stream().read_token();
                  }),
                  expected) << testing::PrintToString(c.text);
        // Logged before the throw.
        EXPECT_TRUE(error.contains(expected + "\r\n  File ")) << testing::PrintToString(c.text);
    }
}

TEST(TStream, LineCounting)
{
    StringStream s("a\n\"b\nc\"\r\n// x\n/* \n */ d [\n] \"\\\r\n\" e");
    TStream& t = s.stream();
    EXPECT_EQ(t.line(), 2); // the line feed that ended the first token
    t.skip_token(); // a; scanning the quoted token counts its line feed
    EXPECT_EQ(t.token(), "b\nc");
    EXPECT_EQ(t.line(), 3);
    t.skip_token();
    EXPECT_EQ(t.token(), "d");
    EXPECT_EQ(t.line(), 6);
    t.skip_token();
    EXPECT_EQ(t.token(), "\n");
    // The value is already 7 because the bracketed token holds a line feed.
    EXPECT_EQ(t.line(), 7);
    t.skip_token();
    EXPECT_EQ(t.token(), "");
    EXPECT_EQ(t.line(), 8);
    t.skip_token();
    EXPECT_EQ(t.token(), "e");
    t.skip_token();
    EXPECT_TRUE(t.eof());
    // The end token stays.
    t.next_token();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.line(), 8);
}

TEST(TStream, EndToken)
{
    test::LogCapture error("error");
    StringStream empty("");
    EXPECT_TRUE(empty.stream().eof());
    // The end cannot be matched by its spelling; eof() is the way to ask for it.
    EXPECT_FALSE(empty.stream().is("#EOF#"));
    EXPECT_EQ(tstream_error_text([&] { empty.stream().skip_token(); }),
              "Text stream [] at line 1: unexcepted end of file reached.");
    int v = 0;
    EXPECT_EQ(tstream_error_text([&] { empty.stream() >> v; }),
              "Text stream [] at line 1: unexcepted end of file reached.");

    // A quoted end token ends the stream too.
    StringStream quoted("\"#EOF#\" more");
    EXPECT_TRUE(quoted.stream().eof());

    // A writing stream reads nothing at construction.
    StringStream writer;
    EXPECT_FALSE(writer.stream().eof());
    EXPECT_EQ(writer.stream().token(), "");
}

TEST(TStream, Readers)
{
    // As a bool, "1" and "true" are true and the other words here are false, without a failure.
    // Integers take the radix suffixes, so 101b is 5 and ffh is 255.
    StringStream s("yes 1 true false 0 101b ffh -7 1.5e-3 \"q s\" abc");
    TStream& t = s.stream();
    bool b = true;
    t >> b;
    EXPECT_FALSE(b); // no failure either
    t >> b;
    EXPECT_TRUE(b);
    t >> b;
    EXPECT_TRUE(b);
    t >> b;
    EXPECT_FALSE(b);
    t >> b;
    EXPECT_FALSE(b);
    int i = 0;
    t >> i;
    EXPECT_EQ(i, 5);
    t >> i;
    EXPECT_EQ(i, 255);
    t >> i;
    EXPECT_EQ(i, -7);
    float f = 0;
    t >> f;
    EXPECT_EQ(f, 1.5e-3f);
    std::string str;
    t >> str;
    EXPECT_EQ(str, "q s");
    // A word that is no number fails with the conversion's own exception, not with a stream
    // message that names the line.
    EXPECT_THROW(t >> f, boost::bad_lexical_cast);
}

TEST(TStream, ExpectAndIs)
{
    test::LogCapture error("error");
    StringStream s("{ } \"\" x");
    TStream& t = s.stream();
    EXPECT_TRUE(t.is("{"));
    EXPECT_TRUE(t.is_bracket(t_io::open_brace));
    EXPECT_FALSE(t.is_bracket(t_io::close_brace));
    EXPECT_FALSE(t.is_bracket(t_io::quote));
    t.expect("{");
    EXPECT_TRUE(t.is_bracket(t_io::close_brace));
    // A failed expect still consumes the token. The "}" is gone afterwards, so the next expect
    // meets the empty quoted token and has no symbol to show in its message, and after that x is
    // current.
    EXPECT_EQ(tstream_error_text([&] { t.expect("{"); }),
              "Text stream [{ } \"\" x] at line 1: unexpected symbol '}', must be '{'.");
    EXPECT_EQ(tstream_error_text([&] { t.expect("="); }),
              "Text stream [{ } \"\" x] at line 1: expected symbol '=' not found.");
    EXPECT_TRUE(t.is("x"));
    t.expect("x");
    EXPECT_FALSE(t.is("#EOF#"));
    EXPECT_FALSE(t.is_bracket(t_io::open_brace));
    // At the end the failure is the end-of-file message, whatever symbol was asked for.
    EXPECT_EQ(tstream_error_text([&] { t.expect("x"); }),
              "Text stream [{ } \"\" x] at line 1: unexcepted end of file reached.");
}

// End of line writes the next line's indent in advance; pop_tab steps back over one unit, which
// takes effect on a buffer that writes at its position.
TEST(TStream, IndentationOnMemoryBuffer)
{
    MemBuffer buffer;
    TStream t(&buffer);
    // At depth 0 endl writes only CR LF, and push_tab then writes the two blanks in front of x.
    // The second endl writes two blanks for depth 1, and pop_tab moves the position back over
    // them. The "}" overwrites the first blank and the second remains, hence the trailing blank in
    // the result.
    t << "{" << t_io::endl << t_io::push_tab << "x" << t_io::endl << t_io::pop_tab << "}";
    EXPECT_EQ(memory_text(buffer), "{\r\n  x\r\n} ");
    EXPECT_EQ(t.tab_depth(), 0u);
}

TEST(TStream, IndentationNested)
{
    MemBuffer buffer;
    TStream t(&buffer);
    // Here endl follows each closing brace, and its CR LF overwrites the blank left behind it.
    // After b, four blanks are written, pop_tab steps back two, and the brace lands at column two.
    t << t_io::open_brace << t_io::endl << t_io::push_tab << "a" << t_io::endl
      << t_io::open_brace << t_io::endl << t_io::push_tab << "b" << t_io::endl << t_io::pop_tab
      << t_io::close_brace << t_io::endl << t_io::pop_tab << t_io::close_brace << t_io::endl;
    EXPECT_EQ(memory_text(buffer), "{\r\n  a\r\n  {\r\n    b\r\n  }\r\n}\r\n");
}

TEST(TStream, IndentationOnStringBufferAppends)
{
    StringStream s;
    // This buffer appends whatever the position is, so pop_tab cannot take back the blanks and the
    // brace stays indented.
    s.stream() << "{" << t_io::endl << t_io::push_tab << "x" << t_io::endl << t_io::pop_tab << "}";
    EXPECT_EQ(s.str(), "{\r\n  x\r\n  }");
}

TEST(TStream, ManipulatorsAndPopAtDepthZero)
{
    test::LogCapture error("error");
    MemBuffer buffer;
    TStream t(&buffer);
    // t_io::tab writes one unit of two blanks but leaves the depth at 0, which is why the pop
    // below has no push to match.
    t << t_io::tab << t_io::quote << t_io::open_brace << t_io::close_brace;
    EXPECT_EQ(memory_text(buffer), "  \"{}");
    EXPECT_EQ(tstream_error_text([&] { t << t_io::pop_tab; }),
              "Text stream [memory buffer] at line 1: mismatched t_io::pop_tab without t_io::push_tab.");
    EXPECT_EQ(t.tab_depth(), 0u);
}

TEST(TStream, Writers)
{
    test::LogCapture error("error");
    // A std::string is written as a quoted token with its quotes and backslashes escaped, while
    // line feeds and tabs go out as they are. A const char* is written raw, which makes it the
    // form for separators and structure.
    const struct {
        std::function<void(TStream&)> write;
        std::string text;
    } cases[] = {
        {[](TStream& t) { t << std::string("a\"b\\c"); }, "\"a\\\"b\\\\c\""},
        {[](TStream& t) { t << std::string("line\nbreak\ttab"); }, "\"line\nbreak\ttab\""},
        {[](TStream& t) { t << std::string(); }, "\"\""},
        {[](TStream& t) { t << 0.5f; }, "0.5"},
        {[](TStream& t) { t << 1.0f; }, "1"},
        {[](TStream& t) { t << 0.1f; }, "0.100000001"},
        {[](TStream& t) { t << -12; }, "-12"},
        {[](TStream& t) { t << true << false; }, "truefalse"},
        {[](TStream& t) { t << "plain \"text\""; }, "plain \"text\""},
        {[](TStream& t) { t << 1 << " " << 2; }, "1 2"},
    };
    for (const auto& c : cases) {
        StringStream s;
        c.write(s.stream());
        EXPECT_EQ(s.str(), c.text);
    }

    StringStream s;
    EXPECT_EQ(tstream_error_text([&] { s.stream() << static_cast<const char*>(nullptr); }),
              "Text stream [] at line 1: Unable to store null-string!");
}

// Whatever the writer produces for a string, the tokenizer reads back as one token.
TEST(TStream, QuotedStringRoundTrip)
{
    // Unquoted, several of these would read back as something else: "[x]" would lose its brackets
    // and "//not" would be a comment. A trailing backslash must be escaped or it would swallow the
    // closing quote. "#EOF#x" is longer than the end token and so does not end the stream.
    for (const std::string text : {"", "plain", "a\"b\\c", "two\nlines", "[x]", "//not", "#EOF#x",
                                   "\xc3\xa9t\xc3\xa9", "tab\there", "end\\"}) {
        StringStream out;
        // The 7 shows that reading stopped exactly at the closing quote.
        out.stream() << text << " " << 7;
        StringStream in(out.str());
        std::string back;
        int seven = 0;
        in.stream() >> back >> seven;
        EXPECT_EQ(back, text);
        EXPECT_EQ(seven, 7);
        EXPECT_TRUE(in.stream().eof());
    }
}

// A marker written in the text ends it like the end of the input: nothing after the marker is
// scanned, so what follows need not form tokens at all.
TEST(TStream, EndMarkerWrittenInTheText)
{
    test::LogCapture error("error");
    // The plain text without a marker is included because at_end_marker() must also be true at the
    // real end. In the others the marker's tokens are joined by at_end_marker(); read_token()
    // alone splits "#EOF#" into three.
    for (const char* text : {"a b", "a b #EOF#", "a b\r\n#EOF#\r\n]", "a b #EOF#\"open",
                             "a b #EOF#/* open", "a b #EOF#x"}) {
        StringStream s(text);
        std::vector<std::string> tokens;
        EXPECT_EQ(tstream_error_text([&] {
                      while (!s.stream().at_end_marker())
                          tokens.push_back(s.stream().read_token());
                  }),
                  "(no error)")
            << testing::PrintToString(std::string(text));
        EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b"})) << text;
        EXPECT_TRUE(s.stream().eof()) << text;
        // Asking again after the marker was consumed must give the same answer.
        EXPECT_TRUE(s.stream().at_end_marker()) << text;
    }

    // A '#' that does not begin the marker fails where it stands.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"#x", "Text stream [#x] at line 1: unexpected symbol 'x', must be 'EOF'."},
        {"#", "Text stream [#] at line 1: unexcepted end of file reached."},
        {"#EOF\n", "Text stream [#EOF\n] at line 2: unexcepted end of file reached."},
        {"#EOF x", "Text stream [#EOF x] at line 1: unexpected symbol 'x', must be '#'."},
    };
    for (const auto& c : bad) {
        // Construction succeeds for these texts, since a lone "#" is a valid token; the failure
        // arises when at_end_marker() looks for the rest of the marker.
        StringStream s(c.text);
        EXPECT_EQ(tstream_error_text([&] { s.stream().at_end_marker(); }), c.message)
            << testing::PrintToString(std::string(c.text));
    }
}

// A caller that catches a failure may go on reading from where the tokenizer stopped.
TEST(TStream, ReadingGoesOnAfterAFailure)
{
    test::LogCapture error("error");
    StringStream s("a ] b");
    TStream& t = s.stream();
    // Skipping a scans the "]" and fails there. The scanner has already passed the bracket, so the
    // next scan finds b.
    EXPECT_NE(tstream_error_text([&] { t.skip_token(); }), "(no error)");
    t.next_token();
    EXPECT_EQ(t.token(), "b");
}

} // namespace
} // namespace tev

namespace tev {
namespace {

TEST(TStreamFloatText, EveryWrittenFloatReadsBack)
{
    // Large values are written with a plus sign, as in "1e+009", and a plus elsewhere is a token
    // of its own. The tokenizer must keep the exponent together or the reader would get "1e",
    // which is no number.
    for (float v : {1e9f, -3.5e20f, 1.5e-7f, 0.1f, 123456789.0f, 3.40282347e38f}) {
        StringStream out;
        // Written twice, so that a first value cut short would upset the reading of the second.
        out.stream() << v << " " << v;
        StringStream in(out.str());
        float a = 0, b = 0;
        in.stream() >> a >> b;
        EXPECT_EQ(a, v) << out.str();
        EXPECT_EQ(b, v) << out.str();
        EXPECT_TRUE(in.stream().eof());
    }
}

TEST(TStreamFloatText, PlusOutsideAnExponentStillSplits)
{
    // A plus joins a token only as part of a number's exponent: "1+2" has no e, and in "e+3" no
    // digit comes before it.
    StringStream in("a+b 1+2 e+3");
    std::vector<std::string> tokens;
    while (!in.stream().eof())
        tokens.push_back(in.stream().read_token());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "+", "b", "1", "+", "2", "e", "+", "3"}));
}

} // namespace
} // namespace tev
