// The shell service over the window double, the UI and the audio service's null output.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/sound/audio.h"
#include "engine/ui/shell.h"
#include "engine/window/profiles.h"
#include "platform/audio/soundlib.h"
#include "tests/engine/ui/widgettest.h"
#include "tests/platform/audio/soundfiles.h"

namespace tev::test {
namespace {

// A game's shell: its own first task in place of the title music.
class GameShell : public Shell {
public:
    using Shell::Shell;
    // Counts the calls without passing them to the base class, so the current track keeps its
    // empty name.
    void play_title_music() override { ++first_tasks; }
    int first_tasks = 0;
};

// Fixture that starts the audio service on null output with a skin naming a freshly written
// title.wav, but leaves the shell to the test: start_shell() makes and registers one, stop_shell()
// unregisters it, and TearDown stops what a test left running. The shell handles Alt keys and the
// title music in posted tasks, so their effects show after pump() or a mainframe step.
class ShellTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        use_program_art();
        // The parameters outlive the fixture, so they start from defaults here and go back to them
        // in TearDown; otherwise null output would leak into later tests.
        Audio::init_params() = audio::InitParams{};
        Audio::init_params().output = audio::OutputKind::null;
        // A constant level of 8000 instead of silence lets music_heard() tell playing from muted
        // by one non-zero sample.
        const audio::test::Bytes wav = audio::test::make_wav(22050, 1, 16, audio::test::constant(22050, 1, 8000));
        std::ofstream(dir.path() / "title.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        attach("audio { name audio }\n game { name game\n title_music \"title.wav\" }\n");
        Audio::start_service(SkinPath("audio"));
    }
    void TearDown() override
    {
        stop_shell();
        WidgetTest::TearDown();
        Audio::init_params() = audio::InitParams{};
    }

    template <class T = Shell>
    T& start_shell()
    {
        shell = SharedPtr<Shell>(new T(SkinPath("game"), SharedPtr<UI>(ui)));
        mainframe().register_service(shell);
        // The cast matches because the object was made as a T just above. The reference holds
        // until stop_shell() lets go of the shell, unless the test keeps a pointer of its own.
        return static_cast<T&>(*shell);
    }
    // Can run twice, as when a test stops the shell itself and TearDown follows: the second call
    // finds a null pointer and has nothing left to unregister.
    void stop_shell()
    {
        if (shell && Mainframe::instance())
            mainframe().unregister_service(shell);
        shell = nullptr;
    }
    // The window's system-key signal, as a key pressed with Alt, handled on the next step.
    void alt(Key key, KeyState state)
    {
        window->sys_key_signal.emit(key, state);
        pump();
    }
    bool attached_to_root(Control& c) const { return c.parent() == ui->root(); }
    bool music_heard()
    {
        std::vector<std::int16_t> out(2048, 0);
        audio::null_output_mix(out.data(), 1024);
        for (std::int16_t s : out)
            if (s != 0)
                return true;
        return false;
    }

