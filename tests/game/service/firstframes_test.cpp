// The game service's first frames on the fake clock: the black frame, the logos up to the first
// missing one, the base group behind the load frame, the game data and the cursor, then the title
// frame, whose leaving stops the Mainframe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "engine/res/res.h"
#include "engine/sprites/imagesprite.h"
#include "engine/ui/ui.h"
#include "game/screens/introframe.h"
#include "game/screens/loadframe.h"
#include "game/screens/titleframe.h"
#include "tests/game/service/servicetest.h"

namespace tev::test {
namespace {

class FirstFrames : public GameServiceTest {
protected:
    // A frame that came on top: its kind, when, and for an intro its picture.
    struct Seen {
        std::string kind;
        int at = 0;
        std::string picture;
    };

    // Runs the first frames to their end, noting every frame that comes on top; the program is
    // quit once the title's fade-in has run. The game is started unless the test did.
    void run_first_frames()
    {
        TestGame& g = service ? game() : start_game();
        g.real_first_frames = true;
        start = clock_->now();
        // A frame may take the address of one gone before it: a change of kind counts too. (The
        // black frame shows between two intros, while the first fades out.)
        Frame* last = nullptr;
        std::string last_kind;
        mainframe().add_task(
            [&, this] {
                FrameManager& frames = game().frame_manager();
                Frame* top = frames.top();
                if (top && (top != last || kind_of(top) != last_kind)) {
                    Seen seen{kind_of(top), clock_->now() - start, ""};
                    if (auto* intro = dynamic_cast<IntroFrame*>(top); intro && intro->image())
                        seen.picture = intro->image()->texture().id().name.str();
                    if (dynamic_cast<TitleFrame*>(top)) {
                        game_data_at_title = GameData::instance() != nullptr;
                        cursor_at_title = ui->cursor_shown();
                    }
                    // The black frame again, between the intros, is not a frame of its own.
                    if (seen.kind != "black" || frames_seen.empty())
                        frames_seen.push_back(seen);
                }
                if (game_data_at < 0 && GameData::instance())
                    game_data_at = clock_->now() - start;
                if (last_kind == "load" && (!top || kind_of(top) != "load") && load_left_at < 0)
                    load_left_at = clock_->now() - start;
                last = top;
                last_kind = top ? kind_of(top) : "";
                if (dynamic_cast<TitleFrame*>(top) && !frames.is_fading() && !title_left) {
                    title_left = true;
                    // As closing the window does: the title flow unwinds and the title leaves.
                    game().quit();
                }
            },
            owner_id(this), 1, Mainframe::periodic);
        mainframe().step(); // the first frames, whole
        mainframe().remove_task(owner_id(this));
    }

    static std::string kind_of(Frame* f)
    {
        if (dynamic_cast<IntroFrame*>(f))
            return "intro";
        if (dynamic_cast<LoadFrame*>(f))
            return "load";
        if (dynamic_cast<TitleFrame*>(f))
            return "title";
        return "black";
    }
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        for (const Seen& s : frames_seen)
            out.push_back(s.kind);
        return out;
    }

