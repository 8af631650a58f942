// Frames and the frame manager: fades drawn on the recording device over the fake clock, the
// stack's notifications, modal frames and the frames' music on the audio service's null output.

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "engine/app/mainframe.h"
#include "engine/sound/audio.h"
#include "engine/ui/framemanager.h"
#include "platform/audio/soundlib.h"
#include "tests/platform/audio/soundfiles.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

// Notes its notifications and its visibility changes in the journal.
class TestFrame : public Frame {
public:
    TestFrame(Journal& journal, std::string name, ControlIniter* initer = nullptr)
        : Frame(initer),
          m_journal(journal),
          m_name(std::move(name))
    {}
    // Detaching here, while the object is still a TestFrame, lets on_detach() reach the override
    // above with the name and the journal reference still usable.
    ~TestFrame() override { detach_from_parent(); }

    void on_covered() override { note("covered"); }
    void on_uncovered() override { note("uncovered"); }
    // is_top() is asked at the moment of the call, so the entry also records whether the stack had
    // already changed when the frame was told.
    void on_activate() override { note(is_top() ? "activate top" : "activate"); }
    void on_deactivate() override { note(is_top() ? "deactivate top" : "deactivate"); }
    void on_attach() override
    {
        // Noted before the base class runs, here and in the overrides below, so entries caused by
        // the base handling come after this one.
        note("attach");
        Frame::on_attach();
    }
    void on_detach() override
    {
        note("detach");
        Frame::on_detach();
    }
    void on_resized() override
    {
        note("resized");
        Frame::on_resized();
    }
    void on_visible_changed(bool shown) override
    {
        note(shown ? "shown" : "hidden");
        Frame::on_visible_changed(shown);
    }

private:
    void note(const std::string& what) { m_journal.push_back(m_name + " " + what); }

    // Only a reference: the journal has to outlive the frame, whose destructor may still write to
    // it.
    Journal& m_journal;
    std::string m_name;
};

class FrameTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        attach("frames { manager : control { sx 0\n sy 0\n sx_snap relative\n sy_snap relative }\n"
               " plain : control { music empty }\n tuned : control { music \"m1.wav\" } }\n");
        // Built after the skin text is attached, since the manager reads its size from that node.
        manager.emplace(CIIndependent(SkinPath("frames.manager")));
        root().attach(&*manager);
        a = SharedPtr<TestFrame>(new TestFrame(journal, "A"));
        b = SharedPtr<TestFrame>(new TestFrame(journal, "B"));
    }
    void TearDown() override
    {
        // The manager hangs on the root, so it is destroyed before the base class tears the
        // interface down.
        manager.reset();
        UiTest::TearDown();
    }

    int now() { return mainframe().clock().now(); }

    std::optional<FrameManager> manager;
    // Both frames go with the fixture, after TearDown. The journal is inherited, so it is
    // destroyed later than they are.
    SharedPtr<TestFrame> a;
    SharedPtr<TestFrame> b;
};

