/*
 * Feeds the UI mouse, key, character, wheel and timer input and checks which control hears it and
 * in what form. Most tests call the UI's handlers directly, while one goes through the window's
 * signals and has to step the scheduler before anything arrives. Controls write what they get into
 * the fixture's journal, which the tests clear before the part they measure. Time moves by
 * advancing the test clock, so the double-click and timer limits are hit to the millisecond. The
 * last two tests start the service itself, first with its prerequisites missing and then with the
 * program's own skin files.
 */
#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/res/res.h"
#include "engine/skin/skin.h"
#include "engine/window/profiles.h"
#include "tests/support/uitest.h"

namespace tev::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// A control that notes the keys, characters, moves and wheel it gets, and whether it handles them.
class Listener : public Probe {
public:
    using Probe::Probe;
    // The base handler still runs, but its result is dropped: consumes alone tells the UI whether
    // the key was handled, which lets a test decide where the walk over the listeners stops.
    bool on_button(Key key, KeyState state) override
    {
        note("key " + std::to_string(key) + " " + std::to_string(state));
        Probe::on_button(key, state);
        return consumes;
    }
    // The character is noted as its code point, so é appears as 233.
    bool on_char(char32_t c) override
    {
        note("char " + std::to_string(c));
        return consumes;
    }
    // The point is relative to the control: with the button at (100, 100), a move to (400, 300) is
    // noted as 300,200.
    void on_mouse_move(const Vector2<int>& p) override { note("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void on_wheel(int delta) override { note("wheel " + std::to_string(delta)); }
    bool consumes = false;
};

// Each test starts with the mouse already over the button, so a mouse key goes to it without a
// further move.
class InputTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        button.place(100, 100, 50, 50);
        root().attach(&button);
        ui->on_mouse_move({110, 110});
        // Removes the notes left by attaching the button and by the first move.
        journal.clear();
    }

    // The window's input is handled one scheduler step after the window message.
    void pump()
    {
        // The loop ends only when the task count has fallen to two, so another task that stays
        // registered would keep it running forever.
        while (Mainframe::instance()->task_count() > 2)
            Mainframe::instance()->step();
    }

    Listener button{journal, "button"};
};

// One pair of clicks on the same control: the pause between them, whether the mouse moves in that
// pause, and the state the second press should arrive with.
struct DoubleCase {
    int gap_ms;
    bool move_between;
    KeyState second;
};

TEST_F(InputTest, SecondPressWithinTheDoubleClickTimeDoubles)
{
    // The limit itself still counts: 400 ms gives a double click and 401 ms a plain press. A move
    // of a single pixel breaks the pair even at 300 ms.
    const DoubleCase cases[] = {
        {300, false, ks_double_click}, {300, true, ks_press}, {400, false, ks_double_click}, {401, false, ks_press}};
    for (const DoubleCase& k : cases) {
        journal.clear();
        // The case with a move leaves the mouse at (121, 120), so each round first puts it back.
        ui->on_mouse_move({120, 120});
        ui->on_key(key_mouse_left, ks_press);
        ui->on_key(key_mouse_left, ks_release);
        clock_->advance(k.gap_ms);
        if (k.move_between)
            ui->on_mouse_move({121, 120});
        // Leaves out the first click and the move, so the journal holds just the second press and
        // its release.
        journal.clear();
        ui->on_key(key_mouse_left, ks_press);
        ui->on_key(key_mouse_left, ks_release);
        EXPECT_THAT(journal, ElementsAre("button key 1 " + std::to_string(k.second), "button key 1 1"))
            << k.gap_ms << (k.move_between ? " with a move" : "");
        // Goes well past the limit, otherwise this round's last press could pair with the first
        // press of the next round.
        clock_->advance(1000);
    }
}

TEST_F(InputTest, ClicksArriveThroughTheWindowOneStepLaterWithThePressOnTheKeySignal)
{
    std::vector<int> states;
    // Instant handlers run inside emit, so states is filled in the order in which the UI passes
    // the keys on.
    sign_instant(ui->m_key, this, [&](Key, KeyState s) { states.push_back(s); });
    int clicks = 0;
    sign_instant(button.m_click, this, [&] { ++clicks; });
    for (int i = 0; i < 2; ++i) {
        window->key_signal.emit(key_mouse_left, ks_press);
        window->key_signal.emit(key_mouse_left, ks_release);
    }
    EXPECT_THAT(journal, IsEmpty()) << "nothing before the scheduler runs";
    pump();
    // The control gets the third event as 2, a double click, while the key signal reports the same
    // event as 0, a plain press.
    EXPECT_THAT(journal, ElementsAre("button key 1 0", "button key 1 1", "button key 1 2", "button key 1 1"));
    EXPECT_THAT(states, ElementsAre(0, 1, 0, 1)) << "the signal carries the state as the window gave it";
    // There are two pairs of press and release but one click, because the second pair came in as a
    // double click.
    EXPECT_EQ(clicks, 1);
    // The handler writes to a vector local to this test, so it is disconnected before that vector
    // is gone.
    ui->m_key.disconnect_owner(this);
}

