#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/render/dxartist.h"
#include "engine/render/dxdraw.h"
#include "engine/render/texture.h"
#include "engine/sprites/framesprite.h"
#include "engine/sprites/sprite.h"
#include "engine/ui/controliniter.h"
#include "engine/ui/dialog.h"
#include "engine/ui/framemanager.h"
#include "engine/ui/framepacer.h"
#include "tests/engine/render/probeartist.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// Notes where it is drawn, in which alpha, with which state word.
class PenSprite : public Sprite {
public:
    void draw_self(Artist& artist) override
    {
        at.push_back(artist.transform().transform_point({0, 0}));
        alpha.push_back(artist.global_color().a);
    }
    std::vector<Vector2<float>> at;
    std::vector<float> alpha;
};

// The UI drawing on an artist that notes what it is asked; the window's format is 640 × 480.
class DrawTaskTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        start_ui(&artist);
        // What each frame draws, also when it matches the last.
        ui->set_present_every_frame(true);
        artist.screen = {0, 0, 640, 480};
    }

    // One frame; the journal and batches of that frame only.
    void frame()
    {
        artist.journal.clear();
        artist.batches.clear();
        ui->draw();
    }

    // The horizontal extent {left, right} of each untextured batch's vertices.
    std::vector<std::pair<float, float>> bars() const
    {
        std::vector<std::pair<float, float>> out;
        for (const ProbeArtist::Batch& b : artist.batches) {
            for (std::size_t i = 0; i + 3 < b.vertices.size(); i += 4) {
                float lo = b.vertices[i].x, hi = lo;
                for (std::size_t j = i; j < i + 4; ++j) {
                    lo = std::min(lo, b.vertices[j].x);
                    hi = std::max(hi, b.vertices[j].x);
                }
                out.push_back({lo, hi});
            }
        }
        return out;
    }

    int scissors() const { return int(std::count(artist.journal.begin(), artist.journal.end(), "bind_scissor")); }

    ProbeArtist artist;
};

TEST_F(DrawTaskTest, FirstFrameClearsThenAFittingPictureDrawsNoBars)
{
    frame();
    EXPECT_THAT(artist.journal, Contains("clear"));
    EXPECT_EQ(scissors(), 3) << "the frame's own, the format's and back";
    frame();
    EXPECT_THAT(artist.journal, Not(Contains("clear")));
    EXPECT_TRUE(bars().empty());
}

TEST_F(DrawTaskTest, WithoutFormatEveryFrameClearsWithoutScissor)
{
    window->set_format(Window::no_format);
    for (int i = 0; i < 2; ++i) {
        frame();
        EXPECT_THAT(artist.journal, Contains("clear"));
        EXPECT_EQ(scissors(), 1) << "only the frame's own";
    }
}

// A client 800 wide showing the 640-wide picture centred: 80 uncovered on each side.
TEST_F(DrawTaskTest, WiderClientGetsALeftAndARightBar)
{
    frame();
    artist.screen = {-80, 0, 800, 480};
    frame();
    EXPECT_THAT(artist.journal, Not(Contains("clear")));
    EXPECT_THAT(bars(), ElementsAre(std::make_pair(-82.0f, 2.0f), std::make_pair(638.0f, 722.0f)));
}

// Under everything the frame manager lays black, so that a frame never shows the screen drawn
// before where it draws nothing; a dialog with a backdrop shades the whole window behind it and
// fills its body, inset, under its own picture.
TEST_F(DrawTaskTest, FramesStandOnBlackAndADialogShadesTheWindowBehindIt)
{
    attach("shaded : control { exclusive false\n backdrop \"(0,0,0,0.5)\"\n body \"(0.2,0.2,0.4,1)\"\n body_inset 6 }\n"
           "plain : control { exclusive false }\n");
    FrameManager frames;
    frames.set_size({640, 480});
    Dialog shaded(CIIndependent(SkinPath("shaded")));
    shaded.set_position({50, 40});
    shaded.set_size({200, 100});
    Dialog plain(CIIndependent(SkinPath("plain")));
    plain.set_size({100, 100});
    root().attach(&frames);
    root().attach(&shaded);
    root().attach(&plain);
    frame();
    frame();
    EXPECT_THAT(bars(), ElementsAre(std::make_pair(0.0f, 640.0f), std::make_pair(0.0f, 640.0f),
                                    std::make_pair(56.0f, 244.0f)));
    root().detach(&plain);
    root().detach(&shaded);
    root().detach(&frames);
}

