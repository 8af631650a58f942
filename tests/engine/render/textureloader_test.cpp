// The texture loader behind the draw service: files first, then the colour/alpha pair, the format
// request turning the fallbacks off, the components' registrations and the failure-handler stack.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/base/exception.h"
#include "engine/render/textureatlas.h"
#include "engine/render/textureloader.h"
#include "tests/engine/render/rendertest.h"
#include "tests/support/imagefiles.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

class TextureLoaderTest : public RecTest {
protected:
    void SetUp() override
    {
        RecTest::SetUp();
        start_draw(make_window("win"));
    }

    void write(const std::string& name, const std::vector<u8>& data)
    {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        std::ofstream f(dir.path() / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    void write_text(const std::string& name, const std::string& text)
    {
        write(name, std::vector<u8>(text.begin(), text.end()));
    }
    void image(const std::string& name, int w, int h, u32 px) { write(name, tga_file(w, h, std::vector<u32>(w * h, px))); }

    Res& res() { return *Res::instance(); }
    static StrCache type() { return rtti::TypeName<Texture>::get(); }

    // The loaded texture, or null when the manager reports the load failed.
    SharedPtr<Texture> load(const std::string& name, i32 number = 0)
    {
        ResKey key(type(), ResID(name, number));
        try {
            SharedPtr<ResRecord> r = res().load(key);
            return r ? dynamic_pointer_cast<Texture>(r->resource) : nullptr;
        } catch (const ResException&) {
            return nullptr;
        }
    }
    bool registered(const std::string& name, i32 number) const
    {
        return !Res::instance()->find_record(ResKey(type(), ResID(name, number))).expired();
    }
};

TEST_F(TextureLoaderTest, AFileOfTheNameComesFirst)
{
    image("pics/plain.tga", 3, 2, 0xFF112233u);
    image("pics/plain_rgb.jpg", 3, 2, 0xFF445566u);
    image("pics/plain_a.png", 3, 2, 0xFF0000FFu);
    SharedPtr<Texture> t = load("pics/plain.tga");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->image_size(), Vector2<int>(3, 2));
    EXPECT_EQ(t->pixel({0, 0}), 0xFF112233u);
    EXPECT_FALSE(registered("pics/plain_rgb.jpg", 15));
    EXPECT_EQ(res().fallback_count(), 0u);
}

TEST_F(TextureLoaderTest, TheSplitPairMergesColourAndAlpha)
{
    image("pics/back_rgb.jpg", 2, 2, 0xFF102030u);
    write("pics/back_a.png", tga_file(2, 2, {0x000000u, 0x000040u, 0x000080u, 0x0000FFu}));
    SharedPtr<Texture> t = load("pics/back.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixel({0, 0}), 0x00102030u);
    EXPECT_EQ(t->pixel({1, 0}), 0x40102030u);
    EXPECT_EQ(t->pixel({1, 1}), 0xFF102030u);
    // The components leave the manager; the merged texture stays under the asked name.
    EXPECT_FALSE(registered("pics/back_rgb.jpg", 15));
    EXPECT_FALSE(registered("pics/back_a.png", 8));
    EXPECT_TRUE(registered("pics/back.png", 0));
    EXPECT_EQ(res().fallback_count(), 0u);

    // Bit 4 skips only the atlases: the pair is still tried.
    EXPECT_TRUE(load("pics/back.dds", 16));
}

TEST_F(TextureLoaderTest, AFormatRequestTurnsEveryFallbackOff)
{
    image("pics/req_rgb.jpg", 2, 2, 0xFF102030u);
    image("pics/req_a.png", 2, 2, 0xFF0000FFu);
    for (i32 number : {8, 15, 7 | 16}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(load("pics/req.png", number));
        EXPECT_FALSE(registered("pics/req_rgb.jpg", 15));
    }
    EXPECT_EQ(res().fallback_count(), 0u);
}

TEST_F(TextureLoaderTest, AFailedPairLeavesItsComponentsRegistered)
{
    struct Case {
        const char* stem;
        bool alpha;     // the "_a" image is there
        int alpha_side; // its side, differing from the colour's to fail the merge
    };
    const Case cases[] = {{"only", false, 2}, {"sizes", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string stem = std::string("pics/") + c.stem;
        image(stem + "_rgb.jpg", 2, 2, 0xFF102030u);
        if (c.alpha)
            image(stem + "_a.png", c.alpha_side, c.alpha_side, 0xFF0000FFu);
        EXPECT_FALSE(load(stem + ".png"));
        EXPECT_TRUE(registered(stem + "_rgb.jpg", 15));
        EXPECT_EQ(registered(stem + "_a.png", 8), c.alpha);
        EXPECT_FALSE(registered(stem + ".png", 0));
        EXPECT_EQ(res().fallback_count(), 0u);
    }
    // Nothing at all: no texture, and the stack is as it was.
    EXPECT_FALSE(load("pics/none.png"));
    EXPECT_EQ(res().fallback_count(), 0u);
}

TEST_F(TextureLoaderTest, DamagedFilesFallBackLikeMissingOnes)
{
    write("pics/bad.png", {'n', 'o', 'p', 'e', 0, 1, 2});
    image("pics/bad_rgb.jpg", 2, 2, 0xFF102030u);
    image("pics/bad_a.png", 2, 2, 0xFF0000FFu);
    SharedPtr<Texture> t = load("pics/bad.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixel({0, 0}), 0xFF102030u);
    std::vector<u8> cut = tga_file(4, 4, std::vector<u32>(16, 1));
    cut.resize(30);
    write("pics/cut.tga", cut);
    EXPECT_FALSE(load("pics/cut.tga"));
}

TEST_F(TextureLoaderTest, ABrokenAtlasIndexIsNamedWithItsFault)
{
    struct Case {
        const char* index; // null: no index file
        const char* cause;
    } cases[] = {
        // The picture is named too: its folder's missing index alone does not say which file failed.
        {nullptr, "no file \"atl/star.png\", and atl/default.tah: no atlas index in the folder"},
        {"", "atl/default.tah: the atlas index lists no atlas"},
        {"ATLAS a.res\nFILTER \"atl/tile_.*\"\n\"#EOF#\"\n",
         "atl/default.tah: no filter of the atlas index matches \"atl/star.png\""},
        {"ATLAS a.res\nFILTER \"atl/.*\"\n\"#EOF#\"\n", "atl/default.tah: the atlas \"atl/a.res\" it names is missing"},
        {"ATLAS a.res\nFILT", "atl/default.tah: the atlas index cannot be read: "},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "atl" / "default.tah");
        if (c.index)
            write_text("atl/default.tah", c.index);
        LogCapture errors("error");
        EXPECT_FALSE(load("atl/star.png")) << c.cause;
        EXPECT_TRUE(errors.contains(c.cause)) << errors.text();
    }
}

// The failed load's error names the file at fault, not only the name asked for: the index's
// atlas, the atlas's page, or the picture and the index that are both not there. A file that is
// there but cannot be read keeps the manager's own words (its cause is on the error channel).
TEST_F(TextureLoaderTest, AFailedLoadNamesTheMissingFileBehindTheName)
{
    write_text("atl/default.tah", "ATLAS pack.res FILTER \"atl/s.*\"");
    write_text("atl/pack.res",
               "Texture t { filename = \"atl/page.tga\" resgroup = g }\n"
               "Sprite \"atl/star.png\" { texture = t rect = 0, 0, 2, 2 resgroup = g }");
    write_text("bare/default.tah", "ATLAS gone.res FILTER \"bare/.*\"");
    write("odd/bad.png", {'n', 'o', 'p', 'e'});
    write_text("num/atlas1.res",
               "Texture t { filename = \"num/page.tga\" resgroup = g }\n"
               "Sprite \"num/moon.png\" { texture = t rect = 0, 0, 2, 2 resgroup = g }");
    const struct Case {
        const char* name;
        std::vector<const char*> named; // each in the error's text
    } cases[] = {
        {"atl/star.png", {"atl/star.png", "atl/pack.res", "atl/page.tga"}},
        {"bare/sun.png", {"bare/sun.png", "bare/default.tah: the atlas \"bare/gone.res\" it names is missing"}},
        {"pics/none.png", {"no file \"pics/none.png\", and pics/default.tah: no atlas index in the folder"}},
        {"num/moon.png", {"num/moon.png", "the atlas \"num/atlas1.res\" cannot be loaded", "num/page.tga"}},
        {"atl/comet.png", {"atl/comet.png", "no filter", "and there is no atlas \"atl/atlas1.res\""}},
        {"odd/bad.png", {"any loader cannot open file"}},
    };
    for (const Case& c : cases) {
        ResKey key(type(), ResID(c.name, 0));
        std::string text;
        try {
            res().load(key);
        } catch (const ResException& e) {
            text = e.what();
        }
        for (const char* part : c.named)
            EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
    }
}

// Under a managed register the fallbacks' loads are parts of the texture asked for, not loads of
// their own: the atlas (and its page) and the split images stay out of the registry, the asked
// names go in. Whichever way the fallbacks end, a damaged atlas index included, the chain is left
// as it was, so later top-level loads are registered still.
TEST_F(TextureLoaderTest, AManagedRegisterTakesTheTextureAskedForNotItsParts)
{
    write_text("files.reg", std::string());
    write_text("default.root", "SOURCE 100 FILE \"\"\nREGISTER \"files.reg\" MANAGE\n");
    res().read_root(FilePath("default.root"));
    ASSERT_TRUE(res().manage());
    image("atl/page.tga", 8, 4, 0xFF102030u);
    write_text("atl/default.tah", "ATLAS pack.res FILTER \"atl/.*\"");
    write_text("atl/pack.res",
          "Texture t { filename = \"atl/page.tga\" resgroup = g }\n"
          "Sprite \"atl/star.png\" { texture = t rect = 4, 0, 4, 2 resgroup = g }");
    image("pics/back_rgb.jpg", 2, 2, 0xFF102030u);
    image("pics/back_a.png", 2, 2, 0xFF0000FFu);
    // The registered textures as "name number".
    const auto registered_textures = [this] {
        std::set<std::string> out;
        if (const auto it = res().registry().find(type()); it != res().registry().end())
            for (const ResID& id : it->second)
                out.insert(id.name.str() + " " + std::to_string(id.number));
        return out;
    };

    EXPECT_TRUE(load("atl/star.png"));
    EXPECT_TRUE(load("pics/back.png"));
    EXPECT_TRUE(res().chain().empty());
    EXPECT_EQ(registered_textures(), (std::set<std::string>{"atl/star.png 0", "pics/back.png 0"}));
    EXPECT_EQ(res().registry().count(rtti::TypeName<TextureAtlas>::get()), 0u);

    EXPECT_FALSE(load("pics/none.png"));
    EXPECT_TRUE(res().chain().empty());
    write_text("bad/default.tah", "ATLAS a.res\nFILT");
    EXPECT_FALSE(load("bad/tile.png"));
    EXPECT_TRUE(res().chain().empty());
    EXPECT_EQ(res().fallback_count(), 0u);
    image("pics/late.tga", 1, 1, 0xFF000000u);
    EXPECT_TRUE(load("pics/late.tga"));
    EXPECT_EQ(registered_textures().count("pics/late.tga 0"), 1u);
}

TEST_F(TextureLoaderTest, AFailedImageNamesItsFileAndCauseBesideTheManagersMessage)
{
    image("pics/wide.tga", 8193, 1, 0xFF0000FFu);
    LogCapture errors("error");
    ResKey key(type(), ResID("pics/wide.tga", 0));
    try {
        res().load(key);
        ADD_FAILURE() << "loaded";
    } catch (const ResException& e) {
        EXPECT_NE(std::string(e.what()).find("any loader cannot open file"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(errors.contains("pics/wide.tga: image too large: 8193 x 1 pixels, past the side limit of 8192"))
        << errors.text();
}

} // namespace
} // namespace tev::test
