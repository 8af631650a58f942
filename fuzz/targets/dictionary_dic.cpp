// Dictionaries in the 16-bit ".dic" text form: nested name "{" ... "}" blocks, a name and a quoted
// text per word, "ASCII_CODEPAGE" with a locale name.

#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/wstream.h"
#include "engine/skin/dictionary.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// Parses an input as a text dictionary and drops the result, so the parser itself is exercised and
// no contents are compared. The entry point copies the input into a vector, which is swapped into
// a read buffer for the wide stream to decode. The seeds start as UTF-16 literals and are turned
// into file bytes first.
void run(std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    // The stream works through a pointer to the buffer, so the buffer is declared first and
    // destroyed last.
    WStream s(&buffer);
    Dictionary dictionary;
    dictionary.load_text(s);
}

// Writes the FF FE byte order mark, then each unit low byte first: U+4E2D becomes 2D 4E.
fuzz::Bytes utf16(const std::u16string& text)
{
    fuzz::Bytes out = {0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(static_cast<u8>(c & 0xFF));
        out.push_back(static_cast<u8>(c >> 8));
    }
    return out;
}

void seeds(fuzz::SeedSink& out)
{
    // Covers a brace on its own line and after a name, escaped quotes, and the key "play" given
    // twice in one block.
    out.add("words.dic", utf16(u"ASCII_CODEPAGE en_US\r\n"
                               u"zones\r\n{\r\n  map \"Map\"\r\n  city \"Stadt \u00e9\u4e2d\"\r\n"
                               u"  deeper { one \"1\" two \"\\\"2\\\"\" }\r\n}\r\n"
                               u"menu { play \"Play\" play \"Again\" }\r\n"
                               u"// a comment\r\nlast \"word\"\r\n"));
    // One closing brace too many, then a name without a text.
    out.add("errors.dic", utf16(u"a { b \"c\" } } d"));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::skin_blocks(); }
TEV_FUZZ_TARGET_INFO("dictionary_dic", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}