TEST_F(DrawTaskTest, HiddenWindowOrNoSceneSkipsTheFrame)
{
    window->show(false);
    frame();
    EXPECT_TRUE(artist.journal.empty());
    window->show(true);
    artist.frame_ok = false;
    frame();
    EXPECT_THAT(artist.journal, Not(Contains("end_frame")));
}

TEST_F(DrawTaskTest, ControlSpriteAtItsPlaceAndTheSoftwareCursorAtTheMouse)
{
    Probe panel(journal, "panel");
    panel.place(100, 50, 200, 100);
    panel.set_color(Color(1, 1, 1, 0.25f));
    SharedPtr<PenSprite> look(new PenSprite), pointer(new PenSprite);
    // A cursor sprite keeps its own state: the layer has none to give.
    pointer->set_inherit_bits(IF_STATE, 0);
    panel.set_sprite(SharedPtr<Sprite>(look));
    UICursor cursor;
    cursor.software = pointer;
    panel.set_cursor(cursor);
    root().attach(&panel);
    ui->on_mouse_move({150, 70});
    frame();
    ASSERT_EQ(look->at.size(), 1u);
    EXPECT_EQ(look->at[0], (Vector2<float>{100, 50}));
    EXPECT_FLOAT_EQ(look->alpha[0], 0.25f);
    ASSERT_EQ(pointer->at.size(), 1u) << "the cursor is drawn in the layer";
    EXPECT_EQ(pointer->position(), (Vector2<float>{150, 70}));
    EXPECT_EQ(pointer->state() & 15u, unsigned(Control::vf_pointed));

    ui->set_hw_cursor(true);
    frame();
    EXPECT_EQ(pointer->visibility(), Sprite::hidden) << "hardware cursors hide the sprite";
    root().detach(&panel);
}

// The draw task on the renderer's own artist, run by the scheduler into the recording device.
TEST_F(UiTest, DrawTaskRunsOnTheRecordingDevice)
{
    draw_on_recording();
    Probe panel(journal, "panel");
    panel.place(10, 12, 20, 20);
    SharedPtr<FrameSprite> look(new FrameSprite);
    look->set_solid();
    look->set_inherit_bits(IF_ALL, IF_RECT | IF_STATE | IF_DATA);
    panel.set_sprite(SharedPtr<Sprite>(look));
    root().attach(&panel);
    device().clear_calls();
    for (int i = 0; i < 4; ++i)
        Mainframe::instance()->step();
    const auto& calls = device().calls();
    EXPECT_GE(std::count_if(calls.begin(), calls.end(), [](const gfx::RecCall& c) { return c.call == gfx::Call::present; }),
              1);
    bool found = false;
    for (const gfx::DrawRecord& d : device().draws()) {
        for (const gfx::DeviceVertex& v : d.primitive_vertices())
            found = found || (std::fabs(v.x - 10.0f) < 1.0f && std::fabs(v.y - 12.0f) < 1.0f);
    }
    EXPECT_TRUE(found) << "the panel's corner reached the device";
}

// Kept frames on the recording device: a screen where nothing changes is neither drawn nor
// presented, and whatever changes it (or loses the window's pixels) is presented in the next frame.
class KeptFrameTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        draw_on_recording();
        panel.place(10, 12, 20, 20);
        look = SharedPtr<FrameSprite>(new FrameSprite);
        look->set_solid();
        look->set_inherit_bits(IF_ALL, IF_RECT | IF_STATE | IF_DATA);
        panel.set_sprite(SharedPtr<Sprite>(look));
        root().attach(&panel);
        quiet(500);
    }
    void TearDown() override
    {
        root().detach(&panel);
        UiTest::TearDown();
    }

    // The draw task over the milliseconds of the fake clock.
    void quiet(int ms)
    {
        const int start = clock_->now();
        while (clock_->now() - start < ms)
            Mainframe::instance()->step();
    }
    // One frame: whether it was presented (its draws reached the device).
    bool frame()
    {
        const u64 presents = device().present_count();
        device().clear_calls();
        device().clear_draws();
        ui->draw();
        const bool presented = device().present_count() == presents + 1;
        if (!presented)
            EXPECT_TRUE(device().draws().empty());
        EXPECT_EQ(presented, ui->screen()->presented());
        return presented;
    }
    bool drawn_at(float x, float y)
    {
        for (const gfx::DrawRecord& d : device().draws())
            for (const gfx::DeviceVertex& v : d.primitive_vertices())
                if (std::fabs(v.x - x) < 1.0f && std::fabs(v.y - y) < 1.0f)
                    return true;
        return false;
    }

    Probe panel{journal, "panel"};
    SharedPtr<FrameSprite> look;
};