    int start = 0;
    std::vector<Seen> frames_seen;
    int game_data_at = -1; // when the game data first existed
    int load_left_at = -1; // when the load frame left the top
    bool game_data_at_title = false;
    bool cursor_at_title = false;
    bool title_left = false;
};

using Kinds = std::vector<std::string>;

TEST_F(FirstFrames, WithoutLogosTheTitleFollowsTheBlackFrameAtOnce)
{
    run_first_frames();
    ASSERT_EQ(kinds(), (Kinds{"black", "title"}));
    EXPECT_LE(frames_seen[0].at, 1);
    EXPECT_GE(frames_seen[1].at, 200);
    EXPECT_LE(frames_seen[1].at, 220);
    EXPECT_TRUE(game_data_at_title);
    EXPECT_TRUE(cursor_at_title);
    EXPECT_EQ(game().first_frames, 1);
    // Leaving the title ended the program.
    EXPECT_TRUE(title_left);
    EXPECT_TRUE(mainframe().stopped());
    EXPECT_EQ(game().frame_manager().frame_count(), 0u);
    // The game service's own alone: a sound that cannot be loaded stays silent.
    EXPECT_EQ(Res::instance()->fallback_count(), 1u);
}

TEST_F(FirstFrames, EachLogoShowsInItsIntroUpToTheFirstMissingOne)
{
    logo(1, 0xFFCC3030);
    logo(2, 0xFF30CC30);
    logo(4, 0xFF3030CC); // after the gap: never shown
    run_first_frames();
    ASSERT_EQ(kinds(), (Kinds{"black", "intro", "intro", "title"}));
    EXPECT_EQ(frames_seen[1].picture, "iface/logo/logo1.jpg");
    EXPECT_EQ(frames_seen[2].picture, "iface/logo/logo2.jpg");
    // Each shows its time after the black frame's 200 ms.
    EXPECT_GE(frames_seen[1].at, 200);
    EXPECT_GE(frames_seen[2].at - frames_seen[1].at, IntroFrame::show_time);
    EXPECT_GE(frames_seen[3].at - frames_seen[2].at, IntroFrame::show_time);
    // Dropped once shown.
    const StrCache texture = rtti::TypeName<Texture>::get();
    EXPECT_FALSE(Res::instance()->find_record(ResKey(texture, ResID("iface/logo/logo1.jpg"))).lock());
    EXPECT_FALSE(Res::instance()->find_record(ResKey(texture, ResID("iface/logo/logo2.jpg"))).lock());
    EXPECT_TRUE(mainframe().stopped());
}

// Drawn with the frames: its first drawing with a logo on top takes three seconds of the clock.
class SlowFirstLogo : public Control {
public:
    SlowFirstLogo(FakeClock& clock, FrameManager& frames) : Control(nullptr), m_clock(clock), m_frames(frames) {}
    ~SlowFirstLogo() override { detach_from_parent(); }
    void draw(Artist& artist) override
    {
        Control::draw(artist);
        if (drawn_at < 0 && dynamic_cast<IntroFrame*>(m_frames.top())) {
            drawn_at = m_clock.now();
            m_clock.advance(3000);
        }
    }
    int drawn_at = -1;

private:
    FakeClock& m_clock;
    FrameManager& m_frames;
};

TEST_F(FirstFrames, ALogosTimeCountsFromItsFirstPresentedFrame)
{
    logo(1, 0xFFCC3030);
    start_game();
    SlowFirstLogo slow(*clock_, game().frame_manager());
    root().attach(&slow);
    int first_shown = -1;
    sign_instant(ui->m_presented, &first_shown, [&, this] {
        if (slow.drawn_at >= 0 && first_shown < 0)
            first_shown = clock_->now() - start;
    });
    run_first_frames();
    ui->m_presented.disconnect_owner(&first_shown);
    ASSERT_EQ(kinds(), (Kinds{"black", "intro", "title"}));
    ASSERT_GE(first_shown, slow.drawn_at - start + 3000);
    // The logo stood its whole time on the screen, not lost in the slow draw.
    EXPECT_GE(frames_seen[2].at - first_shown, IntroFrame::show_time);
}

TEST_F(FirstFrames, TheBaseGroupLoadsBehindTheLoadFrame)
{
    logo(1, 0xFF808080);
    std::filesystem::create_directories(dir.path() / "program" / "base");
    std::filesystem::rename(dir.path() / "program" / "iface" / "logo" / "logo1.jpg",
                            dir.path() / "program" / "base" / "one.png");
    std::ofstream(dir.path() / "base.reg") << "TYPE \"class tev::Texture\"\n"
                                              "RES \"base/one.png\" 0\n"
                                              "RES \"data/locations/loc1/room.spr\" 0\n";
    Res::instance()->read_register(FilePath("base.reg"));
    const StrCache texture = rtti::TypeName<Texture>::get();
    bool loaded_at_title = false;
    mainframe().add_task(
        [&, this] {
            if (dynamic_cast<TitleFrame*>(game().frame_manager().top()) && !loaded_at_title)
                loaded_at_title = bool(Res::instance()->find_record(ResKey(texture, ResID("base/one.png"))).lock());
        },
        owner_id(&loaded_at_title), 1, Mainframe::periodic);
    run_first_frames();
    mainframe().remove_task(owner_id(&loaded_at_title));
    ASSERT_EQ(kinds(), (Kinds{"black", "load", "title"}));
    EXPECT_GE(frames_seen[1].at, 200);
    // The base group is whole before the title comes; the game data is read once the load frame's
    // leaving fade has run, and the title follows it.
    EXPECT_TRUE(loaded_at_title);
    ASSERT_GE(load_left_at, 0);
    EXPECT_GE(game_data_at, load_left_at + 2 * LoadFrame::leave_fade);
    EXPECT_GE(frames_seen[2].at, game_data_at);
    EXPECT_TRUE(game_data_at_title);
    EXPECT_EQ(Res::instance()->count_pending(Res::Filter()), 1u); // the location waits for its level
}

TEST_F(FirstFrames, ClosingTheWindowDuringALogoEndsTheProgramWithoutLoading)
{
    logo(1, 0xFFCC3030);
    TestGame& g = start_game();
    g.real_first_frames = true;
    mainframe().add_task([this] { window->close_signal.emit(); }, owner_id(this), 1000, Mainframe::run_once);
    mainframe().step();
    EXPECT_TRUE(mainframe().stopped());
    EXPECT_EQ(GameData::instance(), nullptr);
    EXPECT_EQ(game().frame_manager().frame_count(), 0u);
}

// A file that the menu, Play or the map would miss ends the start before the title, with the file
// named: the program's run loop shows that error and stops, as for the start's own files.
TEST_F(FirstFrames, AFileThatPlayNeedsMissingStopsTheStartBeforeTheTitleNamingIt)
{
    namespace fs = std::filesystem;
    // The linked program folder without the font: the folders on its way become folders of links.
    const std::vector<fs::path> parts{"data", "fonts", "sans_16.fnt"};
    fs::path at = dir.path() / "program";
    fs::path real = TEV_PROGRAM_DIR;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        at /= parts[i];
        real /= parts[i];
        fs::remove(at);
        if (i + 1 == parts.size())
            break;
        fs::create_directory(at);
        for (const fs::directory_entry& e : fs::directory_iterator(real))
            fs::create_symlink(e.path(), at / e.path().filename());
    }
    TestGame& g = start_game();
    g.real_first_frames = true;
    bool title = false;
    mainframe().add_task([&] { title = title || dynamic_cast<TitleFrame*>(game().frame_manager().top()); },
                         owner_id(&title), 1, Mainframe::periodic);
    std::string error;
    try {
        mainframe().step();
    } catch (const std::exception& e) {
        error = e.what();
    }
    mainframe().remove_task(owner_id(&title));
    EXPECT_NE(error.find("data/fonts/sans_16.fnt"), std::string::npos) << error;
    EXPECT_FALSE(title);
}

} // namespace
} // namespace tev::test
