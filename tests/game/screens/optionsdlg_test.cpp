// The options dialog on the widget fixture with its test skin: what it shows of the current
// profile (the full-screen box by the desktop, the boxes by the caller's choices, the volumes
// rounded and held in the sliders' ranges), the music preview and its undoing, the examples a
// click plays, and what "ok" stores, applies and saves.
#include "game/screens/optionsdlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/signal.h"
#include "engine/ui/controliniter.h"
#include "game/service/game.h"
#include "tests/game/screens/screentest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

class OptionsTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        attach(test_data("options.sdt"));
        write_wav("effect.wav", 2000);
        write_wav("ambient.wav", 2000);
        game = std::make_unique<Game>();
        cfg = dir.path() / "game.cfg";
        EXPECT_EQ(game->m_profiles.load(cfg.string()), 2);
        game->m_profiles.select("Ann");
        Profile& p = player();
        p.audio.volumes = {{0, 0.375f}, {1, 1.0f}, {2, 0.125f}};
        p.window.fullscreen = true;
        p.ui.hardware_cursor = true;
        p.m_game_kind = gk_relaxed;
        p.activate();
    }

    void TearDown() override
    {
        if (dlg && dlg->is_attached())
            dlg->detach_from_parent();
        dlg.reset();
        game.reset();
        ScreenTest::TearDown();
    }

    Profile& player()
    {
        EXPECT_NE(game->m_profiles.m_current, nullptr);
        return *game->m_profiles.m_current;
    }

    // The dialog from its node, on the root, as the modal run attaches it.
    OptionsDlg& open(const char* node = "dialogs.options", bool credits = false, bool relaxed = true)
    {
        dlg = std::make_unique<OptionsDlg>(credits, relaxed, 100, CIIndependent(SkinPath(node)));
        root().attach(dlg.get());
        pump();
        return *dlg;
    }

    Vector2<int> centre_of(const Control& c) const
    {
        Vector2<int> p(c.size().x / 2, c.size().y / 2);
        c.to_screen(p);
        return p;
    }
    // A point on a slider's track at that share of its length.
    Vector2<int> on_track(const Slider& s, float share) const
    {
        Vector2<int> p(int(float(s.size().x) * share), s.size().y / 2);
        s.to_screen(p);
        return p;
    }
    void end_with(Button& b) { click(centre_of(b)); }

    float music_group() const { return Audio::instance()->group_volume(OptionsDlg::music_group); }

    std::unique_ptr<Game> game;
    std::unique_ptr<OptionsDlg> dlg;
    std::filesystem::path cfg;
};

TEST_F(OptionsTest, TheDialogShowsTheProfilesSettings)
{
    open();
    EXPECT_TRUE(dlg->fullscreen().is_shown());
    EXPECT_TRUE(dlg->fullscreen().m_checked);
    EXPECT_TRUE(dlg->hardware_cursors().m_checked);
    EXPECT_TRUE(dlg->relaxed_mode().is_shown());
    EXPECT_TRUE(dlg->relaxed_mode().m_checked);
    EXPECT_FALSE(dlg->credits().is_shown());
    // Halves away from zero: 37.5 and 12.5.
    EXPECT_EQ(dlg->effect_volume().value(), 38);
    EXPECT_EQ(dlg->ambient_volume().value(), 13);
    EXPECT_EQ(dlg->music_volume().value(), 100);
    // The pins stand at their values; setting them played nothing.
    EXPECT_EQ(dlg->music_volume().pin().position().x + dlg->music_volume().pin().size().x / 2,
              dlg->music_volume().value_to_pos(100).x);
    EXPECT_EQ(left_level(), 0.0);
    EXPECT_EQ(dlg->result(), Dialog::result_none());
}

// A range that does not hold the profile's volume clamps what is shown, and accepting stores the
// clamped value.
TEST_F(OptionsTest, ASliderRangeClampsTheShownAndStoredVolume)
{
    open("dialogs.narrow");
    EXPECT_EQ(dlg->effect_volume().value(), 38);
    EXPECT_EQ(dlg->ambient_volume().value(), 20);
    EXPECT_EQ(dlg->music_volume().value(), 80);
    end_with(dlg->ok());
    EXPECT_FLOAT_EQ(player().audio.volumes[0], 0.38f);
    EXPECT_FLOAT_EQ(player().audio.volumes[2], 0.2f);
    EXPECT_FLOAT_EQ(player().audio.volumes[1], 0.8f);
}

