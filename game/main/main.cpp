#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/mainframe.h"
#include "engine/base/buffer.h"
#include "engine/base/log.h"
#include "engine/base/registerall.h"
#include "engine/base/system.h"
#include "engine/render/artist.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/dialog.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "engine/window/window.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/data/quest.h"
#include "game/editor/editorframe.h"
#include "game/editor/testplay.h"
#include "game/main/zarn.h"
#include "game/screens/gameframe.h"
#include "game/screens/introframe.h"
#include "game/screens/loadframe.h"
#include "game/screens/locationframe.h"
#include "game/screens/mapframe.h"
#include "game/screens/sceneframe.h"
#include "game/screens/titleframe.h"
#include "game/service/game.h"

namespace {

// The "error" channel on stderr, so the cause of a failure is printed beside the message box
// text that names it. Lines end in LF there.
class StderrBuffer : public tev::Buffer {
public:
    StderrBuffer() : Buffer(tev::BM_CREATE | tev::BM_WRITE) {}
    tev::u32 write(const void* data, tev::u32 size) override
    {
        std::string text(static_cast<const char*>(data), size);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
        std::fputs(text.c_str(), stderr);
        return size;
    }
    tev::u32 read(void*, tev::u32) override { return 0; }
    tev::u32 seek(int, const tev::u32&) override { return 0; }
    bool eof() override { return true; }
    std::string name() override { return "[stderr]"; }
    tev::u32 size() override { return 0; }
};

// With BRINDLEWOOD_START_REPORT=1 the first frame prints one line to stderr: when each step of
// the start ended, in milliseconds since the process started (bench/startup.cpp reads it).
void report_start(const tev::Zarn& app)
{
    std::string line = "start";
    for (const tev::Zarn::Mark& m : app.start_marks())
        line += std::string(" ") + m.step + "=" + std::to_string(m.ms);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// With BRINDLEWOOD_START_REPORT=1 the first frame presented with the title frame on top also
// prints a line, "title=" and the milliseconds since the process started.
class TitleReport {
public:
    // The UI's stop drops the connection; this outlives the UI.
    explicit TitleReport(tev::UI& ui)
    {
        tev::sign_instant(ui.m_presented, this, [this] { on_frame(); });
    }

private:
    void on_frame()
    {
        tev::Shell* shell = tev::Shell::instance();
        if (m_done || !shell || !dynamic_cast<tev::TitleFrame*>(shell->frame_manager().top()))
            return;
        m_done = true;
        std::fprintf(stderr, "title=%d\n", tev::timer_ms());
        std::fflush(stderr);
    }

    bool m_done = false;
};

// With BRINDLEWOOD_SCREEN_REPORT=1, each screen that has settled (no frame fade, the same frame and
// dialog on top for three presented frames, the map started) prints one line to stderr:
// "screen", the kind of the top frame, the skin path of the topmost open dialog on it or "-", then
// "name=x,y" for each visible button there and, on the map, "room<id>=x,y" for each room the
// player can click, in the window's client pixels. Dialogs count wherever they are attached (a
// modal one may hang from the root or from a frame below the top), and a screen whose window
// points moved (a switch to or from full screen) is reported again. Something that drives the program from outside
// (tests/game/main's smoke run) waits for these lines and clicks where they say.
class ScreenReport {
public:
    // The UI's stop drops the connection; this outlives the UI.
    explicit ScreenReport(tev::UI& ui) : m_ui(ui)
    {
        tev::sign_instant(ui.m_presented, this, [this] { on_frame(); });
        // A settled screen is not presented again: its unchanged frames count as shown.
        tev::sign_instant(ui.m_unchanged, this, [this] { on_frame(); });
    }

private:
    static const char* kind_of(tev::Frame* f)
    {
        return dynamic_cast<tev::TitleFrame*>(f)   ? "title"
            : dynamic_cast<tev::IntroFrame*>(f)    ? "intro"
            : dynamic_cast<tev::LoadFrame*>(f)     ? "load"
            : dynamic_cast<tev::SceneFrame*>(f)    ? "scene"
            : dynamic_cast<tev::MapFrame*>(f)      ? "map"
            : dynamic_cast<tev::LocationFrame*>(f) ? "location"
            : dynamic_cast<tev::GameFrame*>(f)     ? "game"
            : dynamic_cast<tev::EditorFrame*>(f)   ? "editor"
                                                   : "frame";
    }

    // The topmost open dialog of the tree, depth first.
    static tev::Dialog* top_dialog(tev::Control& root)
    {
        tev::Dialog* found = nullptr;
        std::function<void(tev::Control*)> walk = [&](tev::Control* c) {
            if (!c->visible())
                return;
            // A dialog that lets the clicks through to the screen (a talk that does not wait)
            // stands beside the screen, not over it.
            if (auto* d = dynamic_cast<tev::Dialog*>(c);
                d && d->result() == tev::Dialog::result_none() && d->transparency() != tev::Control::tr_self)
                found = d;
            c->for_each_child(walk);
        };
        walk(&root);
        return found;
    }

    std::string point(tev::Vector2<float> design) const
    {
        const tev::Vector2<int> at =
            m_ui.window() ? m_ui.window()->map_point(design) : tev::Vector2<int>(int(design.x), int(design.y));
        return std::to_string(at.x) + "," + std::to_string(at.y);
    }

    void buttons(tev::Control& root, std::string& line) const
    {
        std::function<void(tev::Control*)> walk = [&](tev::Control* c) {
            if (!c->visible())
                return;
            if (dynamic_cast<tev::Button*>(c) && c->enabled() && !c->path().empty()) {
                tev::Vector2<int> centre(c->size().x / 2, c->size().y / 2);
                c->to_screen(centre);
                line +=
                    " " + c->path().back().str() + "=" + point(tev::Vector2<float>(float(centre.x), float(centre.y)));
            }
            c->for_each_child(walk);
        };
        walk(&root);
    }

    void on_frame()
    {
        tev::Shell* shell = tev::Shell::instance();
        if (!shell)
            return;
        tev::FrameManager& frames = shell->frame_manager();
        tev::Frame* top = frames.top();
        tev::Control* root = m_ui.root();
        tev::Dialog* dialog = root ? top_dialog(*root) : top ? top_dialog(*top) : nullptr;
        // A new frame may take a popped one's memory and the next dialog its caller's stack slot:
        // the kind and the path tell them apart too.
        const std::string path = dialog ? dialog->path().str() : "-";
        const std::string name = std::string(kind_of(top)) + " " + path;
        const std::string origin = point(tev::Vector2<float>(0.0f, 0.0f)) + " " + point(tev::Vector2<float>(100.0f, 100.0f));
        if (top != m_top || dialog != m_dialog || name != m_name || origin != m_origin) {
            m_origin = origin;
            m_top = top;
            m_dialog = dialog;
            m_name = name;
            m_seen = 0;
            return;
        }
        auto* map = dynamic_cast<tev::MapFrame*>(top);
        if (!top || frames.is_fading() || ++m_seen != 3 || (map && !map->appear_effects())) {
            if (map && !map->appear_effects())
                m_seen = 0;
            return;
        }
        std::string line = "screen " + name;
        if (auto* game = dynamic_cast<tev::GameFrame*>(top))
            line += " mission=" + std::to_string(game->mission());
        buttons(dialog ? static_cast<tev::Control&>(*dialog) : *top, line);
        if (map && !dialog)
            for (const auto& [id, record] : tev::GameData::instance()->m_rooms) {
                (void)record;
                tev::Sprite* sprite = map->room_sprite(id);
                const int status = tev::GameData::quest().room_status(id);
                // A finished room takes no click and shows no tooltip: it is not offered.
                if (sprite && (status == tev::rs_reachable || (status == tev::rs_opened && !map->room_done(id))))
                    line += " room" + std::to_string(id) + "=" + point(sprite->world_position());
            }
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }

    tev::UI& m_ui;
    tev::Frame* m_top = nullptr;
    tev::Dialog* m_dialog = nullptr;
    std::string m_name;
    // Two design points in window pixels: they move when the window's mapping does.
    std::string m_origin;
    int m_seen = 0;
};

double cpu_ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// With BRINDLEWOOD_FRAME_REPORT=<warm-up>,<frames> the program plays the board of mission 101 over
// the title once the title stands (on a windowed profile of its own), presents the warm-up frames, then
// measures the next frames and prints one line to stderr before it stops: "frames" n, the main
// thread's and the whole process's CPU time and the wall time over them in ms, and the draw calls
// and quads the statistics count, summed over them (bench/frame_cpu.cpp reads it).
class FrameReport {
public:
    static constexpr int mission = 101;

    FrameReport(tev::Zarn& app, int warm, int frames) : m_app(app), m_ui(*app.ui()), m_warm(warm), m_frames(frames)
    {
        // The UI's stop drops the connection; this outlives the UI.
        tev::sign_instant(m_ui.m_presented, this, [this] { on_frame(); });
        // What a frame costs is measured on frames drawn whether or not the board moved.
        m_ui.set_present_every_frame(true);
        m_task = tev::Mainframe::instance()->add_task([this] { open_board(); }, 0, 10, tev::Mainframe::periodic);
    }
    ~FrameReport()
    {
        if (m_task)
            if (tev::Mainframe* mainframe = tev::Mainframe::instance())
                mainframe->remove_task(m_task);
    }

private:
    void open_board()
    {
        tev::Game* game = m_app.game();
        if (!game || !dynamic_cast<tev::TitleFrame*>(game->frame_manager().top()) || game->frame_manager().is_fading())
            return;
        tev::Mainframe::instance()->remove_task(m_task);
        m_task = 0;
        tev::ProfileManager& profiles = game->profiles();
        profiles.create("frame report");
        profiles.select("frame report");
        // A new game's known tokens fill the board; a 1024 x 768 window, as the minimal program's.
        if (tev::Profile* profile = tev::Profile::current()) {
            profile->new_game();
            profile->window.fullscreen = false;
            profile->activate();
        }
        game->frame_manager().push(tev::FrameFade(), tev::make_test_frame(mission));
        m_board = true;
    }

    void on_frame()
    {
        // Once the board stands it stays: its frame is looked for (a cast) only until then.
        if (!m_board || (m_seen == 0 && !m_app.game_frame()))
            return;
        const tev::Artist* artist = m_ui.screen();
        if (m_seen++ == m_warm) {
            m_thread = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
            m_process = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
            m_wall = cpu_ms(CLOCK_MONOTONIC);
            return;
        }
        if (m_seen <= m_warm + 1 || m_seen > m_warm + 1 + m_frames)
            return;
        // Until the next frame begins, the artist's frame counts are this frame's.
        m_dips += artist ? artist->frame_draw_calls() : 0;
        m_quads += artist ? artist->frame_triangles() / 2 : 0;
        if (m_seen == m_warm + 1 + m_frames) {
            std::fprintf(stderr, "frames %d main_cpu_ms %.1f process_cpu_ms %.1f wall_ms %.1f dips %llu quads %llu\n",
                         m_frames, cpu_ms(CLOCK_THREAD_CPUTIME_ID) - m_thread,
                         cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - m_process, cpu_ms(CLOCK_MONOTONIC) - m_wall, m_dips,
                         m_quads);
            std::fflush(stderr);
            if (tev::Mainframe* mainframe = tev::Mainframe::instance())
                mainframe->stop();
        }
    }

    tev::Zarn& m_app;
    tev::UI& m_ui;
    std::uintptr_t m_task = 0;
    bool m_board = false;
    int m_warm;
    int m_frames;
    int m_seen = 0;
    double m_thread = 0, m_process = 0, m_wall = 0;
    unsigned long long m_dips = 0, m_quads = 0;
};

} // namespace

int main(int argc, char** argv)
{
    tev::Log::attach("error", std::make_unique<StderrBuffer>());
    tev::register_all();
    tev::Zarn app;
    // "--editor" opens the level editor in place of the title.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--editor")
            app.set_editor(true);
    const char* report = std::getenv("BRINDLEWOOD_START_REPORT");
    const char* frames = std::getenv("BRINDLEWOOD_FRAME_REPORT");
    int warm = 0, count = 0;
    std::unique_ptr<FrameReport> frame_report;
    std::unique_ptr<TitleReport> title_report;
    std::unique_ptr<ScreenReport> screen_report;
    const char* screens = std::getenv("BRINDLEWOOD_SCREEN_REPORT");
    const bool measure = frames && std::sscanf(frames, "%d,%d", &warm, &count) == 2 && warm >= 0 && count > 0;
    app.set_first_frame_handler([&] {
        if (report && std::string(report) == "1") {
            report_start(app);
            if (app.ui())
                title_report = std::make_unique<TitleReport>(*app.ui());
        }
        if (screens && std::string(screens) == "1" && app.ui())
            screen_report = std::make_unique<ScreenReport>(*app.ui());
        if (measure && app.ui())
            frame_report = std::make_unique<FrameReport>(app, warm, count);
    });
    const int result = app.run();
    frame_report.reset();
    title_report.reset();
    screen_report.reset();
    return result;
}