TEST_F(KeptFrameTest, AQuietScreenIsNotPresentedAndASpriteMovedAfterItIsPresentedNextFrame)
{
    const u64 presents = device().present_count();
    const u64 skipped = ui->screen()->skipped_frames();
    int unchanged = 0;
    sign_instant(ui->m_unchanged, this, [&unchanged] { ++unchanged; });
    quiet(1000);
    EXPECT_EQ(device().present_count(), presents) << "nothing moved";
    EXPECT_GE(ui->screen()->skipped_frames() - skipped, 50u);
    EXPECT_EQ(u64(unchanged), ui->screen()->skipped_frames() - skipped);
    ui->m_unchanged.disconnect_owner(this);

    look->set_position(Vector2<float>(5, 5));
    ASSERT_TRUE(frame());
    EXPECT_TRUE(drawn_at(15, 17)) << "the moved sprite's corner reached the device";
    EXPECT_FALSE(frame()) << "and stands still again";
}

// Each change after a quiet stretch presents the next frame, and only that one.
TEST_F(KeptFrameTest, EveryKindOfChangePresentsTheNextFrame)
{
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"sprite moved", [&] { look->set_position(Vector2<float>(3, 0)); }},
        {"sprite faded", [&] { look->set_color(Color(1, 1, 1, 0.5f)); }},
        {"control hidden", [&] { panel.set_flags(Control::f_hidden, Control::f_hidden); }},
        {"control shown", [&] { panel.set_flags(0u, Control::f_hidden); }},
        {"texture written", [] { Texture::note_pixel_change(); }},
        {"window exposed", [&] { window->expose_signal.emit(); }},
        {"window resized", [&] { ui->on_resize(); }},
        {"device reset", [&] { static_cast<DXArtist*>(ui->screen())->create_device_objects(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(frame());
        c.change();
        EXPECT_TRUE(frame());
        EXPECT_FALSE(frame());
    }
}

TEST(FramePacer, KeepsThePeriodOnAverageAndStartsAfreshAfterAPauseOrAClockThatWentBack)
{
    FramePacer pacer;
    EXPECT_TRUE(pacer.due(1000, 0.0f)) << "period 0: every frame";
    EXPECT_TRUE(pacer.due(1000, 0.0f));
    // Ticks of 10 ms at 60 Hz: three frames in every 50 ms.
    std::vector<int> drawn;
    for (int t = 0; t <= 100; t += 10)
        if (pacer.due(t, 1000.0f / 60.0f))
            drawn.push_back(t);
    EXPECT_THAT(drawn, ElementsAre(0, 20, 40, 50, 70, 90, 100));
    // After a pause the count starts afresh at 200; the frame due at 250 runs 10 ms late, and the
    // next may follow it by half a period, not sooner.
    const float p = 1000.0f / 60.0f;
    EXPECT_TRUE(pacer.due(200, p));
    EXPECT_FALSE(pacer.due(208, p));
    EXPECT_TRUE(pacer.due(217, p));
    EXPECT_TRUE(pacer.due(234, p));
    EXPECT_TRUE(pacer.due(260, p));
    EXPECT_FALSE(pacer.due(267, p));
    EXPECT_TRUE(pacer.due(269, p));
    EXPECT_TRUE(pacer.due(100, p)) << "the clock went back";
    EXPECT_FALSE(pacer.due(110, p));
}

// One second of the draw task every 10 ms on the fake clock: where the device gives vertical
// sync the task presents every time; where it gives none, at most at the desktop's refresh rate
// (60 Hz when it reports none).
TEST_F(UiTest, DrawTaskKeepsToTheDisplayRateWhereTheDeviceGivesNoVerticalSync)
{
    struct Case {
        const char* name;
        bool sync_given;
        u32 refresh;
        int presents;
    };
    const Case cases[] = {
        {"sync given", true, 60, 100},
        {"no sync, 50 Hz", false, 50, 50},
        {"no sync, 75 Hz", false, 75, 75},
        {"no sync, refresh unknown", false, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adapter.vertical_sync = c.sync_given;
        adapter.desktop.refresh_rate = c.refresh;
        draw_on_recording();
        // A screen that animates keeps every frame.
        ui->set_present_every_frame(true);
        const int start = clock_->now();
        while (clock_->now() - start < 10)
            Mainframe::instance()->step();
        const u64 before = device().present_count();
        while (clock_->now() - start < 1010)
            Mainframe::instance()->step();
        const int presents = int(device().present_count() - before);
        EXPECT_LE(presents, c.presents);
        EXPECT_GE(presents, c.presents - 1);
        Mainframe::instance()->unregister_service(ui);
        ui = SharedPtr<TestUI>();
        DXDraw::stop_service();
    }
}

} // namespace
} // namespace tev::test