TEST_F(InputTest, KeysWalkTheListenersFromTheTopPastHiddenOnes)
{
    Listener a(journal, "A"), b(journal, "B"), c(journal, "C");
    for (Listener* l : {&a, &b, &c}) {
        root().attach(l);
        l->add_key_listener();
    }
    b.hide();
    journal.clear();
    // C was attached and registered last and is asked first. As long as it consumes, neither the
    // key nor the character gets as far as A.
    c.consumes = true;
    ui->on_key(key_a, ks_press);
    ui->on_char(U'é');
    EXPECT_THAT(journal, ElementsAre("C key 65 0", "C char 233"));
    journal.clear();
    c.consumes = false;
    ui->on_key(key_a, ks_press);
    // Now the walk goes on past C, skips the hidden B and reaches A. The button never registered
    // as a key listener and hears nothing.
    EXPECT_THAT(journal, ElementsAre("C key 65 0", "A key 65 0"));
    EXPECT_THAT(button.is_focused(), false) << "keys never reach the focus or the hovered control";
}

TEST_F(InputTest, MouseCaptureKeepsTheCapturerWhereverTheMouseGoes)
{
    button.capture_mouse(1);
    // This point is outside the button, whose area ends at 150, yet the captured button stays the
    // hovered control and also gets the wheel.
    ui->on_mouse_move({400, 300});
    EXPECT_EQ(ui->hovered(), &button);
    ui->on_mouse_leave();
    EXPECT_EQ(ui->hovered(), &button);
    ui->on_wheel(-120);
    EXPECT_THAT(journal, ElementsAre("button move 300,200", "button wheel -120"));
    button.release_capture();
    // Once released, the hover follows the real mouse position again, and at (400, 300) there is
    // only the root.
    EXPECT_EQ(ui->hovered(), &root());
    ui->on_mouse_move({110, 110});
    ui->on_mouse_leave();
    EXPECT_EQ(ui->hovered(), nullptr);
}

TEST_F(InputTest, PressesOnAHiddenOrDisabledControlGoNowhere)
{
    button.set_disabled(true);
    ui->on_key(key_mouse_left, ks_press);
    button.set_disabled(false);
    ui->on_key(key_mouse_left, ks_press);
    // Both presses fall at the same moment and place. Had the refused one been remembered, the
    // second could have come as a double click, noted as 2 and not 0.
    EXPECT_THAT(journal, ElementsAre("button key 1 0")) << "the refused press left no memory";
}

TEST_F(InputTest, ResizeFollowsTheWindowsDesignSize)
{
    // With no design format set, the client's size in pixels is the root's size.
    window->set_format(Window::no_format);
    window->resize_client({800, 600});
    EXPECT_EQ(root().size(), (Vector2<int>{800, 600}));
}

TEST_F(InputTest, ProfileSwitchesTheCursorKindWhileTheUiRuns)
{
    UIProfile profile;
    profile.hardware_cursor = true;
    profile.apply();
    EXPECT_TRUE(ui->hw_cursor());
    profile.hardware_cursor = false;
    profile.apply();
    EXPECT_FALSE(ui->hw_cursor());
    // The fixture's pointer keeps the UI object alive after it is unregistered, so its flag can
    // still be read and is seen to stay false.
    Mainframe::instance()->unregister_service(ui);
    profile.hardware_cursor = true;
    profile.apply();
    EXPECT_FALSE(ui->hw_cursor()) << "a stopped UI no longer listens";
}

// Records the elapsed time of each call and answers with keep, where false ends the timer. The
// callback captures this object by address, so the object must stay in place for as long as the
// timer may be called.
struct TimerRun {
    std::vector<int> calls;
    bool keep = true;
    std::function<bool(int)> callback()
    {
        return [this](int elapsed) {
            calls.push_back(elapsed);
            return keep;
        };
    }
};

// The counts begin at 10, the time from the last tick to the timers' creation, and the next tick
// adds 60 to make 70. Period 25 is called at 25 and 50 within that one tick, and period 0 once
// with the full 70. Period 5 starts at its first boundary above 10, which is 15, and would go on
// to 20 if it did not return false.
TEST_F(InputTest, TimersAreCalledAtEachPeriodBoundary)
{
    ui->tick_timers();
    clock_->advance(10);
    TimerRun periodic, every_tick, once;
    ui->create_timer(&button, periodic.callback(), 25);
    ui->create_timer(&button, every_tick.callback(), 0);
    once.keep = false;
    ui->create_timer(&root(), once.callback(), 5);
    // Made 10 ms after the last tick, each sees the next tick's 60 ms whole.
    clock_->advance(50);
    ui->tick_timers();
    EXPECT_THAT(periodic.calls, ElementsAre(25, 50));
    EXPECT_THAT(every_tick.calls, ElementsAre(70));
    EXPECT_THAT(once.calls, ElementsAre(15));
    // Five more milliseconds bring the count to exactly 75, and a boundary that is just reached
    // already counts.
    clock_->advance(5);
    ui->tick_timers();
    EXPECT_THAT(periodic.calls, ElementsAre(25, 50, 75));
    EXPECT_THAT(every_tick.calls, ElementsAre(70, 75));
    EXPECT_THAT(once.calls, ElementsAre(15)) << "a timer that returned false is gone";
}

