// The generated bitmap fonts: each HGEFONT file reads with the engine's text stream in the order
// the font reader expects, names a page image that decodes, and lays its glyph cells out inside
// the page without overlap and with the ink inside the padding.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/textutil.h"
#include "engine/base/tstream.h"
#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

// Reads each HGEFONT description into a map from code point to glyph cell and checks that map
// against the decoded page image. The fixture's SetUp parses the .fnt and decodes the picture it
// names before each parameterised test, so those bodies only read the shared font and page. Two
// plain tests at the end compare sizes and weights and call parse_font themselves. A cell's x, y,
// w and h are page pixels and include the padding, while pre and post are added to the bare width
// to give the advance.
struct Glyph {
    int x = 0, y = 0, w = 0, h = 0, pre = 0, post = 0;
};

// The map is ordered by code, so begin() is the lowest code; the line height checks rely on that.
// The pads stay 0 without a Padding entry, and has_padding tells that case from pads given as 0.
struct FontFile {
    std::string bitmap;
    std::map<char32_t, Glyph> glyphs;
    int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    bool has_padding = false;
};

// A single code point stands for itself; a longer token is hexadecimal.
char32_t glyph_code(const std::string& token)
{
    // The length test comes first, so a lone hex digit is a character: "A" gives U+0041, not
    // U+000A, while "0410" is read as hexadecimal.
    if (!token.empty() && utf8_length(token) == 1) {
        std::size_t pos = 0;
        return decode_utf8_code_point(token, pos);
    }
    EXPECT_EQ(std::string::npos, token.find_first_not_of("0123456789abcdefABCDEF")) << token;
    return char32_t(parse_hex(token));
}

// Returns a value, so gtest's ASSERT macros cannot be used in here. A malformed file records
// failures and still yields a FontFile, which is why SetUp asks HasFailure afterwards.
FontFile parse_font(const std::string& text)
{
    StringBuffer buffer(text);
    TStream s(&buffer);
    FontFile f;
    EXPECT_EQ("HGEFONT", s.read_token());
    s.expect("Bitmap");
    s.expect("=");
    f.bitmap = s.read_token();
    while (s.is("Char")) {
        s.skip_token();
        s.expect("=");
        const char32_t code = glyph_code(s.read_token());
        EXPECT_LE(code, 0xFFFFu);
        // Has to run before the store below, which would silently replace the earlier cell.
        EXPECT_FALSE(f.glyphs.count(code)) << "glyph " << unsigned(code) << " given twice";
        Glyph g;
        for (int* v : {&g.x, &g.y, &g.w, &g.h, &g.pre, &g.post}) {
            s.expect(",");
            s >> *v;
        }
        f.glyphs[code] = g;
    }
    if (s.is("Padding")) {
        f.has_padding = true;
        s.skip_token();
        s.expect("=");
        s >> f.pad_top;
        // The order is top, bottom, left, right; only the first value has no comma before it.
        for (int* v : {&f.pad_bottom, &f.pad_left, &f.pad_right}) {
            s.expect(",");
            s >> *v;
        }
    }
    // Padding must come last: a Char entry after it would be left over and fail here.
    EXPECT_TRUE(s.eof()) << "left over: " << s.token();
    return f;
}

struct FontCase {
    const char* name;
    int pixels;
    const char* folder = "data/fonts/";
};

// gtest finds this by argument-dependent lookup and prints the font's name for a parameter instead
// of its raw bytes.
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

const FontCase kFonts[] = {
    {"sans_12", 12}, {"sans_16", 16}, {"sans_20", 20}, {"sans_28", 28}, {"sans_bold_12", 12},
    {"sans_bold_16", 16}, {"sans_bold_20", 20}, {"sans_bold_28", 28}, {"sans_bold_40", 40, "data/story/0/"},
};

