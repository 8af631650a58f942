// The generated atlases: the index "data/atlas/default.tah" routes every sprite name to the atlas
// that holds it, the text (.res) and binary (.ta) atlases read in the order the atlas readers
// expect, and their rectangles lie inside their page without overlap.

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/files.h"
#include "engine/base/tstream.h"
#include "tests/tools/programfolder.h"

namespace tev::test {
namespace {

// The trailing slash matters: the folder is joined straight onto file names, and check_page
// compares it with what directory() returns.
const std::string kFolder = "data/atlas/";

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The common form both readers produce, so check_page can judge a text and a binary atlas alike.
// Sprites are keyed by their full names, folder included.
struct ReadAtlasPage {
    std::string texture;
    int number = 0;
    std::map<std::string, Rect> sprites;
};

// The atlas may be a bare file name, which is then taken to lie in the index's folder; the filter
// is a regular expression over the whole sprite name.
struct IndexEntry {
    std::string atlas;
    std::string filter;
};

// Entries keep their order in the file, since route() lets the first match win.
std::vector<IndexEntry> read_index(const std::string& name)
{
    StringBuffer buffer(read_text(name));
    TStream s(&buffer);
    std::vector<IndexEntry> out;
    while (!s.at_end_marker()) {
        IndexEntry e;
        s.expect("ATLAS");
        e.atlas = FilePath(s.read_token()).str();
        s.expect("FILTER");
        e.filter = s.read_token();
        out.push_back(e);
    }
    return out;
}

// The index's answer for a name: the first entry whose filter matches the whole name, with the
// index's folder in front of a bare file name.
std::string route(const std::vector<IndexEntry>& index, const std::string& name)
{
    for (const IndexEntry& e : index)
        if (boost::regex_match(name, boost::regex(e.filter)))
            return FilePath(e.atlas).directory().empty() ? kFolder + e.atlas : e.atlas;
    // No filter matched; the index test expects this for names that must stay out of the index.
    return "";
}

// Walks the tokens in one fixed order: a Texture block, then Sprite blocks up to the end marker. A
// text atlas is a single page.
ReadAtlasPage read_res(const std::string& name)
{
    StringBuffer buffer(read_text(name));
    TStream s(&buffer);
    ReadAtlasPage page;
    s.expect("Texture");
    s.skip_token();
    s.expect("{");
    s.expect("filename");
    s.expect("=");
    page.texture = FilePath(s.read_token()).str();
    // Set here rather than read from the text, so the number check in check_page only tells
    // something about binary atlases.
    page.number = 16;
    s.expect("resgroup");
    s.expect("=");
    s.skip_token();
    s.expect("}");
    while (!s.at_end_marker()) {
        s.expect("Sprite");
        const std::string sprite = FilePath(s.read_token()).str();
        s.expect("{");
        s.expect("texture");
        s.expect("=");
        s.skip_token();
        s.expect("rect");
        s.expect("=");
        Rect r;
        // The first number follows the equals sign directly; the other three each come after a
        // comma, as in "rect = 0, 0, 64, 32".
        s >> r.x;
        for (int* v : {&r.y, &r.w, &r.h}) {
            s.expect(",");
            s >> *v;
        }
        s.expect("resgroup");
        s.expect("=");
        s.skip_token();
        s.expect("}");
        // Checked before the assignment below, which would silently replace the earlier rectangle.
        EXPECT_FALSE(page.sprites.count(sprite)) << sprite << " given twice";
        page.sprites[sprite] = r;
    }
    return page;
}

// A cursor over the file's bytes. A read past the end yields zero or an empty string and leaves
// the position alone, so m_pos never exceeds the size.
class Reader {
public:
    explicit Reader(std::vector<unsigned char> b) : m_b(std::move(b)) {}
    std::uint32_t u32()
    {
        if (m_pos + 4 > m_b.size()) {
            ADD_FAILURE() << "binary atlas cut short";
            return 0;
        }
        std::uint32_t v = 0;
        // The lowest byte comes first: 01 02 00 00 gives 1 + 2 * 256 = 513.
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(m_b[m_pos++]) << (8 * i);
        return v;
    }
    // Reports nothing at the end of the data; in read_ta the length read that follows then records
    // the failure.
    std::uint8_t u8() { return m_pos < m_b.size() ? m_b[m_pos++] : 0; }
    std::string text()
    {
        const std::uint32_t n = u32();
        // Compares with the bytes left instead of adding n to the position, so a huge length
        // cannot wrap the sum.
        if (n > m_b.size() - m_pos) {
            ADD_FAILURE() << "string longer than the file";
            return {};
        }
        std::string s(m_b.begin() + std::ptrdiff_t(m_pos), m_b.begin() + std::ptrdiff_t(m_pos + n));
        m_pos += n;
        return s;
    }
    bool at_end() const { return m_pos == m_b.size(); }

private:
    std::vector<unsigned char> m_b;
    std::size_t m_pos = 0;
};

// Layout: a page count, then per page two bytes, the texture name, the number, the sprite count
// and the sprites, each a name followed by x, y, width and height.
std::vector<ReadAtlasPage> read_ta(const std::string& name)
{
    Reader r(read_resource(name));
    std::vector<ReadAtlasPage> pages(r.u32());
    for (ReadAtlasPage& page : pages) {
        // These two bytes are stepped over unchecked to reach the texture name.
        r.u8();
        r.u8();
        page.texture = r.text();
        page.number = int(r.u32());
        const std::uint32_t count = r.u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string sprite = r.text();
            Rect rect;
            rect.x = int(r.u32());
            rect.y = int(r.u32());
            rect.w = int(r.u32());
            rect.h = int(r.u32());
            page.sprites[sprite] = rect;
        }
    }
    // Leftover bytes mean the layout read here and the one written differ.
    EXPECT_TRUE(r.at_end());
    return pages;
}

std::vector<ReadAtlasPage> read_atlas(const std::string& name)
{
    if (FilePath(name).extension() == "res")
        return {read_res(name)};
    EXPECT_EQ("ta", FilePath(name).extension()) << name;
    return read_ta(name);
}

void check_page(const ReadAtlasPage& page)
{
    SCOPED_TRACE(page.texture);
    // The page texture is asked for with number 16, so loading it never searches atlases again.
    EXPECT_EQ(16, page.number);
    EXPECT_EQ(page.texture, FilePath(page.texture).str()) << "the name must be normalised";
    const Pixels pixels = decode_resource(page.texture);
    ASSERT_GT(pixels.width, 0);
    EXPECT_TRUE(power_of_two(pixels.width) && power_of_two(pixels.height));
    // One slot per pixel, row by row, naming the sprite that claimed it, or null while free. On a
    // page 64 wide, pixel (3, 2) is slot 2 * 64 + 3 = 131. The pointers refer to the map's own
    // keys, which stay put while page lives.
    std::vector<const std::string*> owner(std::size_t(pixels.width) * std::size_t(pixels.height), nullptr);
    for (const auto& [name, r] : page.sprites) {
        // Must stop the check on failure, because the loops below index owner with these
        // coordinates.
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= pixels.width &&
                    r.y + r.h <= pixels.height)
            << name;
        int covered = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const std::string*& o = owner[std::size_t(y) * std::size_t(pixels.width) + std::size_t(x)];
                // The message dereferences o only when the assertion fails, and then it is not
                // null.
                ASSERT_EQ(nullptr, o) << name << " overlaps " << *o;
                o = &name;
                covered += pixels.alpha(x, y) > 0;
            }
        // More than an eighth of the rectangle must have some alpha: a 64 x 64 sprite needs at
        // least 513 such pixels.
        EXPECT_GT(covered, r.w * r.h / 8) << name << " is mostly empty";
        // A file of the sprite's own name would be loaded instead of the atlas rectangle.
        EXPECT_FALSE(resource_exists(name)) << name;
        EXPECT_EQ(name, FilePath(name).str()) << "sprite names are looked up normalised";
        EXPECT_EQ(kFolder, FilePath(name).directory()) << name;
    }
}

