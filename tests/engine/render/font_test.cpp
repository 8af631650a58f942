// Bitmap fonts: the text format with its character tokens and damaged files, metrics with padding,
// glyph quads, the brilliance waves, and loading through the resource manager.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "engine/base/tstream.h"
#include "engine/render/font.h"
#include "tests/engine/render/rendertest.h"
#include "tests/support/blanktexture.h"

namespace tev::test {
namespace {

// Parses the text into the font; the parse result, or the error text in `error` when it threw.
bool parse(Font& font, const std::string& text, std::string* error = nullptr)
{
    // Both an unknown header and a thrown error end in false, so a caller tells them apart by
    // `error`: it stays empty unless parse threw. Without `error` a throw also fails the running
    // test, so tests that expect an error must pass the string.
    try {
        StringStream s(text);
        return font.parse(s.stream());
    } catch (const Exception& e) {
        if (error)
            *error = e.what();
        else
            ADD_FAILURE() << e.what();
        return false;
    }
}

using BlankSizedTexture = BlankTexture;

// Pins how the token after Char= becomes a 16-bit code. Length decides: "5" is the character 0x35,
// while "05" is read as hexadecimal and gives the code 5. A quoted token follows the one-character
// rule too, which is how a space can be written.
TEST(FontParse, CharacterTokens)
{
    struct Case {
        const char* token;
        char16_t code;
    };
    const Case cases[] = {
        {"5", u'5'},             // one character: itself
        {"35", u'5'},            // two or more: hexadecimal
        {"05", 5},               //
        {"\" \"", u' '},         // quoted space
        {"\"\"", 0},             // empty: 0
        {"41h", 0x41},           // the suffix is no hex digit
        {"\xC3\xA9", 0xE9},      // one UTF-8 code point: itself
        {"20AC", 0x20AC},        // codes above one byte are kept
        {"1F600", 0xF600},       // cut to 16 bits
        {"\"\xE2\x80\xA6\"", 0x2026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Font font;
        // The six numbers after the token all differ, so a mix-up between x, y, width, height, pre
        // and post shows in the vector compared below.
        ASSERT_TRUE(parse(font, std::string("HGEFONT Bitmap=f.png Char=") + c.token + ",1,2,3,4,5,6"));
        ASSERT_EQ(font.glyphs().size(), 1u);
        EXPECT_EQ(font.glyphs().begin()->first, c.code);
        const Glyph& g = font.glyphs().begin()->second;
        EXPECT_EQ((std::vector<int>{g.x, g.y, g.width, g.height, g.pre, g.post}),
                  (std::vector<int>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(FontParse, FileLayout)
{
    Font font;
    // Five Char entries leave two glyphs. "A" and 41 are the same code, 10h gives 0x10, the
    // four-byte character is dropped, and B comes after Padding, where reading has ended. Compare
    // the bare hexadecimal 1F600 in the test above, which is cut to 0xF600 instead of dropped.
    ASSERT_TRUE(parse(font, "[HGEFONT]\r\nBitmap=\"Data\\\\Fonts/Sans.PNG\"\r\n"
                            "Char=\"A\",1,1,1,1,1,1\r\nChar=41,2,0,9,17,-1,1\r\nChar=10h,0,0,1,1,0,0\r\n"
                            "Char=\"\xF0\x9F\x98\x80\",0,0,8,8,0,0\r\n" // beyond 16 bits: read, not kept
                            "Padding=4,3,2,1\r\nChar=\"B\",0,0,1,1,0,0\r\n"));
    // The text holds capitals and two backslashes, and the handle's name comes out in lower case
    // with single forward slashes. Texture lookup goes by this name.
    EXPECT_EQ(font.texture_handle().name().str(), "data/fonts/sans.png");
    EXPECT_EQ(font.texture_handle().number(), 0);
    ASSERT_EQ(font.glyphs().size(), 2u); // 'A' given twice keeps the later; nothing after Padding
    // An x of 2 comes from the second entry for the code, so a later line replaces an earlier one.
    EXPECT_EQ(font.glyph(u'A')->x, 2);
    EXPECT_EQ(font.glyph(u'A')->pre, -1);
    EXPECT_TRUE(font.has_glyph(0x10));
    EXPECT_EQ(font.has_char(u'B'), 0);
    // The order in the file is top, bottom, left, right; four different numbers make a swapped
    // pair visible.
    EXPECT_EQ((std::vector<int>{font.padding_top(), font.padding_bottom(), font.padding_left(), font.padding_right()}),
              (std::vector<int>{4, 3, 2, 1}));

    // Parsed again: earlier glyphs go, a missing Padding line is 0, and an unchanged bitmap name
    // keeps the handle as it was.
    ASSERT_TRUE(parse(font, "HGEFONT\nBitmap=\"data/fonts/sans.png\"\nChar=\"z\",0,0,1,1,0,0\nUnknown stuff"));
    // One glyph means that 'A' and 0x10 from the first parse are gone. The unknown words at the
    // end stop the reading without an error, as parse still returned true.
    EXPECT_EQ(font.glyphs().size(), 1u);
    EXPECT_TRUE(font.has_glyph(u'z'));
    EXPECT_EQ(font.padding_top(), 0);
    EXPECT_EQ(font.padding_right(), 0);
}

// There are two ways to fail. A wrong header gives false quietly, so a file of another kind is
// just declined. Once HGEFONT has been read, a missing or wrong symbol throws. Empty text throws
// as well, since not even a header token can be read.
TEST(FontParse, DamagedFiles)
{
    struct Case {
        const char* text;
        const char* error; // null: parse gives false without an error
    };
    const Case cases[] = {
        {"", "unexcepted end of file reached."},
        {"hgefont Bitmap=f.png", nullptr},
        {"[HGEFONT ] Bitmap=f.png", nullptr},
        {"HGEFONTS Bitmap=f.png", nullptr},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", nullptr},
        {"HGEFONT", "unexcepted end of file reached."},
        {"HGEFONT Bitmap", "unexcepted end of file reached."},
        {"HGEFONT Bitmap \"f.png\"", "unexpected symbol 'f.png', must be '='."},
        {"HGEFONT Texture=f.png", "unexpected symbol 'Texture', must be 'Bitmap'."},
        {"HGEFONT Bitmap=f.png Char=A,1,2,3,4,5", "unexcepted end of file reached."},
        {"HGEFONT Bitmap=f.png Char=A,1,2,3 4,5,6", "unexpected symbol '4', must be ','."},
        {"HGEFONT Bitmap=f.png Char A,1,2,3,4,5,6", "unexpected symbol 'A', must be '='."},
        {"HGEFONT Bitmap=f.png Padding=1,2,3", "unexcepted end of file reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Font font;
        std::string error;
        EXPECT_FALSE(parse(font, c.text, &error));
        // The message is searched for as a part, so the exception may carry more text around it.
        // For the quiet cases the empty string proves that nothing was thrown.
        if (c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
}

// Every prefix of a real-looking file either parses or fails with the stream's error.
TEST(FontParse, TruncationSweep)
{
    const std::string text = "[HGEFONT]\r\nBitmap=\"data/fonts/sans_12.png\"\r\nChar=\" \",0,0,2,17,0,4\r\n"
                             "Char=22,6,0,6,17,1,1\r\nChar=\"/\",104,0,7,17,0,-1\r\nChar=FFFD,31,238,15,17,0,-1\r\n"
                             "Padding=1,1,1,1\r\n";
    // The bounds take in both the empty prefix and the whole text. The result of parse is ignored
    // on purpose: a cut may give true, false or an Exception, and anything else, such as a crash
    // or another exception type, fails the test.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        Font font;
        try {
            StringStream s(text.substr(0, n));
            font.parse(s.stream());
            // Runs even when parse returned false, so load_references has to cope with a font that
            // was filled halfway.
            font.load_references();
        } catch (const Exception&) {
        }
    }
    Font whole;
    ASSERT_TRUE(parse(whole, text));
    // The four codes are the space, 0x22, '/' and 0xFFFD. This shows that the swept text is valid
    // as a whole, so the failures in the loop come from the cuts.
    EXPECT_EQ(whole.glyphs().size(), 4u);
}

// Padding is part of the glyph's box in the bitmap but not of the text's measure. The advance is
// width minus left and right: 12 - 1 - 1 = 10 for 'A' and 6 - 1 - 1 = 4 for the space.
TEST(FontMetrics, LineHeightAndAdvanceWithPadding)
{
    Font font;
    ASSERT_TRUE(parse(font, "HGEFONT Bitmap=f.png Char=41,0,0,12,20,0,0 Char=\" \",0,0,6,18,1,2 Padding=2,3,1,1"));
    font.load_references(); // no resource manager: no texture, numbers still computed
    // 'A' is taller and listed first; had it been used, the result would be 20 - 3 - 2 = 15.
    EXPECT_EQ(font.line_height(), 13); // from the space, the lowest code: 18 - 3 - 2
    EXPECT_EQ(font.glyph(u'A')->advance, 10);
    EXPECT_EQ(font.glyph(u' ')->advance, 4);
    // A glyph adds pre + advance + post, so the space counts 7 and the whole text 27.
    EXPECT_EQ(font.text_width(u"A A"), 10 + (1 + 4 + 2) + 10);
    // Texture coordinates are fractions of the texture's size, so without a texture they stay 0.
    EXPECT_EQ(font.glyph(u'A')->du, 0.0f);
}

TEST(FontMetrics, EmptyFontMeasuresNothing)
{
    Font font;
    ASSERT_TRUE(parse(font, "HGEFONT Bitmap=f.png"));
    font.load_references();
    EXPECT_EQ(font.line_height(), 0);
    EXPECT_EQ(font.text_width(u"anything"), 0);
    std::vector<FontQuad> quads;
    // The pen starts at a value the call would not produce, so finding (3, 4) below proves that
    // build_quads sets it to the start position even when there is nothing to draw.
    Vector2<int> pen(-1, -1);
    font.build_quads(u"anything", 3, 4, quads, pen, Color(1, 1, 1, 1), 0.0f);
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(pen, Vector2<int>(3, 4));
}

// File numbers may span the whole int range, so sums must stop at its ends and not overflow. The
// advance is width minus two paddings of -2147483648, exactly 6442450943, and is held at
// 2147483647. The line height goes the other way, from the lowest int minus two of the highest,
// and is held at the lowest.
TEST(FontMetrics, HugeValuesSaturate)
{
    Font font;
    ASSERT_TRUE(parse(font, "HGEFONT Bitmap=f.png Char=A,0,0,2147483647,-2147483648,2147483647,2147483647 "
                            "Padding=2147483647,2147483647,-2147483648,-2147483648"));
    font.load_references();
    EXPECT_EQ(font.glyph(u'A')->advance, 2147483647);
    EXPECT_EQ(font.line_height(), -2147483647 - 1);
    EXPECT_EQ(font.text_width(u"AAAA"), 2147483647);
}

TEST(FontQuads, PreAndPostWithAMissingGlyph)
{
    Font font;
    ASSERT_TRUE(parse(font, "HGEFONT Bitmap=f.png Char=A,0,0,10,12,-1,2"));
    font.load_references();
    // 'A' gives -1 + 10 + 2 = 11, and 'B', which the font lacks, adds nothing.
    EXPECT_EQ(font.text_width(u"AB"), 11);

    std::vector<FontQuad> quads;
    Vector2<int> pen;
    const Color c(0.25f, 0.5f, 0.75f, 1.0f);
    font.build_quads(u"AB", 0, 0, quads, pen, c, 0.0f);
    ASSERT_EQ(quads.size(), 1u);
    // The pen includes post and so stands at 11, although the quad's right edge is at 9.
    EXPECT_EQ(pen, Vector2<int>(11, 0));
    const Vertex* v = quads[0].v;
    // Corners run clockwise from the top left. The pre of -1 moves the quad left of the start; its
    // width and height are the full 10 and 12 of the glyph.
    EXPECT_EQ(v[0].position(), Vector2<float>(-1, 0));
    EXPECT_EQ(v[1].position(), Vector2<float>(9, 0));
    EXPECT_EQ(v[2].position(), Vector2<float>(9, 12));
    EXPECT_EQ(v[3].position(), Vector2<float>(-1, 12));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i].color(), c) << i;

    // A second glyph follows at the pen; padding shifts the corner, not the pen.
    ASSERT_TRUE(parse(font, "HGEFONT Bitmap=f.png Char=A,0,0,10,12,0,0 Char=B,0,0,6,12,0,0 Padding=1,1,2,2"));
    font.load_references();
    // Emptied so that the count and the indexes below belong to the second call.
    quads.clear();
    font.build_quads(u"AB", 5, 7, quads, pen, c, 0.0f);
    ASSERT_EQ(quads.size(), 2u);
    // The corner is the pen less left and top padding: (5 - 2, 7 - 1). 'A' then advances 10 - 2 -
    // 2 = 6, which puts the second corner at 9, and 'B' adds 6 - 4 = 2, which leaves the pen at
    // 13.
    EXPECT_EQ(quads[0].v[0].position(), Vector2<float>(3, 6));
    EXPECT_EQ(quads[1].v[0].position(), Vector2<float>(3 + 6, 6));
    EXPECT_EQ(pen, Vector2<int>(5 + 6 + 2, 7));
}

// One side of zero is enough to drop the quad: 'A' is 0 by 10. The space still moves the pen by
// its post of 5, so 'B' starts at 5 and ends at 9. Quad indexes therefore don't match character
// indexes.
TEST(FontQuads, ZeroSizeGlyphMovesThePenWithoutAQuad)
{
    Font font;
    ASSERT_TRUE(parse(font, "HGEFONT Bitmap=f.png Char=\" \",0,0,0,0,0,5 Char=A,0,0,0,10,0,0 Char=B,0,0,4,4,0,0"));
    font.load_references();
    std::vector<FontQuad> quads;
    Vector2<int> pen;
    font.build_quads(u" AB", 0, 0, quads, pen, Color(1, 1, 1, 1), 0.0f);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].v[0].position(), Vector2<float>(5, 0));
    EXPECT_EQ(pen.x, 9);
}

TEST(FontBrilliance, Waves)
{
    const Color base(0.5f, 0.5f, 0.5f, 1.0f);
    // At strength 0 the colour must come back exactly equal, wherever the point lies, hence
    // EXPECT_EQ on floats. A strength as small as 1e-8 changes nothing either.
    for (Vector2<float> p : {Vector2<float>(0, 0), Vector2<float>(13, -7), Vector2<float>(1e6f, 3)})
        EXPECT_EQ(brilliance_color(p, base, 0.0f), base);
    EXPECT_EQ(brilliance_color({5, 5}, base, 1e-8f), base);

    // The channels move by different amounts at the same point: at the origin red stays, green
    // gains about 0.414 and blue about 0.039.
    const Color c = brilliance_color({0, 0}, base, 0.5f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_NEAR(c.g, 0.914f, 0.001f);
    EXPECT_NEAR(c.b, 0.539f, 0.001f);
    EXPECT_EQ(c.a, 1.0f);

    // Strong waves stay inside 0..1, and alpha is never touched.
    for (float x = 0; x < 20; x += 1.5f) {
        // Red starts near 1 and green near 0, so a strength of 4 would easily leave the range if
        // the result were not limited.
        const Color s = brilliance_color({x, x * 0.5f}, Color(0.9f, 0.1f, 0.5f, 0.3f), 4.0f);
        for (float ch : {s.r, s.g, s.b}) {
            EXPECT_GE(ch, 0.0f);
            EXPECT_LE(ch, 1.0f);
        }
        EXPECT_EQ(s.a, 0.3f);
    }

    // Quads take the colour of each corner's own position.
    Font font;
    ASSERT_TRUE(parse(font, "HGEFONT Bitmap=f.png Char=A,0,0,10,12,0,0"));
    font.load_references();
    std::vector<FontQuad> quads;
    Vector2<int> pen;
    font.build_quads(u"A", 3, 4, quads, pen, base, 0.5f);
    ASSERT_EQ(quads.size(), 1u);
    for (const Vertex& v : quads[0].v)
        EXPECT_EQ(v.color(), brilliance_color(v.position(), base, 0.5f));
    // Opposite corners must differ; otherwise one colour for the whole quad could pass the loop
    // above.
    EXPECT_NE(quads[0].v[0].color(), quads[0].v[2].color());
}

// Fonts here go through the resource manager with the real FontLoader, while textures are put in
// as finished records. The tests thus control the texture's size and need no image files, except
// for the last one, which uses real ones.
class FontResources : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Res::instance()->add_loader(rtti::TypeName<Font>::get(), SharedPtr<ResLoader>(new FontLoader));
    }

    // A texture record the font's handle will find by name.
    void add_texture(const char* name, int w, int h)
    {
        SharedPtr<ResRecord> record(new ResRecord);
        // The record already holds its resource, so a lookup has nothing to read. The key must
        // equal the one the font's handle asks for: type Texture, the normalised name and number
        // 0.
        record->resource = SharedPtr<Resource>(new BlankSizedTexture(w, h));
        Res::instance()->insert_record(ResKey(rtti::TypeName<Texture>::get(), ResID(FilePath(name), 0)), record);
    }

    void write(const char* name, const std::string& text)
    {
        // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
        // statement, so the file is complete before a test loads it.
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    }
};

// Coordinates are pixels divided by the texture's size, here 256 by 128. For 'A' that is 32/256 =
// 0.125 across, with extents 16/256 = 0.0625 and 16/128 = 0.125. The numbers are sums of powers of
// two, so exact float comparison holds.
TEST_F(FontResources, TextureCoordinatesFromTheLoadedTexture)
{
    add_texture("glyphs.png", 256, 128);
    write("f.fnt", "HGEFONT Bitmap=Glyphs.png Char=A,32,0,16,16,0,0 Char=B,0,64,256,64,0,0");
    ResHandle<Font> handle("f.fnt");
    Font* font = handle.get();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->texture(), nullptr);
    EXPECT_EQ(font->texture()->width(), 256);
    const Glyph* a = font->glyph(u'A');
    EXPECT_EQ((std::vector<float>{a->u, a->v, a->du, a->dv}), (std::vector<float>{0.125f, 0, 0.0625f, 0.125f}));
    const Glyph* b = font->glyph(u'B');
    EXPECT_EQ((std::vector<float>{b->u, b->v, b->du, b->dv}), (std::vector<float>{0, 0.5f, 1, 0.5f}));

    std::vector<FontQuad> quads;
    Vector2<int> pen;
    font->build_quads(u"A", 0, 0, quads, pen, Color(1, 1, 1, 1), 0.0f);
    ASSERT_EQ(quads.size(), 1u);
    // The bottom right corner takes u + du, 0.125 + 0.0625 = 0.1875.
    EXPECT_EQ((std::vector<float>{quads[0].v[0].u0, quads[0].v[0].v0, quads[0].v[2].u0, quads[0].v[2].v0}),
              (std::vector<float>{0.125f, 0, 0.1875f, 0.125f}));
}

TEST_F(FontResources, LoaderTakesOnlyFontFiles)
{
    // The texture is there, so a failure below must come from the font file itself.
    add_texture("glyphs.png", 64, 64);
    const std::string text = "HGEFONT Bitmap=glyphs.png Char=A,0,0,8,8,0,0";
    write("f.png", text);
    write("g.fnt", "BMFONT whatever");
    write("h.fnt", "HGEFONT Bitmap=glyphs.png Char=A,0,0");
    // In turn: valid font text under the wrong extension, a wrong header, a glyph cut short, and
    // no file. A parse that quietly gives false must also end in a thrown load error.
    for (const char* name : {"f.png", "g.fnt", "h.fnt", "missing.fnt"}) {
        SCOPED_TRACE(name);
        ResHandle<Font> handle(name);
        const std::string error = thrown_text([&] { handle.get(); });
        EXPECT_NE(error.find("unable to load."), std::string::npos) << error;
        EXPECT_FALSE(handle.is_loaded());
    }
}

TEST_F(FontResources, MissingTextureFailsTheLoad)
{
    // The text is valid, so only the absent texture can fail the load. Without a resource manager,
    // as in the metrics tests, the same gap is accepted.
    write("f.fnt", "HGEFONT Bitmap=nowhere.png Char=A,0,0,8,8,0,0");
    ResHandle<Font> handle("f.fnt");
    const std::string error = thrown_text([&] { handle.get(); });
    EXPECT_NE(error.find("unable to load."), std::string::npos) << error;
}

// The fonts the build generates beside the program, read with their real textures.
TEST_F(FontResources, GeneratedFonts)
{
    // On Linux this link names the running program, so the folder is found whatever the working
    // directory is.
    const std::filesystem::path fonts =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data" / "fonts";
    if (!std::filesystem::exists(fonts / "sans_12.fnt"))
        GTEST_SKIP() << "no generated fonts beside the program";
    // copy creates only the last folder of its target, so the parent must exist first.
    std::filesystem::create_directories(dir.path() / "data");
    std::filesystem::copy(fonts, dir.path() / "data" / "fonts");
    start_draw(make_window("win"));

    // Counts the fonts tested, since a folder without any .fnt file would otherwise pass.
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "data" / "fonts")) {
        if (entry.path().extension() != ".fnt")
            continue;
        ++checked;
        const std::string name = "data/fonts/" + entry.path().filename().string();
        SCOPED_TRACE(name);
        ResHandle<Font> handle(name);
        Font* font = handle.get();
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->texture(), nullptr);
        EXPECT_NE(font->texture()->native_handle(), nullptr);
        EXPECT_GT(font->line_height(), 0);
        EXPECT_TRUE(font->has_glyph(u'\xFFFD'));
        EXPECT_TRUE(font->has_glyph(u'\x20AC'));
        // A glyph reaching outside 0..1 would sample beyond its texture. The code is printed as an
        // int to give a readable number.
        for (const auto& [code, g] : font->glyphs()) {
            EXPECT_GE(g.u, 0.0f) << int(code);
            EXPECT_LE(g.u + g.du, 1.0f) << int(code);
            EXPECT_LE(g.v + g.dv, 1.0f) << int(code);
        }
        // The longer word begins with the shorter one, so its extra letters must add width.
        EXPECT_GT(font->text_width(u"Brindlewood"), font->text_width(u"Brindle"));
    }
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace tev::test