class GeneratedFont : public ::testing::TestWithParam<FontCase> {
protected:
    // A fatal failure here makes gtest skip the test body, so the bodies can count on a parsed
    // font and a page with a width.
    void SetUp() override
    {
        const std::string name = std::string(GetParam().folder) + GetParam().name;
        ASSERT_TRUE(resource_exists(name + ".fnt"));
        font = parse_font(read_text(name + ".fnt"));
        ASSERT_FALSE(HasFailure());
        // The font must name its page by full resource path, for example data/fonts/sans_12.png
        // for data/fonts/sans_12.fnt.
        ASSERT_EQ(name + ".png", font.bitmap);
        page = decode_resource(font.bitmap);
        ASSERT_GT(page.width, 0);
    }

    FontFile font;
    Pixels page;
};

TEST_P(GeneratedFont, CoversLatinAndTypographicPunctuation)
{
    std::vector<char32_t> wanted;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        wanted.push_back(c);
    // Starts at 0xA0 to leave out the control codes 0x7F to 0x9F.
    for (char32_t c = 0xA0; c <= 0x17F; ++c)
        wanted.push_back(c);
    for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC, 0x0410, 0x044F, 0xFFFD})
        wanted.push_back(c);
    for (const char32_t c : wanted)
        EXPECT_TRUE(font.glyphs.count(c)) << "no glyph for U+" << std::hex << unsigned(c);
}

TEST_P(GeneratedFont, CellsLieInsideThePageWithoutOverlap)
{
    EXPECT_TRUE(power_of_two(page.width) && power_of_two(page.height)) << page.width << " x " << page.height;
    // One entry per page pixel, holding the code of the glyph that claimed it, or 0 while it is
    // free.
    std::vector<char32_t> owner(std::size_t(page.width) * std::size_t(page.height), 0);
    for (const auto& [code, g] : font.glyphs) {
        // Must be fatal, since the loops below index owner with these coordinates. Right and
        // bottom edges are exclusive: x 240 with w 16 just fits a page 256 wide.
        ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.w > 0 && g.h > 0 && g.x + g.w <= page.width &&
                    g.y + g.h <= page.height)
            << "glyph U+" << std::hex << unsigned(code) << " at " << std::dec << g.x << "," << g.y << " "
            << g.w << "x" << g.h;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) {
                char32_t& o = owner[std::size_t(y) * std::size_t(page.width) + std::size_t(x)];
                ASSERT_EQ(0u, unsigned(o)) << "U+" << std::hex << unsigned(code) << " overlaps U+" << unsigned(o);
                o = code;
            }
    }
    // No ink outside the cells, nor in a cell's padding, so nothing bleeds into a neighbour.
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (owner[std::size_t(y) * std::size_t(page.width) + std::size_t(x)] == 0) {
                ASSERT_EQ(0, page.alpha(x, y)) << "stray ink at " << x << "," << y;
            }
    for (const auto& [code, g] : font.glyphs)
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) {
                // With x 10, w 12 and side pads of 1, columns 10 and 21 are padding and 11 to 20
                // may hold ink.
                const bool padding = x < g.x + font.pad_left || x >= g.x + g.w - font.pad_right ||
                                     y < g.y + font.pad_top || y >= g.y + g.h - font.pad_bottom;
                if (padding) {
                    ASSERT_EQ(0, page.alpha(x, y)) << "ink in the padding of U+" << std::hex << unsigned(code);
                }
            }
}

TEST_P(GeneratedFont, MetricsGiveOneLineHeightAndForwardAdvances)
{
    ASSERT_TRUE(font.has_padding);
    EXPECT_EQ(1, font.pad_top);
    EXPECT_EQ(1, font.pad_bottom);
    EXPECT_EQ(1, font.pad_left);
    EXPECT_EQ(1, font.pad_right);
    // The reader takes the line height from the lowest code; every cell has that height.
    const int cell_h = font.glyphs.begin()->second.h;
    for (const auto& [code, g] : font.glyphs)
        EXPECT_EQ(cell_h, g.h) << "U+" << std::hex << unsigned(code);
    // The line height leaves out the padding; a 12 pixel font must land between 12 and 18.
    const int line = cell_h - font.pad_top - font.pad_bottom;
    EXPECT_GE(line, GetParam().pixels);
    EXPECT_LE(line, GetParam().pixels * 3 / 2);

    // The pen's step: a cell 10 wide with side pads of 1, pre 1 and post 1 advances 1 + 8 + 1 =
    // 10.
    auto advance = [&](char32_t c) {
        const Glyph& g = font.glyphs.at(c);
        return g.pre + (g.w - font.pad_left - font.pad_right) + g.post;
    };
    for (const auto& [code, g] : font.glyphs)
        EXPECT_GT(advance(code), 0) << "U+" << std::hex << unsigned(code);
    EXPECT_GT(advance('M'), advance('i'));
    EXPECT_EQ(advance('0'), advance('8')); // DejaVu's figures are tabular
}

