// The game started on a copy of the built program folder, authored and generated content alike,
// under the X server that scripts/test starts: the start-up frames up to the title, drawn through
// the GL device and read back; the board reached by clicking past the logos and the title; the
// showcase (a root sprite the test gives the UI) drawn and heard on the null output; and broken
// start-up content ending the run with code 1 after the services that had started were stopped,
// newest first.
#include "game/main/zarn.h"

#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/base/crtrand.h"
#include "engine/base/log.h"
#include "engine/base/registerall.h"
#include "engine/base/rtti.h"
#include "engine/render/artist.h"
#include "engine/render/dxdraw.h"
#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/res/reshandle.h"
#include "engine/skin/skin.h"
#include "engine/sound/audio.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/spritetimer.h"
#include "engine/sprites/textsprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/messagedialog.h"
#include "engine/ui/rootcontrol.h"
#include "engine/ui/shell.h"
#include "engine/ui/ui.h"
#include "engine/window/apiwindow.h"
#include "game/data/gamedata.h"
#include "game/data/profile.h"
#include "game/data/profilemanager.h"
#include "game/data/quest.h"
#include "game/data/questtrigger.h"
#include "game/data/zone.h"
#include "game/field/field.h"
#include "game/screens/gameframe.h"
#include "game/screens/introframe.h"
#include "game/screens/loadframe.h"
#include "game/screens/locationframe.h"
#include "game/screens/maindlg.h"
#include "game/screens/mapframe.h"
#include "game/screens/sceneframe.h"
#include "game/screens/selectprofiledlg.h"
#include "game/screens/talkdlg.h"
#include "game/screens/titleframe.h"
#include "game/service/game.h"
#include "platform/audio/soundlib.h"
#include "platform/os/os.h"
#include "platform/sdl/events.h"
#include "platform/sdl/inject.h"
#include "tests/support/levelharness.h"
#include "tests/support/logcapture.h"
#include "tests/support/tempdir.h"

namespace tev {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::pair<std::string, std::string>>;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb rgb_of(u32 argb) { return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)}; }

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string text_of(const Rgb& c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A PNG of the program folder, decoded to RGBA.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    explicit Image(const fs::path& file)
    {
        int channels = 0;
        unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
        if (data) {
            rgba.assign(data, data + std::size_t(width) * std::size_t(height) * 4);
            stbi_image_free(data);
        }
    }
    const unsigned char* at(int x, int y) const
    {
        return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }
    // The texel laid over a background with its alpha, as the alpha blend does.
    Rgb over(int x, int y, const Rgb& under) const
    {
        const unsigned char* p = at(x, y);
        const float a = p[3] / 255.0f;
        return {int(std::lround(p[0] * a + under.r * (1 - a))), int(std::lround(p[1] * a + under.g * (1 - a))),
                int(std::lround(p[2] * a + under.b * (1 - a)))};
    }
};

// The rectangle of a sprite in a text atlas: the "rect = x, y, w, h" line of its "Sprite" block.
bool atlas_rect(const fs::path& file, const std::string& sprite, int (&rect)[4])
{
    std::ifstream in(file);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("Sprite ", 0) == 0)
            inside = line.find("\"" + sprite + "\"") != std::string::npos;
        const std::size_t at = line.find("rect =");
        if (inside && at != std::string::npos) {
            std::string values = line.substr(at + 6);
            for (char& c : values)
                if (c == ',')
                    c = ' ';
            std::istringstream s(values);
            return bool(s >> rect[0] >> rect[1] >> rect[2] >> rect[3]);
        }
    }
    return false;
}

// The kind of a start-up frame; the black frame is a plain frame.
std::string start_kind(const tev::Frame* f)
{
    return dynamic_cast<const IntroFrame*>(f) ? "intro"
        : dynamic_cast<const LoadFrame*>(f)   ? "load"
        : dynamic_cast<const TitleFrame*>(f)  ? "title"
                                              : "black";
}

// Clicks through the start-up frames towards the board, as a player would: each intro once it has
// been drawn (a click skips it, even while it fades in); then, over the title, each dialog of the
// title flow once it has been drawn: the new profile's name as offered (Enter), the selection as it
// stands (ok), "play" in the main menu and "normal" for a new game; then the opening story's skip
// (Escape); then, on the map once it has started, a click on room 7, the castle, whose own mission
// is played on the board. True once a game frame is on top, or, when asked to stop at the map, once the map
// has started. The one place that knows how the title leads to the map and the board: the program
// tests all reach them through here.
class ClickThrough {
public:
    // Linked to room 8, with a mission of its own that a click plays first.
    static constexpr int mission_room = 7;

    explicit ClickThrough(bool stop_at_map = false) : m_stop_at_map(stop_at_map) {}

    bool operator()(Zarn& app, std::uint32_t input_id)
    {
        FrameManager& frames = app.shell()->frame_manager();
        if (!m_watching && app.ui()) {
            m_watching = true;
            m_window = app.ui()->window().get();
            // The UI's stop drops the connection.
            const auto shown = [this, &frames] {
                m_drawn = frames.top();
                ++m_presented;
            };
            sign_instant(app.ui()->m_presented, this, shown);
            // A frame left out as unchanged shows what the last presented one showed.
            sign_instant(app.ui()->m_unchanged, this, shown);
        }
        Frame* top = frames.top();
        if (app.game_frame())
            return true;
        const bool intro = dynamic_cast<IntroFrame*>(top) != nullptr;
        // The black frame shows between two intros: a later intro at the same address is another.
        if (!intro)
            m_clicked = nullptr;
        if (intro && top != m_clicked && top == m_drawn) {
            m_clicked = top;
            ++clicks;
            click(input_id, {512, 384});
        }
        if (top == m_drawn && !frames.is_fading()) {
            auto* scene = dynamic_cast<SceneFrame*>(top);
            if (dynamic_cast<TitleFrame*>(top))
                answer_title(*top, input_id);
            else if (scene && top != m_skipped) {
                m_skipped = top;
                answered.push_back("story");
                if (!play_story)
                    key(input_id, 0x1B);
            } else if (scene && play_story && (scene->can_advance() || scene->finished()) &&
                       m_presented > m_story_step) {
                // Played through: Enter once a picture is in, a key after the last slide.
                m_story_step = m_presented + 10;
                key(input_id, 0x0D);
            } else if (auto* map = dynamic_cast<MapFrame*>(top); map && map->appear_effects()) {
                if (top != m_walked) {
                    m_walked = top;
                    answered.push_back("map");
                    if (!m_stop_at_map)
                        click(input_id, room_point(*map, mission_room));
                }
                return m_stop_at_map;
            }
        }
        return false;
    }
    // A room's point on the map, in design pixels.
    static Vector2<int> room_point(MapFrame& map, int room)
    {
        Sprite* point = map.room_sprite(room);
        const Vector2<float> at = point ? point->world_position() : Vector2<float>(0.0f, 0.0f);
        return {int(at.x), int(at.y)};
    }

