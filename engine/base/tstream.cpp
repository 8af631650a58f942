/*
 * Reads and writes 8-bit text on a buffer. Reading keeps one token of lookahead in m_token: the
 * constructor scans the first, the readers take the current one through read_token, which scans
 * its successor, and the end of the text is itself a token. Writers put values out as text at the
 * current position, and the indent depth is held between manipulators. Misplaced tokens and
 * mismatched indents end in error, which throws.
 */
#include "engine/base/tstream.h"

#include <string>

#include "engine/base/exception.h"
#include "engine/base/textutil.h"
#include "engine/base/tokenizer.h"

namespace tev {

namespace {

// Must equal EofToken<char>::value, which the tokenizer stores at the end of the text and eof()
// compares with.
const char* const k_eof_token = "#EOF#";

void write_text(Stream& s, const std::string& text)
{
    if (!text.empty())
        s.write(text.data(), static_cast<u32>(text.size()));
}

} // namespace

TStream::TStream(Buffer* buffer) : Stream(buffer)
{
    // Scanning here means that malformed text can already throw from the constructor. A stream
    // opened only for writing keeps an empty token.
    if (buffer->mode() & BM_READ)
        next_token();
}

bool TStream::eof() { return m_token == k_eof_token; }

void TStream::error(const char* text)
{
    const std::string message = "Text stream " + buffer()->name() + " at line " +
                                std::to_string(m_line) + ": " + (text ? text : "");
    log_error(message.c_str(), __FILE__, __LINE__);
    throw Exception(message);
}

void TStream::check_eof()
{
    if (eof())
        error("unexcepted end of file reached.");
}

bool TStream::at_end_marker()
{
    if (eof())
        return true;
    if (m_token != "#")
        return false;
    // Unquoted, the marker is scanned as three tokens, "#", "EOF" and "#", because '#' forms a
    // token of its own.
    next_token();
    expect("EOF");
    // The closing '#' is checked where it stands: taking it would scan the text past the marker,
    // which need not form a token.
    if (!is("#"))
        expect("#");
    m_token = k_eof_token;
    return true;
}

void TStream::next_token()
{
    // The scanner appends, so the old token must go first. Nothing here tests for the end;
    // skip_token and read_token do that.
    m_token.clear();
    scan_token();
}

void TStream::skip_token()
{
    check_eof();
    next_token();
}

std::string TStream::read_token()
{
    check_eof();
    std::string token;
    // Taken out before the scan overwrites it; if that scan throws, the token is lost to the
    // caller.
    token.swap(m_token);
    next_token();
    return token;
}

bool TStream::is(const char* text) { return !eof() && m_token == text; }

bool TStream::is_bracket(t_io m)
{
    if (eof())
        return false;
    if (m == t_io::open_brace)
        return m_token == "{";
    if (m == t_io::close_brace)
        return m_token == "}";
    return false;
}

void TStream::expect(const char* symbol)
{
    const std::string token = read_token();
    if (token == symbol)
        return;
    if (token.empty())
        error(std::string("expected symbol '") + symbol + "' not found.");
    error("unexpected symbol '" + token + "', must be '" + symbol + "'.");
}

void TStream::scan_token()
{
    detail::Tokenizer<char>(*this, m_line).scan(m_token);
}

TStream& TStream::operator<<(t_io m)
{
    switch (m) {
    case t_io::endl:
        write("\r\n", 2);
        for (u32 i = 0; i < m_tab_depth; ++i)
            write_text(*this, m_indent);
        break;
    case t_io::tab:
        write_text(*this, m_indent);
        break;
    case t_io::back_tab: {
        const u32 origin = SO_CURRENT;
        // The size is made signed before it is negated. Writing resumes at the start of the indent
        // stepped over, so a closing brace after endl and pop_tab stands one level out.
        seek(-static_cast<int>(m_indent.size()), origin);
        break;
    }
    case t_io::push_tab:
        ++m_tab_depth;
        *this << t_io::tab;
        break;
    case t_io::pop_tab:
        // The depth is unsigned and would wrap below zero, making endl write billions of indents.
        if (m_tab_depth == 0)
            error("mismatched t_io::pop_tab without t_io::push_tab.");
        --m_tab_depth;
        *this << t_io::back_tab;
        break;
    case t_io::open_brace:
        write("{", 1);
        break;
    case t_io::close_brace:
        write("}", 1);
        break;
    case t_io::quote:
        write("\"", 1);
        break;
    }
    return *this;
}

Stream& operator<<(Stream& s, const char* text)
{
    if (!text)
        s.error("Unable to store null-string!");
    write_text(s, text);
    return s;
}

TStream& operator<<(TStream& s, const char* text)
{
    // Without the cast this overload would call itself.
    static_cast<Stream&>(s) << text;
    return s;
}

Stream& operator<<(Stream& s, int v)
{
    write_text(s, std::to_string(v));
    return s;
}

TStream& operator<<(TStream& s, int v) { write_text(s, std::to_string(v)); return s; }
TStream& operator<<(TStream& s, unsigned v) { write_text(s, std::to_string(v)); return s; }
TStream& operator<<(TStream& s, long v) { write_text(s, std::to_string(v)); return s; }
TStream& operator<<(TStream& s, unsigned long v) { write_text(s, std::to_string(v)); return s; }
TStream& operator<<(TStream& s, long long v) { write_text(s, std::to_string(v)); return s; }
TStream& operator<<(TStream& s, unsigned long long v) { write_text(s, std::to_string(v)); return s; }

Stream& operator<<(Stream& s, float v)
{
    write_text(s, float_to_string(v));
    return s;
}

TStream& operator<<(TStream& s, float v)
{
    write_text(s, float_to_string(v));
    return s;
}

TStream& operator<<(TStream& s, bool v)
{
    write_text(s, v ? "true" : "false");
    return s;
}

TStream& operator<<(TStream& s, const std::string& v)
{
    // Quoted so that text with blanks reads back as one token, unlike a const char*, which goes
    // out bare.
    write_text(s, quote_text(v));
    return s;
}

TStream& operator>>(TStream& s, std::string& v)
{
    v = s.read_token();
    return s;
}

TStream& operator>>(TStream& s, bool& v)
{
    const std::string t = s.read_token();
    v = t == "true" || t == "1";
    return s;
}

TStream& operator>>(TStream& s, int& v)
{
    v = parse_int(s.read_token());
    return s;
}

TStream& operator>>(TStream& s, unsigned& v)
{
    v = static_cast<unsigned>(parse_int(s.read_token()));
    return s;
}

TStream& operator>>(TStream& s, float& v)
{
    // Text that is no number throws boost::bad_lexical_cast, without the buffer name and line that
    // error adds, and the token is already consumed.
    v = string_to_float(s.read_token());
    return s;
}

} // namespace tev