TEST_F(FrameTest, FadesAreCurvesOfColourOverSeconds)
{
    // The arguments are milliseconds and the curve runs in seconds: 500 and 500 put the keys at 0,
    // 0.5 and 1.0. White leaves the old screen as it is, opaque black hides it, and zero alpha
    // shows the new one.
    const FrameFade even = FrameFade::black_fade(500, 500);
    EXPECT_EQ(even.colors.key_count(), 3u);
    EXPECT_TRUE(even.block_input);
    EXPECT_FALSE(even.replace);
    EXPECT_EQ(even.colors.value(0.0f), Color(1, 1, 1, 1));
    EXPECT_EQ(even.colors.value(0.5f), Color(0, 0, 0, 1));
    EXPECT_EQ(even.colors.value(1.0f), Color(0, 0, 0, 0));

    // The keys at 0 s collapse into black.
    const FrameFade in_only = FrameFade::black_fade(0, 500);
    EXPECT_EQ(in_only.colors.key_count(), 2u);
    EXPECT_EQ(in_only.colors.value(0.0f), Color(0, 0, 0, 1));
    EXPECT_EQ(in_only.colors.end_time(), 0.5f);
    // The end key replaces the black one: darkening and fading together.
    const FrameFade out_only = FrameFade::black_fade(500, 0);
    EXPECT_EQ(out_only.colors.key_count(), 2u);
    EXPECT_EQ(out_only.colors.value(0.5f), Color(0, 0, 0, 0));
    // Halfway from opaque white to transparent black, so all four channels are at 0.5.
    EXPECT_EQ(out_only.colors.value(0.25f), Color(0.5f, 0.5f, 0.5f, 0.5f));

    // An odd total is split into two halves of 500 ms and the spare millisecond is dropped, so the
    // curve ends where the even one does.
    FrameFade odd = FrameFade::black_fade_even(1001);
    EXPECT_EQ(odd.colors.end_time(), even.colors.end_time());
    EXPECT_EQ(odd.colors.value(0.5f), Color(0, 0, 0, 1));

    EXPECT_TRUE(FrameFade::black_fade(0, 0).empty());
    EXPECT_TRUE(FrameFade::cross_fade(0).empty());
    const FrameFade cross = FrameFade::cross_fade(300);
    EXPECT_EQ(cross.colors.value(0.3f), Color(1, 1, 1, 0));
    EXPECT_TRUE(FrameFade().set_replace().replace);
    // The setters return the fade, so they can be chained onto a temporary. By default a fade
    // blocks input and does not replace a running one.
    EXPECT_FALSE(FrameFade().clear_block_input().block_input);
}

TEST_F(FrameTest, PushingCoversTheTopAndPoppingUncoversIt)
{
    manager->push(FrameFade(), a);
    journal.clear();
    manager->push(FrameFade(), b);
    // The old top is told everything while it is still the top, and is hidden before the new frame
    // is attached. The new one gets its size before its activation.
    EXPECT_EQ(journal,
              (Journal{"A covered", "A deactivate top", "A hidden", "B attach", "B resized", "B activate top"}));
    EXPECT_EQ(b->manager(), &*manager);
    EXPECT_TRUE(b->is_top());
    EXPECT_EQ(manager->top(), b.get());
    EXPECT_EQ(manager->bottom(), a.get());
    EXPECT_EQ(manager->above(a.get()), b.get());
    EXPECT_EQ(manager->above(b.get()), nullptr);
    EXPECT_FALSE(a->visible());

    journal.clear();
    manager->pop(nullptr, FrameFade());
    // B no longer counts as the top when it is told.
    EXPECT_EQ(journal, (Journal{"B deactivate", "B detach", "A shown", "A activate top", "A uncovered"}));
    EXPECT_FALSE(manager->contains(b.get()));
    EXPECT_FALSE(b->is_attached());
    // A popped frame keeps its manager pointer, so manager() does not tell whether a frame is
    // stacked; contains() and is_attached() do.
    EXPECT_EQ(b->manager(), &*manager);
    EXPECT_TRUE(a->visible());
}

TEST_F(FrameTest, StackedFramesFollowTheManagersSizeCoveredOrNot)
{
    attach("sized { frame : control { sx 0\n sy 0\n sx_snap relative\n sy_snap relative\n music empty } }\n");
    const SharedPtr<TestFrame> low(new TestFrame(journal, "low", CIIndependent(SkinPath("sized.frame"))));
    const SharedPtr<TestFrame> high(new TestFrame(journal, "high", CIIndependent(SkinPath("sized.frame"))));
    manager->push(FrameFade(), low);
    manager->push(FrameFade(), high);
    EXPECT_EQ(high->size(), manager->size());

    // The manager shrinks with its parent: the top frame and the covered one take the new size.
    const Vector2<int> before = manager->size();
    // With relative snapping the size is an offset from the parent's, so -100 and -50 make the
    // manager that much smaller than the parent.
    manager->set_size({-100, -50});
    ASSERT_EQ(manager->size(), before - Vector2<int>(100, 50));
    EXPECT_EQ(high->size(), manager->size());
    // The covered frame is hidden, yet it is resized at once and not when it is uncovered.
    EXPECT_EQ(low->size(), manager->size());
    manager->pop(nullptr, FrameFade());
    manager->pop(nullptr, FrameFade());
}