    int clicks = 0;
    // The opening story is played slide by slide instead of skipped.
    bool play_story = false;
    // What it answered on the way, in order: the dialogs by skin path, "story" for the story.
    std::vector<std::string> answered;

private:
    // A click at a design point, in the window's client pixels (a new profile may have made the
    // window full screen, letterboxed).
    void click(std::uint32_t input_id, Vector2<int> design)
    {
        const Vector2<int> at =
            m_window ? m_window->map_point(Vector2<float>(float(design.x), float(design.y))) : design;
        sdl::inject::motion(input_id, at.x, at.y);
        sdl::inject::button(input_id, 1, true, at.x, at.y);
        sdl::inject::button(input_id, 1, false, at.x, at.y);
    }
    static void key(std::uint32_t input_id, int vk)
    {
        sdl::inject::key(input_id, vk, true);
        sdl::inject::key(input_id, vk, false);
    }
    static Vector2<int> centre_of(const Control& c)
    {
        Vector2<int> p(c.size().x / 2, c.size().y / 2);
        c.to_screen(p);
        return p;
    }
    // The topmost dialog shown over the title, depth first.
    static Dialog* top_dialog(Control& title)
    {
        Dialog* found = nullptr;
        std::function<void(Control*)> walk = [&](Control* c) {
            if (!c->visible())
                return;
            if (auto* d = dynamic_cast<Dialog*>(c); d && d->result() == Dialog::result_none())
                found = d;
            c->for_each_child(walk);
        };
        walk(&title);
        return found;
    }
    // A dialog is answered once, after two frames have shown it.
    void answer_title(Control& title, std::uint32_t input_id)
    {
        Dialog* d = top_dialog(title);
        const std::string path = d ? d->path().str() : std::string();
        if (d != m_dialog || path != m_dialog_path) {
            m_dialog = d;
            m_dialog_path = path;
            m_since = m_presented;
            return;
        }
        if (!d || m_presented - m_since < 2)
            return;
        m_since = m_presented + 1000000; // answered
        answered.push_back(path);
        if (path == "dialogs.new_profile")
            key(input_id, 0x0D);
        else if (auto* select = dynamic_cast<SelectProfileDlg*>(d))
            click(input_id, centre_of(select->ok()));
        else if (auto* menu = dynamic_cast<MainDlg*>(d))
            click(input_id, centre_of(menu->play()));
        else if (auto* kind = dynamic_cast<MessageDialog*>(d); kind && path == "dialogs.kind")
            for (const SharedPtr<Button>& b : kind->buttons())
                if (b->path().back() == StrCache("normal"))
                    click(input_id, centre_of(*b));
    }

    bool m_stop_at_map = false;
    long m_story_step = 0;
    Frame* m_clicked = nullptr;
    Frame* m_skipped = nullptr;
    Frame* m_walked = nullptr;
    // The frame on top when the last frame was presented, and how many were presented.
    Frame* m_drawn = nullptr;
    long m_presented = 0;
    Dialog* m_dialog = nullptr;
    std::string m_dialog_path;
    long m_since = 0;
    bool m_watching = false;
    Window* m_window = nullptr;
};

// Only the input put on SDL's queue reaches the program, never the X server's own; the window
// counts as active whatever the X server's focus (an inactive program pauses).
std::uint32_t take_input()
{
    const std::uint32_t input_id = APIWindow::instance()->window_id() + 1000;
    APIWindow::instance()->set_input_window_id(input_id);
    sdl::inject::window_event(input_id, sdl::EventKind::focus_gained);
    sdl::inject::window_event(input_id, sdl::EventKind::restored);
    return input_id;
}

class IntegrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        register_all();
        // Sprite prototypes are cached by skin path for the process: a run on other documents
        // must not clone the trees of an earlier one.
        drop_sprite_prototypes();
        fs::create_directories(dir());
        fs::copy_file(from() / "default.root", dir() / "default.root");
        // The register the resource groups load by, behind the load frame.
        fs::copy_file(from() / "resources.reg", dir() / "resources.reg");
        tev::test::copy_authored(from() / "skin", dir() / "skin");
        // The data folder holds the authored skin documents and the generated art side by side.
        tev::test::copy_authored(from() / "data", dir() / "data");
        tev::test::copy_authored(from() / "maps", dir() / "maps");
        // The logos the start-up shows.
        tev::test::copy_authored(from() / "iface", dir() / "iface");
        os::set_program_dir_override(dir().string() + "/");
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        listener = add_debug_listener(
            [this](const std::string& channel, const std::string& line) { lines.emplace_back(channel, line); });
    }

    void TearDown() override
    {
        remove_debug_listener(listener);
        os::set_program_dir_override("");
        Audio::init_params() = audio::InitParams{};
        drop_sprite_prototypes();
    }

    static fs::path from() { return fs::path(BRINDLEWOOD_EXE).parent_path(); }
    fs::path dir() const { return tmp.path() / "bin"; }
    // A generated picture's file: in the program folder, or where the build keeps the pictures it
    // packed into atlas pages.
    fs::path picture(const std::string& name) const
    {
        return fs::exists(dir() / name) ? dir() / name : fs::path(TEV_PACKED_DIR) / name;
    }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir() / name, std::ios::binary | std::ios::trunc) << text;
    }

    // The position of the first line of the channel that holds the text; lines.size() when none.
    std::size_t find(const std::string& channel, const std::string& text) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == channel && lines[i].second.find(text) != std::string::npos)
                return i;
        return lines.size();
    }

    // The log shows the draw service, the sound, the window and the skin stopped in that order
    // (the skin's shutdown drops its dictionary).
    void expect_stopped_in_reverse() const
    {
        const std::size_t draw_down = find("dxdraw", "Shutdown started.");
        const std::size_t audio_down = find("audio", "Squall audio system shutdown.");
        const std::size_t window_down = find("api_window", "Shut down.");
        const std::size_t skin_down = find("res", "Resource \"skin/main/dic__en.xml\" 0 dropped.");
        ASSERT_LT(skin_down, lines.size());
        EXPECT_LT(draw_down, audio_down);
        EXPECT_LT(audio_down, window_down);
        EXPECT_LT(window_down, skin_down);
    }

    test::TempDir tmp{"integration"};
    test::CurrentDirGuard cwd;
    Lines lines;
    int listener = -1;
};

// What the first frame showed and what the mixer played meanwhile, gathered inside the run.
struct Frame {
    bool drawn = false;
    int width = 0, height = 0;
    std::vector<u32> pixels;
    std::u16string title;
    // Pixels of the grass tile that differ from its texture's own texels; -1 when not looked at.
    int grass_wrong = -1;
    std::vector<std::int16_t> mix;
    double startup_ms = 0;

    u32 at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    Rgb rgb(int x, int y) const { return rgb_of(at(x, y)); }
};

// The frame as an opaque PNG.
bool save_png(const Frame& frame, const fs::path& file)
{
    std::vector<unsigned char> rgba;
    for (u32 p : frame.pixels) {
        const Rgb c = rgb_of(p);
        rgba.insert(rgba.end(), {u8(c.r), u8(c.g), u8(c.b), 255});
    }
    return stbi_write_png(file.c_str(), frame.width, frame.height, 4, rgba.data(), frame.width * 4) != 0;
}

