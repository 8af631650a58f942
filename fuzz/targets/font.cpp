// Bitmap fonts in the "HGEFONT" text form: the header, a "Bitmap" line, "Char" lines with literal
// or hexadecimal codes and six numbers, an optional "Padding" line. An accepted font is measured and
// laid out over every character it names, with and without brilliance.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/tstream.h"
#include "engine/render/font.h"
#include "fuzz/fuzz.h"
#include "tests/support/blocktables.h"

namespace {

using namespace tev;

// Parses an input as a font and holds the outcome to fixed properties; a broken one aborts, so it
// shows as a crash and not as a refused input. A refused font must have no glyphs. An accepted one
// is resolved without a texture, then a text of all its characters is measured and laid out at two
// brilliances, and the quads are counted and their vertices tested.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "font check failed: %s\n", what);
        std::abort();
    }
}

// False if the position or a colour channel is infinite or not a number.
bool finite(const Vertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.r) && std::isfinite(v.g) &&
           std::isfinite(v.b) && std::isfinite(v.a);
}

bool run(const std::uint8_t* data, std::size_t size)
{
    std::vector<u8> bytes(data, data + size);
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    TStream s(&buffer);
    Font font;
    if (!font.parse(s)) {
        check(font.glyphs().empty(), "a refused file gives no glyphs");
        return false;
    }
    // No resource manager here: the texture stays unloaded and the numbers are computed alone.
    font.load_references();
    check(font.texture() == nullptr, "no texture without a manager");
    if (font.glyphs().empty())
        check(font.line_height() == 0, "an empty font has no line height");

    std::u16string text;
    for (const auto& [code, glyph] : font.glyphs())
        text.push_back(code);
    // Space, newline and U+FFFD are added whether or not the font has them. A font with its own
    // space gets it twice, and both count below.
    text += u" \n\xFFFD";
    for (const auto& [code, glyph] : font.glyphs()) {
        check(font.has_glyph(code) && font.has_char(code) == 1, "every stored glyph is found");
        check(glyph.u == 0.0f && glyph.du == 0.0f, "no coordinates without a texture");
    }
    // Expected number of quads. A glyph 12 wide and 20 high adds 1, one of zero or negative width
    // adds 0, and a null glyph is tested before its size is read.
    int drawable = 0;
    for (char16_t c : text) {
        const Glyph* g = font.glyph(c);
        drawable += g && g->width > 0 && g->height > 0;
    }
    (void)font.text_width(text);

    // The expected count is the same in both passes: brilliance must not add or drop quads.
    for (float brilliance : {0.0f, 0.75f}) {
        std::vector<FontQuad> quads;
        Vector2<int> pen;
        font.build_quads(text, -3, 7, quads, pen, Color(0.5f, 0.5f, 0.5f, 1.0f), brilliance);
        check(static_cast<int>(quads.size()) == drawable, "one quad per glyph of some size");
        // The text contains a newline, so this also holds the layout to a single line.
        check(pen.y == 7, "the pen stays on its line");
        for (const FontQuad& q : quads) {
            for (const Vertex& v : q.v) {
                check(finite(v), "vertices are finite");
                // Alpha is left out here; it is only required to be finite.
                check(v.r >= 0.0f && v.r <= 1.0f && v.g >= 0.0f && v.g <= 1.0f && v.b >= 0.0f && v.b <= 1.0f,
                      "colours stay inside 0..1");
            }
        }
    }
    return true;
}

// The first seed writes the double quote by its hexadecimal code, 22. The second has a four-byte
// UTF-8 character, which does not fit one 16-bit code, and a "Char" after "Padding". The fourth
// uses the limits of 32-bit integers and a number beyond them.
const char* const k_seeds[][2] = {
    {"generated.fnt", "[HGEFONT]\r\nBitmap=\"data/fonts/sans_12.png\"\r\n"
                      "Char=\" \",0,0,2,17,0,4\r\nChar=\"!\",2,0,4,17,1,2\r\nChar=22,6,0,6,17,1,1\r\n"
                      "Char=\"5\",155,0,9,17,0,1\r\nChar=203A,6,238,5,17,1,1\r\nChar=20AC,11,238,9,17,0,1\r\n"
                      "Char=FFFD,31,238,15,17,0,-1\r\nPadding=1,1,1,1\r\n"},
    {"bare_header.fnt", "HGEFONT\nBitmap=\"Fonts\\\\Title.TGA\"\nChar=A,0,0,12,20,-1,2\nChar=41,1,1,1,1,1,1\n"
                        "Char=\"\xC3\xA9\",12,0,10,20,0,0\nChar=\"\xF0\x9F\x98\x80\",0,0,8,8,0,0\n"
                        "Char=10h,0,0,0,0,0,5\nPadding=2,3,1,1\nChar=B,0,0,1,1,0,0\n"},
    {"no_glyphs.fnt", "[HGEFONT]\nBitmap=\"empty.png\"\n"},
    {"huge_numbers.fnt", "HGEFONT Bitmap=f.png Char=A,0,0,2147483647,-2147483648,2147483647,2147483647 "
                         "Char=\"\",7fffffffh,-0,99999999999,1b,17o,-2147483648 "
                         "Padding=2147483647,2147483647,-2147483648,-2147483648"},
    {"not_a_font.fnt", "BMFONT info face=\"x\" size=12\n"},
};

void seeds(fuzz::SeedSink& out)
{
    for (const auto& seed : k_seeds)
        out.add(seed[0], std::string_view(seed[1]));
}

} // namespace

// Text: a file cut after a whole "Char" line is a good font of fewer glyphs.
std::span<const tev::BlockEntry> tev::fuzz::linked_blocks() { return tev::test::render_blocks(); }
TEV_FUZZ_TARGET_INFO("font", false, seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::init_once();
    fuzz::guarded([&] { return run(data, size); });
    return 0;
}