TEST_F(FrameTest, PoppingAnEmptyStackLogsAndStillStartsItsFade)
{
    LogCapture errors("error");
    // No frame changes here, but the fade is still taken up, so the pushes below happen while it
    // runs.
    manager->pop(nullptr, FrameFade::black_fade(100, 100));
    EXPECT_TRUE(errors.contains("Frames stack empty."));
    EXPECT_TRUE(manager->is_fading());

    // Popping down to a frame that is not stacked empties the stack.
    manager->push(FrameFade(), a);
    manager->push(FrameFade(), b);
    TestFrame stranger(journal, "C");
    // The target is only looked for in the stack. As it is not found, both frames are popped, so a
    // stale pointer here clears everything.
    manager->pop(&stranger, FrameFade());
    EXPECT_EQ(manager->frame_count(), 0u);
    EXPECT_FALSE(a->is_attached());

    // Down to a frame: it goes, the one below stays.
    manager->push(FrameFade(), a);
    manager->push(FrameFade(), b);
    SharedPtr<TestFrame> c(new TestFrame(journal, "C"));
    manager->push(FrameFade(), c);
    // The target is included: from A, B, C both C and B go, and A becomes the top again.
    manager->pop(b.get(), FrameFade());
    EXPECT_EQ(manager->top(), a.get());
    EXPECT_TRUE(a->visible());
}

TEST_F(FrameTest, APoppedFrameDiesWithItsLastHolder)
{
    journal.clear();
    manager->push(FrameFade(), a);
    WeakPtr<TestFrame> weak(a);
    // From here the stack is the only holder. The frame must survive this line and die inside
    // pop(), not at some later drawing.
    a = nullptr;
    EXPECT_FALSE(weak.expired());
    manager->pop(nullptr, FrameFade());
    EXPECT_TRUE(weak.expired());
}

TEST_F(FrameTest, AModalFrameRunsTheLoopUntilItPopsItself)
{
    // Scheduled before the push, because push_modal() does not return until the frame is gone.
    mainframe().add_task([this] { manager->pop(a.get(), FrameFade()); }, 0, 100, Mainframe::run_once);
    const int start = now();
    manager->push_modal(FrameFade(), a);
    EXPECT_FALSE(manager->contains(a.get()));
    // The task is due after 100 ms, so an earlier return would mean that the loop was left too
    // soon.
    EXPECT_GE(now() - start, 100);
}

TEST_F(FrameTest, AModalFrameIsPoppedWhenTheMainframeStopsOrATaskThrows)
{
    // Nobody pops the frame here. The loop ends after 50 ms, in the middle of a 200 ms fade, and
    // push_modal() has to take the frame off itself.
    mainframe().add_task([] { Mainframe::instance()->stop(); }, 0, 50, Mainframe::run_once);
    manager->push_modal(FrameFade::black_fade(100, 100), a);
    EXPECT_FALSE(manager->contains(a.get()));
    EXPECT_FALSE(a->is_attached());
}

TEST_F(FrameTest, AnErrorInsideAModalFramePopsItAndPassesOn)
{
    mainframe().add_task([] { throw std::runtime_error("broken"); }, 0, 50, Mainframe::run_once);
    // The exception leaves the loop through push_modal(), which pops the frame on the way;
    // otherwise the stack would keep a frame whose caller has already gone.
    EXPECT_THROW(manager->push_modal(FrameFade(), a), std::runtime_error);
    EXPECT_FALSE(manager->contains(a.get()));
    EXPECT_FALSE(a->is_attached());
}