TEST_F(OptionsTest, TheFullScreenBoxIsOfferedOnlyOnALargerDesktop)
{
    struct Case {
        const char* name;
        VideoMode desktop;
        bool readable;
        bool offered;
    };
    // The design is 640 × 480.
    const Case cases[] = {
        {"larger both ways", {1280, 1024, 32, 60}, true, true},
        {"the design's size", {640, 480, 32, 60}, true, false},
        {"wider, not taller", {1280, 480, 32, 60}, true, false},
        {"taller, not wider", {600, 1024, 32, 60}, true, false},
        {"cannot be read", {0, 0, 0, 0}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player().window.fullscreen = true;
        window->desktop = c.desktop;
        window->desktop_readable = c.readable;
        open();
        EXPECT_EQ(dlg->fullscreen().is_shown(), c.offered);
        EXPECT_EQ(dlg->fullscreen().m_checked, c.offered);
        end_with(dlg->ok());
        EXPECT_EQ(dlg->result(), Dialog::result_ok());
        EXPECT_EQ(player().window.fullscreen, c.offered);
    }
}

TEST_F(OptionsTest, TheCallersChoicesShowOrHideTheCreditsAndRelaxedBoxes)
{
    struct Case {
        bool credits;
        bool relaxed;
        GameKind kind;
        bool toggle_relaxed;
        GameKind stored;
    };
    const Case cases[] = {
        // The match-3 screen's menu: the hidden box keeps the kind.
        {false, false, gk_relaxed, false, gk_relaxed},
        {false, false, gk_normal, false, gk_normal},
        // The map's menu: the box changes it.
        {false, true, gk_normal, true, gk_relaxed},
        {true, true, gk_relaxed, true, gk_normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.credits) + std::to_string(c.relaxed) + std::to_string(int(c.kind)));
        player().m_game_kind = c.kind;
        open("dialogs.options", c.credits, c.relaxed);
        EXPECT_EQ(dlg->credits().is_shown(), c.credits);
        EXPECT_EQ(dlg->relaxed_mode().is_shown(), c.relaxed);
        EXPECT_EQ(dlg->relaxed_mode().m_checked, c.kind == gk_relaxed);
        if (c.toggle_relaxed)
            click(centre_of(dlg->relaxed_mode()));
        end_with(dlg->ok());
        EXPECT_EQ(player().m_game_kind, c.stored);
    }
}

TEST_F(OptionsTest, TheCreditsButtonAsksForTheCredits)
{
    open("dialogs.options", true, true);
    int asked = 0;
    sign_instant(dlg->m_credits_requested, this, [&] { ++asked; });
    click(centre_of(dlg->credits()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dlg->result(), Dialog::result_none());
}

// The music follows its slider at once; "cancel" restores the profile's volume, "ok" stores the
// new one, applies the profile and saves the profile file.
TEST_F(OptionsTest, TheMusicPreviewIsKeptByOkAndUndoneByCancel)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "ok" : "cancel");
        player().audio.volumes[1] = 1.0f;
        player().activate();
        std::filesystem::remove(cfg);
        open();
        std::vector<ShellProfile*> changed;
        sign_instant(profile_changed_signal(), this, [&](ShellProfile* p) { changed.push_back(p); });

        click(on_track(dlg->music_volume(), 0.5f));
        const int chosen = dlg->music_volume().value();
        EXPECT_LT(chosen, 60);
        EXPECT_GT(chosen, 40);
        EXPECT_FLOAT_EQ(music_group(), float(chosen) * 0.01f);
        EXPECT_FLOAT_EQ(player().audio.volumes[1], 1.0f);
        // The effect and ambience groups are not previewed.
        EXPECT_FLOAT_EQ(Audio::instance()->group_volume(0), 0.375f);

        end_with(accept ? dlg->ok() : dlg->cancel());
        profile_changed_signal().disconnect_owner(this);
        EXPECT_FALSE(dlg->is_attached());
        if (accept) {
            EXPECT_FLOAT_EQ(player().audio.volumes[1], float(chosen) * 0.01f);
            EXPECT_FLOAT_EQ(music_group(), float(chosen) * 0.01f);
            EXPECT_EQ(changed, (std::vector<ShellProfile*>{&player()}));
            EXPECT_EQ(Profile::current(), &player());
            // The file holds the new volume.
            ProfileManager reread;
            ASSERT_EQ(reread.load(cfg.string()), 0);
            ASSERT_NE(reread.find("Ann"), nullptr);
            EXPECT_FLOAT_EQ(reread.find("Ann")->audio.volumes[1], float(chosen) * 0.01f);
        } else {
            EXPECT_FLOAT_EQ(player().audio.volumes[1], 1.0f);
            EXPECT_FLOAT_EQ(music_group(), 1.0f);
            EXPECT_TRUE(changed.empty());
            EXPECT_FALSE(std::filesystem::exists(cfg));
        }
    }
}

