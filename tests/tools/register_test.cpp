// The program folder's resource register, as the resource manager reads it at its start: every
// texture outside atlas pages, sample, font and sprite file of the folder the game may load, each
// once, and nothing else; preloading loads what it names.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/base/files.h"
#include "engine/base/tstream.h"
#include "engine/render/font.h"
#include "engine/render/textureatlas.h"
#include "engine/res/res.h"
#include "engine/sound/sound.h"
#include "tests/support/logcapture.h"
#include "tests/tools/toolservices.h"

namespace tev::test {
namespace {

namespace fs = std::filesystem;

using RegisterTest = ToolServicesTest;

// The files of the built program folder by the type the register gives them, atlas and font
// pages, the start-up logos and the files the game never loads (test pictures, a split pair's
// halves, an unused font size and talk picture) left out.
Res::Registry expected_registry()
{
    const StrCache texture = rtti::TypeName<Texture>::get();
    const std::map<std::string, StrCache> types = {
        {"png", texture},
        {"jpg", texture},
        {"tga", texture},
        {"dds", texture},
        {"ogg", rtti::TypeName<Sample>::get()},
        {"wav", rtti::TypeName<Sample>::get()},
        {"fnt", rtti::TypeName<Font>::get()},
        {"spr", rtti::TypeName<Sprite>::get()},
    };
    std::set<std::string> pages;
    Res::Registry registry;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(program_dir())) {
        const FilePath name(fs::relative(e.path(), program_dir()).generic_string());
        if (name.extension() == "res" || name.extension() == "ta") {
            TextureAtlas atlas;
            FileBuffer buffer(e.path().string(), BM_READ);
            EXPECT_TRUE(name.extension() == "res" ? atlas.parse(buffer) : atlas.read(buffer)) << name.str();
            for (const AtlasPage& page : atlas.pages())
                pages.insert(page.texture.name().str());
        }
        if (name.extension() == "fnt") {
            Font font;
            FileBuffer buffer(e.path().string(), BM_READ);
            TStream s(&buffer);
            EXPECT_TRUE(font.parse(s)) << name.str();
            pages.insert(font.texture_handle().name().str());
        }
        const auto type = types.find(name.extension());
        if (e.is_regular_file() && type != types.end() && name.str().rfind("iface/logo/", 0) != 0) {
            // Music and ambience are played streamed only, and registered so.
            const std::string folder = name.str().substr(0, name.str().rfind('/') + 1);
            const bool streamed = type->second == rtti::TypeName<Sample>::get() &&
                (folder.rfind("music/", 0) == 0 || folder.find("/music/") != std::string::npos ||
                 folder.find("/ambience/") != std::string::npos || folder.find("/ambient/") != std::string::npos);
            registry[type->second].insert(ResID(name, streamed ? 1 : 0));
        }
    }
    EXPECT_FALSE(pages.empty());
    for (const std::string& page : pages)
        registry[texture].erase(ResID(FilePath(page), 0));
    for (const char* unused : {"data/bitmaps/tile.tga", "data/bitmaps/mask.tga", "data/bitmaps/tile_dxt1.dds",
                               "data/bitmaps/gem_dxt5.dds", "data/images/backdrop_rgb.jpg", "data/images/backdrop_a.png"})
        EXPECT_EQ(registry[texture].erase(ResID(FilePath(unused), 0)), 1u) << unused;
    EXPECT_EQ(registry[rtti::TypeName<Font>::get()].erase(ResID(FilePath("data/fonts/sans_28.fnt"), 0)), 1u);
    EXPECT_EQ(registry[rtti::TypeName<Sprite>::get()].erase(ResID(FilePath("talks/elder.spr"), 0)), 1u);
    return registry;
}

TEST_F(RegisterTest, TheRootReadsEveryResourceOfTheFolderOnce)
{
    LogCapture log("res");
    start();
    const Res::Registry expected = expected_registry();
    std::size_t total = 0;
    for (const auto& [type, ids] : expected)
        total += ids.size();
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_TRUE(log.contains("New register file: \"resources.reg\", files total: " + std::to_string(total) + "\r\n"))
        << log.text();
    EXPECT_FALSE(Res::instance()->manage());
    EXPECT_EQ(Res::instance()->registry(), expected);
    EXPECT_TRUE(expected.at(rtti::TypeName<Sprite>::get()).count(ResID(FilePath("data/field/head.spr"), 0)));
    const std::set<ResID>& samples = expected.at(rtti::TypeName<Sample>::get());
    EXPECT_TRUE(samples.count(ResID(FilePath("data/music/loop.ogg"), 1)));
    EXPECT_TRUE(samples.count(ResID(FilePath("data/ambience/wind.ogg"), 1)));
    EXPECT_TRUE(samples.count(ResID(FilePath("data/sounds/chime.ogg"), 0)));
    // The board's effects are in a game folder, which the first play loads; the start-up group keeps
    // only the chime that the options dialog plays.
    EXPECT_TRUE(samples.count(ResID(FilePath("data/field/sounds/click.wav"), 0)));
    for (const ResID& id : samples) {
        const std::string name = id.name.str();
        if (name.rfind("data/sounds/", 0) == 0)
            EXPECT_EQ(name, "data/sounds/chime.ogg");
    }
    // The powerups' talk pictures, which the game names under "talks/", stay in for the start-up.
    EXPECT_TRUE(expected.at(rtti::TypeName<Sprite>::get()).count(ResID(FilePath("talks/c1_1.spr"), 0)));
    // A font's page comes with the font.
    EXPECT_TRUE(expected.at(rtti::TypeName<Font>::get()).count(ResID(FilePath("data/fonts/sans_12.fnt"), 0)));
    EXPECT_FALSE(expected.at(rtti::TypeName<Texture>::get()).count(ResID(FilePath("data/fonts/sans_12.png"), 0)));
}

// A hand-edited program folder: a registered file that has gone fails nothing when the preload
// reaches it, and the rest loads; the gone file leaves the register, so nothing waits for it.
TEST_F(RegisterTest, AFileGoneSinceTheBuildFailsNoPreload)
{
    fs::remove(tmp.path() / "bin" / "data" / "field" / "car.spr");
    start();
    Res* res = Res::instance();
    const StrCache sprite = rtti::TypeName<Sprite>::get();
    const ResID car(FilePath("data/field/car.spr"), 0);
    ASSERT_TRUE(res->registry().at(sprite).count(car));
    const Res::Filter sprites = make_type_filter(sprite);
    EXPECT_NO_THROW(res->preload(sprites));
    EXPECT_FALSE(res->find_record(ResKey(sprite, car)).lock());
    EXPECT_TRUE(res->find_record(ResKey(sprite, ResID(FilePath("data/field/head.spr"), 0))).lock());
    EXPECT_EQ(res->count_pending(sprites), 0u);
    EXPECT_FALSE(res->registry().at(sprite).count(car));
    EXPECT_EQ(res->fallback_count(), 0u);
}

} // namespace
} // namespace tev::test
