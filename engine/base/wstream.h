#pragma once

// The 16-bit text stream: the text streams' tokenizer over UTF-16 little-endian units, reading
// only. A byte-order mark at the start of the text is skipped.

#include <string>
#include <string_view>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/base/types.h"

namespace tev {

class WStream : public Stream {
public:
    // With a reading buffer (BM_READ) the first token is scanned at once.
    explicit WStream(Buffer* buffer);

    // The current token is the end token u"#EOF#".
    bool eof() override;
    // Throws Exception("Text stream <buffer> at line <n>: <text>"), logged first.
    [[noreturn]] void error(const char* text) override;
    [[noreturn]] void error(const std::string& text);

    // Fails with "unexcepted end of file reached." at the end.
    void check_eof();
    void next_token();
    void skip_token();
    std::u16string read_token();
    // Not at the end and the current token equals the text.
    bool is(std::u16string_view text);

    const std::u16string& token() const { return m_token; }
    int line() const { return m_line; }

private:
    void scan_token();

    int m_line = 1;
    std::u16string m_token;
};

} // namespace tev
