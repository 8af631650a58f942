// The title frame and the main menu on the program folder's frames and dialogs, played by the
// fixture's driver: the title flow for each state of the profiles, the hardware cursors of a slow
// machine, the title's texts, the menu's play, options, credits and exit, and the choice field
// the menu's buttons show meanwhile.
#include "game/screens/titleframe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/sound/audio.h"
#include "engine/sprites/textsprite.h"
#include "game/screens/maindlg.h"
#include "game/screens/newprofiledlg.h"
#include "game/screens/optionsdlg.h"
#include "game/screens/selectprofiledlg.h"
#include "tests/engine/render/probeartist.h"
#include "tests/game/screens/titletest.h"

namespace tev::test {
namespace {

using Strings = std::vector<std::string>;

// The four entries' choice fields, in menu order.
std::vector<int> choices(MainDlg& menu)
{
    // Results read in menu order: play, options, profiles, exit. The tests below expect 2 on the
    // entry that was chosen, 1 on the other entries meanwhile and 0 on all four once the mark is
    // gone, so {1, 2, 1, 1} means that options was chosen.
    return {MainDlg::choice(menu.play()), MainDlg::choice(menu.options()), MainDlg::choice(menu.profiles()),
            MainDlg::choice(menu.exit())};
}

// The tests register answers by dialog node before run_title() and check what was collected once
// it returns. Several answers for the same node are meant for its successive appearances, so the
// order of registration matters. The names in seen give the order in which the dialogs came up.
class TitleFlow : public TitleTest {
protected:
    // The main menu is left at once: the title pops itself.
    void leave_menu() { answer("dialogs.main", end_with("cancel")); }

