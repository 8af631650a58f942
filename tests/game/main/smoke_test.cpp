// The smoke run: the real program on the built program folder, under an Xvfb of its own at
// 1280 x 1024, with a fresh per-user folder, driven by real X input (xdotool) from the logos through the
// title's first-run profile dialog, the options and their credits, play and the game kind to the
// opening story, the map, the game frame of room 7's own mission and, the mission given up, the map
// again, whose top bar shows nothing of the board; switched to full screen, the map is reported
// again with its new window points. The program says when a screen has settled and where its
// buttons and rooms are (BRINDLEWOOD_SCREEN_REPORT); each stage is photographed from the X server
// into the build folder ("smoke/"). Closing the window ends the run with 0 and leaves a profile
// file whose player has begun the game.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "tests/support/tempdir.h"
// Last: Xlib's macros would spoil the headers above.
#include "tests/game/main/programrun.h"
#include "tests/game/main/screendriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tev::test;

// The window's picture as the X server shows it, 0xRRGGBB a pixel.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

Shot photograph(Display* display, ::Window w)
{
    Shot shot;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, w, &a))
        return shot;
    XImage* image = XGetImage(display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.width = a.width;
    shot.height = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            shot.pixels.push_back(std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return shot;
}

bool save_png(const Shot& shot, const fs::path& file)
{
    std::vector<unsigned char> rgb;
    rgb.reserve(shot.pixels.size() * 3);
    for (std::uint32_t p : shot.pixels)
        rgb.insert(
            rgb.end(),
            {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)});
    return stbi_write_png(file.c_str(), shot.width, shot.height, 3, rgb.data(), shot.width * 3) != 0;
}

std::size_t colours(const Shot& shot) { return std::set<std::uint32_t>(shot.pixels.begin(), shot.pixels.end()).size(); }

