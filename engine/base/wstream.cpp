/*
 * Turns a buffer of 16-bit text into tokens, holding one token ahead: the constructor scans the
 * first, and reading or skipping the current one scans the next. The end of the text is itself a
 * token, which eof() looks for, so the other methods test for it before they use the current
 * token.
 */
#include "engine/base/wstream.h"

#include "engine/base/exception.h"
#include "engine/base/tokenizer.h"

namespace tev {

WStream::WStream(Buffer* buffer) : Stream(buffer)
{
    if (!(buffer->mode() & BM_READ))
        return;
    // A byte-order mark is not text: skip it, so it does not join the first token.
    u8 b[2];
    const u32 got = read(b, 2);
    if (got != 2 || b[0] != 0xFF || b[1] != 0xFE) {
        // Without the mark these bytes are text, so the position goes back by what was really
        // read, 0 to 2 bytes.
        const u32 origin = SO_CURRENT;
        seek(-static_cast<int>(got), origin);
    }
    next_token();
}

bool WStream::eof()
{
    return m_token == detail::EofToken<char16_t>::value;
}

void WStream::error(const char* text)
{
    const std::string message = "Text stream " + buffer()->name() + " at line " +
                                std::to_string(m_line) + ": " + (text ? text : "");
    log_error(message.c_str(), __FILE__, __LINE__);
    throw Exception(message);
}

void WStream::error(const std::string& text)
{
    WStream::error(text.c_str());
}

void WStream::check_eof()
{
    if (eof())
        error("unexcepted end of file reached.");
}

void WStream::next_token()
{
    m_token.clear();
    scan_token();
}

void WStream::skip_token()
{
    check_eof();
    next_token();
}

std::u16string WStream::read_token()
{
    check_eof();
    std::u16string token;
    // Swapped out first because next_token() clears m_token.
    token.swap(m_token);
    next_token();
    return token;
}

bool WStream::is(std::u16string_view text)
{
    return !eof() && m_token == text;
}

void WStream::scan_token()
{
    detail::Tokenizer<char16_t>(*this, m_line).scan(m_token);
}

} // namespace tev
