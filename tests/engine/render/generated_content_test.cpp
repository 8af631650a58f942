// The content the build writes beside the program (atlases with their index, the split pair,
// TGA and DDS bitmaps) read through the loaders. Skipped when the program folder has none.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/render/bitmap.h"
#include "engine/render/textureatlas.h"
#include "tests/engine/render/rendertest.h"

namespace tev::test {
namespace {

std::filesystem::path data_folder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data"; }

class GeneratedContentTest : public RecTest {
protected:
    void SetUp() override
    {
        // The check comes before any other set-up: GTEST_SKIP returns from SetUp at once, so
        // nothing is copied and no window is opened, and the test body doesn't run.
        if (!std::filesystem::exists(data_folder() / "atlas" / "default.tah"))
            GTEST_SKIP() << "no generated content beside the program";
        RecTest::SetUp();
        // The tests load from a copy in the test's own folder, which leaves the built content
        // untouched.
        std::filesystem::copy(data_folder(), dir.path() / "data", std::filesystem::copy_options::recursive);
        start_draw(make_window("win"));
    }
    // Gives null both when the manager returns no record and when the resource is not a Texture.
    SharedPtr<Texture> texture(const std::string& name)
    {
        ResKey key(rtti::TypeName<Texture>::get(), ResID(name));
        SharedPtr<ResRecord> r = Res::instance()->load(key);
        return r ? dynamic_pointer_cast<Texture>(r->resource) : nullptr;
    }
    bool bitmap(const std::string& name, Bitmap& b)
    {
        // Reads the whole file into memory and hands it to the buffer by swap. A file that can't
        // be opened gives no bytes. The extension alone picks the reader, so anything but .dds is
        // read as TGA.
        std::ifstream f(dir.path() / name, std::ios::binary);
        std::vector<u8> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        MemBuffer buffer(BM_READ);
        buffer.swap(data);
        BStream s(&buffer);
        return name.ends_with(".dds") ? b.read_dds(s) : b.read_tga(s);
    }
};

TEST_F(GeneratedContentTest, TexturesFromTheIndexTheNumberedAtlasAndThePair)
{
    for (const char* name : {"data/atlas/icon_star.png", "data/atlas/tile_grass.png", "data/atlas/button_normal.png",
                             "data/images/backdrop.png"}) {
        SCOPED_TRACE(name);
        SharedPtr<Texture> t = texture(name);
        ASSERT_TRUE(t);
        EXPECT_GT(t->width(), 0);
        EXPECT_NE(t->native_handle(), nullptr);
    }
    // Checks the size of one picture exactly, where the loop asks only for a width above 0.
    EXPECT_EQ(texture("data/atlas/icon_star.png")->size(), Vector2<int>(32, 32));
}

TEST_F(GeneratedContentTest, Bitmaps)
{
    // Two files of each format, so both branches of bitmap() are used.
    for (const char* name : {"data/bitmaps/tile.tga", "data/bitmaps/mask.tga", "data/bitmaps/tile_dxt1.dds",
                             "data/bitmaps/gem_dxt5.dds"}) {
        SCOPED_TRACE(name);
        Bitmap b;
        EXPECT_TRUE(bitmap(name, b));
        EXPECT_GT(b.width(), 0);
        EXPECT_GT(b.image_bytes(), 0);
    }
}

} // namespace
} // namespace tev::test
