// What the main menu, Play's loading and the map show, loaded before the title from the program
// folder: with one file of each kind missing, the load stops with that file named (the start then
// ends as it does for its own files, before anything is played); with none missing it loads all.
#include "game/service/playfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sound/audio.h"
#include "engine/sprites/art.h"
#include "engine/sprites/uicursorset.h"
#include "engine/ui/control.h"
#include "engine/ui/controliniter.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/support/logcapture.h"
#include "tests/game/screens/screengl.h"

namespace tev::test {
namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The program folder with one file taken away, as a damaged copy of it would be.
class FolderWithout : public FileResSource {
public:
    FolderWithout(const FilePath& folder, std::string missing)
        : FileResSource(folder),
          m_missing(lower(std::move(missing)))
    {}
    SharedPtr<ResFile> open_read(const FilePath& name) override
    {
        return gone(name) ? SharedPtr<ResFile>() : FileResSource::open_read(name);
    }
    bool exists(FilePath& name) override { return !gone(name) && FileResSource::exists(name); }

private:
    bool gone(const FilePath& name) const
    {
        const std::string text = lower(name.str());
        return !m_missing.empty() && text.size() >= m_missing.size() &&
            text.compare(text.size() - m_missing.size(), m_missing.size(), m_missing) == 0;
    }
    std::string m_missing;
};

class PlayFiles : public WidgetTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        drop_sprite_prototypes();
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        attach("audio { name audio }\n");
        Audio::start_service(SkinPath("audio"));
        draw_on_recording();
        Art::start_service();
        Res::instance()->add_source(
            1, SharedPtr<ResSource>(new FolderWithout(FilePath(std::string(TEV_PROGRAM_DIR) + "/"), GetParam())));
        attach(content("data/skin/game/field.sdt"));
        for (const char* file : game_documents)
            attach(content(file));
        GameData::load();
        profile.activate();
    }
    void TearDown() override
    {
        GameData::unload();
        drop_sprite_prototypes();
        WidgetTest::TearDown();
        if (Audio::instance())
            Audio::stop_service();
        Audio::init_params() = audio::InitParams{};
    }

    Profile profile;
};

TEST_P(PlayFiles, AMissingFileStopsTheLoadWithItsName)
{
    const std::string missing = GetParam();
    std::string error;
    try {
        load_play_files();
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (missing.empty())
        EXPECT_EQ(error, "");
    else
        EXPECT_NE(lower(error).find(lower(missing)), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(OneOfEachKind, PlayFiles,
                         ::testing::Values("",
                                           // a font
                                           "data/fonts/sans_16.fnt",
                                           // the icons atlas: its index, its list, its page
                                           "data/atlas/default.tah", "data/atlas/icons.res", "data/atlas/icons.png",
                                           // a picture of the map; the gauge's sprite file and its picture
                                           "data/locations/art/map/ground.png", "data/map/map_progress.spr",
                                           "data/images/filler.png",
                                           // the talks' balloon
                                           "data/images/balloon9.png",
                                           // a picture of the panels, and atlas indexes: the tokens', the things'
                                           "data/images/panel_parchment.png", "data/images/gems/default.tah",
                                           "data/locations/art/things/default.tah",
                                           // an atlas of the numbered kind, and the atlas of the pages
                                           "data/atlas/atlas1.res", "data/pages/pages.ta"));

// A file that the load after Play (or a room's load ahead) misses is named by its own name on the
// error line, not only by the folder's atlas index that could not stand in for it; a hardware
// cursor that cannot be loaded is named when it is first asked for, once.
class PlayFilesAhead : public PlayFiles {};

TEST_P(PlayFilesAhead, AMissingFileLoadedAheadOrAskedForIsNamedByItsOwnName)
{
    const std::string missing = GetParam();
    LogCapture errors("error");
    if (missing.ends_with(".cur")) {
        Res::instance()->add_loader(rtti::TypeName<Cursor>::get(), SharedPtr<ResLoader>(new CursorLoader));
        // The location screen's cursors, pointed at as a zone asks for them.
        Control screen{CIIndependent(SkinPath{})};
        root().attach(&screen);
        UICursorSet cursors;
        screen.own_cursor_set(cursors);
        cursors.load(SkinPath("frames.location_frame"));
        const std::string id = missing.substr(missing.rfind('/') + 1, missing.size() - missing.rfind('/') - 5);
        for (const char* pointed : {id.c_str(), "default", id.c_str()})
            cursors.select(StrCache(pointed));
        const std::string text = errors.text();
        const std::size_t first = text.find("A cursor is left out: ");
        EXPECT_NE(text.find(missing, first), std::string::npos) << text;
        EXPECT_EQ(text.find("A cursor is left out: ", first + 1), std::string::npos) << "told again: " << text;
        screen.detach_from_parent();
        return;
    }
    Res& res = *Res::instance();
    // Registered as the program's register has it: loaded ahead, quietly.
    const std::filesystem::path reg = dir.path() / "ahead.reg";
    std::ofstream(reg) << "TYPE \"class tev::Texture\"\nRES \"" << missing << "\" 0\n";
    res.read_register(FilePath(reg.string()));
    ASSERT_TRUE(res.has_pending(Res::Filter()));
    res.preload(Res::Filter());
    EXPECT_TRUE(errors.contains("\"" + missing + "\"")) << errors.text();
}

INSTANTIATE_TEST_SUITE_P(OneOfEachKind, PlayFilesAhead,
                         ::testing::Values(
                             // a talk's face, a software cursor's picture, a room's picture
                             "data/talks/faces/bram.png", "data/cursors/take.png",
                             "data/locations/art/locations/loc7/sign.png",
                             // hardware cursors
                             "data/cursors/take.cur", "data/cursors/zoom.cur"));

} // namespace
} // namespace tev::test
