// The atlas packer: the pictures its page list names leave the program folder for the keep folder
// and come back as rectangles of atlas pages, found by their own names through the engine's atlas
// index and atlas, with the same pixels and a rim that samples as the picture's own texture does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/render/textureatlas.h"
#include "platform/gfx/image.h"
#include "tests/support/tempdir.h"
#include "tests/tools/programfolder.h"
#include "tools/genutil.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

int run(const fs::path& root, const fs::path& keep, const fs::path& list)
{
    const std::string command = std::string("'") + TEV_ATLASPACK + "' '" + root.string() + "' '" + keep.string() +
        "' '" + list.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

gfx::Image decode(const fs::path& file)
{
    const std::vector<unsigned char> bytes = read_bytes(file);
    gfx::Image img;
    std::string error;
    EXPECT_TRUE(gfx::decode_image(bytes.data(), bytes.size(), img, &error)) << file << ": " << error;
    return img;
}

TextureAtlas read_packed_atlas(const fs::path& file)
{
    std::vector<u8> bytes = read_bytes(file);
    MemBuffer b;
    b.swap(bytes);
    TextureAtlas atlas;
    EXPECT_TRUE(atlas.read(b));
    return atlas;
}

// The atlas the index of the name's folder routes the name to, or "".
std::string packed_route(const fs::path& root, const std::string& name)
{
    const FilePath path(name);
    std::vector<u8> bytes = read_bytes(root / (path.directory() + "default.tah"));
    MemBuffer b(BM_READ);
    b.swap(bytes);
    AtlasIndex index;
    index.read(b);
    FilePath atlas;
    return index.find(FilePath(path.directory()), name, atlas) ? atlas.str() : "";
}

std::uint32_t at(const gfx::Image& img, int x, int y)
{
    return img.pixels[std::size_t(y) * img.width + std::size_t(x)];
}

// Every picture the atlas holds shows its keep-folder file's pixels at its rectangle, and the rim
// around it repeats the edge where the picture's own texture would clamp.
void expect_pages_show_the_pictures(const fs::path& root, const fs::path& keep, std::size_t expected)
{
    const TextureAtlas atlas = read_packed_atlas(root / "data/pages/pages.ta");
    std::size_t seen = 0;
    for (const AtlasPage& page : atlas.pages()) {
        EXPECT_EQ(page.texture.number(), 16);
        const gfx::Image image = decode(root / page.texture.name().str());
        EXPECT_TRUE(power_of_two(int(image.width)) && power_of_two(int(image.height)));
        for (const auto& [name, r] : page.sprites) {
            SCOPED_TRACE(name);
            ++seen;
            EXPECT_FALSE(fs::exists(root / name)) << "a file would win over the atlas";
            EXPECT_EQ("data/pages/pages.ta", packed_route(root, name));
            const gfx::Image pic = decode(keep / name);
            ASSERT_EQ(std::uint32_t(r.width), pic.width);
            ASSERT_EQ(std::uint32_t(r.height), pic.height);
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x)
                    ASSERT_EQ(at(pic, x, y), at(image, r.x + x, r.y + y)) << x << "," << y;
            EXPECT_EQ(at(pic, 0, 0), at(image, r.x - 1, r.y - 1));
            EXPECT_EQ(at(pic, 0, r.height - 1), at(image, r.x - 2, r.y + r.height - 1));
            if (power_of_two(r.width))
                EXPECT_EQ(at(pic, r.width - 1, 0), at(image, r.x + r.width, r.y));
        }
    }
    EXPECT_EQ(seen, expected);
}

void write_picture(const fs::path& root, const std::string& name, int w, int h, std::uint8_t alpha, int seed)
{
    tools::Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.set(x, y, tools::Rgba{std::uint8_t(x * 7 + seed), std::uint8_t(y * 5), std::uint8_t(seed * 40), alpha});
    tools::write_file(root, name, tools::encode_png(c));
}

TEST(AtlasPack, PacksTheListedPicturesAndTakesNewOnesOnEachRun)
{
    TempDir dir("pack");
    const fs::path root = dir.path() / "bin";
    const fs::path keep = dir.path() / "keep";
    write_picture(root, "data/images/a/x.png", 64, 64, 255, 1);
    write_picture(root, "data/images/a/y.png", 30, 20, 128, 2);
    write_picture(root, "data/images/b/z.png", 16, 16, 200, 3);
    write_picture(root, "data/images/b/other.png", 8, 8, 255, 4);
    const fs::path list = dir.path() / "pages.txt";
    std::ofstream(list) << "// two pages\npage one\ndata/images/a/*.png\n\npage two\ndata/images/b/z.png\n";
    ASSERT_EQ(0, run(root, keep, list));
    expect_pages_show_the_pictures(root, keep, 3);
    EXPECT_TRUE(fs::exists(root / "data/images/b/other.png")) << "not listed: stays a file";
    EXPECT_EQ("", packed_route(root, "data/images/b/other.png"));
    const std::vector<unsigned char> first = read_bytes(root / "data/pages/pages.ta");
    const std::vector<unsigned char> page_one = read_bytes(root / "data/pages/one.png");

    // Run again with nothing new: the same bytes. Then a picture a generator adds to a listed
    // folder joins its page without a change to the list.
    ASSERT_EQ(0, run(root, keep, list));
    EXPECT_EQ(first, read_bytes(root / "data/pages/pages.ta"));
    EXPECT_EQ(page_one, read_bytes(root / "data/pages/one.png"));
    write_picture(root, "data/images/a/w.png", 40, 64, 255, 5);
    ASSERT_EQ(0, run(root, keep, list));
    expect_pages_show_the_pictures(root, keep, 4);

    // A page taken off the list gives its pictures back as files.
    std::ofstream(list) << "page one\ndata/images/a/*.png\n";
    ASSERT_EQ(0, run(root, keep, list));
    EXPECT_TRUE(fs::exists(root / "data/images/b/z.png"));
    EXPECT_FALSE(fs::exists(root / "data/pages/two.png"));
    expect_pages_show_the_pictures(root, keep, 3);
}

TEST(AtlasPack, BrokenListsAndPicturesEndWithExitCodeOne)
{
    TempDir dir("pack");
    const fs::path root = dir.path() / "bin";
    const fs::path keep = dir.path() / "keep";
    const fs::path list = dir.path() / "pages.txt";
    for (const char* text : {"data/images/a/*.png\n", "page one\nnot-a-pattern\n", "page a/b\n",
                             "page one\ndata/atlas/*.png\n", "page one\n../up/*.png\n"}) {
        std::ofstream(list) << text;
        EXPECT_EQ(1, run(root, keep, list)) << text;
    }
    tools::write_file(root, "data/images/a/bad.png", std::string("not a picture"));
    std::ofstream(list) << "page one\ndata/images/a/*.png\n";
    EXPECT_EQ(1, run(root, keep, list));
}

// The build's own pages: every picture of the list's folders is packed and shows as generated.
TEST(AtlasPack, TheProgramFolderHoldsThePackedPicturesOnItsPages)
{
    std::size_t kept = 0;
    for (const auto& e : fs::recursive_directory_iterator(packed_dir()))
        kept += e.is_regular_file() ? 1 : 0;
    EXPECT_GE(kept, 50u);
    expect_pages_show_the_pictures(program_dir(), packed_dir(), kept);
}

} // namespace
} // namespace tev::test
