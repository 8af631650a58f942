#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/mainframe.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

const Color white(1, 1, 1, 1);
const Color clear_white(1, 1, 1, 0);

// A control on the root; the UI's timers are ticked by hand on the fake clock, which stands where
// the UI last ticked, so a timer made now starts at 0.
class FadeTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        box.place(10, 10, 50, 50);
        root().attach(&box);
    }

    // The clock moves on and the timers task runs once.
    void tick_after(int ms)
    {
        clock_->advance(ms);
        ui->tick_timers();
    }

    // No fade writes the colour any more: one set now stays through a tick.
    void expect_ended()
    {
        const Color mark(0.25f, 0.5f, 0.75f, 1);
        box.set_color(mark);
        tick_after(10);
        EXPECT_EQ(box.color(), mark);
    }

    Probe box{journal, "box"};
};

TEST_F(FadeTest, WhiteToClearWhiteEasesOutAndEndsExactly)
{
    box.fade_color(white, clear_white, 1000, false);
    EXPECT_EQ(box.color(), white) << "the start colour at once";
    tick_after(500);
    EXPECT_NEAR(box.color().a, 1.0f - std::sin(3.14159265f / 4), 1e-6f);
    EXPECT_EQ(box.color().r, 1.0f);
    tick_after(499);
    EXPECT_GT(box.color().a, 0.0f);
    tick_after(1);
    EXPECT_EQ(box.color(), clear_white);
    expect_ended();
}

TEST_F(FadeTest, NoDurationSetsTheEndColourAtTheFirstStep)
{
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    box.fade_color(red, blue, 0, false);
    EXPECT_EQ(box.color(), red);
    tick_after(0);
    EXPECT_EQ(box.color(), blue);
    expect_ended();
}

TEST_F(FadeTest, DetachedControlKeepsItsColour)
{
    Probe loose(journal, "loose");
    const Color grey(0.5f, 0.5f, 0.5f, 1);
    loose.set_color(grey);
    LogCapture errors("error");
    loose.fade_color(white, clear_white, 100, false);
    EXPECT_EQ(loose.color(), grey);
    EXPECT_EQ(errors.text(), "");

    box.fade_color(white, clear_white, 1000, false);
    tick_after(500);
    const Color reached = box.color();
    root().detach(&box);
    tick_after(500);
    EXPECT_EQ(box.color(), reached);
}

// Both fades write at every tick, the later one last; once it has ended the earlier one shows.
TEST_F(FadeTest, TwoFadesBothWriteTheLaterOneLast)
{
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    box.fade_color(white, red, 1000, false);
    box.fade_color(white, blue, 200, false);
    const float k = std::sin(3.14159265f / 4);
    tick_after(100);
    EXPECT_NEAR(box.color().r, 1.0f - k, 1e-6f) << "the later fade's value";
    EXPECT_EQ(box.color().b, 1.0f);
    tick_after(100);
    EXPECT_EQ(box.color(), blue) << "the later fade ends last in its tick";
    tick_after(300);
    EXPECT_NEAR(box.color().r, 1.0f, 1e-6f);
    EXPECT_NEAR(box.color().b, 1.0f - k, 1e-6f) << "the earlier fade's value";
}

TEST_F(FadeTest, WaitingFadeRunsTheLoopForItsDuration)
{
    int others = 0;
    mainframe().add_task([&] { ++others; }, 0, 25, Mainframe::periodic);
    const int start = clock_->now();
    box.fade_color(white, clear_white, 300, true);
    EXPECT_GE(clock_->now() - start, 300);
    EXPECT_GE(others, 10);
    EXPECT_LT(box.color().a, 0.01f);
}

TEST_F(FadeTest, TimersNeedAUi)
{
    Probe loose(journal, "loose");
    int calls = 0;
    LogCapture errors("error");
    loose.create_timer(0, [&](int) { return ++calls, true; });
    EXPECT_TRUE(errors.contains("Unattached controls cannot create timers."));
    tick_after(10);
    EXPECT_EQ(calls, 0);
}

struct MoveCase {
    int duration;
    int elapsed;
    Vector2<int> at;
    bool goes_on;
};

// From (0, 0) to (100, -50): k = sin(sqrt(t) * pi / 2), truncated toward zero.
TEST_F(FadeTest, MoveStepEasesAndEndsAtItsTarget)
{
    const MoveCase cases[] = {
        {100, 0, {0, 0}, true},
        {100, 25, {70, -35}, true},
        {100, 100, {100, -50}, true},
        {100, 101, {100, -50}, false},
        {0, 0, {100, -50}, false},
    };
    for (const MoveCase& c : cases) {
        box.set_position({0, 0});
        EXPECT_EQ(Control::move_step(box, {0, 0}, {100, -50}, c.duration, c.elapsed), c.goes_on)
            << c.duration << " " << c.elapsed;
        EXPECT_EQ((Vector2<int>{box.x(), box.y()}), c.at) << c.duration << " " << c.elapsed;
        EXPECT_EQ(box.position(), c.at) << "laid out";
    }
}

// The step moves the skin values: the snaps still apply.
TEST_F(FadeTest, MoveStepKeepsTheSnaps)
{
    box.m_x_snap = xs_right;
    Control::move_step(box, {0, 0}, {20, 0}, 0, 0);
    EXPECT_EQ(box.position().x, root().size().x - 50 - 20);
}

} // namespace
} // namespace tev::test