TEST_P(GeneratedFont, GlyphsCarryInkWhereExpected)
{
    auto ink = [&](char32_t c) {
        const Glyph& g = font.glyphs.at(c);
        int sum = 0;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x)
                sum += page.alpha(x, y);
        return sum;
    };
    // Both spaces need a cell for their advance, but it must be fully transparent.
    EXPECT_EQ(0, ink(' '));
    EXPECT_EQ(0, ink(0xA0));
    // The threshold is 1020, so a glyph needs more than four opaque pixels' worth of alpha.
    for (const char32_t c : {char32_t('A'), char32_t('g'), char32_t(0xC9), char32_t(0x20AC), char32_t(0x0416)})
        EXPECT_GT(ink(c), 255 * 4) << "U+" << std::hex << unsigned(c);
    // A descender reaches below the baseline: 'g' has ink lower in its cell than 'a'.
    auto lowest = [&](char32_t c) {
        const Glyph& g = font.glyphs.at(c);
        // Rows count from the cell's top, so a glyph's place on the page does not matter. Scanning
        // downwards leaves the last inked row, or -1 if no pixel has alpha above 64, which ignores
        // faint edges.
        int row = -1;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x)
                if (page.alpha(x, y) > 64)
                    row = y - g.y;
        return row;
    };
    EXPECT_GT(lowest('g'), lowest('a'));
    // The page is white: colour comes from the vertices.
    const Glyph& a = font.glyphs.at('A');
    for (int y = a.y; y < a.y + a.h; ++y)
        for (int x = a.x; x < a.x + a.w; ++x)
            if (page.alpha(x, y) > 0) {
                // Partly covered edge pixels must be at full value too: coverage belongs in alpha
                // alone.
                ASSERT_EQ(255, page.at(x, y)[0]);
            }
}

// The font names become test name suffixes, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Fonts, GeneratedFont, ::testing::ValuesIn(kFonts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratedFonts, LineHeightsGrowWithTheSize)
{
    for (const char* family : {"sans_", "sans_bold_"}) {
        // Restarts for each family, as sizes are compared only within one.
        int previous = 0;
        for (const int px : {12, 16, 20, 28}) {
            const FontFile f = parse_font(read_text("data/fonts/" + std::string(family) + std::to_string(px) + ".fnt"));
            // Guards the begin() below, which must not be dereferenced on an empty map.
            ASSERT_FALSE(f.glyphs.empty());
            const int line = f.glyphs.begin()->second.h - f.pad_top - f.pad_bottom;
            EXPECT_GT(line, previous) << family << px;
            previous = line;
        }
    }
}

TEST(GeneratedFonts, BoldIsWiderThanRegular)
{
    const FontFile regular = parse_font(read_text("data/fonts/sans_20.fnt"));
    const FontFile bold = parse_font(read_text("data/fonts/sans_bold_20.fnt"));
    auto width = [](const FontFile& f, const std::string& text) {
        int sum = 0;
        for (const char c : text) {
            // The cast suits ASCII text only, where one char is one code point; at() throws if the
            // glyph is absent.
            const Glyph& g = f.glyphs.at(char32_t(c));
            sum += g.pre + g.w - f.pad_left - f.pad_right + g.post;
        }
        return sum;
    };
    // Compares the whole word's advance, so single letters may be equally wide in both weights.
    EXPECT_GT(width(bold, "Brindlewood"), width(regular, "Brindlewood"));
}

} // namespace
} // namespace tev::test
