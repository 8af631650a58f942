// The 8-bit text stream's tokenizer and token readers. Every token read must come back unchanged
// from its quoted text form.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/buffer.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "fuzz/fuzz.h"

namespace {

using namespace tev;

void check_quoted_round_trip(const std::string& token)
{
    if (token == "#EOF#")
        return; // the end token's text reads back as the end, by design
    StringStream out;
    out.stream() << token;
    StringStream in(out.str());
    if (in.stream().eof() || in.stream().token() != token) {
        std::fprintf(stderr, "quoted token did not read back: [%s] wrote [%s]\n", token.c_str(), out.str().c_str());
        std::abort();
    }
}

void read_all(const std::string& text)
{
    StringStream ss(text);
    TStream& s = ss.stream();
    while (!s.eof()) {
        const std::string token = s.token();
        check_quoted_round_trip(token);
        (void)parse_int(token);
        (void)parse_hex(token);
        try {
            (void)string_to_float(token);
        } catch (const boost::bad_lexical_cast&) {
        }
        if (s.is("{") || s.is("}"))
            (void)s.is_bracket(t_io::open_brace);
        s.skip_token();
    }
    // Reading past the end fails with the stream's own error.
    std::string more;
    s >> more;
}

const char* const k_seeds[][2] = {
    {"words", "name {x 1.5e-3 -2}\n"},
    {"quotes", "a\"b c\"d \"two\nlines\" \"esc \\\\ \\\" \\n \\r \\t\"\n"},
    {"continuation", "\"joined \\  \r\nhere\"\r\n"},
    {"comments", "abc//line\n/* block * / still */ x / y /z data/skin\n"},
    {"brackets", "[outer [nested] \"]\" done] [a]\n"},
    {"numbers", "101b ffh 17o 12 0x1Fh 1b -7 +3 99999999999 1.5 -2.5e10 .5\n"},
    {"symbols", "#[define A 1] <tag> : = & * , ( ) ! ; ` ~ \x7f \xc3\xa9t\xc3\xa9\n"},
};

void seeds(fuzz::SeedSink& out)
{
    for (const auto& seed : k_seeds)
        out.add(std::string(seed[0]) + ".txt", std::string_view(seed[1]));
}

} // namespace

std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return {}; } // engine/base's alone
TEV_FUZZ_TARGET_INFO("tstream", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::guarded([&] { read_all(text); });
    return 0;
}
