// The game's start and stop sequences in this process, over a program folder of the test's own:
// failures at start end in the emergency shutdown, which stops what had started, newest first.
#include "game/main/zarn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/log.h"
#include "engine/base/registerall.h"
#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/sound/audio.h"
#include "engine/window/apiwindow.h"
#include "tests/support/freedisplay.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Runs the start and stop of Zarn against a copied program folder or display that each test first
// spoils in one place: an emptied node file, a deleted dictionary or a display that does not
// exist. run() must then return 1, log the failing service and leave the checked service instances
// null. The fixture gathers debug lines of all channels in one list in order of arrival, so
// comparing two positions from find() tells which service went down first.
class ZarnTest : public testing::Test {
protected:
    void SetUp() override
    {
        register_all();
        const fs::path from = fs::path(BRINDLEWOOD_EXE).parent_path();
        fs::create_directories(dir() / "data");
        // Copies, not the built folder itself, because the tests empty and delete files in it.
        fs::copy_file(from / "default.root", dir() / "default.root");
        tev::test::copy_authored(from / "skin", dir() / "skin");
        tev::test::copy_authored(from / "data" / "skin", dir() / "data" / "skin");
        listener = add_debug_listener([this](const std::string& channel, const std::string& line) {
            lines.emplace_back(channel, line);
        });
    }

    void TearDown() override
    {
        // The listener holds this, so it must go before the fixture does.
        remove_debug_listener(listener);
    }

    fs::path dir() const { return tmp.path() / "bin"; }

    // The position of the first line of the channel that holds the text; lines.size() when none.
    std::size_t find(const std::string& channel, const std::string& text) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == channel && lines[i].second.find(text) != std::string::npos)
                return i;
        // lines.size() lies after every real position, so the tests first assert that both
        // positions are below it; otherwise a line that never came would pass as the later one.
        return lines.size();
    }

    // Declared before the guards: program_dir is built from tmp.path(), and members are destroyed
    // in reverse order, so tmp outlives both guards.
    test::TempDir tmp{"zarn"};
    test::ProgramDirGuard program_dir{tmp.path() / "bin"};
    test::CurrentDirGuard cwd;
    Lines lines;
    int listener = -1;
};

TEST_F(ZarnTest, AMissingWindowNodeEndsWithOneAndEveryServiceStopped)
{
    // The file stays in place but has no nodes left, so the start fails at looking up the window's
    // name, not at a missing file.
    std::ofstream(dir() / "skin" / "game" / "game.sdt", std::ios::trunc) << "// nothing here\n";
    test::LogCapture application("application");
    Zarn app;
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(application.contains("Failed! Problem: SERVICE [skin]: node not found [brindlewood.window.name]"));
    EXPECT_TRUE(application.contains("Emergency shutdown completed."));
    EXPECT_EQ(Mainframe::instance(), nullptr);
    EXPECT_EQ(Res::instance(), nullptr);
    EXPECT_EQ(Skin::instance(), nullptr);
    EXPECT_EQ(APIWindow::instance(), nullptr);
}

TEST_F(ZarnTest, AWindowThatCannotOpenIsStoppedBeforeTheSkin)
{
    test::LogCapture application("application");
    test::LogCapture window("api_window");
    test::LogCapture res("res");
    // Copied to a string because setenv can invalidate the pointer getenv returned.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", tev::test::absent_display().c_str(), 1);
    Zarn app;
    // The result is kept and DISPLAY put back before the checks: the variable belongs to the whole
    // process, and a failed ASSERT would leave the test early.
    const int code = app.run();
    if (display.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", display.c_str(), 1);

    EXPECT_EQ(code, 1);
    EXPECT_TRUE(application.contains("Failed! Problem: SERVICE [api_window]: unable to register class."));
    // The window was registered, so it is shut down first; the skin's shutdown then unloads its
    // dictionaries and documents from the resource manager.
    const std::size_t window_down = find("api_window", "Shut down.");
    const std::size_t skin_down = find("res", "Unload complete.");
    ASSERT_LT(window_down, lines.size());
    ASSERT_LT(skin_down, lines.size());
    EXPECT_LT(window_down, skin_down);
    EXPECT_EQ(Mainframe::instance(), nullptr);
    EXPECT_EQ(APIWindow::instance(), nullptr);
}

TEST_F(ZarnTest, AFailedDrawServiceStopsTheSoundBeforeTheWindow)
{
    // By the time the draw service fails over its name, sound and window are up, which their
    // shutdown lines below prove.
    std::ofstream(dir() / "data" / "skin" / "dxdraw" / "dxdraw.sdt", std::ios::trunc) << "// nothing here\n";
    test::LogCapture application("application");
    test::LogCapture audio("audio");
    test::LogCapture window("api_window");
    Zarn app;
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(application.contains("Failed! Problem: SERVICE [skin]: node not found [dxdraw.name]"));
    const std::size_t audio_down = find("audio", "Squall audio system shutdown.");
    const std::size_t window_down = find("api_window", "Shut down.");
    ASSERT_LT(audio_down, lines.size());
    ASSERT_LT(window_down, lines.size());
    EXPECT_LT(audio_down, window_down);
    EXPECT_EQ(Audio::instance(), nullptr);
    EXPECT_EQ(APIWindow::instance(), nullptr);
}

TEST_F(ZarnTest, AMissingDictionaryEndsWithOne)
{
    // Deleted, not emptied, so that loading the resource itself fails.
    fs::remove(dir() / "skin" / "main" / "dic__en.xml");
    test::LogCapture application("application");
    Zarn app;
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(application.contains("Failed! Problem: Res: [\"class tev::Dictionary\" \"skin/main/dic__en.xml\" 0] "
                                     "unable to load."));
    EXPECT_EQ(Skin::instance(), nullptr);
}

} // namespace
} // namespace tev
