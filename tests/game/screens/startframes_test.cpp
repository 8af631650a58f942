// The start-up's own frames on the UI fixture: the intro frame's picture and its leaving through
// black, the load frame's loading behind its fades and its progress bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/mainframe.h"
#include "engine/render/texture.h"
#include "engine/res/filesource.h"
#include "engine/res/res.h"
#include "engine/sprites/imagesprite.h"
#include "engine/ui/framemanager.h"
#include "game/screens/introframe.h"
#include "game/screens/loadframe.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/support/imagefiles.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

// Runs the intro and load frames on a frame manager hung on the UI root, checking when each one
// leaves, with which fade, and what the load frame has loaded by then. A test schedules its player
// actions and samples as mainframe tasks on the fake clock, then calls push_modal, which returns
// once the frame has left. The closing fade is still running at that moment, so fade_ms() can
// measure it. Pictures and registers are written to the test's folder, which SetUp adds as a
// resource source. The tests' tasks share the fixture as owner, so one remove_task call drops them
// together.
class StartFrames : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        // The skin goes in before the manager is built, because the manager is constructed from a
        // node looked up by its skin path.
        attach(content("skin/game/frames.sdt"));
        manager.emplace(CIIndependent(SkinPath("ui.frame_manager")));
        root().attach(&*manager);
        // The test's folder holds the pictures the tests write.
        Res::instance()->add_source(2, SharedPtr<ResSource>(new FileResSource(FilePath(dir.path().string() + "/"))));
    }
    void TearDown() override
    {
        // Tasks may hold references to locals of a test body that has already ended, so they are
        // dropped before anything else is taken down.
        mainframe().remove_task(owner_id(this));
        // The manager was attached to the UI's root, so it goes before the base fixture is taken
        // down.
        manager.reset();
        WidgetTest::TearDown();
    }

    // A picture file in the test's folder.
    void picture(const std::string& name, std::uint32_t argb = 0xFF336699)
    {
        const std::filesystem::path file = dir.path() / name;
        std::filesystem::create_directories(file.parent_path());
        // The bytes are a 4 by 4 TGA of one colour whatever extension the name carries, so
        // "logo.jpg" holds TGA data too.
        const std::vector<std::uint8_t> bytes = tga_file(4, 4, std::vector<std::uint32_t>(16, argb));
        // The stream is a temporary: it closes at the end of this statement, so the file is
        // complete when picture() returns.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Runs f once, ms milliseconds from now on the fake clock.
    void at(int ms, std::function<void()> f)
    {
        mainframe().add_task(std::move(f), owner_id(this), ms, Mainframe::run_once);
    }

    // The length of the fade now running, in ms; -1 when none runs.
    int fade_ms() const
    {
        // The end time is in seconds: 0.6 gives 600. Rounding keeps a float just under the value
        // from losing a millisecond.
        return manager->is_fading() ? int(std::lround(manager->fade().colors.end_time() * 1000.0f)) : -1;
    }

    // Optional because it can only be built in SetUp, after the skin is attached.
    std::optional<FrameManager> manager;
};

// ---- intro frame --------------------------------------------------------------------------------

TEST_F(StartFrames, AnIntroShowsItsPicture)
{
    picture("logo.jpg");
    SharedPtr<IntroFrame> intro(new IntroFrame(CIIndependent(SkinPath("frames.intro_frame"))));
    ASSERT_NE(intro->image(), nullptr);
    const ResHandle<Texture> logo("logo.jpg");
    intro->set_image(logo);
    EXPECT_EQ(intro->image()->texture(), logo);
    ASSERT_NE(intro->image()->primary(), nullptr);
    // Four is the width picture() writes, so this shows that the file itself was read.
    EXPECT_EQ(intro->image()->primary()->image_width(), 4);
}

