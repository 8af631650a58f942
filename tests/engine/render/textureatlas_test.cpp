// Atlases: the text and binary forms with their damaged inputs, lookups, the index's filters, the
// sub-texture's coordinates, and the texture loader finding names through index and numbered atlases.

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <cstring>
#include <fstream>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/render/subtexture.h"
#include "engine/render/textureatlas.h"
#include "engine/render/textureloader.h"
#include "tests/engine/render/rendertest.h"

namespace tev::test {
namespace {

// swap needs a vector it can change, so the text is first copied into a local one.
void fill(MemBuffer& b, const std::string& text)
{
    std::vector<u8> bytes(text.begin(), text.end());
    b.swap(bytes);
}

// Mixes quoted and bare names, upper and lower case, and a sprite defined twice. The sprites refer
// to "buttons", the label after Texture, and not to the file name.
const char* k_res = "Texture buttons { filename = \"UI/Buttons.PNG\" resgroup = g }\n"
                    "Sprite \"UI/OK.tga\" { texture = buttons rect = 1, 2, 3, 4 resgroup = g }\n"
                    "Sprite cancel.tga { texture = buttons rect = 5, 6, 7, 8 resgroup = g }\n"
                    "Sprite cancel.tga { texture = buttons rect = 9, 10, 11, 12 resgroup = g }\n";

TEST(TextureAtlasText, PagesNamesAndRectangles)
{
    TextureAtlas atlas;
    MemBuffer b(BM_READ);
    fill(b, k_res);
    ASSERT_TRUE(atlas.parse(b));
    ASSERT_EQ(atlas.pages().size(), 1u);
    EXPECT_EQ(atlas.pages()[0].texture.name().str(), "ui/buttons.png");
    // 16 is bit 4, which makes the loader skip atlases, so a page is itself looked up as a plain
    // file.
    EXPECT_EQ(atlas.pages()[0].texture.number(), 16);
    ResHandle<Texture> page;
    AtlasRect r;
    ASSERT_TRUE(atlas.find("ui/ok.tga", page, r));
    EXPECT_EQ(page.name().str(), "ui/buttons.png");
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_TRUE(atlas.find("cancel.tga", page, r));
    EXPECT_EQ(r.x, 9); // a later sprite of the same name replaces the earlier
    AtlasRect untouched{7, 7, 7, 7};
    // A miss returns false and leaves the rectangle as it was, which the sevens check.
    EXPECT_FALSE(atlas.find("UI/OK.tga", page, untouched)); // keys are normalised; lookups exact
    EXPECT_EQ(untouched.x, 7);

    // A second page with a name the first holds: the first page wins.
    MemBuffer second(BM_READ);
    fill(second, "Texture other { filename = o.png resgroup = g }\n"
                                   "Sprite cancel.tga { texture = other rect = 0, 0, 1, 1 resgroup = g }");
    // Parsing again adds to the atlas and keeps the earlier page. Within one page the later sprite
    // wins, but between pages the earlier one does.
    ASSERT_TRUE(atlas.parse(second));
    ASSERT_TRUE(atlas.find("cancel.tga", page, r));
    EXPECT_EQ(page.name().str(), "ui/buttons.png");
}

TEST(TextureAtlasText, AWrittenEndMarkerEndsTheFile)
{
    TextureAtlas atlas;
    MemBuffer b(BM_READ);
    // The tail ends in an unclosed brace, which is there to upset the parser if it reads past the
    // marker.
    fill(b, std::string(k_res) + "#EOF#\nanything after the marker is never read {");
    ASSERT_TRUE(atlas.parse(b));
    ResHandle<Texture> page;
    AtlasRect r;
    EXPECT_TRUE(atlas.find("cancel.tga", page, r));

    AtlasIndex index;
    MemBuffer c(BM_READ);
    // The index reader honours the same marker, so one entry is expected.
    fill(c, "ATLAS ui.res FILTER \"ui/.*\"\n#EOF#\n");
    ASSERT_TRUE(index.read(c));
    EXPECT_EQ(index.entries().size(), 1u);

    // A "#" that does not begin the marker is a misplaced token.
    TextureAtlas broken;
    MemBuffer d(BM_READ);
    fill(d, std::string(k_res) + "#END#");
    EXPECT_NE(thrown_text([&] { broken.parse(d); }).find("unexpected symbol 'END', must be 'EOF'."),
              std::string::npos);
}

TEST(TextureAtlasText, DamagedTexts)
{
    struct Case {
        const char* text;
        const char* error; // empty: parse gives false without a message
    };
    // An empty text throws, while a text that opens with a sprite before any page merely returns
    // false. The other rows stop inside a block, at a missing comma and at a wrong key. The
    // messages are compared letter for letter, odd spelling included.
    const Case cases[] = {
        {"", "unexcepted end of file reached."},
        {"Sprite a { }", ""},
        {"Texture t { filename = a.png resgroup = g", "unexcepted end of file reached."},
        {"Texture t { filename = a.png resgroup = g }\nSprite a { texture = t rect = 1, 2 3 resgroup = g }",
         "unexpected symbol '3', must be ','."},
        {"Texture t { name = a.png }", "unexpected symbol 'name', must be 'filename'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextureAtlas atlas;
        MemBuffer b(BM_READ);
    fill(b, c.text);
        // When parse throws, the inner check is never evaluated and the message is what counts.
        // When it returns false, the text stays empty.
        const std::string error = thrown_text([&] { EXPECT_FALSE(atlas.parse(b)); });
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
        // Holds even for the row whose Texture block is complete and whose sprite is damaged: a
        // failed parse leaves no page behind.
        EXPECT_TRUE(atlas.pages().empty());
    }
}

// Writes the low byte first whatever the host's byte order, so 16 becomes 10 00 00 00 in hex.
void put32(std::vector<u8>& out, u32 v)
{
    for (int s = 0; s < 32; s += 8)
        out.push_back(u8(v >> s));
}
// The length comes first and no terminator follows, so a reader has to trust the count to find the
// next field.
void put_string(std::vector<u8>& out, const std::string& s)
{
    put32(out, u32(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// One page: the page count, two zero bytes, the page name, its number and the entry count. Each
// entry is a name followed by x, y, width and height. The tests below cut and patch this at fixed
// offsets, so a change of layout or of the page name's length must be carried over to them.
std::vector<u8> binary_atlas()
{
    std::vector<u8> out;
    put32(out, 1);
    out.push_back(0);
    out.push_back(0);
    put_string(out, "Pages/Tiles.png");
    put32(out, 16);
    put32(out, 2);
    put_string(out, "Tiles/Grass.png");
    for (u32 v : {0u, 0u, 32u, 32u})
        put32(out, v);
    put_string(out, "water.png");
    for (u32 v : {32u, 0u, 32u, 16u})
        put32(out, v);
    return out;
}

TEST(TextureAtlasBinary, ReadsEveryPage)
{
    std::vector<u8> data = binary_atlas();
    MemBuffer b;
    b.swap(data);
    TextureAtlas atlas;
    ASSERT_TRUE(atlas.read(b));
    ASSERT_EQ(atlas.pages().size(), 1u);
    EXPECT_EQ(atlas.pages()[0].texture.name().str(), "Pages/Tiles.png"); // the page name as written
    ResHandle<Texture> page;
    AtlasRect r;
    // Entry names are normalised like the text form's.
    ASSERT_TRUE(atlas.find("tiles/grass.png", page, r));
    EXPECT_EQ(r.width, 32);
    ASSERT_TRUE(atlas.find("water.png", page, r));
    EXPECT_EQ(r.height, 16);
}

TEST(TextureAtlasBinary, WrittenPagesReadBackTheSame)
{
    TextureAtlas atlas;
    // Both pages hold "a/y.png", with widths 10 and 11, so the width found later tells which page
    // answered.
    for (int i = 0; i < 2; ++i) {
        AtlasPage page;
        page.texture.set_id(ResID(FilePath::raw("data/pages/p" + std::to_string(i) + ".png"), 16));
        page.sprites["a/x" + std::to_string(i) + ".png"] = AtlasRect{2 + i, 3, 64, 30};
        page.sprites["a/y.png"] = AtlasRect{70, 2, 10 + i, 12};
        atlas.add_page(std::move(page));
    }
    MemBuffer written;
    atlas.write(written);
    // The bytes are read through a second buffer, so nothing of the written buffer's position can
    // affect the result.
    std::vector<u8> bytes = written.data();
    MemBuffer b;
    b.swap(bytes);
    TextureAtlas back;
    ASSERT_TRUE(back.read(b));
    ASSERT_EQ(back.pages().size(), 2u);
    EXPECT_EQ(back.pages()[1].texture.name().str(), "data/pages/p1.png");
    EXPECT_EQ(back.pages()[1].texture.number(), 16);
    ResHandle<Texture> page;
    AtlasRect r;
    // This name exists on the second page alone, so finding it shows that the search goes on past
    // the first page.
    ASSERT_TRUE(back.find("a/x1.png", page, r));
    EXPECT_EQ(page.name().str(), "data/pages/p1.png");
    EXPECT_EQ((std::vector<i32>{r.x, r.y, r.width, r.height}), (std::vector<i32>{3, 3, 64, 30}));
    ASSERT_TRUE(back.find("a/y.png", page, r));
    EXPECT_EQ(page.name().str(), "data/pages/p0.png") << "the first page holding a name wins";
    EXPECT_EQ(r.width, 10);
}

TEST(TextureAtlasBinary, CutAndOversizedFilesThrow)
{
    const std::vector<u8> whole = binary_atlas();
    std::vector<std::vector<u8>> bad;
    // The cuts leave nothing, a partial page count, and a name length without its name (4 + 2 + 4
    // = 10). The last entry takes 4 + 9 + 16 = 29 bytes, so dropping 20 ends the data after
    // "water", and dropping 1 cuts its height short.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(10), whole.size() - 20, whole.size() - 1})
        bad.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    std::vector<u8> huge_pages = whole;
    // Byte 3 is the top byte of the page count, which becomes 0x7F000001. The reader must run out
    // of data and report that like any other cut.
    huge_pages[3] = 0x7F;
    bad.push_back(huge_pages);
    std::vector<u8> huge_entries = whole;
    // The sum skips the page count (4), the two zero bytes, the name length (4), the 15 letters of
    // the name and the number (4). The last 3 reaches the top byte of the entry count.
    huge_entries[2 + 4 + 4 + 15 + 4 + 3] = 0x7F; // the entry count's top byte
    bad.push_back(huge_entries);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        MemBuffer b;
        b.swap(bad[i]);
        TextureAtlas atlas;
        EXPECT_NE(thrown_text([&] { atlas.read(b); }).find("unexpected end of buffer."), std::string::npos);
    }
}

TEST(AtlasIndexFilters, FirstWholeMatchWins)
{
    AtlasIndex index;
    MemBuffer b(BM_READ);
    fill(b, "ATLAS ui.res FILTER \"ui/.*\"\nATLAS \"other/pack.res\" FILTER \"ui\"\n"
                              "ATLAS rest.res FILTER \".*\"");
    ASSERT_TRUE(index.read(b));
    ASSERT_EQ(index.entries().size(), 3u);
    FilePath atlas;
    // An atlas name without a folder is joined to the folder given, here "data/atlas/".
    ASSERT_TRUE(index.find(FilePath("data/atlas/"), "ui/a.tga", atlas));
    EXPECT_EQ(atlas.str(), "data/atlas/ui.res");
    ASSERT_TRUE(index.find(FilePath("data/atlas/"), "b.tga", atlas));
    EXPECT_EQ(atlas.str(), "data/atlas/rest.res");
    // "ui" lacks the slash the first filter demands, so the second takes it, ahead of the
    // catch-all that would also match.
    ASSERT_TRUE(index.find(FilePath("data/atlas/"), "ui", atlas));
    EXPECT_EQ(atlas.str(), "other/pack.res"); // a path with a folder stays as it is

    AtlasIndex none;
    MemBuffer c(BM_READ);
    fill(c, "ATLAS a.res FILTER a");
    ASSERT_TRUE(none.read(c));
    FilePath untouched("x");
    // The filter "a" fits just the first letter of "ab". A partial match does not count, and the
    // path passed in stays as it was.
    EXPECT_FALSE(none.find(FilePath("d/"), "ab", untouched));
    EXPECT_EQ(untouched.str(), "x");
}

TEST(AtlasIndexFilters, ABadFilterIsReachedOnlyByNamesNoEarlierFilterTakes)
{
    AtlasIndex index;
    MemBuffer b(BM_READ);
    fill(b, "ATLAS good.res FILTER \"ui/.*\"\nATLAS bad.res FILTER \"(\"");
    // Reading succeeds although "(" is not a valid expression; the error appears when a name gets
    // as far as that filter.
    ASSERT_TRUE(index.read(b));
    FilePath atlas;
    // The second round repeats the lookups after a failure, so a bad filter has to throw again and
    // not be remembered as a plain miss.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(index.find(FilePath(""), "ui/a.tga", atlas));
        EXPECT_EQ(atlas.str(), "good.res");
        EXPECT_THROW(index.find(FilePath(""), "b.tga", atlas), boost::regex_error);
        // Still sound after the failure: the good filter was kept.
        EXPECT_TRUE(index.find(FilePath(""), "ui/b.tga", atlas));
    }
}

TEST(AtlasIndexFilters, AFilterThatMatchesWithoutEndFailsAsABadFilter)
{
    AtlasIndex index;
    MemBuffer b(BM_READ);
    // Overlapping quantifiers before a character the name lacks: the match backtracks past bounds.
    fill(b, "ATLAS c.res FILTER \"(.*.+)*.+..+.*.n?+.!\"");
    ASSERT_TRUE(index.read(b));
    FilePath atlas;
    try {
        // Sixty letters without a "!" can be split among the quantifiers in a vast number of ways
        // and none of them matches. Boost gives up with error_complexity, which reaches the caller
        // as the same exception type as a malformed filter.
        index.find(FilePath(""), std::string(60, 'a'), atlas);
        FAIL();
    } catch (const boost::regex_error& e) {
        EXPECT_EQ(e.code(), boost::regex_constants::error_complexity);
    }
}

// Runs the resource loader on real files. The base fixture makes its temporary folder the current
// one, so a name such as "p/page.tga" is the same for write and for load.
class AtlasLoadTest : public RecTest {
protected:
    void SetUp() override
    {
        RecTest::SetUp();
        // The base must come first, as it installs the recording driver. The draw service then
        // supplies the device on which the loader makes its textures.
        start_draw(make_window("win"));
    }
    void write(const std::string& name, const std::string& data)
    {
        // Creates the folder first, since opening a stream for writing does not make missing
        // folders.
        std::filesystem::create_directories((dir.path() / name).parent_path());
        std::ofstream f(dir.path() / name, std::ios::binary);
        f << data;
    }
    // A 32-bit TGA of w × h whose texel (x, y) is 0xFF000000 | x << 8 | y.
    void page(const std::string& name, int w, int h)
    {
        // An uncompressed TGA header: bytes 12 to 15 are width and height, low byte first, then 32
        // bits per pixel. The 0x20 in the last byte puts the top row first, so y counts downwards
        // as in the tests.
        std::string out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(w), char(w >> 8), char(h), char(h >> 8), 32, 0x28};
        // TGA stores blue, green, red, alpha, so y lands in the low byte and x in the next one.
        // Both must stay below 256 to be readable from the colour.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out += std::string{char(y), char(x), 0, char(0xFF)};
        write(name, out);
    }
    // The sprite is 4 × 2 throughout; the tests vary its corner so that the first texel tells
    // where it was cut from.
    static std::string res_atlas(const std::string& texture, const std::string& sprite, int x, int y)
    {
        return "Texture t { filename = \"" + texture + "\" resgroup = g }\nSprite \"" + sprite +
               "\" { texture = t rect = " + std::to_string(x) + ", " + std::to_string(y) + ", 4, 2 resgroup = g }";
    }
    // A missing record, a ResException and a resource that is not a texture all come back as null,
    // so a test can treat them alike. The number becomes part of the key.
    SharedPtr<Texture> load(const std::string& name, i32 number = 0)
    {
        ResKey key(rtti::TypeName<Texture>::get(), ResID(name, number));
        try {
            SharedPtr<ResRecord> r = Res::instance()->load(key);
            return r ? dynamic_pointer_cast<Texture>(r->resource) : nullptr;
        } catch (const ResException&) {
            return nullptr;
        }
    }
};

TEST_F(AtlasLoadTest, SubTexturesAnswerInTheParentsSpace)
{
    page("p/page.tga", 16, 8);
    ResHandle<Texture> parent("p/page.tga", 16);
    SubTexture sub;
    // The rectangle is in texels of the 16 × 8 page, and the sub-texture takes its size from it.
    sub.set(parent, Rect<int>(8, 4, 4, 2));
    EXPECT_EQ(sub.size(), Vector2<int>(4, 2));
    // Texel (0, 0) of the part is (8, 4) of the page, hence 0x0804 in the low bytes.
    EXPECT_EQ(sub.pixel({0, 0}), 0xFF000804u);
    // uv_of_point already answers in page coordinates, (9 / 16, 5 / 8), and pixel_at expects the
    // same, so the offset is applied once.
    EXPECT_EQ(sub.pixel_at(sub.uv_of_point({1, 1})), 0xFF000905u);
    Rect<float> uv;
    sub.uv_rect(uv, {4, 2}, atp_full, {}, {});
    EXPECT_EQ(uv, Rect<float>(0.5f, 0.5f, 0.25f, 0.25f));
    // Tiling gives the plain rectangle 8/16, 4/8, 4/16, 2/8 as well: repeating coordinates would
    // run into neighbouring sprites.
    sub.uv_rect(uv, {4, 2}, atp_tile, {}, {});
    EXPECT_EQ(uv, Rect<float>(0.5f, 0.5f, 0.25f, 0.25f));
    EXPECT_EQ(sub.native_handle(), parent.get()->native_handle());

    LogCapture errors("error");
    // mix logs an error here and does not throw, unlike the size and format failures of DXTexture.
    sub.mix(parent.get());
    EXPECT_NE(errors.text().find("Unimplemented code in function"), std::string::npos);

    SubTexture orphan;
    // No such page file exists, so reads give opaque black and uv_rect leaves its argument alone.
    orphan.set(ResHandle<Texture>("p/none.tga", 16), Rect<int>(0, 0, 2, 2));
    EXPECT_EQ(orphan.pixel({0, 0}), 0xFF000000u);
    Rect<float> kept(9, 9, 9, 9);
    orphan.uv_rect(kept, {2, 2}, atp_full, {}, {});
    EXPECT_EQ(kept, Rect<float>(9, 9, 9, 9));
}

TEST_F(AtlasLoadTest, TheLoaderTriesFileIndexThenNumberedAtlases)
{
    page("p/page.tga", 16, 8);
    page("p/file.png", 2, 2);
    // This filter accepts file.png as well as a.png, so the first load can show that a file on
    // disk goes before the index. The doubled escapes leave two backslashes in the file, where the
    // quoted string is unescaped once more before it serves as an expression.
    write("p/default.tah", "ATLAS idx.res FILTER \"p/(file|a)\\\\.png\"");
    // The atlases share one page but use different corners, so the colour read back names the
    // atlas that answered.
    write("p/idx.res", res_atlas("p/page.tga", "p/a.png", 4, 2));
    write("p/atlas1.res", res_atlas("p/page.tga", "p/b.png", 8, 4));
    write("p/atlas2.res", res_atlas("p/page.tga", "p/c.png", 12, 6));

    SharedPtr<Texture> file = load("p/file.png"); // the file wins over the index
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), Vector2<int>(2, 2));
    EXPECT_EQ(file->pixel({1, 1}), 0xFF000101u);