void capture(Zarn& app, Frame& frame)
{
    Artist* artist = DXDraw::instance()->get_screen(SharedPtr<Window>(APIWindow::instance()));
    ASSERT_NE(artist, nullptr);
    // The presented buffer is gone after the swap: draw the UI's tree once more and copy it before.
    ASSERT_TRUE(artist->begin_scene());
    artist->clear(Color(0, 0, 0, 1));
    app.ui()->root()->render(*artist);
    SharedPtr<Texture> shot = artist->snapshot();
    artist->end_scene();
    ASSERT_TRUE(shot);
    frame.width = shot->image_width();
    frame.height = shot->image_height();
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame.pixels.push_back(shot->pixel({x, y}));
    frame.drawn = true;

    if (Sprite* scene = app.scene())
        if (auto* title = dynamic_cast<TextSprite*>(scene->find(StrCache("title"), false)))
            frame.title = title->display_text();

    // The tile comes from the binary atlas: the frame at (560, 320) shows its texels one to one.
    ResHandle<Texture> grass("data/atlas/tile_grass.png");
    if (Texture* tile = grass.get()) {
        frame.grass_wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                frame.grass_wrong += !near(frame.rgb(560 + x, 320 + y), rgb_of(tile->pixel({x, y})), 4);
    }

    // A third of a second of what the null output mixes.
    frame.mix.assign(std::size_t(audio::output_rate() / 3) * 2, 0);
    EXPECT_EQ(audio::null_output_mix(frame.mix.data(), audio::output_rate() / 3), 0);
}

// The program's own start on the real clock: the black frame, both logos (each skipped by a click
// through the window's pump), the load frame with the base group, then the title frame over its
// backdrop; closing the window there ends the run with 0 and the profiles saved in the per-user
// folder.
TEST_F(IntegrationTest, StartsThroughTheLogosAndTheLoadingToTheTitle)
{
    Zarn app;
    Frame title;
    ClickThrough click_through;
    std::vector<std::string> seen;
    std::uintptr_t watch = 0;
    bool escaped = false;
    const auto started = std::chrono::steady_clock::now();
    double title_ms = 0;
    std::set<std::string> presented;
    app.set_first_frame_handler([&] {
        const std::uint32_t input_id = take_input();
        // Every frame on top is drawn and shown while it stays, the nested loops of the start
        // included.
        sign_instant(app.ui()->m_presented, &presented,
                     [&] { presented.insert(start_kind(app.shell()->frame_manager().top())); });
        // A frame may take the address of one gone before it: a change of kind counts too (the
        // black frame shows between two intros).
        tev::Frame* last = nullptr;
        std::string last_kind;
        watch = Mainframe::instance()->add_task(
            [&, input_id, last, last_kind]() mutable {
                FrameManager& frames = app.shell()->frame_manager();
                tev::Frame* top = frames.top();
                const std::string kind = start_kind(top);
                if (top && (top != last || kind != last_kind) && (kind != "black" || seen.empty()))
                    seen.push_back(kind);
                last = top;
                last_kind = kind;
                if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
                    Mainframe::instance()->remove_task(watch);
                    Mainframe::instance()->stop();
                    return;
                }
                if (!dynamic_cast<TitleFrame*>(top)) {
                    click_through(app, input_id); // the intros only
                } else if (dynamic_cast<TitleFrame*>(top) && !frames.is_fading() && !escaped) {
                    title_ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                    capture(app, title);
                    // The title stays under its dialogs: the program ends when the window closes.
                    escaped = sdl::inject::window_event(input_id, sdl::EventKind::close);
                }
            },
            0, 5, Mainframe::periodic);
    });
    // The test process's own per-user folder (the test main gives it its XDG_DATA_HOME).
    const fs::path profiles = fs::path(std::getenv("XDG_DATA_HOME")) / "velmora" / "brindlewood" / "game.cfg";
    fs::remove(profiles);
    ASSERT_EQ(app.run(), 0);
    // The watch begins with the first presented frame, which a loaded machine may show only after
    // the black frame or the first logo: from there on, every frame comes in order and is shown.
    ASSERT_GE(seen.size(), 3u) << testing::PrintToString(seen);
    EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
              (std::vector<std::string>{"intro", "load", "title"}));
    EXPECT_LE(seen.size(), 5u) << testing::PrintToString(seen);
    EXPECT_GE(click_through.clicks, 1);
    for (const char* kind : {"intro", "load", "title"})
        EXPECT_EQ(presented.count(kind), 1u) << kind;
    ASSERT_TRUE(escaped);
    ASSERT_TRUE(title.drawn);
    std::cout << "title after " << title_ms << " ms\n";
    EXPECT_TRUE(save_png(title, from().parent_path() / "integration_title.png"));

    // The backdrop stretched over the screen: sky above the horizon, meadow below, clear of the
    // captions and the first profile's dialog in the middle and of where the developer dialogs
    // would be, on the right; the dialog shades the screen behind it to a quarter of its light,
    // over a dark blue.
    const Rgb sky{22, 33, 58}, meadow{19, 36, 30};
    for (auto [x, y] : {std::pair{20, 60}, std::pair{200, 300}, std::pair{20, 340}})
        EXPECT_TRUE(near(title.rgb(x, y), sky, 6)) << x << "," << y << " " << text_of(title.rgb(x, y));
    for (auto [x, y] : {std::pair{20, 420}, std::pair{300, 700}, std::pair{200, 740}})
        EXPECT_TRUE(near(title.rgb(x, y), meadow, 6)) << x << "," << y << " " << text_of(title.rgb(x, y));

    // The profiles were saved by the stop: the per-user folder holds the profile file.
    EXPECT_TRUE(fs::exists(profiles));
}

