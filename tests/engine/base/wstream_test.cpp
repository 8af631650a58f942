/*
 * Runs the 16-bit text tokenizer over in-memory samples and checks its tokens, line numbers and
 * error texts. A sample becomes little-endian bytes, goes into a reading buffer and gets a stream
 * of its own, which is drained token by token until eof. Tokens are mostly compared as UTF-8, so
 * the case tables shared through the tokenizer cases header can be used on widened text. Failures
 * are checked twice where it matters: by the exception's text and by what reached the error log.
 */
#include "engine/base/wstream.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/textutil.h"
#include "tests/engine/base/tokenizer_cases.h"
#include "tests/support/logcapture.h"

namespace tev {
namespace {

// The low byte of each unit goes first: U+4E2D becomes 2D 4E. A character beyond the 16-bit range
// is already two units here and gives four bytes.
std::vector<u8> le_bytes(const std::u16string& text)
{
    std::vector<u8> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<u8>(c & 0xFF));
        bytes.push_back(static_cast<u8>(c >> 8));
    }
    return bytes;
}

// A reading memory buffer over 16-bit little-endian text, with its stream.
struct WideText {
    explicit WideText(const std::u16string& text) : WideText(le_bytes(text)) {}
    // Taking the bytes by value leaves the caller's vector intact when the buffer swaps them in.
    // The swap comes before the stream is made, so the stream starts on a filled buffer.
    explicit WideText(std::vector<u8> bytes) : buffer(BM_READ)
    {
        buffer.swap(bytes);
        stream = std::make_unique<WStream>(&buffer);
    }
    std::vector<std::string> tokens()
    {
        std::vector<std::string> out;
        // The end must be tested before each read, because reading at the end throws instead of
        // returning a token.
        while (!stream->eof())
            out.push_back(wide_to_utf8(stream->read_token()));
        return out;
    }

    // Declared before the stream that points to it, so it is destroyed after it.
    MemBuffer buffer;
    std::unique_ptr<WStream> stream;
};

// Widens byte by byte, so every test text (ASCII) keeps its units.
std::u16string widen(const std::string& text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

// A call that throws nothing yields a marker text, so a missing error shows up as a failed
// comparison. Exceptions of other types pass through.
std::string wstream_error_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(WStream, TokenSplitsMatchTheEightBitStream)
{
    for (const auto& c : test::token_cases())
        EXPECT_EQ(WideText(widen(c.text)).tokens(), c.tokens) << testing::PrintToString(c.text);
}

TEST(WStream, TokenizerErrorsNameTheBufferAndLine)
{
    test::LogCapture error("error");
    for (const auto& c : test::token_error_cases()) {
        const std::string expected = "Text stream [memory buffer] at line " +
                                     std::to_string(c.line) + ": " + c.message;
        EXPECT_EQ(wstream_error_text([&] {
                      WideText t(widen(c.text));
                      // Only an exception leaves this loop. A text without a bad token still ends
                      // it, through the end-of-file error.
                      for (;;)
                          t.stream->read_token();
                  }),
                  expected)
            << testing::PrintToString(c.text);
        // The logged entry repeats the whole message and goes on with a file line, so the message
        // must be followed directly by the line break.
        EXPECT_TRUE(error.contains(expected + "\r\n  File ")) << testing::PrintToString(c.text);
    }
}

TEST(WStream, WideUnitsAndEndToken)
{
    WideText t(u"\u00e9t\u00e9 \u4e2d\u6587{\U0001F600}");
    EXPECT_EQ(t.stream->token(), u"\u00e9t\u00e9");
    EXPECT_TRUE(t.stream->is(u"\u00e9t\u00e9"));
    EXPECT_FALSE(t.stream->is(u"x"));
    t.stream->skip_token();
    EXPECT_EQ(t.stream->read_token(), u"\u4e2d\u6587");
    EXPECT_EQ(t.stream->read_token(), u"{");
    EXPECT_EQ(t.stream->read_token(), u"\U0001F600"); // both surrogates are word units
    EXPECT_EQ(t.stream->read_token(), u"}");
    EXPECT_TRUE(t.stream->eof());
    // At the end is() denies even the text that token() returns, so only eof() can tell the end.
    EXPECT_FALSE(t.stream->is(u"#EOF#"));
    EXPECT_EQ(t.stream->token(), u"#EOF#");
    // Moving on at the end is harmless, while skip_token, read_token and check_eof throw there.
    t.stream->next_token();
    EXPECT_TRUE(t.stream->eof());

    test::LogCapture error("error");
    EXPECT_EQ(wstream_error_text([&] { t.stream->skip_token(); }),
              "Text stream [memory buffer] at line 1: unexcepted end of file reached.");
    EXPECT_EQ(wstream_error_text([&] { t.stream->read_token(); }),
              "Text stream [memory buffer] at line 1: unexcepted end of file reached.");
    EXPECT_EQ(wstream_error_text([&] { t.stream->check_eof(); }),
              "Text stream [memory buffer] at line 1: unexcepted end of file reached.");
}

TEST(WStream, ByteOrderMarkAtTheStartIsSkipped)
{
    EXPECT_EQ(WideText(u"\ufeffkey value").tokens(), (std::vector<std::string>{"key", "value"}));
    EXPECT_EQ(WideText(u"\ufeff").tokens(), std::vector<std::string>{});
    EXPECT_EQ(WideText(u"\ufeff\"q\"").tokens(), std::vector<std::string>{"q"});
    // Anywhere else it is a word unit like any other above 127.
    EXPECT_EQ(WideText(u"a \ufeffb").tokens(), (std::vector<std::string>{"a", "\xef\xbb\xbf" "b"}));
    // A text that starts with a non-mark unit keeps it.
    EXPECT_EQ(WideText(u"\ufffekey").tokens(), std::vector<std::string>{"\xef\xbf\xbekey"});
    EXPECT_EQ(WideText(u"k").tokens(), std::vector<std::string>{"k"});
}

TEST(WStream, OddTrailingByteEndsTheText)
{
    std::vector<u8> bytes = le_bytes(u"ab c");
    // Four units make eight bytes; this ninth has no partner, so it yields neither a unit nor an
    // error.
    bytes.push_back('d');
    EXPECT_EQ(WideText(bytes).tokens(), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(WideText(std::vector<u8>{'x'}).tokens(), std::vector<std::string>{});
}

TEST(WStream, UnknownEscapeNamesTheUnitInUtf8)
{
    test::LogCapture error("error");
    EXPECT_EQ(wstream_error_text([] { WideText(u"\"\\\u00e9\"").tokens(); }),
              "Text stream [memory buffer] at line 1: unknown backslash sequence \"\\\xc3\xa9\"");
}

// With no text behind it the stream still reports no eof, so eof() alone does not show that a
// token is there.
TEST(WStream, WritingBufferScansNothing)
{
    MemBuffer buffer;
    WStream w(&buffer);
    EXPECT_FALSE(w.eof());
    EXPECT_EQ(w.token(), u"");
    EXPECT_EQ(w.line(), 1);
}

} // namespace
} // namespace tev
