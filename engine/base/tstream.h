#pragma once

// The 8-bit text stream: a tokenizer that always holds the next token, token readers, and a writer
// with indentation manipulators. StringStream pairs it with a string buffer to compose messages.

#include <string>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/base/types.h"

namespace tev {

enum class t_io : int {
    endl = 0,        // CR LF, then the indent unit once per tab depth
    tab = 1,         // the indent unit once
    back_tab = 2,    // step the position back over one indent unit
    push_tab = 3,    // depth + 1, then a tab
    pop_tab = 4,     // depth - 1, then a back tab
    open_brace = 5,  // "{"
    close_brace = 6, // "}"
    quote = 7,       // one double quote
};

class TStream : public Stream {
public:
    explicit TStream(Buffer* buffer);

    // The current token is the end token "#EOF#".
    bool eof() override;
    // Throws Exception("Text stream <buffer> at line <n>: <text>"), logged first.
    [[noreturn]] void error(const char* text) override;
    [[noreturn]] void error(const std::string& text) { TStream::error(text.c_str()); }

    void check_eof();
    // True at the end of the text, or at the end marker "#EOF#" written in it, after which the
    // stream stands at its end. A lone "#" that does not begin the marker fails as a misplaced token.
    bool at_end_marker();
    void next_token();
    void skip_token();
    std::string read_token();
    bool is(const char* text);
    bool is_bracket(t_io m);
    void expect(const char* symbol);

    const std::string& token() const { return m_token; }
    int line() const { return m_line; }
    u32 tab_depth() const { return m_tab_depth; }
    const std::string& indent_unit() const { return m_indent; }

    TStream& operator<<(t_io m);

private:
    void scan_token();

    std::string m_indent = "  ";
    u32 m_tab_depth = 0;
    int m_line = 1;
    std::string m_token;
};

// Writers. No writer puts blanks between values.
// Plain text, no quotes; a null pointer fails with "Unable to store null-string!".
Stream& operator<<(Stream& s, const char* text);
TStream& operator<<(TStream& s, const char* text);
Stream& operator<<(Stream& s, int v);
TStream& operator<<(TStream& s, int v);
TStream& operator<<(TStream& s, unsigned v);
TStream& operator<<(TStream& s, long long v);
TStream& operator<<(TStream& s, unsigned long long v);
TStream& operator<<(TStream& s, long v);
TStream& operator<<(TStream& s, unsigned long v);
Stream& operator<<(Stream& s, float v);
TStream& operator<<(TStream& s, float v);
TStream& operator<<(TStream& s, bool v); // "true" / "false"
// Quoted, with a backslash before every double quote and backslash.
TStream& operator<<(TStream& s, const std::string& v);

// Readers: each checks for the end, takes the current token and moves on.
TStream& operator>>(TStream& s, std::string& v);
TStream& operator>>(TStream& s, bool& v); // "true" or "1"; anything else false
TStream& operator>>(TStream& s, int& v);  // parse_int
TStream& operator>>(TStream& s, unsigned& v);
TStream& operator>>(TStream& s, float& v); // string_to_float

// A string buffer with a text stream over it. Built empty for writing, or over a text for reading.
class StringStream {
public:
    StringStream() : m_buffer(), m_stream(&m_buffer) {}
    explicit StringStream(const char* text) : m_buffer(text), m_stream(&m_buffer) {}
    explicit StringStream(const std::string& text) : m_buffer(text), m_stream(&m_buffer) {}
    StringStream(const StringStream&) = delete;
    StringStream& operator=(const StringStream&) = delete;

    TStream& stream() { return m_stream; }
    operator TStream&() { return m_stream; }
    const std::string& str() const { return m_buffer.str(); }

    template <class T>
    StringStream& operator<<(const T& v)
    {
        m_stream << v;
        return *this;
    }
    StringStream& operator<<(const char* text)
    {
        m_stream << text;
        return *this;
    }
    template <class T>
    StringStream& operator>>(T& v)
    {
        m_stream >> v;
        return *this;
    }

private:
    StringBuffer m_buffer;
    TStream m_stream;
};

} // namespace tev