std::size_t differing(const Shot& a, const Shot& b)
{
    if (a.pixels.size() != b.pixels.size())
        return a.pixels.size() + b.pixels.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

// The pixels of the rows from `top` to `bottom` that differ between two pictures of one size.
std::size_t differing_rows(const Shot& a, const Shot& b, int top, int bottom)
{
    if (a.width != b.width || a.height != b.height)
        return std::size_t(a.width) * std::size_t(bottom - top);
    std::size_t n = 0;
    for (int y = top; y < bottom && y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += a.pixels[std::size_t(y * a.width + x)] != b.pixels[std::size_t(y * a.width + x)];
    return n;
}

TEST(Smoke, RealXInputLeadsFromTheTitleThroughTheStoryAndTheMapToRoomSevensMission)
{
    TempDir tmp("smoke");
    const std::string xdg = (tmp.path() / "data").string();
    fs::create_directories(xdg);
    const fs::path personal = fs::path(xdg) / "velmora" / "brindlewood";
    const fs::path shots = fs::path(BRINDLEWOOD_EXE).parent_path().parent_path() / "smoke";
    fs::create_directories(shots);
    // A server of its own: on the shared one the windows of tests running beside it would cover
    // this one's and take its clicks.
    OwnXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    XWindowOf x(server.display().c_str());
    ASSERT_NE(x.display(), nullptr);

    const fs::path err = tmp.path() / "err";
    Child c = spawn(tmp.path(), xdg, err, BRINDLEWOOD_EXE,
                    {{"DISPLAY", server.display().c_str()},
                     {"BRINDLEWOOD_SCREEN_REPORT", "1"},
                     {"SDL_VIDEODRIVER", "x11"},
                     {"SDL_AUDIODRIVER", "dummy"}});
    KillOnExit guard(c.pid);
    const ::Window w = x.wait_for(c.pid, kWait);
    ASSERT_NE(w, 0u) << "no window: " << read_text(err);

    ScreenLines lines(err);
    const auto trail = [&] {
        std::string t;
        for (const std::string& l : lines.seen)
            t += "\n  " + l;
        return t + "\nstderr:\n" + read_text(err);
    };
    // Each stage's picture: more than one colour, and not the picture before.
    Shot before;
    int stage = 0;
    // A stage that only adds a tooltip may change little of the picture.
    const auto photograph_stage = [&](const std::string& name, bool small_change = false) {
        const Shot shot = photograph(x.display(), w);
        ASSERT_FALSE(shot.pixels.empty()) << name;
        const std::string file = std::to_string(++stage) + "-" + name + ".png";
        EXPECT_TRUE(save_png(shot, shots / file)) << file;
        EXPECT_GT(colours(shot), 1u) << file;
        if (!before.pixels.empty() && !small_change) {
            EXPECT_GT(differing(shot, before), shot.pixels.size() / 100) << file << " shows what the stage before did";
        }
        before = shot;
    };
    // Waits for the stage's screen, clicking through the logos on the way; the screens in between
    // (the load frame, the title while a dialog comes and goes) are passed over.
    const auto reach = [&](const std::string& kind, const std::string& dialog, ReportedScreen& s) {
        for (;;) {
            ASSERT_TRUE(lines.next(c.pid, s)) << "no " << kind << " " << dialog << trail();
            if (s.kind == kind && s.dialog == dialog)
                return;
            // A click anywhere skips a logo: the window's middle.
            XWindowAttributes a{};
            if (s.kind == "intro" && XGetWindowAttributes(x.display(), w, &a)) {
                click(server.display(), w, {a.width / 2, a.height / 2});
            }
        }
    };
    const auto press = [&](const ReportedScreen& s, const std::string& control) {
        const auto at = s.points.find(control);
        ASSERT_NE(at, s.points.end()) << "no " << control << " in: " << s.line;
        click(server.display(), w, at->second);
    };

    ReportedScreen s;
    // The first run asks for the player's name, with "Player" typed in.
    ASSERT_NO_FATAL_FAILURE(reach("title", "dialogs.new_profile", s));
    ASSERT_NO_FATAL_FAILURE(photograph_stage("title-new-profile"));
    ASSERT_NO_FATAL_FAILURE(press(s, "ok"));
    ASSERT_NO_FATAL_FAILURE(reach("title", "dialogs.main", s));
    ASSERT_NO_FATAL_FAILURE(photograph_stage("main-menu"));
    // The options over the main menu, and their credits on a screen of their own.
    ASSERT_NO_FATAL_FAILURE(press(s, "options"));
    ASSERT_NO_FATAL_FAILURE(reach("title", "dialogs.options2", s));
    std::this_thread::sleep_for(1200ms);
    ASSERT_NO_FATAL_FAILURE(photograph_stage("options"));
    const ReportedScreen options = s;
    ASSERT_NO_FATAL_FAILURE(press(options, "credits"));
    std::this_thread::sleep_for(2000ms);
    ASSERT_NO_FATAL_FAILURE(photograph_stage("credits"));
    // A key ends the credits and brings the options back.
    ASSERT_EQ(xdotool(server.display(), {"key", "space"}), 0);
    std::this_thread::sleep_for(1500ms);
    ASSERT_NO_FATAL_FAILURE(press(options, "cancel"));
    // While the credits ran, the menu stood alone without its buttons: the menu with them is the
    // one to wait for.
    do {
        ASSERT_NO_FATAL_FAILURE(reach("title", "dialogs.main", s));
    } while (!s.points.count("play"));
    ASSERT_NO_FATAL_FAILURE(press(s, "play"));
    // A new game asks for its kind.
    ASSERT_NO_FATAL_FAILURE(reach("title", "dialogs.kind", s));
    // The question fades in over the menu.
    std::this_thread::sleep_for(1200ms);
    ASSERT_NO_FATAL_FAILURE(photograph_stage("game-kind"));
    ASSERT_NO_FATAL_FAILURE(press(s, "normal"));
    ASSERT_NO_FATAL_FAILURE(reach("scene", "-", s));
    // The screen settles black under the frame's fade: the first slide fades in after it.
    std::this_thread::sleep_for(2500ms);
    ASSERT_NO_FATAL_FAILURE(photograph_stage("story-scene-0"));
    ASSERT_NO_FATAL_FAILURE(press(s, "skip"));
    ASSERT_NO_FATAL_FAILURE(reach("map", "-", s));
    ASSERT_NO_FATAL_FAILURE(photograph_stage("map"));
    const Shot map_shot = before;
    // The room under the pointer names itself in the tooltip.
    {
        const auto room = s.points.find("room7");
        ASSERT_NE(room, s.points.end()) << s.line;
        ASSERT_NO_FATAL_FAILURE(hover(server.display(), w, room->second));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_NO_FATAL_FAILURE(photograph_stage("map-room-name", true));
    }
    ASSERT_NO_FATAL_FAILURE(press(s, "room7"));
    ASSERT_NO_FATAL_FAILURE(reach("game", "-", s));
    EXPECT_NE((s.line + " ").find(" mission=7 "), std::string::npos) << s.line;
    ASSERT_NO_FATAL_FAILURE(photograph_stage("mission-7"));

    // Given up from the board's menu, the mission leads back to the map, whose top bar shows
    // nothing of the board it covered.
    ASSERT_NO_FATAL_FAILURE(press(s, "menu"));
    ASSERT_NO_FATAL_FAILURE(reach("game", "dialogs.game_frame_menu", s));
    ASSERT_NO_FATAL_FAILURE(photograph_stage("mission-7-menu"));
    ASSERT_NO_FATAL_FAILURE(press(s, "abort"));
    ASSERT_NO_FATAL_FAILURE(reach("map", "-", s));
    ASSERT_NO_FATAL_FAILURE(photograph_stage("map-after-board"));
    EXPECT_LT(differing_rows(map_shot, before, 0, map_shot.height / 8), map_shot.width / 50)
        << "the map's top bar differs from the map's first picture";

    // Alt+Enter switches to full screen: the map is reported again, with its points where the
    // window now shows them, the windowed picture (one window pixel a design point) scaled and
    // letterboxed into the new client area.
    {
        XWindowAttributes windowed{}, full{};
        ASSERT_TRUE(XGetWindowAttributes(x.display(), w, &windowed));
        const ReportedScreen map_windowed = s;
        ASSERT_EQ(xdotool(server.display(), {"key", "alt+Return"}), 0);
        ASSERT_NO_FATAL_FAILURE(reach("map", "-", s));
        ASSERT_TRUE(XGetWindowAttributes(x.display(), w, &full));
        ASSERT_NE(full.width, windowed.width) << "no switch: " << s.line;
        const double scale = std::min(double(full.width) / windowed.width, double(full.height) / windowed.height);
        const double left = (full.width - windowed.width * scale) / 2, top = (full.height - windowed.height * scale) / 2;
        EXPECT_EQ(s.points.size(), map_windowed.points.size()) << map_windowed.line << "\n" << s.line;
        for (const auto& [name, at] : map_windowed.points) {
            const auto now = s.points.find(name);
            ASSERT_NE(now, s.points.end()) << name << " gone: " << s.line;
            EXPECT_NEAR(now->second.first, left + at.first * scale, 2.0) << name << ": " << s.line;
            EXPECT_NEAR(now->second.second, top + at.second * scale, 2.0) << name << ": " << s.line;
        }
        ASSERT_NO_FATAL_FAILURE(photograph_stage("map-full-screen"));
    }

    x.close(w);
    EXPECT_EQ(wait_exit(c.pid, kWait), 0) << trail();
    EXPECT_FALSE(fs::exists(personal / "locker.tmp"));

    tev::ProfileManager saved;
    ASSERT_EQ(saved.load((personal / "game.cfg").string()), 0) << trail();
    EXPECT_EQ(saved.m_current_name, "Player");
    const tev::Profile* player = saved.find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->game_started());
}

} // namespace