TEST_F(FrameTest, TheMusicKeyMakesTheRequest)
{
    TestFrame plain(journal, "plain", CIIndependent(SkinPath("frames.plain")));
    // The word "empty" gives no valid request, whereas a file name gives one with full volume.
    EXPECT_FALSE(plain.music().valid);
    TestFrame tuned(journal, "tuned", CIIndependent(SkinPath("frames.tuned")));
    EXPECT_TRUE(tuned.music().valid);
    EXPECT_EQ(tuned.music().request.position_ms, -2);
    EXPECT_EQ(tuned.music().request.track.name().str(), "m1.wav");
    EXPECT_EQ(tuned.music().request.volume, 1.0f);
}

// ---- fades on the recording device --------------------------------------------------------

class FrameFadeTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The manager is taken down before the switch to the recording device and made again
        // afterwards on what root() then returns.
        manager.reset();
        draw_on_recording();
        manager.emplace(CIIndependent(SkinPath("frames.manager")));
        root().attach(&*manager);
        // One drawing up front, so that a screen exists before the first fade takes its snapshot.
        ui->draw();
    }

    // Draws a frame; the colour of the snapshot drawn over it, if any (the only textured draw).
    std::optional<u32> overlay()
    {
        // The records of earlier drawings are dropped; otherwise an old overlay would be taken for
        // a current one.
        device().clear_draws();
        ui->draw();
        std::optional<u32> colour;
        for (const gfx::DrawRecord& d : device().draws())
            if (d.textures[0] && !d.vertices.empty())
                colour = d.vertices[0].color;
        return colour;
    }
    // The overlay at the time since the fade's start.
    std::optional<u32> overlay_at(int ms)
    {
        // The time is set from the fade's start and not added up, so each check stands for a fixed
        // point of the curve.
        clock_->set(m_start + ms);
        return overlay();
    }
    void start(const FrameFade& fade)
    {
        // Read before the push; the fake clock stands still in between, so this is also the moment
        // the fade begins.
        m_start = now();
        manager->push(fade, a);
    }
    // Input is blocked by disabling the manager itself, and the frames in it then report that they
    // are not enabled.
    bool blocked() const { return (manager->flags() & Control::f_disabled) != 0; }

    int m_start = 0;
};

TEST_F(FrameFadeTest, ABlackFadeDarkensTheOldScreenThenLiftsTheVeil)
{
    start(FrameFade::black_fade(500, 500));
    ASSERT_TRUE(manager->snapshot());
    EXPECT_TRUE(blocked());
    EXPECT_FALSE(a->enabled());
    EXPECT_EQ(overlay_at(0), 0xFFFFFFFFu);
    // Halfway from white to black: 0.5 * 255 = 127.5, cut down to 7F, with alpha still full.
    EXPECT_EQ(overlay_at(250), 0xFF7F7F7Fu);
    EXPECT_EQ(overlay_at(500), 0xFF000000u);
    EXPECT_EQ(overlay_at(750), 0x7F000000u);
    // One millisecond before the end alpha is 0.002, which rounds down to 0. The overlay is
    // invisible but still drawn, and input stays blocked until 1000 ms.
    EXPECT_EQ(overlay_at(999), 0x00000000u);
    EXPECT_TRUE(blocked());
    EXPECT_EQ(overlay_at(1000), std::nullopt);
    EXPECT_FALSE(blocked());
    EXPECT_FALSE(manager->is_fading());
    EXPECT_TRUE(a->enabled());
}

TEST_F(FrameFadeTest, OneSidedFadesStartBlackOrDarkenAndFadeTogether)
{
    start(FrameFade::black_fade(0, 500));
    EXPECT_EQ(overlay_at(0), 0xFF000000u);
    EXPECT_EQ(overlay_at(250), 0x7F000000u);
    EXPECT_EQ(overlay_at(500), std::nullopt);

    // start() pushes the same frame again, so it has to leave the stack first.
    manager->pop(nullptr, FrameFade());
    start(FrameFade::black_fade(500, 0));
    EXPECT_EQ(overlay_at(0), 0xFFFFFFFFu);
    // Colour and alpha fall together here, so alpha is 7F as well; in the two-sided fade it is
    // still FF at this point.
    EXPECT_EQ(overlay_at(250), 0x7F7F7F7Fu);
    EXPECT_EQ(overlay_at(500), std::nullopt);
}