    // Null without a manager, and also while the top frame is some other frame or there is none.
    TitleFrame* title() { return manager ? dynamic_cast<TitleFrame*>(manager->top()) : nullptr; }
    TextSprite* title_text(const char* name)
    {
        // Null when the title is not on top, has no sprite, or has no text sprite of that name.
        // The tests dereference the result directly, so they call this from inside an answer,
        // while the title is still up behind the dialog.
        TitleFrame* t = title();
        return t && t->sprite() ? dynamic_cast<TextSprite*>(t->sprite()->find(StrCache(name), false)) : nullptr;
    }
};

// ---- the title flow -----------------------------------------------------------------------------

TEST_F(TitleFlow, TheFlowMakesSureOfAProfileBeforeTheMenu)
{
    // prepare sets up the profiles, expected lists the dialogs in the order they must come up, and
    // current is the name of the profile selected at the end.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        Strings expected;
        const char* current;
    };
    // The lambdas reach game and cfg through the fixture when they are called, not when the table
    // is built, so they act on the fresh game that the loop makes for each case.
    const Case cases[] = {
        {"no profile file", [&] { make_profiles({}, ""); }, {"dialogs.new_profile", "dialogs.main"}, "Player"},
        {"a damaged profile file",
         [&] {
             std::ofstream(cfg, std::ios::binary) << "not a profile file at all";
             // A load result of 1 stands for the damaged file here; the reread further down takes
             // 0 as success.
             EXPECT_EQ(profiles().load(cfg), 1);
             game->m_profiles_broken = true;
         },
         {"dialogs.profile_broken", "dialogs.new_profile", "dialogs.main"},
         "Player"},
        {"a profile file that may not be read",
         [&] {
             // The profile in memory is good and only the flag is raised, so the flow must show
             // the notice and go on to the menu with Ann, without asking for a new profile.
             make_profiles({"Ann"}, "Ann");
             game->m_profiles_unreadable = true;
         },
         {"dialogs.profile_unreadable", "dialogs.main"},
         "Ann"},
        {"profiles and none current",
         [&] {
             make_profiles({"Ann", "Bea"}, "");
         },
         {"dialogs.select_profile", "dialogs.main"},
         "Bea"},
        {"a current profile", [&] { make_profiles({"Ann"}, "Ann"); }, {"dialogs.main"}, "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game, no file and an empty seen keep one case from leaking into the next. This has
        // to come before prepare(), which may write the file and set flags on the game.
        game = std::make_unique<TitleGame>();
        std::filesystem::remove(cfg);
        seen.clear();
        c.prepare();
        // The notices name the file: where a damaged one was kept, or the one left in place; a path
        // wider than the notice keeps its end behind "…".
        const auto names = [](const std::string& shown, const std::string& path) {
            // The name keeps its leading slash, so a shortened path must still show the whole file
            // name: for "/a/b/p.cfg", "…/p.cfg" passes and "….cfg" does not. Cutting dots.size()
            // bytes removes the whole ellipsis even where it is encoded in several bytes.
            const std::string dots = "\u2026", name = path.substr(path.rfind('/'));
            return shown == path ||
                (shown.rfind(dots, 0) == 0 && path.ends_with(shown.substr(dots.size())) && shown.ends_with(name));
        };
        // Answers are set for every dialog that some case may open; comparing seen with the
        // expected list tells which of them really came up.
        answer("dialogs.profile_broken", [&](Dialog& d) {
            std::string file;
            EXPECT_TRUE(d.find_var("file", file));
            EXPECT_TRUE(names(file, cfg + ".broken")) << file;
            click("ok")(d);
        });
        answer("dialogs.profile_unreadable", [&](Dialog& d) {
            std::string file;
            EXPECT_TRUE(d.find_var("file", file));
            EXPECT_TRUE(names(file, cfg)) << file;
            click("ok")(d);
        });
        // Enter is pressed without typing anything, so the profile gets the name the dialog
        // offers, which the cases expect to be "Player".
        answer("dialogs.new_profile", [&](Dialog&) { key_of(key_enter); });
        answer("dialogs.select_profile", [&](Dialog& d) {
            auto& select = dynamic_cast<SelectProfileDlg&>(d);
            // The index counts from 0, so 1 picks "Bea" out of {"Ann", "Bea"}.
            select.list().choose(1);
            // The press comes 100 ms later, after this answer has returned. The capture binds
            // select to the dialog itself and not to the local reference, which is gone by then.
            later(100, [&, &select = select] { press_on(select.ok()); });
        });
        leave_menu();
        run_title();
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(profiles().m_current_name, c.current);
        EXPECT_EQ(manager->frame_count(), 0u) << "the title pops itself when the menu ends";
        // The menu is the last dialog seen, so the one before it tells whether this case made a
        // profile. The size test keeps the index in range when the menu was the only dialog.
        if (seen.size() > 1 && seen[seen.size() - 2] == "dialogs.new_profile") {
            // A second manager reads the file, so the check is on what was written and not on what
            // the game holds in memory. In the damaged case this also shows that a readable file
            // has taken the place of the bad one.
            ProfileManager reread;
            EXPECT_EQ(reread.load(cfg), 0) << "a new profile is saved when it is made";
            EXPECT_EQ(reread.m_current_name, "Player");
        }
    }
}

// Each case runs the title on a UI with its own probe artist, slow or fast, and makes the profile
// "Cid" either as the first one or from the selection. Hardware cursors are expected just where a
// slow screen and a first profile come together.
TEST_F(TitleFlow, OnASlowMachineOnlyTheFirstProfileGetsHardwareCursors)
{
    struct Case {
        const char* name;
        bool fast;
        bool first; // the first profile of all, made at the title; else one made from the selection
        // The expected setting, checked both in the new profile and in the running UI.
        bool hardware;
    };
    const Case cases[] = {
        {"slow, the first profile", false, true, true},
        {"slow, a later profile", false, false, false},
        {"fast, the first profile", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeArtist screen;
        manager.reset();
        start_ui(&screen);
        screen.frame_ok = c.fast;
        if (c.fast) {
            // A real second of frames, as a machine drawing more than 50 of them would.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // The loop aims for 100 frames per second, and the 2 ms sleep keeps it from spinning.
            // On a machine that cannot get there the deadline ends it after five seconds, and the
            // assertion below then decides whether the rate still counts as fast.
            while (screen.fps() < 100 && std::chrono::steady_clock::now() < until) {
                screen.begin_scene();
                screen.end_scene();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_GE(screen.fps(), TitleFrame::slow_fps);
        }
        game = std::make_unique<TitleGame>();
        std::filesystem::remove(cfg);
        // With no profiles the title goes straight to the new profile dialog. With "Ann" present
        // but not current it opens the selection first, and the new button there leads to the same
        // dialog.
        make_profiles(c.first ? Strings{} : Strings{"Ann"}, "");
        answer("dialogs.select_profile", [&](Dialog& d) { press_on(dynamic_cast<SelectProfileDlg&>(d).new_button()); });
        answer("dialogs.new_profile", [&](Dialog& d) {
            dynamic_cast<NewProfileDlg&>(d).name().set_text("Cid");
            later(100, [&] { key_of(key_enter); });
        });
        leave_menu();
        run_title();
        ASSERT_NE(profiles().m_current, nullptr);
        EXPECT_EQ(profiles().m_current_name, "Cid");
        // The first check is on the setting stored with the profile, the next on the one in effect
        // in the UI; both have to agree.
        EXPECT_EQ(profiles().m_current->ui.hardware_cursor, c.hardware);
        EXPECT_EQ(ui->hw_cursor(), c.hardware);
        // The artist ends with this pass of the loop, so the frames are dropped and the UI is
        // started again without it before that happens.
        manager.reset();
        start_ui();
    }
}

TEST_F(TitleFlow, TheTitleShowsTheCurrentProfileAStepAfterASelectionAndTheVersion)
{
    // The third argument is the version that the title's "version" text must show.
    Application program("Velmora", "Brindlewood", "1.0.0");
    make_profiles({"Ann", "Bea"}, "Ann");
    std::string before, at_once, after, version;
    answer("dialogs.main", [&](Dialog& menu) {
        before = shown_text(*title_text("player"));
        version = shown_text(*title_text("version"));
        profiles().select("Bea");
        // Read in the same call as the selection, this must still be "Ann": select() does not
        // touch the title, which picks up the name on a later step. The reading 50 ms later must
        // be "Bea".
        at_once = shown_text(*title_text("player"));
        later(50, [&] {
            after = shown_text(*title_text("player"));
            menu.end(StrCache("cancel"));
        });
    });
    run_title();
    EXPECT_EQ(before, "Ann");
    EXPECT_EQ(at_once, "Ann");
    EXPECT_EQ(after, "Bea");
    EXPECT_EQ(version, "1.0.0");
}

// Deleting the current player from the menu's list: the title behind it no longer names them.
TEST_F(TitleFlow, DeletingTheCurrentPlayerTakesTheirNameOffTheTitle)
{
    Application program("Velmora", "Brindlewood", "1.0.0");
    make_profiles({"Ann", "Bea"}, "Ann");
    // The expected result is an empty text, so after starts as "unread"; otherwise the test would
    // pass even if the last reading never took place.
    std::string before, after = "unread";
    // The path goes from the menu to the selection, from there to the delete question, back to the
    // selection and back to the menu. The second answers for the selection and the menu serve
    // those returns.
    answer("dialogs.main", [&](Dialog& menu) {
        before = shown_text(*title_text("player"));
        press_on(dynamic_cast<MainDlg&>(menu).profiles());
    });
    answer("dialogs.select_profile",
           [&](Dialog& d) { press_on(dynamic_cast<SelectProfileDlg&>(d).delete_button()); });
    answer("dialogs.profile_delete", click("ok"));
    answer("dialogs.select_profile", [&](Dialog& d) {
        // The name is read while the selection is still open, so it must be gone from the title
        // before the player comes back to the menu.
        after = shown_text(*title_text("player"));
        d.end(StrCache("cancel"));
    });
    answer("dialogs.main", end_with("cancel"));
    run_title();
    EXPECT_EQ(before, "Ann");
    EXPECT_EQ(after, "");
    EXPECT_EQ(profiles().find("Ann"), nullptr);
}

// ---- the main menu --------------------------------------------------------------------------

TEST_F(TitleFlow, PlayAsksTheKindOfANewGameAndPlaysOnTheAnswer)
{
    // Each case gives the state of the profile, the answer to the question of the kind if one
    // comes, and what must follow: the kind stored in the profile and the number of times play was
    // started.
    struct Case {
        const char* name;
        bool started;
        const char* answer; // null: no question comes
        GameKind kind;
        int plays;
    };
    const Case cases[] = {
        {"a new game, normal", false, "normal", gk_normal, 1},
        {"a new game, relaxed", false, "relaxed", gk_relaxed, 1},
        {"a new game, cancelled", false, "cancel", gk_relaxed, 0},
        {"a started game", true, nullptr, gk_relaxed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game = std::make_unique<TitleGame>();
        std::filesystem::remove(cfg);
        seen.clear();
        make_profiles({"Ann"}, "Ann");
        profiles().m_current->m_started = c.started;
        // The kind the answer replaces; a cancelled question leaves it.
        profiles().m_current->m_game_kind = gk_relaxed;
        // Filled in by the menu's answer. The play hook and the question's answer use it later,
        // when the menu is already open.
        MainDlg* menu = nullptr;
        std::vector<int> asking, playing, after;
        // The marks are taken at the moment play starts. After a question they are still {2, 1, 1,
        // 1}; for a started game, which goes in directly, they are all 0.
        game->on_play = [&] { playing = choices(*menu); };
        answer("dialogs.main", [&](Dialog& d) {
            menu = &dynamic_cast<MainDlg&>(d);
            press_on(menu->play());
            // Three seconds leave time for the question and the play to finish, so after holds the
            // marks at rest. This timer also closes the menu when it has come back on top, where
            // no further answer is registered for it.
            later(3000, [&] {
                after = choices(*menu);
                menu->end(StrCache("cancel"));
            });
        });
        answer("dialogs.kind", [&](Dialog& d) {
            asking = choices(*menu);
            // c.answer is null for the started game, but no question comes up there and this
            // answer does not run.
            press_on(button_of(d, c.answer));
        });
        run_title();
        // The menu is listed twice when a question came, because it is seen again once the
        // question closes and it is back on top.
        const Strings expected =
            c.answer ? Strings{"dialogs.main", "dialogs.kind", "dialogs.main"} : Strings{"dialogs.main"};
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(game->plays, c.plays);
        EXPECT_EQ(profiles().m_current->m_game_kind, c.kind);
        if (c.answer)
            EXPECT_EQ(asking, (std::vector<int>{2, 1, 1, 1}));
        if (c.plays)
            EXPECT_EQ(playing, (c.answer ? std::vector<int>{2, 1, 1, 1} : std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(after, (std::vector<int>{0, 0, 0, 0}));
    }
}

// The credits button is expected in all three cases. Relaxed mode is the one that depends on the
// profile: it must show for a started game without a saved level and stay hidden otherwise.
TEST_F(TitleFlow, TheOptionsOfTheMenuOfferCreditsAndRelaxedModeOnlyToAStartedGameWithNoSavedLevel)
{
    struct Case {
        const char* name;
        bool started;
        bool saved_level;
        bool relaxed;
    };
    const Case cases[] = {
        {"not started", false, false, false},
        {"started", true, false, true},
        {"started, a level saved", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game = std::make_unique<TitleGame>();
        std::filesystem::remove(cfg);
        make_profiles({"Ann"}, "Ann");
        profiles().m_current->m_started = c.started;
        if (c.saved_level)
            profiles().m_current->m_saved_level = {1, 2, 3};
        MainDlg* menu = nullptr;
        // Both start at the opposite of what is expected, so the test fails if the options dialog
        // never comes up to set them.
        bool credits = false, relaxed = !c.relaxed;
        std::vector<int> during, after;
        answer("dialogs.main", [&](Dialog& d) {
            menu = &dynamic_cast<MainDlg&>(d);
            press_on(menu->options());
        });
        answer("dialogs.options2", [&](Dialog& d) {
            auto& options = dynamic_cast<OptionsDlg&>(d);
            credits = options.credits().is_shown();
            relaxed = options.relaxed_mode().is_shown();
            // The marks are read before cancel is pressed, while options is still the chosen
            // entry. The menu's second answer then checks that they are cleared after the dialog
            // closes.
            during = choices(*menu);
            press_on(options.cancel());
        });
        answer("dialogs.main", [&](Dialog& d) {
            after = choices(*menu);
            d.end(StrCache("cancel"));
        });
        run_title();
        EXPECT_TRUE(credits);
        EXPECT_EQ(relaxed, c.relaxed);
        EXPECT_EQ(during, (std::vector<int>{1, 2, 1, 1}));
        EXPECT_EQ(after, (std::vector<int>{0, 0, 0, 0}));
    }
}

// The credits are started from the options dialog and sampled by a watch while they run. The
// dialog's second answer marks their end: it stops the sampling and checks that everything has
// come back.
TEST_F(TitleFlow, TheCreditsShowLineAfterLineOverTheHiddenTitleUntilTheLastOrAPress)
{
    struct Case {
        const char* name;
        int press_at; // the line during which a key is pressed; -1 for none
        Key key;
        int lines;
    };
    const Case cases[] = {
        {"to the last line", -1, key_space, 5},
        {"a key on the second line", 2, key_space, 2},
        {"a click on the first line", 1, key_mouse_left, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game = std::make_unique<TitleGame>();
        std::filesystem::remove(cfg);
        make_profiles({"Ann"}, "Ann");
        Audio& audio = *Audio::instance();
        MainDlg* menu = nullptr;
        OptionsDlg* options = nullptr;
        MusicRequest before;
        int lines = 0, most_lines_seen = 0;
        // The flags that start true are combined with each sample, so a single bad one leaves them
        // false for good. That lines must reach at least 1 proves that samples were taken at all.
        bool pressed = false, hidden = true, title_hidden = true, final_music = true;
        answer("dialogs.main", [&](Dialog& d) {
            menu = &dynamic_cast<MainDlg&>(d);
            press_on(menu->options());
        });
        answer("dialogs.options2", [&](Dialog& d) {
            options = &dynamic_cast<OptionsDlg&>(d);
            // The music is recorded before the button is pressed, because the credits replace it;
            // the last checks compare against this record.
            audio.music_state(before);
            press_on(options->credits());
        });
        watch([&] {
            // Nothing is sampled before the menu exists or while no credits are running. Past this
            // point options is set as well, since the credits are started from that dialog's
            // button.
            if (!menu || menu->credits_done())
                return;
            lines = std::max(lines, menu->credit_index());
            // One line at a time: the one before has faded out before the next shows.
            int seen_now = 0;
            if (menu->sprite())
                menu->sprite()->for_each_child([&](Sprite* s) {
                    // An alpha of 0.05 or less counts as faded out, so the last trace of one line
                    // does not count as overlapping the next.
                    if (dynamic_cast<TextSprite*>(s) && s->visibility() == Sprite::visible && s->color().a > 0.05f)
                        ++seen_now;
                });
            most_lines_seen = std::max(most_lines_seen, seen_now);
            hidden = hidden && !options->is_shown() && !menu->play().is_shown() && !options->exclusive();
            title_hidden = title_hidden && title()->sprite()->state(StrCache("hide")) == 1;
            // During a fade the track to come is in next_music() and the old one is still current,
            // so the final music is recognised from the first sample on and not just after the
            // fade.
            const MusicRequest& playing =
                audio.fade_state() == Audio::idle ? audio.current_music() : audio.next_music();
            final_music = final_music && playing.track.name() == FilePath(MainDlg::final_music);
            // The same line is seen in many samples; pressed makes sure the key goes down once.
            if (menu->credit_index() == c.press_at && !pressed) {
                pressed = true;
                ui->on_mouse_move({500, 700});
                ui->on_key(c.key, ks_press);
                ui->on_key(c.key, ks_release);
            }
        });
        // Back from the credits: the options dialog as it was, and the music from before.
        bool back = false;
        answer("dialogs.options2", [&](Dialog& d) {
            // Sampling stops first, because the options dialog is shown again from here on and
            // would spoil the flags.
            watch({});
            // The options entry must still be marked 2: its dialog is open again, so the choice
            // has not ended.
            back = d.is_shown() && options->exclusive() && options->enabled() &&
                title()->sprite()->state(StrCache("hide")) == 0 && menu->play().is_shown() &&
                MainDlg::choice(menu->options()) == 2;
            // While the credits ran the menu was on top, unanswered; now it may go.
            answer("dialogs.main", end_with("cancel"));
            press_on(options->cancel());
        });
        run_title();
        EXPECT_EQ(lines, c.lines);
        EXPECT_LE(most_lines_seen, 1) << "credit lines shown over each other";
        // A press on the first line comes with the first sample of it, possibly before it has
        // faded in far enough to count. That case therefore sets no lower bound.
        if (c.lines > 1) {
            EXPECT_EQ(most_lines_seen, 1) << "no credit line seen";
        }
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(title_hidden);
        EXPECT_TRUE(final_music);
        EXPECT_TRUE(back);
        EXPECT_EQ(audio.current_music().track.name(), before.track.name());
        // The music must return to its recorded position and not start over.
        EXPECT_EQ(audio.current_music().position_ms, before.position_ms);
    }
}

// Exit is chosen twice: the first question is refused and must leave the menu as it was, the
// second is confirmed and leads through the fade to the quit. The state of the fade is taken in
// the quit hook, at the moment the program is asked to end.
TEST_F(TitleFlow, ConfirmingTheExitFadesMusicAndTitleToBlackAndQuits)
{
    make_profiles({"Ann"}, "Ann");
    MainDlg* menu = nullptr;
    std::vector<int> asking, refused, quitting;
    Color colour;
    bool disabled = false, music_going = false;
    answer("dialogs.main", [&](Dialog& d) {
        menu = &dynamic_cast<MainDlg&>(d);
        press_on(menu->exit());
    });
    // The first answer refuses; the marks go and the menu stays.
    answer("dialogs.exit_confirm", [&](Dialog& d) { press_on(button_of(d, "cancel")); });
    answer("dialogs.main", [&](Dialog&) {
        // Read when the menu is back after the refusal; all four marks must be 0 before exit is
        // chosen again.
        refused = choices(*menu);
        press_on(menu->exit());
    });
    answer("dialogs.exit_confirm", [&](Dialog& d) {
        asking = choices(*menu);
        press_on(button_of(d, "ok"));
    });
    game->on_quit = [&] {
        colour = title()->color();
        disabled = !menu->enabled();
        quitting = choices(*menu);
        // At the quit the music must still be fading out, with no track named to follow it.
        music_going = Audio::instance()->fade_state() == Audio::fading_out &&
            Audio::instance()->next_music().track.name() == FilePath();
    };
    run_title();
    // The menu is on top again while the title goes black.
    EXPECT_EQ(
        seen,
        (Strings{"dialogs.main", "dialogs.exit_confirm", "dialogs.main", "dialogs.exit_confirm", "dialogs.main"}));
    EXPECT_EQ(refused, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(asking, (std::vector<int>{1, 1, 1, 2}));
    EXPECT_EQ(game->quits, 1);
    EXPECT_TRUE(mainframe().stopped());
    EXPECT_TRUE(disabled);
    // No entry is marked as chosen any more, yet the marks are not cleared either: all four stay
    // at 1 while the menu is disabled.
    EXPECT_EQ(quitting, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_TRUE(music_going);
    // The fade has run its 800 ms before the quit.
    EXPECT_LT(colour.r + colour.g + colour.b, 0.01f);
    // The title darkens through its colour and stays opaque; a fade through alpha would fail here.
    EXPECT_EQ(colour.a, 1.0f);
}

// The players are saved as Exit is chosen, before its question or its fade load anything: a
// picture of the leaving that cannot be loaded ends the program without the service's last save.
TEST_F(TitleFlow, ChoosingExitSavesThePlayersFirst)
{
    make_profiles({"Ann", "Bo"}, "Bo");
    // Making the profiles must not write the file by itself; otherwise finding it later would
    // prove nothing about the exit.
    ASSERT_FALSE(std::filesystem::exists(cfg));
    bool saved_when_asked = false;
    answer("dialogs.main", [&](Dialog& d) { press_on(dynamic_cast<MainDlg&>(d).exit()); });
    answer("dialogs.exit_confirm", [&](Dialog& d) {
        // Checked before ok is pressed, so the save cannot come from confirming the question or
        // from the end of the program.
        saved_when_asked = std::filesystem::exists(cfg);
        press_on(button_of(d, "ok"));
    });
    run_title();
    EXPECT_TRUE(saved_when_asked);
    // Reading the file back shows that the save was complete: both players are in it, and "Bo" is
    // still the current one.
    ProfileManager read;
    ASSERT_EQ(read.load(cfg), 0);
    EXPECT_EQ(read.m_profiles.size(), 2u);
    EXPECT_EQ(read.m_current_name, "Bo");
}

} // namespace
} // namespace tev::test