TEST_F(IntegrationTest, TheShowcaseIsDrawnFromTheProgramFolderAndItsChimeIsHeard)
{
    // The showcase as the root control's sprite, which the game's own skin no longer gives it.
    {
        std::ifstream in(dir() / "skin/game/game.sdt", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string cursor = "sw_cursor : cursor_arrow\n";
        const std::size_t at = text.find(cursor);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + cursor.size(), "      sprite : brindlewood.showcase\n");
        write("skin/game/game.sdt", text);
    }
    Zarn app;
    Frame frame, later;
    // The strip's particles, looked at every 50 ms until a dozen are out and most of them have
    // risen and begun to fade (a slow machine gets fewer frames, and each frame adds at most 100 ms
    // of emission, all of it still at the strip).
    int particles = 0, risen = 0, fading = 0;
    const auto started = std::chrono::steady_clock::now();
    std::uintptr_t watch = 0;
    app.set_first_frame_handler([&] {
        frame.startup_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // The showcase lies beneath the start-up frames: hide them to look at it.
        app.shell()->frame_manager().set_hidden(true);
        capture(app, frame);
        const auto first = std::chrono::steady_clock::now();
        watch = Mainframe::instance()->add_task(
            [&, first] {
                particles = risen = fading = 0;
                for (Sprite* s = app.scene()->first_child(); s; s = app.scene()->next_child(s)) {
                    if (s->name() != StrCache("particle"))
                        continue;
                    ++particles;
                    risen += s->position().y < 680.0f;
                    fading += s->color().a < 0.99f;
                }
                const bool seen = particles >= 12 && risen > particles / 2 && fading > particles / 2;
                if (!seen && std::chrono::steady_clock::now() - first < std::chrono::seconds(20))
                    return;
                Mainframe::instance()->remove_task(watch);
                capture(app, later);
                Mainframe::instance()->stop();
            },
            0, 50, Mainframe::periodic);
    });
    ASSERT_EQ(app.run(), 0);
    EXPECT_EQ(DXDraw::instance(), nullptr); // the draw service stopped with the program
    ASSERT_TRUE(frame.drawn);
    ASSERT_TRUE(later.drawn);
    std::cout << "first frame after " << frame.startup_ms << " ms\n";
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);

    // Kept beside the build for a look at what a player sees, particles and all.
    EXPECT_TRUE(save_png(later, from().parent_path() / "integration_showcase.png"));

    // They rose from the strip and fade as they go.
    EXPECT_GE(particles, 12);
    EXPECT_GT(risen, particles / 2);
    EXPECT_GT(fading, particles / 2);

    // The background stretches the gradient over the screen; column 20 shows nothing else.
    const Image gradient(picture("data/images/panel_gradient.png"));
    ASSERT_EQ(gradient.width, 64);
    for (int y : {40, 300, 600}) {
        const int ty = int(float(y) * float(gradient.height) / 768.0f);
        const Rgb want = gradient.over(32, ty, Rgb{});
        EXPECT_TRUE(near(frame.rgb(20, y), want, 10)) << y << ": " << text_of(frame.rgb(20, y)) << " " << text_of(want);
    }

    // The atlas icon, one texel per pixel, over the background of its row.
    {
        int rect[4] = {};
        ASSERT_TRUE(atlas_rect(dir() / "data/atlas/icons.res", "data/atlas/icon_star.png", rect));
        const Image page(dir() / "data/atlas/icons.png");
        ASSERT_GT(page.width, 0);
        int wrong = 0, inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const Rgb want = page.over(rect[0] + x, rect[1] + y, frame.rgb(20, 210 + y));
                inked += page.at(rect[0] + x, rect[1] + y)[3] == 255;
                wrong += !near(frame.rgb(560 + x, 210 + y), want, 6);
            }
        EXPECT_GT(inked, 200);
        EXPECT_EQ(wrong, 0);
    }

    EXPECT_EQ(frame.grass_wrong, 0);

    // The caption: the dictionary's word in the gold of its node, centred in its line.
    EXPECT_EQ(frame.title, u"Brindlewood");
    {
        const Rgb gold{255, 217, 76};
        int count = 0, left = 1024, right = -1;
        for (int y = 36; y < 90; ++y)
            for (int x = 0; x < 1024; ++x)
                if (near(frame.rgb(x, y), gold, 8)) {
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GT(count, 500);
        EXPECT_GT(right - left, 150);
        EXPECT_NEAR((left + right) / 2.0, 512.0, 6.0);
        // Nowhere else on the backdrop above the panel.
        for (int x = 0; x < 1024; x += 3)
            EXPECT_FALSE(near(frame.rgb(x, 140), gold, 8)) << x;
    }

    // The canvas at (64, 170), 440 x 260, borders 16: the corners keep their texels, the middle
    // stretches the translucent fill over the backdrop, and the right column starts one texel
    // before the source's last column.
    {
        const Image nine(picture("data/images/frame9.png"));
        ASSERT_EQ(nine.width, 49);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgb under = frame.rgb(20, 170 + y);
                wrong += !near(frame.rgb(64 + x, 170 + y), nine.over(x, y, under), 6);
                wrong += !near(frame.rgb(488 + x, 170 + y), nine.over(32 + x, y, under), 6);
                wrong += !near(frame.rgb(64 + x, 414 + y), nine.over(x, 32 + y, frame.rgb(20, 414 + y)), 6);
            }
        EXPECT_EQ(wrong, 0);
        const Rgb middle = frame.rgb(444, 390);
        EXPECT_TRUE(near(middle, nine.over(24, 24, frame.rgb(20, 390)), 6)) << text_of(middle);
        EXPECT_FALSE(near(middle, frame.rgb(20, 390), 2)) << "the fill is not drawn";
    }

    // The chime, started with the showcase, on both sides of the mix.
    double left = 0, right = 0;
    for (std::size_t i = 0; i + 1 < frame.mix.size(); i += 2) {
        left += std::abs(int(frame.mix[i]));
        right += std::abs(int(frame.mix[i + 1]));
    }
    const double frames = double(frame.mix.size() / 2);
    EXPECT_GT(left / frames, 100.0);
    EXPECT_GT(right / frames, 100.0);
}

