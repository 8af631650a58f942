// The 16-bit text stream's tokenizer over UTF-16 little-endian input (an odd last byte included).

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/wstream.h"
#include "fuzz/fuzz.h"

namespace {

using namespace tev;

void read_all(std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    // Hands the bytes over without a copy; bytes is a by-value parameter, so nothing else uses it
    // afterwards.
    buffer.swap(bytes);
    WStream s(&buffer);
    while (!s.eof()) {
        (void)s.is(u"{");
        // Each token is compared once and then skipped, so input with no tokens goes straight to
        // the read past the end.
        s.skip_token();
    }
    (void)s.read_token(); // past the end: the stream's own error
}

// Writes each code unit low byte first, so U+4E2D becomes 2D 4E. The optional mark FF FE is U+FEFF
// in the same order.
fuzz::Bytes utf16(const std::u16string& text, bool bom)
{
    fuzz::Bytes out;
    if (bom) {
        out.push_back(0xFF);
        out.push_back(0xFE);
    }
    for (char16_t c : text) {
        out.push_back(static_cast<u8>(c & 0xFF));
        out.push_back(static_cast<u8>(c >> 8));
    }
    return out;
}

// Two seeds start with the byte order mark and one does not, so that both openings are covered.
// They also hold non-ASCII letters, escapes, a continued line, comments and nested brackets.
void seeds(fuzz::SeedSink& out)
{
    out.add("words.txt", utf16(u"zones {\r\n  map \"Map\"\r\n  city \"Stadt \u00e9\u4e2d\"\r\n}\r\n", true));
    out.add("quotes.txt", utf16(u"a\"b c\"d \"esc \\\\ \\\" \\n \\r \\t\" \"cont \\ \r\nline\"\n", false));
    out.add("comments.txt", utf16(u"x // line\n/* block\n * */ y [br [in] \"]\"] /z\n", true));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return {}; } // engine/base's alone
TEV_FUZZ_TARGET_INFO("wstream", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { read_all(std::vector<u8>(data, data + size)); });
    return 0;
}