TEST_F(StartFrames, AnIntroWhoseSpriteIsNoImageSpriteIsToldAndShowsNoPicture)
{
    attach("frames { odd_intro : control { music empty\n sprite [class tev::Sprite] : sprite {} } }\n");
    // Capturing starts before the frame is made, since the error is expected from its
    // construction.
    LogCapture errors("error");
    SharedPtr<IntroFrame> intro(new IntroFrame(CIIndependent(SkinPath("frames.odd_intro"))));
    EXPECT_TRUE(errors.contains("frames.odd_intro")) << errors.text();
    EXPECT_TRUE(errors.contains("not an image sprite")) << errors.text();
    EXPECT_EQ(intro->image(), nullptr);
    intro->set_image(ResHandle<Texture>("logo.jpg")); // nothing to give it to
    EXPECT_NE(intro->sprite(), nullptr);
}

TEST_F(StartFrames, AnIntroLeavesAfterItsTimeOrAtAnyKeyOrButtonThroughBlack)
{
    struct Case {
        const char* name;
        int at; // when the player acts; -1 for never
        Key key;
        KeyState state;
        int fade; // the fade to black it leaves with
    };
    // The frame is pushed with a 1500 ms fade-in that does not block input, so actions at 300 and
    // 600 ms still reach it. Leaving during the fade-in takes as long as the fade-in had run, 600
    // ms for a key at 600; from 1500 ms on it takes leave_fade. Presses and releases both count.
    const Case cases[] = {
        {"the time is up", -1, key_space, ks_press, IntroFrame::leave_fade},
        {"a key during the fade-in", 600, key_space, ks_press, 600},
        {"a release during the fade-in", 300, key_space, ks_release, 300},
        {"a button after the fade-in", 2000, key_mouse_left, ks_press, IntroFrame::leave_fade},
        {"a right button after the fade-in", 1800, key_mouse_right, ks_release, IntroFrame::leave_fade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPtr<IntroFrame> intro(new IntroFrame(CIIndependent(SkinPath("frames.intro_frame"))));
        move({100, 100});
        const int start = clock_->now();
        if (c.at >= 0)
            at(c.at, [&] {
                ui->on_mouse_move({100, 100});
                ui->on_key(c.key, c.state);
            });
        // The modal run ends on the step the frame left.
        manager->push_modal(FrameFade::black_fade(0, 1500).clear_block_input(), intro);
        const int left_at = clock_->now() - start;
        // Read before anything advances the clock, while the fade to black is still the one
        // running.
        const int fade = fade_ms();
        // The scheduled action refers to this pass's case, so none may survive into the next pass.
        mainframe().remove_task(owner_id(this));
        const int expected_at = c.at >= 0 ? c.at : IntroFrame::show_time;
        EXPECT_GE(left_at, expected_at);
        // The 40 ms of slack allows for the loop noticing the moment only on a later step.
        EXPECT_LE(left_at, expected_at + 40);
        EXPECT_EQ(fade, c.fade);
        // The closing fade is played out so that the next case starts with no fade running.
        manager->wait_fade();
    }
}

TEST_F(StartFrames, AnIntroThatHasLeftIgnoresWhatComesAfter)
{
    SharedPtr<IntroFrame> intro(new IntroFrame(CIIndependent(SkinPath("frames.intro_frame"))));
    manager->push(FrameFade(), intro);
    intro->leave();
    EXPECT_FALSE(manager->contains(intro.get()));
    intro->leave(); // no frame of its manager's any more: nothing happens
    EXPECT_EQ(manager->frame_count(), 0u);
}

// ---- load frame ---------------------------------------------------------------------------------

class LoadFrames : public StartFrames {
protected:
    // The register of the test's folder: three pictures under "load/" and one beside them.
    void three_pictures()
    {
        for (const char* name : {"load/a.png", "load/b.png", "load/c.png", "other.png"})
            picture(name);
        // The temporary stream is closed at the end of the statement, before read_register opens
        // the file.
        std::ofstream(dir.path() / "load.reg") << "TYPE \"class tev::Texture\"\n"
                                                  "RES \"load/a.png\" 0\nRES \"load/b.png\" 0\nRES \"load/c.png\" 0\n"
                                                  "RES \"other.png\" 0\n";
        Res::instance()->read_register(FilePath("load.reg"));
    }
    static bool in_load(const StrCache&, const ResID& id, const SharedPtr<ResRecord>&)
    {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test: "load/a.png" passes, "other.png" does not.
        return id.name.str().rfind("load/", 0) == 0;
    }
    SharedPtr<LoadFrame> make(const Res::Filter& filter)
    {
        return SharedPtr<LoadFrame>(new LoadFrame(filter, CIIndependent(SkinPath("frames.load_frame"))));
    }
    int common() { return frame->progress().find_share(StrCache("common"))->value; }

    // Held by the test as well, so its progress can still be read after the manager has let the
    // frame go.
    SharedPtr<LoadFrame> frame;
};

TEST_F(LoadFrames, WithNothingToLoadItStillWaitsForItsFadeInAndLeavesThroughBlack)
{
    frame = make([](const StrCache&, const ResID&, const SharedPtr<ResRecord>&) { return false; });
    const int start = clock_->now();
    manager->push_modal(FrameFade::black_fade(250, 250), frame);
    const int left_at = clock_->now();
    const int fade = fade_ms();
    // 250 ms to black and 250 ms out of it make 500, although there is nothing to load.
    EXPECT_GE(left_at - start, 500);
    EXPECT_LE(left_at - start, 540);
    EXPECT_EQ(fade, 2 * LoadFrame::leave_fade);
    EXPECT_EQ(frame->progress().total(), 100);
    // The share stays at 0, as no resource was loaded to report on.
    EXPECT_EQ(common(), 0);
}

TEST_F(LoadFrames, ItLoadsWhatItsFilterAcceptsAndShowsTheShare)
{
    three_pictures();
    frame = make(in_load);
    std::vector<int> shown;
    // Samples the share every millisecond. It sees the values in between because each report waits
    // and lets the mainframe run tasks.
    mainframe().add_task([&] { shown.push_back(common()); }, owner_id(this), 1, Mainframe::periodic);
    manager->push_modal(FrameFade::black_fade(250, 250), frame);
    EXPECT_FALSE(Res::instance()->has_pending(in_load));
    EXPECT_EQ(Res::instance()->count_pending(Res::Filter()), 1u); // "other.png" was left alone
    EXPECT_EQ(common(), 100);
    // One of three pictures is 33.3 percent, shown as 33; two are 66.7, shown as 67.
    EXPECT_NE(std::find(shown.begin(), shown.end(), 33), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), 67), shown.end());
}