TEST_F(InputTest, DetachedOwnersTimerNeverRunsAndBadTimersAreOnlyLogged)
{
    LogCapture errors("error");
    TimerRun first, second;
    Listener other(journal, "other");
    root().attach(&other);
    // The first timer detaches the second one's owner in the same tick.
    ui->create_timer(&button, [&](int elapsed) {
        root().detach(&other);
        return first.callback()(elapsed);
    }, 10);
    ui->create_timer(&other, second.callback(), 10);
    clock_->advance(30);
    ui->tick_timers();
    EXPECT_THAT(first.calls, ElementsAre(10, 20, 30));
    EXPECT_THAT(second.calls, IsEmpty());

    // Three kinds of bad timer: no owner, an empty callback and a negative period. A period of 0
    // is valid and means one call per tick.
    ui->create_timer(nullptr, first.callback(), 10);
    ui->create_timer(&button, {}, 10);
    ui->create_timer(&button, first.callback(), -1);
    int logged = 0;
    // Counts the occurrences of the message by searching on from one character past each hit.
    for (auto at = errors.text().find("Invalid timer. Ignored."); at != std::string::npos;
         at = errors.text().find("Invalid timer. Ignored.", at + 1))
        ++logged;
    EXPECT_EQ(logged, 3);
    clock_->advance(10);
    ui->tick_timers();
    // Three calls from before plus the one at 40 ms. A rejected timer that shared this callback
    // would have pushed the count higher.
    EXPECT_EQ(first.calls.size(), 4u) << "none of them was added";
}

// Every step supplies what the previous message asked for, so the next call gets one check
// further: mainframe, then res, then skin.
TEST(UiServiceTest, PrerequisitesAreCheckedInOrder)
{
    register_blocks();
    // The null window does not matter here, as each call stops at an earlier prerequisite.
    const auto start = [] { UI::start_service(SkinPath("ui"), SharedPtr<Window>(), nullptr); };
    EXPECT_EQ(thrown_text(start), "Unable to start service [ui]. Mainframe not initialized correctly.");
    Mainframe::create();
    EXPECT_EQ(thrown_text(start), "Unable to start service [ui]. [res] not initialized.");
    Res::start_service();
    EXPECT_EQ(thrown_text(start), "Unable to start service [ui]. [skin] not initialized.");
    // This test has no fixture to clean up after it, so it takes down the mainframe and the
    // service it created itself.
    teardown_singletons();
}

// The program's own UI node: every key there, the root's arrow cursors of both kinds.
using ContentTest = RecTest;

// The service is started from the real skin files, with a small node derived from the program's UI
// node so that the root shows no sprite.
TEST_F(ContentTest, ProgramsUiNodeStartsTheUi)
{
    attach("uiwin { name uiwin\n fullscreen false\n color_depth 32\n size \"(640,480)\"\n fixed true }\n");
    SharedPtr<TestWindow> window = make_window("uiwin");
    // In the order the skin attaches them at start-up.
    for (const char* file : {"data/skin/art/sprites.sdt", "skin/game/game.sdt", "data/skin/ui/ui.sdt"}) {
        // Opened in binary so that the text reaches the skin byte for byte, and a file that cannot
        // be opened ends the test with its name.
        std::ifstream in(std::string(TEV_PROGRAM_DIR) + "/" + file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        attach(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // The showcase on the root needs the whole program: here the root shows nothing.
    attach("bare_ui : brindlewood.ui { root_control : brindlewood.ui.root_control { sprite \"\" } }\n");
    SharedPtr<UI> program_ui = UI::start_service(SkinPath("bare_ui"), window, nullptr);
    EXPECT_EQ(program_ui->name(), "ui");
    EXPECT_EQ(program_ui->dblclick_time(), 400);
    // The reference points into the root, so it is used only before stop_service().
    const UICursor& cursor = program_ui->root()->cursor();
    EXPECT_EQ(cursor.hardware.name().str(), "data/cursors/arrow.cur");
    ASSERT_NE(cursor.software, nullptr);
    EXPECT_EQ(cursor.software->size(), (Vector2<float>{32, 32}));
    EXPECT_EQ(program_ui->root()->size(), (Vector2<int>{640, 480}));
    program_ui->stop_service();
}

} // namespace
} // namespace tev::test