// A click past each logo, the title flow and room 7 on the map open that room's mission: the board is
// drawn at its place with its tokens over the level's backdrop, a drag of the mouse from one token onto its neighbour, fed to
// SDL's queue and taken in by the window's pump, exchanges the two, and closing the window ends the
// run with 0 after the services stopped, newest first.
TEST_F(IntegrationTest, OpensOnTheBoardWhereADragOfTheMouseExchangesTwoTokens)
{
    // A new player: an earlier test's may have opened room 7, whose click would then enter its location.
    fs::remove(fs::path(std::getenv("XDG_DATA_HOME")) / "velmora" / "brindlewood" / "game.cfg");
    test::LogCapture draw("dxdraw"), sound("audio"), window("api_window"), res("res");
    Zarn app;
    Frame board;
    std::uint32_t input_id = 0;
    Vector2<int> a, b, size;
    Token* ta = nullptr;
    Token* tb = nullptr;
    Token* at_a = nullptr;
    Token* at_b = nullptr;
    bool dragged = false, closed = false;
    int phase = 0;
    crt_srand(11);
    test::Bot bot;
    std::uintptr_t watch = 0;
    const auto screen_of = [&](const Field& field, const Vector2<int>& cell) {
        const Vector2<float> p = Field::cell_to_pixel(cell) - field.m_view_point;
        return Vector2<int>(int(p.x), int(p.y));
    };
    ClickThrough click_through;
    app.set_first_frame_handler([&] {
        input_id = take_input();
        const auto first = std::chrono::steady_clock::now();
        watch = Mainframe::instance()->add_task(
            [&, first] {
                const bool late = std::chrono::steady_clock::now() - first > std::chrono::seconds(60);
                if (!late && phase == 0 && !click_through(app, input_id))
                    return;
                GameFrame* frame = app.game_frame();
                if (late || !frame) {
                    Mainframe::instance()->remove_task(watch);
                    Mainframe::instance()->stop();
                    return;
                }
                Field& field = *frame->field();
                if (phase == 0) {
                    // The board has flown in, the light has swept over it and it rests.
                    const std::optional<test::Bot::Move> move = bot.pick(field);
                    if (!move)
                        return;
                    capture(app, board);
                    size = field.m_size;
                    a = move->first;
                    b = move->second;
                    ta = field.cell(a)->m_token.get();
                    tb = field.cell(b)->m_token.get();
                    const Vector2<int> pa = screen_of(field, a), pb = screen_of(field, b);
                    dragged = sdl::inject::motion(input_id, pa.x, pa.y) &&
                        sdl::inject::button(input_id, 1, true, pa.x, pa.y) &&
                        sdl::inject::motion(input_id, (pa.x + pb.x) / 2, (pa.y + pb.y) / 2) &&
                        sdl::inject::motion(input_id, pb.x, pb.y) &&
                        sdl::inject::button(input_id, 1, false, pb.x, pb.y);
                    phase = 1;
                } else if (phase == 1 && !field.m_swaps.empty()) {
                    // The swap has begun: each token already holds the other's cell.
                    at_a = field.cell(a)->m_token.get();
                    at_b = field.cell(b)->m_token.get();
                    phase = 2;
                    closed = sdl::inject::window_event(input_id, sdl::EventKind::close);
                }
            },
            0, 5, Mainframe::periodic);
    });
    ASSERT_EQ(app.run(), 0);
    EXPECT_EQ(GameData::instance(), nullptr);
    EXPECT_EQ(Profile::current(), nullptr);
    ASSERT_TRUE(board.drawn) << "the board never came to rest";
    ASSERT_EQ(board.width, 1024);
    ASSERT_EQ(board.height, 768);
    EXPECT_TRUE(save_png(board, from().parent_path() / "integration_board.png"));

    // The board centred on the screen, 52 pixels a cell: cell (x, y) of a w x h board at
    // (512 - 26 (w - 1) + 52x, 384 - 26 (h - 1) + 52y). Every cell shows its token's gem, whose
    // colour at its centre matches the picture of its kind.
    const Rgb slate{70, 80, 100};
    EXPECT_TRUE(near(board.rgb(100, 384), slate, 6)) << text_of(board.rgb(100, 384));
    EXPECT_TRUE(near(board.rgb(900, 100), slate, 6)) << text_of(board.rgb(900, 100));
    std::vector<Rgb> gems;
    for (const char* name : {"green", "white", "blue", "orange", "red", "yellow", "purple"})
        gems.push_back(Image(picture("data/images/gems/" + std::string(name) + ".png")).over(32, 32, slate));
    int tokens_seen = 0;
    ASSERT_GT(size.x * size.y, 0);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const Rgb c = board.rgb(512 - 26 * (size.x - 1) + 52 * x, 384 - 26 * (size.y - 1) + 52 * y);
            EXPECT_FALSE(near(c, slate, 12)) << x << "," << y << " " << text_of(c);
            tokens_seen += std::any_of(gems.begin(), gems.end(), [&](const Rgb& g) { return near(c, g, 40); });
        }
    // The cells under ice or plates tint their tokens; the others show them as they are.
    EXPECT_GT(tokens_seen, size.x * size.y / 2);

    ASSERT_TRUE(dragged);
    ASSERT_EQ(phase, 2) << "the drag swapped nothing";
    EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1);
    EXPECT_EQ(at_a, tb);
    EXPECT_EQ(at_b, ta);

    // Closing the window stopped the program: the frames, the profile and the game data first (as
    // checked above), then the draw service, the sound, the window and the skin.
    ASSERT_TRUE(closed);
    expect_stopped_in_reverse();
    EXPECT_EQ(Mainframe::instance(), nullptr);
    EXPECT_EQ(DXDraw::instance(), nullptr);
}

// The whole way from the start to the map twice on one per-user folder, by input events alone: the
// first run makes the player "Player" and begins a normal game through the story, and closing the
// window on the map keeps it; the second goes from the title straight to the menu, and play
// straight to the map.
TEST_F(IntegrationTest, AFirstRunMakesThePlayerAndASecondGoesFromTheMenuStraightToTheMap)
{
    const fs::path profiles = fs::path(std::getenv("XDG_DATA_HOME")) / "velmora" / "brindlewood" / "game.cfg";
    fs::remove(profiles);
    const auto to_the_map = [](std::vector<std::string>& answered, Frame* picture) {
        drop_sprite_prototypes();
        Zarn app;
        ClickThrough click_through(true);
        bool closed = false;
        std::uintptr_t watch = 0;
        app.set_first_frame_handler([&] {
            const std::uint32_t input_id = take_input();
            const auto first = std::chrono::steady_clock::now();
            watch = Mainframe::instance()->add_task(
                [&, first, input_id] {
                    const bool late = std::chrono::steady_clock::now() - first > std::chrono::seconds(90);
                    if (late) {
                        Mainframe::instance()->remove_task(watch);
                        Mainframe::instance()->stop();
                    } else if (click_through(app, input_id) && !closed) {
                        if (picture)
                            capture(app, *picture);
                        closed = sdl::inject::window_event(input_id, sdl::EventKind::close);
                    }
                },
                0, 5, Mainframe::periodic);
        });
        EXPECT_EQ(app.run(), 0);
        EXPECT_TRUE(closed) << "the map never came";
        answered = click_through.answered;
    };
    std::vector<std::string> first, second;
    Frame map;
    to_the_map(first, &map);
    EXPECT_EQ(first, (std::vector<std::string>{"dialogs.new_profile", "dialogs.main", "dialogs.kind", "story", "map"}));
    ASSERT_TRUE(map.drawn);
    EXPECT_TRUE(save_png(map, from().parent_path() / "integration_map.png"));
    // The player's point, room 8, under its mark: not the parchment around it.
    const Rgb parchment = map.rgb(700, 300);
    EXPECT_FALSE(near(map.rgb(300, 380), parchment, 12)) << text_of(map.rgb(300, 380));
    {
        ProfileManager saved;
        ASSERT_EQ(saved.load(profiles.string()), 0);
        EXPECT_EQ(saved.m_current_name, "Player");
        Profile* player = saved.find("Player");
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->game_started());
        EXPECT_EQ(player->m_game_kind, gk_normal);
        EXPECT_EQ(player->m_current_room, 8);
        EXPECT_TRUE(player->room_opened(8));
    }
    to_the_map(second, nullptr);
    EXPECT_EQ(second, (std::vector<std::string>{"dialogs.main", "map"}));
}