    SharedPtr<Shell> shell;
};

TEST_F(ShellTest, StartSetsUpTheScreenTheVolumesAndTheTitleMusic)
{
    Shell& s = start_shell();
    EXPECT_EQ(Shell::instance(), &s);
    EXPECT_EQ(s.name(), "game");
    EXPECT_TRUE(ui->hw_cursor());
    EXPECT_FALSE(ui->cursor_shown());
    EXPECT_EQ(Audio::instance()->group_volume(0), 0.75f);
    EXPECT_EQ(Audio::instance()->group_volume(1), 0.4f);
    EXPECT_EQ(Audio::instance()->group_volume(2), 0.4f);
    EXPECT_TRUE(attached_to_root(s.frame_manager()));
    EXPECT_EQ(s.frame_manager().size(), ui->root()->size());
    EXPECT_TRUE(attached_to_root(s.debug_dialog()));
    EXPECT_TRUE(attached_to_root(s.console_dialog()));
    EXPECT_FALSE(s.hider().is_attached());
    EXPECT_EQ(s.pause_count(), 0);
    EXPECT_FALSE(mainframe().no_sleep());

    // The first task plays the title music, once.
    EXPECT_NE(Audio::instance()->current_music().track.name().str(), "title.wav");
    pump();
    EXPECT_EQ(Audio::instance()->current_music().track.name().str(), "title.wav");
    EXPECT_TRUE(music_heard());

    // Stopping detaches the shell's controls; a reference keeps the shell to look at them.
    const SharedPtr<Shell> kept = shell;
    stop_shell();
    EXPECT_FALSE(s.frame_manager().is_attached());
    EXPECT_FALSE(s.debug_dialog().is_attached());
    EXPECT_FALSE(s.console_dialog().is_attached());
}

TEST_F(ShellTest, ASubclassReplacesTheFirstTask)
{
    GameShell& s = start_shell<GameShell>();
    // Five steps where one would do show that the first task does not run again.
    for (int i = 0; i < 5; ++i)
        mainframe().step();
    EXPECT_EQ(s.first_tasks, 1);
    EXPECT_EQ(Audio::instance()->current_music().track.name().str(), "");
}

TEST_F(ShellTest, AltEnterSwitchesFullScreenOnThePressAndKeepsTheProfile)
{
    start_shell();
    ASSERT_FALSE(window->fullscreen());
    // No current profile: the window alone.
    alt(key_enter, ks_press);
    EXPECT_TRUE(window->fullscreen());
    // If the release switched too, one keystroke would end where it began.
    alt(key_enter, ks_release);
    EXPECT_TRUE(window->fullscreen());

    // Both sides start at full screen, the window from the press above, so the next press must
    // turn it off in the window and in the applied profile together.
    ShellProfile profile;
    profile.window.fullscreen = true;
    profile.apply();
    alt(key_enter, ks_press);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_FALSE(profile.window.fullscreen);

    // Enter without Alt is the UI's.
    std::vector<Key> heard;
    sign_instant(ui->m_key, this, [&](Key k, KeyState) { heard.push_back(k); });
    window->key_signal.emit(key_enter, ks_press);
    pump();
    EXPECT_EQ(heard, std::vector<Key>{key_enter});
    EXPECT_FALSE(window->fullscreen());
    // The handler writes to the local vector, so it has to go before the test body ends.
    ui->m_key.disconnect_owner(this);
}

// The parameter picks the way to quit: 0 is Alt+F4, 1 the window's close signal, 2 its destroy
// signal.
class ShellQuitTest : public ShellTest, public testing::WithParamInterface<int> {};

TEST_P(ShellQuitTest, AltF4CloseAndDestroyEndTheLoop)
{
    start_shell();
    alt(key_f4, ks_release);
    EXPECT_FALSE(mainframe().stopped());
    switch (GetParam()) {
    case 0:
        alt(key_f4, ks_press);
        break;
    case 1:
        // No pump follows here: the loop must count as stopped once emit() returns.
        window->close_signal.emit();
        break;
    default:
        window->destroy_signal.emit();
        break;
    }
    EXPECT_TRUE(mainframe().stopped());
}

INSTANTIATE_TEST_SUITE_P(Ways, ShellQuitTest, testing::Values(0, 1, 2));

TEST_F(ShellTest, AnInactiveWindowAtStartPausesUntilItsActivation)
{
    // Set before the shell exists, so no signal tells the shell of it; it has to read the window's
    // state when it starts.
    window->set_active(false);
    Shell& s = start_shell();
    EXPECT_TRUE(attached_to_root(s.hider()));
    EXPECT_EQ(ui->root()->children().back(), &s.hider());
    EXPECT_EQ(s.hider_count(), 1);
    EXPECT_EQ(s.pause_count(), 1);
    // Mode 1 is accepted during the pause but takes effect at the activation below, without a
    // second call.
    s.set_sleep_mode(1);
    EXPECT_FALSE(mainframe().no_sleep());

    window->set_active(true);
    window->activate_signal.emit(true);
    EXPECT_FALSE(s.hider().is_attached());
    EXPECT_EQ(s.pause_count(), 0);
    EXPECT_TRUE(mainframe().no_sleep());
}

TEST_F(ShellTest, SleepModesSetTheNoSleepFlag)
{
    Shell& s = start_shell();
    // Mode 0 never sets the flag, mode 1 sets it except while paused, and mode 2 sets it in both
    // states.
    const struct {
        int mode;
        bool paused;
        bool no_sleep;
    } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, false},
                 {2, false, true},  {2, true, true}};
    for (const auto& c : cases) {
        s.set_sleep_mode(c.mode);
        if (c.paused)
            s.show_hider();
        EXPECT_EQ(mainframe().no_sleep(), c.no_sleep) << c.mode << " " << c.paused;
        if (c.paused)
            s.hide_hider();
    }
    // An unknown mode leaves the flag alone.
    s.set_sleep_mode(7);
    EXPECT_TRUE(mainframe().no_sleep());
}

TEST_F(ShellTest, APauseRequestAndADeactivationNestInEitherOrder)
{
    Shell& s = start_shell();
    pump();
    for (bool dialog_first : {true, false}) {
        s.show_hider();
        window->activate_signal.emit(false);
        EXPECT_EQ(s.hider_count(), 2);
        // Two reasons to hide make a hider count of 2, but the pause is entered once.
        EXPECT_EQ(s.pause_count(), 1);
        EXPECT_FALSE(music_heard());
        if (dialog_first) {
            s.hide_hider();
            EXPECT_TRUE(s.hider().is_attached());
            window->activate_signal.emit(true);
        } else {
            window->activate_signal.emit(true);
            // Sound returns with the window's activation although the pause request still holds
            // the pause count at 1, so the silence belongs to the inactive window and not to the
            // pause.
            EXPECT_TRUE(music_heard());
            EXPECT_TRUE(s.hider().is_attached());
            EXPECT_EQ(s.pause_count(), 1);
            s.hide_hider();
        }
        EXPECT_FALSE(s.hider().is_attached());
        EXPECT_EQ(s.hider_count(), 0);
        EXPECT_EQ(s.pause_count(), 0);
        EXPECT_TRUE(music_heard());
    }
}

TEST_F(ShellTest, TheCloseConnectionOutlivesStopButNotTheShell)
{
    const std::size_t close_before = window->close_signal.connection_count();
    const std::size_t destroy_before = window->destroy_signal.connection_count();
    start_shell();
    SharedPtr<Shell> kept = shell;
    // Taken while the shell is alive; the task list is searched for this id after the object has
    // gone.
    const std::uintptr_t id = owner_id(kept.get());
    // Posted, not yet run.
    window->sys_key_signal.emit(key_enter, ks_press);
    stop_shell();
    // Stopped: activation no longer reaches it, closing still quits.
    window->activate_signal.emit(false);
    EXPECT_EQ(kept->hider_count(), 0);
    window->close_signal.emit();
    EXPECT_TRUE(mainframe().stopped());

    // Gone: what it posted is dropped without effect, and the window's signals reach nothing.
    kept = nullptr;
    EXPECT_EQ(Shell::instance(), nullptr);
    const std::vector<std::uintptr_t> ids = mainframe().task_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(window->close_signal.connection_count(), close_before);
    EXPECT_EQ(window->destroy_signal.connection_count(), destroy_before);
}

} // namespace
} // namespace tev::test