// Moving a pin plays nothing; a click on the track plays the slider's example once at the new
// volume, on a group of its own; so does letting the pin go.
TEST_F(OptionsTest, AnExamplePlaysForAFinalChangeAtTheChosenVolume)
{
    for (const bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects" : "ambience");
        open();
        Slider& slider = effects ? dlg->effect_volume() : dlg->ambient_volume();

        press(centre_of(slider.pin()));
        move(on_track(slider, 0.8f));
        move(on_track(slider, 0.7f));
        EXPECT_NE(slider.value(), effects ? 38 : 13);
        EXPECT_EQ(left_level(), 0.0);
        release();
        EXPECT_NEAR(left_level(), level * gain(float(slider.value()) * 0.01f), 3);

        clock_->advance(1000);
        click(on_track(slider, 0.25f));
        const int chosen = slider.value();
        EXPECT_LT(chosen, 30);
        // The example before is stopped: one sound at the new volume.
        EXPECT_NEAR(left_level(), level * gain(float(chosen) * 0.01f), 3);
        EXPECT_EQ(dlg->example().group(), OptionsDlg::example_group);
        end_with(dlg->cancel());
        // The example plays out after the dialog.
        EXPECT_GT(left_level(), 0.0);
        drain();
    }
}

TEST_F(OptionsTest, AnExampleThatCannotLoadPlaysNothing)
{
    LogCapture errors("error");
    open("dialogs.silent");
    click(on_track(dlg->effect_volume(), 0.6f));
    click(on_track(dlg->ambient_volume(), 0.6f));
    EXPECT_EQ(left_level(), 0.0);
    EXPECT_TRUE(errors.contains("nothing/effect.wav")) << errors.text();
    // The dialog still works.
    end_with(dlg->ok());
    EXPECT_EQ(dlg->result(), Dialog::result_ok());
}

} // namespace
} // namespace tev::test

namespace tev::test {
namespace {

// The shipped dialogs read whole, with the dictionary's texts and the generated examples.
class OptionsContentTest : public WidgetTest {
protected:
    // A quarter along a slider's track.
    static Vector2<int> centre_of_track(const Slider& s)
    {
        Vector2<int> p(s.size().x / 4, s.size().y / 2);
        s.to_screen(p);
        return p;
    }
    void TearDown() override
    {
        game.reset();
        WidgetTest::TearDown();
    }
    std::unique_ptr<Game> game;
};

TEST_F(OptionsContentTest, TheShippedDialogsReadAndPlayTheirExamples)
{
    use_program_art();
    attach(content("skin/game/dialogs.sdt"));
    attach("audio { name audio }\n");
    Audio::init_params() = audio::InitParams{};
    Audio::init_params().output = audio::OutputKind::null;
    Audio::start_service(SkinPath("audio"));
    game = std::make_unique<Game>();
    LogCapture errors("error");
    for (const char* node : {"dialogs.options", "dialogs.options2"}) {
        SCOPED_TRACE(node);
        OptionsDlg dlg(true, true, 100, CIIndependent(SkinPath(node)));
        root().attach(&dlg);
        pump();
        EXPECT_TRUE(dlg.exclusive());
        EXPECT_TRUE(dlg.credits().is_shown());
        EXPECT_EQ(dlg.music_volume().max_value(), 100);
        click(centre_of_track(dlg.effect_volume()));
        EXPECT_GT(dlg.example().channel(), -1);
        click(centre_of_track(dlg.ambient_volume()));
        EXPECT_GT(dlg.example().channel(), -1);
        key(key_escape);
        EXPECT_EQ(dlg.result(), Dialog::result_cancel());
    }
    EXPECT_EQ(errors.text(), "");
    Audio::init_params() = audio::InitParams{};
}

} // namespace
} // namespace tev::test