TEST(GeneratedAtlas, IndexRoutesEveryNameToTheAtlasThatHoldsIt)
{
    const std::vector<IndexEntry> index = read_index(kFolder + "default.tah");
    ASSERT_EQ(2u, index.size());
    for (const IndexEntry& entry : index) {
        // The same rule for bare names as in route(), so the two results can be compared as
        // strings.
        const std::string atlas = FilePath(entry.atlas).directory().empty() ? kFolder + entry.atlas : entry.atlas;
        SCOPED_TRACE(atlas);
        ASSERT_TRUE(resource_exists(atlas));
        const std::vector<ReadAtlasPage> pages = read_atlas(atlas);
        ASSERT_EQ(1u, pages.size());
        EXPECT_GE(pages[0].sprites.size(), 4u);
        // Also catches an earlier entry whose filter is too wide and takes names from a later
        // atlas.
        for (const auto& [name, rect] : pages[0].sprites)
            EXPECT_EQ(atlas, route(index, name)) << name;
        check_page(pages[0]);
    }
    EXPECT_EQ("", route(index, "data/atlas/button_normal.png"));
    EXPECT_EQ("", route(index, "data/atlas/icons.png"));
}

TEST(GeneratedAtlas, TextAndBinaryFormsHoldTheExpectedSprites)
{
    const ReadAtlasPage icons = read_res(kFolder + "icons.res");
    EXPECT_EQ("data/atlas/icons.png", icons.texture);
    EXPECT_TRUE(icons.sprites.count("data/atlas/icon_star.png"));
    EXPECT_TRUE(icons.sprites.count("data/atlas/icon_arrow_right.png"));
    const std::vector<ReadAtlasPage> tiles = read_ta(kFolder + "tiles.ta");
    ASSERT_EQ(1u, tiles.size());
    EXPECT_EQ("data/atlas/tiles.png", tiles[0].texture);
    // Asserted, since at() below would throw on a missing name.
    ASSERT_TRUE(tiles[0].sprites.count("data/atlas/tile_grass.png"));
    EXPECT_EQ(64, tiles[0].sprites.at("data/atlas/tile_grass.png").w);
}

// The loader's numbered search tries atlas1.res, atlas2.res, ... up to the first one missing.
TEST(GeneratedAtlas, NumberedAtlasHoldsTheButtons)
{
    ASSERT_TRUE(resource_exists(kFolder + "atlas1.res"));
    EXPECT_FALSE(resource_exists(kFolder + "atlas2.res"));
    const ReadAtlasPage buttons = read_res(kFolder + "atlas1.res");
    // read_res records a repeated sprite without stopping, so the test ends here rather than judge
    // a badly read page.
    ASSERT_FALSE(HasFailure());
    for (const char* state : {"normal", "hover", "pressed", "disabled"})
        EXPECT_TRUE(buttons.sprites.count(std::string("data/atlas/button_") + state + ".png")) << state;
    check_page(buttons);
}

} // namespace
} // namespace tev::test