    SharedPtr<Texture> a = load("p/a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), Vector2<int>(4, 2));
    EXPECT_EQ(a->pixel({0, 0}), 0xFF000402u);
    SharedPtr<Texture> c = load("p/c.png"); // not in the index's atlas nor atlas1
    ASSERT_TRUE(c);
    // Texel (1, 0) of a sprite at (12, 6) is (13, 6) on the page, which reads as 0x0D06.
    EXPECT_EQ(c->pixel({1, 0}), 0xFF000D06u);
    // Bit 4 skips every atlas; a request skips every fallback.
    EXPECT_FALSE(load("p/b.png", 16));
    EXPECT_FALSE(load("p/b.png", 8));
    // The same name loads once the number is 0, so the two refusals above come from the number and
    // not from a missing sprite.
    EXPECT_TRUE(load("p/b.png"));
    EXPECT_FALSE(load("p/d.png")); // atlas3.res is missing: the search ends there
    // The loader's fallback handler must be gone after successful and failed loads alike, or it
    // would answer for later ones.
    EXPECT_EQ(Res::instance()->fallback_count(), 0u);
}

TEST_F(AtlasLoadTest, ABadIndexFailsTheLoadAndPopsTheHandler)
{
    // The entry has no FILTER part, so reading the index fails in the middle of the load.
    write("q/default.tah", "ATLAS x.res\n");
    EXPECT_FALSE(load("q/a.png"));
    // The count is back to zero although the load ended in an error, so the handler is removed on
    // that path too.
    EXPECT_EQ(Res::instance()->fallback_count(), 0u);
}

} // namespace
} // namespace tev::test
