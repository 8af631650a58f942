// Dictionaries in XML: nested element names form the keys, the root's "locale" attribute names the
// locale. Nesting and attribute counts are checked before TinyXML parses.

#include <vector>

#include "engine/base/buffer.h"
#include "engine/skin/dictionary.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// Loads an input as an XML dictionary straight from the byte buffer, then walks the words it
// produced. Nothing is compared: an input passes when both loading and the walk end normally. The
// seeds give well-formed, unusual and damaged documents to start from.
void run(std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    Dictionary dictionary;
    dictionary.load_xml(buffer);
    // The sum has no use of its own; it makes the loop visit each stored key and text.
    std::size_t total = 0;
    for (const auto& [key, text] : dictionary.words())
        total += key.size() + text.size();
    (void)total;
}

// The comment inside "play" splits its text in two, and the CDATA holds markup characters. The
// second seed puts "locale" after two other attributes and repeats the key "w". The third closes
// "open" while "unclosed" is still open.
const char* const k_seeds[][2] = {
    {"words.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<dictionary locale=\"en_US\">\n"
                  "  <zones><map>Map</map><city>Stadt &amp; &#x4E2D; &lt;x&gt;</city></zones>\n"
                  "  <menu><play>Play<!-- a comment -->Again</play><quit><![CDATA[Quit <now>]]></quit></menu>\n"
                  "  <empty/>\n"
                  "</dictionary>\n"},
    {"attributes.xml", "<d a='1' b=\"2\" locale=\"ru\"><w x='&quot;'>\xd0\x9f\xd1\x80\xd0\xb8</w><w>again</w></d>"},
    {"damaged.xml", "<d><open><unclosed>text</open></d>"},
    {"declarations.xml", "\xef\xbb\xbf<?xml version=\"1.0\"?><!DOCTYPE d><d><e>\t text \r\n</e><?pi x?></d>"},
};

void seeds(fuzz::SeedSink& out)
{
    // The view's length runs to the first zero byte, so a seed in this table cannot contain one.
    for (const auto& seed : k_seeds)
        out.add(seed[0], std::string_view(seed[1]));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::skin_blocks(); }
TEV_FUZZ_TARGET_INFO("dictionary_xml", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { run(std::vector<u8>(data, data + size)); });
    return 0;
}