// A new game from the title's "play", by input events alone: the opening story, scene 0, plays
// slide by slide (Enter once each picture is in, a key after the last); then the map frame is on
// top, where the story's first words on the map are the talk "loc8_enter" and the task
// "goto_castle" joins the player's list.
TEST_F(IntegrationTest, ANewGamePlaysTheOpeningStoryAndTheMapThenSendsThePlayerToTheCastle)
{
    const fs::path profiles = fs::path(std::getenv("XDG_DATA_HOME")) / "velmora" / "brindlewood" / "game.cfg";
    fs::remove(profiles);
    Zarn app;
    ClickThrough click_through(true);
    click_through.play_story = true;
    std::uintptr_t watch = 0;
    int scene_number = -1, game_scene = -1, slides_reached = 0;
    std::size_t slides = 0;
    bool story_ended = false, map_on_top = false, castle_task = false, closed = false;
    std::vector<std::string> talks;
    std::string shown_text;
    app.set_first_frame_handler([&] {
        const std::uint32_t input_id = take_input();
        const auto first = std::chrono::steady_clock::now();
        auto pressed = first;
        watch = Mainframe::instance()->add_task(
            [&, first, input_id, pressed]() mutable {
                const auto now = std::chrono::steady_clock::now();
                FrameManager& frames = app.shell()->frame_manager();
                Profile* player = Profile::current();
                const bool tasked =
                    player && std::count(player->m_tasks.begin(), player->m_tasks.end(), StrCache("goto_castle")) == 1;
                Game* game = Game::instance();
                const bool talking = game && game->talk_shown();
                if (now - first > std::chrono::seconds(120) || (tasked && !talking)) {
                    castle_task = tasked;
                    Mainframe::instance()->remove_task(watch);
                    closed = sdl::inject::window_event(input_id, sdl::EventKind::close);
                    return;
                }
                if (auto* scene = dynamic_cast<SceneFrame*>(frames.top())) {
                    scene_number = scene->scene_number();
                    game_scene = game->m_scene;
                    slides = scene->scene() ? scene->scene()->m_slides.size() : 0;
                    slides_reached = std::max(slides_reached, scene->next());
                    story_ended = story_ended || scene->finished();
                }
                if (!map_on_top) {
                    map_on_top = click_through(app, input_id);
                    return;
                }
                if (!talking || now - pressed < std::chrono::milliseconds(300))
                    return;
                // Each talk by the first phrase on screen, noted once; clicked through.
                TalkDlg& dialog = *game->talk_dialog();
                const std::string text =
                    dialog.phrases().empty() ? std::string() : dialog.phrases().front().record.m_text;
                if (text != shown_text) {
                    shown_text = text;
                    for (const auto& [id, talk] : GameData::instance()->m_talks)
                        if (!talk.m_phrases.empty() && talk.m_phrases.front().m_text == text)
                            talks.push_back(id.str());
                }
                if (dialog.can_advance()) {
                    pressed = now;
                    sdl::inject::key(input_id, 0x0D, true);
                    sdl::inject::key(input_id, 0x0D, false);
                }
            },
            0, 5, Mainframe::periodic);
    });
    ASSERT_EQ(app.run(), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(click_through.answered,
              (std::vector<std::string>{"dialogs.new_profile", "dialogs.main", "dialogs.kind", "story", "map"}));
    // Scene 0, with the story's resource group loaded for it, shown to its last slide.
    EXPECT_EQ(scene_number, 0);
    EXPECT_EQ(game_scene, 0);
    EXPECT_GT(slides, 0u);
    EXPECT_EQ(slides_reached, int(slides));
    EXPECT_TRUE(story_ended);
    EXPECT_TRUE(map_on_top) << "the map never came";
    ASSERT_FALSE(talks.empty()) << "no talk on the map";
    EXPECT_EQ(talks.front(), "loc8_enter");
    EXPECT_TRUE(castle_task) << "no task \"goto_castle\"";
    // The map saved the begun game: the player stands in room 8.
    ProfileManager saved;
    ASSERT_EQ(saved.load(profiles.string()), 0);
    Profile* player = saved.find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->game_started());
    EXPECT_EQ(player->m_current_room, 8);
}

// On a new game's map, by input events alone: a click on room 7, reachable and with a location
// scene, enters its location; Escape there returns to the map, where the player's mark, the "fish",
// now stands on room 7. The story gives room 7 no work at its start: a script of the test's own,
// beside the program's, gives it some, so that the room is not finished and takes the click.
TEST_F(IntegrationTest, AClickOnARoomOfTheMapEntersItsLocationAndEscapeReturnsToTheMapOnThatRoom)
{
    const fs::path profiles = fs::path(std::getenv("XDG_DATA_HOME")) / "velmora" / "brindlewood" / "game.cfg";
    fs::remove(profiles);
    constexpr int room = 7;
    const std::vector<QuestScript> shipped = Quest::default_scripts();
    Zarn app;
    ClickThrough click_through(true);
    std::uintptr_t watch = 0;
    int phase = 0;
    int entered = -1, reachable = -1, fish_here = -1, fish_before = -1, fish_there = -1, current = -1;
    bool closed = false;
    app.set_first_frame_handler([&] {
        const std::uint32_t input_id = take_input();
        // After the program's own scripts are registered and before the game data makes its quest
        // engine.
        std::vector<QuestScript> scripts = Quest::default_scripts();
        scripts.push_back({"room7_work", [](Quest*, QuestState*, int code, QuestData* data) {
                               auto* query = code == qc_location_usable ? static_cast<QDLocationUsable*>(data) : nullptr;
                               if (query && query->m_location == room)
                                   query->m_usable = true;
                           }});
        Quest::set_default_scripts(scripts);
        const auto first = std::chrono::steady_clock::now();
        auto pressed = first;
        watch = Mainframe::instance()->add_task(
            [&, first, input_id, pressed]() mutable {
                const auto now = std::chrono::steady_clock::now();
                const bool late = now - first > std::chrono::seconds(90);
                FrameManager& frames = app.shell()->frame_manager();
                auto* map = dynamic_cast<MapFrame*>(frames.top());
                auto* location = dynamic_cast<LocationFrame*>(frames.top());
                if (late || phase == 3) {
                    Mainframe::instance()->remove_task(watch);
                    closed = sdl::inject::window_event(input_id, sdl::EventKind::close);
                    return;
                }
                if (phase == 0 && click_through(app, input_id)) {
                    map = dynamic_cast<MapFrame*>(frames.top());
                    if (!map)
                        return;
                    reachable = GameData::quest().room_status(room);
                    fish_before = map->marks().at(room)->state(StrCache("fish"));
                    // The story gives room 7 a mission of its own, which a click would start
                    // first: won before, the room is open and the click walks in.
                    Profile::current()->room_opened(room) = true;
                    const Vector2<int> point = ClickThrough::room_point(*map, room);
                    const Vector2<int> p = APIWindow::instance()->map_point(Vector2<float>(float(point.x), float(point.y)));
                    sdl::inject::motion(input_id, p.x, p.y);
                    sdl::inject::button(input_id, 1, true, p.x, p.y);
                    sdl::inject::button(input_id, 1, false, p.x, p.y);
                    phase = 1;
                } else if (phase == 1 && location && location->room_holder().sprite && !frames.is_fading() &&
                           now - pressed > std::chrono::milliseconds(500)) {
                    // A talk the location opens may take the first Escape: press it until the
                    // location has gone.
                    entered = location->room();
                    pressed = now;
                    sdl::inject::key(input_id, 0x1B, true);
                    sdl::inject::key(input_id, 0x1B, false);
                } else if (phase == 1 && entered != -1 && map && !frames.is_fading()) {
                    // A mark shows its fish while it is shown itself.
                    const auto fish = [map](int r) {
                        Sprite& mark = *map->marks().at(r);
                        return mark.visibility() == 0 && mark.state(StrCache("fish")) == 1 ? 1 : 0;
                    };
                    fish_there = fish(room);
                    fish_here = fish(8);
                    current = Profile::current() ? Profile::current()->m_current_room : -1;
                    phase = 3;
                }
            },
            0, 5, Mainframe::periodic);
    });
    const int code = app.run();
    Quest::set_default_scripts(shipped);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(click_through.answered,
              (std::vector<std::string>{"dialogs.new_profile", "dialogs.main", "dialogs.kind", "story", "map"}));
    EXPECT_EQ(reachable, rs_reachable);
    EXPECT_EQ(fish_before, 0);
    EXPECT_EQ(entered, room) << "the click entered no location";
    ASSERT_EQ(phase, 3) << "the map did not come back";
    EXPECT_EQ(current, room);
    EXPECT_EQ(fish_there, 1);
    EXPECT_EQ(fish_here, 0);
}