TEST_F(FrameFadeTest, AnEmptyFadeSwitchesAtOnce)
{
    start(FrameFade::cross_fade(0));
    // An empty fade never starts: no snapshot is taken and input is not blocked for even one
    // drawing.
    EXPECT_FALSE(manager->is_fading());
    EXPECT_FALSE(manager->snapshot());
    EXPECT_FALSE(blocked());
    EXPECT_EQ(overlay(), std::nullopt);

    // A fade that does not block leaves the frames enabled while it runs.
    manager->pop(nullptr, FrameFade::cross_fade(200).clear_block_input());
    EXPECT_TRUE(manager->is_fading());
    EXPECT_FALSE(blocked());
}

TEST_F(FrameFadeTest, APushDuringAFadeKeepsItUnlessTheNewOneReplaces)
{
    start(FrameFade::black_fade(500, 500));
    const SharedPtr<Texture> first = manager->snapshot();
    clock_->set(m_start + 300);
    // The frame is pushed all the same, only its fade is ignored: the snapshot stays and the curve
    // still ends at 1.0 s, not at 0.1 s.
    manager->push(FrameFade::cross_fade(100), b);
    EXPECT_EQ(manager->snapshot(), first);
    EXPECT_EQ(manager->fade().colors.end_time(), 1.0f);
    EXPECT_EQ(overlay_at(500), 0xFF000000u);

    manager->pop(nullptr, FrameFade::cross_fade(100).set_replace());
    EXPECT_NE(manager->snapshot(), first);
    EXPECT_EQ(manager->fade().colors.end_time(), 0.1f);
    // The replacing fade began at 500 ms, where the clock stood at the pop. 50 of its 100 ms have
    // passed, so white is at half alpha.
    EXPECT_EQ(overlay_at(550), 0x7FFFFFFFu);
}

TEST_F(FrameFadeTest, AFailedSnapshotEndsTheFadeAtTheNextDrawing)
{
    // Makes the copy of the screen fail, so the fade starts without a snapshot.
    device().fail_next(gfx::Call::copy_rects);
    start(FrameFade::black_fade(500, 500));
    EXPECT_FALSE(manager->snapshot());
    // The failure is not noticed at the push: input is blocked until the next drawing ends the
    // fade.
    EXPECT_TRUE(blocked());
    EXPECT_EQ(overlay_at(10), std::nullopt);
    EXPECT_FALSE(manager->is_fading());
    EXPECT_FALSE(blocked());
}

TEST_F(FrameFadeTest, WaitFadeRunsTheLoopUntilTheFadeEnds)
{
    start(FrameFade::black_fade(100, 100));
    manager->wait_fade();
    EXPECT_FALSE(manager->is_fading());
    // The two parts last 100 ms each, so the wait cannot be shorter than 200 ms.
    EXPECT_GE(now() - m_start, 200);
}

// ---- music --------------------------------------------------------------------------------

class FrameMusicTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Audio::init_params() = audio::InitParams{};
        // The parameters are set before the service starts below, so the tests need no sound
        // device.
        Audio::init_params().output = audio::OutputKind::null;
        for (const char* name : {"m0.wav", "m1.wav", "m2.wav"})
            write_file(name, audio::test::make_wav(22050, 1, 16, audio::test::constant(22050, 1, 1000)));
        attach("audio { name audio }\n");
        Audio::start_service(SkinPath("audio"));
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        // The parameters are static and would carry the null output over into tests that run later
        // in the same process.
        Audio::init_params() = audio::InitParams{};
    }

    static MusicRequest request(const char* name)
    {
        MusicRequest r;
        r.track = ResHandle<Sample>(name, 1);
        r.position_ms = -2;
        return r;
    }
    // Names the track that has been chosen, not the one still heard: during a fade-out the current
    // track is the old one and the next one is already decided. The tests can so check a switch
    // without running the loop.
    static std::string playing()
    {
        const MusicRequest& next = Audio::instance()->next_music();
        const MusicRequest& current = Audio::instance()->current_music();
        const MusicRequest& r = Audio::instance()->fade_state() == Audio::fading_out ? next : current;
        return r.track.name().str();
    }

    Audio& audio() { return *Audio::instance(); }

    void write_file(const std::string& name, const audio::test::Bytes& bytes)
    {
        std::ofstream out(dir.path() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(FrameMusicTest, TheTopmostMusicPlaysAndTheEarlierMusicComesBack)
{
    audio().play_music(ResHandle<Sample>("m0.wav", 1), FadeTimes{});
    a->set_music(request("m1.wav"));
    manager->push(FrameFade(), a);
    EXPECT_EQ(playing(), "m1.wav");
    EXPECT_TRUE(manager->saved_music().valid);
    EXPECT_EQ(manager->saved_music().request.track.name().str(), "m0.wav");

    manager->push(FrameFade(), b);
    // The new top has no music of its own, so that of the frame below it goes on.
    EXPECT_EQ(playing(), "m1.wav");

    manager->pop(a.get(), FrameFade());
    EXPECT_EQ(manager->frame_count(), 0u);
    EXPECT_EQ(playing(), "m0.wav");
    // Going back to the earlier music does not clear the saved request.
    EXPECT_TRUE(manager->saved_music().valid);
}

TEST_F(FrameMusicTest, AnEmptyMusicNeverChangesIt)
{
    audio().play_music(ResHandle<Sample>("m0.wav", 1), FadeTimes{});
    SharedPtr<TestFrame> plain(new TestFrame(journal, "plain", CIIndependent(SkinPath("frames.plain"))));
    manager->push(FrameFade(), plain);
    manager->push(FrameFade(), a);
    manager->pop(nullptr, FrameFade());
    EXPECT_EQ(playing(), "m0.wav");
    // Neither frame asks for music, so nothing was replaced and nothing had to be saved.
    EXPECT_FALSE(manager->saved_music().valid);
}

TEST_F(FrameMusicTest, ASwitchDuringAFadeCrossesWithIt)
{
    audio().play_music(ResHandle<Sample>("m0.wav", 1), FadeTimes{});
    a->set_music(request("m1.wav"));
    manager->push(FrameFade::black_fade(500, 500), a);
    EXPECT_EQ(audio().fade_state(), Audio::fading_out);
    EXPECT_EQ(audio().next_music().track.name().str(), "m1.wav");
    const int start = now();
    // Half way out, then the new track fades in over the other half.
    mainframe().run_while([&] { return now() - start < 250; });
    EXPECT_EQ(audio().fade_state(), Audio::fading_out);
    // 250 of the 500 ms of fading out have passed. The tolerance of 0.03 equals 15 ms on this
    // ramp, which leaves room for the loop's steps.
    EXPECT_NEAR(audio().music_volume(), 0.5f, 0.03f);
    mainframe().run_while([&] { return now() - start < 750; });
    // At 750 ms the new track is halfway through its own 500 ms, so the volume is again 0.5, this
    // time rising.
    EXPECT_EQ(audio().fade_state(), Audio::fading_in);
    EXPECT_NEAR(audio().music_volume(), 0.5f, 0.03f);
    mainframe().run_while([&] { return audio().fade_state() != Audio::idle; });
    // Out and in together take as long as the picture's fade, 500 + 500 ms.
    EXPECT_NEAR(now() - start, 1000, 20);

    // The same request again changes nothing.
    a->set_music(request("m1.wav"));
    // The frame is still the top and its track is already playing, so no new fade may start.
    EXPECT_EQ(audio().fade_state(), Audio::idle);
}

} // namespace
} // namespace tev::test