TEST_F(LoadFrames, AReportRoundsTheShareAndWaitsFiveMilliseconds)
{
    frame = make(in_load);
    root().attach(frame.get());
    // Must follow the attach, which is what schedules the run. With the task gone, only the direct
    // calls below move the share.
    mainframe().remove_task(owner_id(frame.get())); // its run is not wanted here
    struct Case {
        float fraction;
        int share;
    };
    // Halves round up, 12.5 to 13, and 99.4 goes down to 99. The fractions are out of order on
    // purpose: each report sets the share outright, so it may also fall.
    for (const Case& c : {Case{0.125f, 13}, Case{0.5f, 50}, Case{0.0f, 0}, Case{1.0f, 100}, Case{0.994f, 99}}) {
        const int before = clock_->now();
        EXPECT_FALSE(frame->on_progress(c.fraction));
        EXPECT_EQ(common(), c.share) << c.fraction;
        EXPECT_GE(clock_->now() - before, LoadFrame::report_wait);
    }
    // The frame was attached by hand without the manager, so the test takes it off the root
    // itself.
    root().detach(frame.get());
}

TEST_F(LoadFrames, StoppingTheMainframeEndsTheLoadingAtTheNextReport)
{
    three_pictures();
    frame = make(in_load);
    // The program is told to quit while the first report waits.
    mainframe().add_task(
        [&] {
            // The share first rises above 0 with the report after the first picture, so the stop
            // falls inside that report's wait.
            if (common() > 0)
                mainframe().stop();
        },
        owner_id(this), 1, Mainframe::periodic);
    manager->push_modal(FrameFade::black_fade(250, 250), frame);
    EXPECT_EQ(common(), 33);
    // One of the three was loaded before the stop, which leaves two pending and the share at 33.
    EXPECT_EQ(Res::instance()->count_pending(in_load), 2u);
    EXPECT_FALSE(manager->contains(frame.get()));
}

} // namespace
} // namespace tev::test