// The board of room 7's mission at rest, drawn once from the atlas pages the build packed and
// once from the pictures as files: the same picture, but for single channels off by one where a
// sprite's edge samples the rim around its rectangle. The program seeds its generator from the
// clock, so the two runs fill the cells with other tokens: the cells' square and the statistics'
// changing numbers are left out, and so is the clock, whose time left differs; the rest (the panels,
// the board's rim, the backdrop) is compared.
TEST_F(IntegrationTest, TheBoardLooksTheSameFromTheAtlasPagesAsFromThePictureFiles)
{
    const auto board_at_rest = [this](Frame& board) {
        // A new player each time, as in the test above.
        fs::remove(fs::path(std::getenv("XDG_DATA_HOME")) / "velmora" / "brindlewood" / "game.cfg");
        drop_sprite_prototypes();
        Zarn app;
        crt_srand(11);
        test::Bot bot;
        std::uintptr_t watch = 0;
        ClickThrough click_through;
        app.set_first_frame_handler([&] {
            const std::uint32_t input_id = take_input();
            const auto first = std::chrono::steady_clock::now();
            watch = Mainframe::instance()->add_task(
                [&, first, input_id] {
                    const bool late = std::chrono::steady_clock::now() - first > std::chrono::seconds(60);
                    if (!late && !click_through(app, input_id))
                        return;
                    GameFrame* frame = app.game_frame();
                    if (frame && !late && !bot.pick(*frame->field()))
                        return;
                    if (frame && !late)
                        capture(app, board);
                    Mainframe::instance()->remove_task(watch);
                    Mainframe::instance()->stop();
                },
                0, 5, Mainframe::periodic);
        });
        ASSERT_EQ(app.run(), 0);
        ASSERT_TRUE(board.drawn) << "the board never came to rest";
    };
    Frame packed, files;
    board_at_rest(packed);
    // The pictures back as files; without the indexes and pages the loader finds nothing else.
    const fs::path keep(TEV_PACKED_DIR);
    for (const auto& e : fs::recursive_directory_iterator(keep)) {
        const fs::path name = fs::relative(e.path(), keep);
        if (e.is_regular_file()) {
            fs::copy_file(e.path(), dir() / name, fs::copy_options::overwrite_existing);
            fs::remove(dir() / name.parent_path() / "default.tah");
        }
    }
    fs::remove_all(dir() / "data/pages");
    board_at_rest(files);
    EXPECT_TRUE(save_png(packed, from().parent_path() / "integration_board_pages.png"));
    EXPECT_TRUE(save_png(files, from().parent_path() / "integration_board_files.png"));
    ASSERT_EQ(packed.pixels.size(), files.pixels.size());
    int differ = 0, worst = 0, compared = 0;
    for (std::size_t i = 0; i < packed.pixels.size(); ++i) {
        const int x = int(i % std::size_t(packed.width)), y = int(i / std::size_t(packed.width));
        // The cells, the changing numbers, and the clock in the lower left corner, whose hand shows
        // the time left: the two runs come to rest at other times.
        if ((x >= 274 && x < 751 && y >= 146 && y < 623) || (x >= 800 && y < 110) || (x < 204 && y >= 600))
            continue;
        ++compared;
        const Rgb a = rgb_of(packed.pixels[i]), b = rgb_of(files.pixels[i]);
        const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        differ += d > 0;
        worst = std::max(worst, d);
    }
    std::cout << "board from pages against files: " << differ << " of " << compared << " pixels differ, by at most "
              << worst << "\n";
    EXPECT_LE(worst, 1);
    EXPECT_LE(differ, 200);
}

// Every base node of the shared sprite document gives its kind all the keys it reads, so a node
// that derives from it loads with nothing more.
TEST_F(IntegrationTest, EveryBaseNodeLoadsIntoItsKind)
{
    test::CurrentDirGuard inside(dir());
    Mainframe::create();
    Res::start_service();
    Skin::start_service();
    const std::pair<const char*, const char*> bases[] = {
        {"sprite", "class tev::Sprite"},
        {"image_sprite", "class tev::ImageSprite"},
        {"canvas_sprite", "class tev::CanvasSprite"},
        {"text_sprite", "class tev::TextSprite"},
        {"frame_sprite", "class tev::FrameSprite"},
        {"sound_sprite", "class tev::SoundSprite"},
        {"emitter_sprite", "class tev::EmitterSprite"},
        {"camera_sprite", "class tev::CameraSprite"},
        {"extern_sprite", "class tev::ExternSprite"},
        {"controller", "class tev::SpriteController"},
        {"alpha_controller", "class tev::AlphaController"},
        {"scale_controller", "class tev::ScaleController"},
        {"spin_controller", "class tev::SpinController"},
        {"color_controller", "class tev::ColorController"},
        {"color3_controller", "class tev::Color3Controller"},
        {"shift_controller", "class tev::ShiftController"},
        {"move_controller", "class tev::MoveController"},
        {"turn_controller", "class tev::TurnController"},
        {"animation_controller", "class tev::AnimationController"},
    };
    for (const auto& [node, type] : bases) {
        std::unique_ptr<SpriteBase> made(rtti::create<SpriteBase>(StrCache(type)));
        ASSERT_NE(made, nullptr) << type;
        try {
            made->load(SkinPath(node));
        } catch (const std::exception& e) {
            ADD_FAILURE() << node << ": " << e.what();
        }
    }
    // The timer is a subnode, not a sprite.
    SpriteTimer timer;
    EXPECT_NO_THROW(timer.load(SkinPath("sprite_timer")));

    Skin::stop_service();
    Res::stop_service();
    Mainframe::destroy();
}

TEST_F(IntegrationTest, BrokenStartUpContentEndsWithOneAndStopsWhatHadStarted)
{
    struct Case {
        const char* file;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        // A syntax error in one of the skin's own documents: nothing beyond the resources had started.
        {"data/skin/art/art.sdt", "art {\n  unclosed \"text\n", ""},
        // No UI node: the services up to the draw service had started and are stopped.
        {"skin/game/game.sdt", "brindlewood {\n window : window { caption x }\n}\n",
         "node not found [brindlewood.ui.name]"},
        // A root sprite of a class nobody registered: every service was up, so all are stopped.
        {"skin/game/game.sdt",
         "brindlewood {\n window : window { caption x }\n ui { name ui\n hw_cursor false\n dblclick_time 400\n"
         " root_control : control { sprite [class tev::Nothing] : sprite {} } }\n}\n",
         "type descriptor not found, unable to create instance."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string saved = [&] {
            std::ifstream in(dir() / c.file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        write(c.file, c.text);
        lines.clear();
        test::LogCapture application("application");
        test::LogCapture draw("dxdraw"), sound("audio"), window("api_window"), res("res");
        Zarn app;
        // A start that wrongly succeeds fails the case instead of running on.
        app.set_first_frame_handler([] { Mainframe::instance()->stop(); });
        EXPECT_EQ(app.run(), 1);
        EXPECT_TRUE(application.contains("Failed! Problem: "));
        EXPECT_TRUE(application.contains(c.problem));
        EXPECT_TRUE(application.contains("Emergency shutdown completed."));
        EXPECT_EQ(Mainframe::instance(), nullptr);
        EXPECT_EQ(Res::instance(), nullptr);
        EXPECT_EQ(Skin::instance(), nullptr);
        EXPECT_EQ(APIWindow::instance(), nullptr);
        EXPECT_EQ(Audio::instance(), nullptr);
        EXPECT_EQ(DXDraw::instance(), nullptr);
        write(c.file, saved);
    }

    // The last case stopped the draw service, then the sound, then the window, then the skin.
    expect_stopped_in_reverse();
}

// Room 8 as the program shows it, with a test script injected into the quest engine's list: a
// real click on its chest gives a pick whose pickup lands in the knapsack, a real click there takes
// it up, a real right click drops it, and Escape leaves the location with no room chosen.
struct ChestScript {
    Zone chest{"quest.8", "chest", Zone::active, ""};
    ClickTrigger open{"quest.8.t1", &chest};

    void operator()(Quest* quest, QuestState* state, int code, QuestData* data)
    {
        if (!quest->in_location(code, Quest::first_room, data))
            return;
        chest.handle(data, code, state);
        if (code > qc_get_completion)
            return;
        TriggerState s;
        open.check(s, code, state);
        if (s.m_enabled && s.m_fired)
            quest->give_thing(StrCache("pick"), chest.sprite());
        open.update(Quest::first_room, code, data, state, s);
    }
};

TEST_F(IntegrationTest, ARoomTakesRealClicksOnItsZonesAndTheKnapsackAndLeavesOnEscape)
{
    const std::vector<QuestScript> shipped = Quest::default_scripts();
    ChestScript script;
    Zarn app;
    SharedPtr<LocationFrame> location;
    std::uint32_t input_id = 0;
    std::uintptr_t watch = 0;
    int phase = 0;
    bool given = false, held = false, dropped = false;
    // A click at a design point, in the window's pixels: the new profile plays full screen, so the
    // design is scaled into the desktop's letterbox.
    const auto click = [&](int key, Vector2<int> design) {
        const Vector2<int> p = APIWindow::instance()->map_point(Vector2<float>(float(design.x), float(design.y)));
        return sdl::inject::motion(input_id, p.x, p.y) && sdl::inject::button(input_id, key, true, p.x, p.y) &&
            sdl::inject::button(input_id, key, false, p.x, p.y);
    };
    app.set_first_frame_handler([&] {
        input_id = APIWindow::instance()->window_id() + 1000;
        APIWindow::instance()->set_input_window_id(input_id);
        sdl::inject::window_event(input_id, sdl::EventKind::focus_gained);
        sdl::inject::window_event(input_id, sdl::EventKind::restored);
        // After the program's own scripts are registered and before the game data makes its
        // quest engine.
        Quest::set_default_scripts({{"chest", std::ref(script)}});
        // The room in place of the title, once the game data has loaded: the quest started, as the
        // map shows a room.
        Game::instance()->m_first_screen = [&] {
            // A player with a begun game, as the title leaves one.
            ProfileManager& profiles = Game::instance()->profiles();
            profiles.create("Player");
            profiles.select("Player");
            if (Profile* player = Profile::current())
                player->new_game();
            GameData::quest().start(nullptr);
            location = SharedPtr<LocationFrame>(
                new LocationFrame(CIIndependent(SkinPath("frames.location_frame")), Quest::first_room));
            return SharedPtr<tev::Frame>(location);
        };
        const auto first = std::chrono::steady_clock::now();
        auto clicked = first;
        watch = Mainframe::instance()->add_task(
            [&, first, clicked]() mutable {
                const bool late = std::chrono::steady_clock::now() - first > std::chrono::seconds(60);
                if (!location) {
                    if (late) {
                        Mainframe::instance()->remove_task(watch);
                        sdl::inject::window_event(input_id, sdl::EventKind::close);
                    }
                    return;
                }
                Knapsack& knapsack = location->quest_panel().knapsack();
                // The room may still be settling when the first click comes: click again until
                // the pick is given.
                const bool again = phase == 1 &&
                    std::chrono::steady_clock::now() - clicked > std::chrono::milliseconds(500) &&
                    knapsack.find_slot(StrCache("pick")) < 0;
                if ((phase == 0 && location->room_holder().sprite) || again) {
                    clicked = std::chrono::steady_clock::now();
                    // The chest of the scene, in the middle of its picture.
                    click(1, {500, 475});
                    phase = 1;
                } else if (phase == 1 && knapsack.find_slot(StrCache("pick")) >= 0) {
                    given = true;
                    Vector2<int> slot = knapsack.slot_position(knapsack.find_slot(StrCache("pick")));
                    knapsack.to_screen(slot);
                    click(1, slot);
                    phase = 2;
                } else if (phase == 2 && location->held()) {
                    held = true;
                    click(2, {300, 360});
                    phase = 3;
                } else if (phase == 3 && !location->held()) {
                    dropped = true;
                    sdl::inject::key(input_id, 0x1B, true);
                    sdl::inject::key(input_id, 0x1B, false);
                    phase = 4;
                } else if ((phase == 4 && !app.shell()->frame_manager().contains(location.get())) || late) {
                    Mainframe::instance()->remove_task(watch);
                    sdl::inject::window_event(input_id, sdl::EventKind::close);
                }
            },
            0, 5, Mainframe::periodic);
    });
    const int code = app.run();
    Quest::set_default_scripts(shipped);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(given) << "no pick landed in the knapsack";
    EXPECT_TRUE(held) << "the knapsack's click took nothing up";
    EXPECT_TRUE(dropped) << "the right click dropped nothing";
    ASSERT_EQ(phase, 4);
    EXPECT_EQ(location->exit_room(), -1);
}

} // namespace
} // namespace tev
