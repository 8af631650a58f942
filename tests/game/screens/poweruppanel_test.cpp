// The powerup panel on the widget fixture with the test skin's three indicators: what an indicator
// shows for a level and a charge, how it follows the profile's signals, the ready effect and the
// ready look, arming, the press that chooses a powerup, and what a skin may lack.
#include "game/screens/poweruppanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sprites/imagesprite.h"
#include "engine/sprites/spritelogic.h"
#include "engine/ui/controliniter.h"
#include "game/service/game.h"
#include "tests/game/screens/screentest.h"
#include "tests/support/logcapture.h"

namespace tev::test {
namespace {

class PowerupPanelTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        GameData::load();
        current_profile();
    }

    void TearDown() override
    {
        if (panel && panel->is_attached())
            panel->detach_from_parent();
        panel.reset();
        ScreenTest::TearDown();
    }

    // The panel from its node, attached to the root.
    PowerupPanel& show(const char* node = "panels.powerup")
    {
        panel = std::make_unique<PowerupPanel>(CIIndependent(SkinPath(node)));
        root().attach(panel.get());
        pump();
        return *panel;
    }

    void own(Powerup p, int level, float charge)
    {
        profile.m_powerups[p].level = level;
        profile.m_powerups[p].charge = charge;
    }

    Indicator& at(Powerup p)
    {
        Indicator* i = panel->indicator(p);
        EXPECT_NE(i, nullptr);
        return *i;
    }
    Sprite& sprite(Powerup p) { return *at(p).sprite(); }
    u32 bits(Powerup p) { return sprite(p).state(); }
    ImageSprite& filler(Powerup p) { return *dynamic_cast<ImageSprite*>(sprite(p).find(StrCache("filler"), false)); }
    // The fill the filler shows, read back from its position, and whether its texture window agrees.
    int fill(Powerup p)
    {
        ImageSprite& f = filler(p);
        const int shown = -int(f.position().y);
        EXPECT_EQ(f.position().x, 0.0f);
        EXPECT_EQ(f.tbegin(), (Vector2<int>{0, PowerupPanel::filler_height - shown}));
        return shown;
    }
    Sprite* child(Powerup p, const char* name)
    {
        for (const SharedPtr<Sprite>& c : sprite(p).children())
            if (c && c->name() == StrCache(name))
                return c.get();
        return nullptr;
    }
    // The icon shown (true), hidden (false); a missing icon counts as hidden.
    bool icon_shown(Powerup p)
    {
        Sprite* icon = child(p, "powerup_sprite");
        return icon && icon->visibility() == Sprite::visible;
    }
    // The transient effects on the filler.
    int effects_on(Powerup p)
    {
        int n = 0;
        for (const SharedPtr<Sprite>& c : filler(p).children())
            n += c && c->transient() ? 1 : 0;
        return n;
    }
    // Colour of a child sprite (the test icons carry the level in it).
    static Color colour_of(Sprite* s) { return s ? s->color() : Color(0, 0, 0, 0); }

    std::unique_ptr<PowerupPanel> panel;
};

TEST_F(PowerupPanelTest, AnIndicatorShowsItsLevelAndCharge)
{
    struct Case {
        const char* name;
        int level;
        float charge;
        bool shown;
        u32 level_bits;
        int fill;
        bool ready;
        bool has_back;
    };
    // The hammer needs a charge of 10 at every level; level 3 has neither icon nor background.
    const Case cases[] = {
        {"not owned", 0, 5.0f, false, 0, 0, false, false},
        {"charge rounded up", 1, 2.5f, true, 0x100, 21, false, true},
        {"rounded to full, yet not ready", 2, 9.6f, true, 0x200, 72, false, true},
        {"rounded down to nothing", 3, 0.4f, true, 0x300, 0, false, false},
        {"negative", 1, -3.0f, true, 0x100, 0, false, true},
        {"charged", 1, 10.0f, true, 0x100, 72, true, true},
        {"beyond the need", 2, 250.0f, true, 0x200, 72, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own(pu_hammer, c.level, c.charge);
        show();
        EXPECT_EQ(at(pu_hammer).is_shown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(bits(pu_hammer) & PowerupPanel::level_bits, c.level_bits);
            EXPECT_EQ(fill(pu_hammer), c.fill);
            EXPECT_EQ((bits(pu_hammer) & PowerupPanel::ready_bit) != 0, c.ready);
            EXPECT_EQ(child(pu_hammer, "powerup_back") != nullptr, c.has_back);
            EXPECT_EQ(icon_shown(pu_hammer), c.ready);
        }
        // Reaching a state at attach plays nothing.
        EXPECT_EQ(effects_on(pu_hammer), 0);
        EXPECT_EQ(left_level(), 0.0);
        panel->detach_from_parent();
    }
}

// A level record whose need is 0 shows a full filler rather than dividing by it.
TEST_F(PowerupPanelTest, ANeedOfNothingShowsAFullFiller)
{
    own(pu_clock, 1, 0.0f);
    show();
    EXPECT_EQ(fill(pu_clock), 72);
    EXPECT_EQ(PowerupPanel::fill_of(5.0f, -3), 72);
}

TEST_F(PowerupPanelTest, RaisingTheLevelShowsTheLevelsBackgroundIconAndCharge)
{
    own(pu_hammer, 0, 10.0f);
    show();
    EXPECT_FALSE(at(pu_hammer).is_shown());

    profile.m_powerups[pu_hammer].level = 1;
    profile.m_level_changed.emit(pu_hammer, 1);
    // Deferred: nothing before the scheduler runs the call.
    EXPECT_FALSE(at(pu_hammer).is_shown());
    pump();
    EXPECT_TRUE(at(pu_hammer).is_shown());
    EXPECT_EQ(bits(pu_hammer), PowerupPanel::ready_bit | 0x100);
    EXPECT_EQ(fill(pu_hammer), 72);
    EXPECT_EQ(colour_of(child(pu_hammer, "powerup_back")), Color(0, 0, 1, 1));
    EXPECT_EQ(colour_of(child(pu_hammer, "powerup_sprite")), Color(1, 0, 0, 1));

    // The next level replaces both, each once.
    profile.m_powerups[pu_hammer].level = 2;
    profile.m_level_changed.emit(pu_hammer, 2);
    pump();
    EXPECT_EQ(bits(pu_hammer) & PowerupPanel::level_bits, 0x200u);
    EXPECT_EQ(colour_of(child(pu_hammer, "powerup_back")), Color(0, 1, 1, 1));
    EXPECT_EQ(colour_of(child(pu_hammer, "powerup_sprite")), Color(1, 1, 0, 1));
    int backs = 0;
    for (const SharedPtr<Sprite>& c : sprite(pu_hammer).children())
        backs += c && c->name() == StrCache("powerup_back") ? 1 : 0;
    EXPECT_EQ(backs, 1);

    profile.m_powerups[pu_hammer].level = 0;
    profile.m_level_changed.emit(pu_hammer, 0);
    pump();
    EXPECT_FALSE(at(pu_hammer).is_shown());
}

// The charge reaching the need plays the fill effect, the ready sound and the hint talk; the ready
// look follows when the effect tells the indicator's logic it has played.
TEST_F(PowerupPanelTest, ChargingToReadyPlaysTheEffectsThenShowsTheReadyLook)
{
    Game game;
    game.m_talk_screens = 1;
    own(pu_hammer, 1, 5.0f);
    show();
    EXPECT_EQ(fill(pu_hammer), 36);

    profile.add_powerup_charge(pu_hammer, 3);
    pump();
    EXPECT_EQ(fill(pu_hammer), 57);
    EXPECT_EQ(effects_on(pu_hammer), 0);
    EXPECT_EQ(left_level(), 0.0);

    profile.add_powerup_charge(pu_hammer, 5);
    pump();
    EXPECT_EQ(fill(pu_hammer), 72);
    EXPECT_EQ(effects_on(pu_hammer), 1);
    // The sound's volume is taken times its group's, which the mixer applies once more.
    const float effects = profile.audio.volumes[0];
    EXPECT_NEAR(left_level(), level * gain(effects) * gain(effects), 3);
    EXPECT_EQ(profile.m_talks_shown.count(StrCache("hint_hammer")), 1u);
    EXPECT_EQ(bits(pu_hammer) & PowerupPanel::ready_bit, 0u);

    // The effect plays out on the indicator's clock (100 ms in the test skin).
    const int t = clock_->now();
    SpriteBase::tick(sprite(pu_hammer), t);
    clock_->advance(150);
    SpriteBase::tick(sprite(pu_hammer), t + 150);
    pump();
    EXPECT_EQ(bits(pu_hammer) & PowerupPanel::ready_bit, PowerupPanel::ready_bit);
    SpriteBase::tick(sprite(pu_hammer), t + 200);
    EXPECT_EQ(effects_on(pu_hammer), 0);

    // Spent: the ready look goes with the charge.
    profile.reset_powerup_charge(pu_hammer);
    pump();
    EXPECT_EQ(fill(pu_hammer), 0);
    EXPECT_EQ(bits(pu_hammer) & PowerupPanel::ready_bit, 0u);
    EXPECT_FALSE(icon_shown(pu_hammer));
    // Only the first ready sound still plays.
    EXPECT_NEAR(left_level(), level * gain(effects) * gain(effects), 3);
}

TEST_F(PowerupPanelTest, ArmingHidesTheIconOfTheArmedPowerupOnly)
{
    own(pu_hammer, 1, 10.0f);
    own(pu_bomb, 1, 20.0f);
    own(pu_clock, 1, 0.0f);
    profile.m_game_kind = gk_normal;
    show();
    // The clock needs nothing, so it is ready too; a powerup below its need never shows its icon.
    own(pu_bomb, 1, 4.0f);
    panel->show_charge(pu_bomb, 4.0f, false);

    struct Step {
        Powerup armed;
        bool hammer_icon, bomb_icon, clock_icon;
        u32 hammer_armed, bomb_armed;
    };
    const Step steps[] = {
        {PowerupPanel::none, true, false, true, 0, 0},
        {pu_hammer, false, false, true, PowerupPanel::armed_bit, 0},
        {pu_bomb, true, false, true, 0, PowerupPanel::armed_bit},
        {PowerupPanel::none, true, false, true, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.armed));
        panel->set_selected(s.armed);
        EXPECT_EQ(panel->selected(), s.armed);
        EXPECT_EQ(icon_shown(pu_hammer), s.hammer_icon);
        EXPECT_EQ(icon_shown(pu_bomb), s.bomb_icon);
        EXPECT_EQ(icon_shown(pu_clock), s.clock_icon);
        EXPECT_EQ(bits(pu_hammer) & PowerupPanel::armed_bit, s.hammer_armed);
        EXPECT_EQ(bits(pu_bomb) & PowerupPanel::armed_bit, s.bomb_armed);
    }
    // An armed powerup's charge update keeps its icon hidden.
    panel->set_selected(pu_hammer);
    panel->show_charge(pu_hammer, 10.0f, false);
    EXPECT_FALSE(icon_shown(pu_hammer));
}

TEST_F(PowerupPanelTest, APressChoosesItsPowerupReadyOrNot)
{
    own(pu_hammer, 1, 10.0f);
    own(pu_bomb, 1, 3.0f);
    show();
    std::vector<Powerup> chosen;
    sign_instant(panel->m_chosen, this, [&](Powerup p) { chosen.push_back(p); });

    Vector2<int> on_bomb = panel->indicator_center(pu_bomb);
    panel->to_screen(on_bomb);
    press(on_bomb);
    // On the press, before any release.
    EXPECT_EQ(chosen, (std::vector<Powerup>{pu_bomb}));
    release();
    EXPECT_EQ(chosen.size(), 1u);

    clock_->advance(1000);
    Vector2<int> on_hammer = panel->indicator_center(pu_hammer);
    panel->to_screen(on_hammer);
    click(on_hammer, key_mouse_right);
    EXPECT_EQ(chosen.size(), 1u);
    click(on_hammer);
    EXPECT_EQ(chosen, (std::vector<Powerup>{pu_bomb, pu_hammer}));
}

TEST_F(PowerupPanelTest, IndicatorsAreAttachedInSkinOrderAndCentredByTheirRectangles)
{
    own(pu_hammer, 1, 0.0f);
    own(pu_clock, 1, 0.0f);
    own(pu_bomb, 1, 0.0f);
    show();
    ASSERT_EQ(panel->children().size(), 3u);
    EXPECT_EQ(panel->children()[0], panel->indicator(pu_bomb));
    EXPECT_EQ(panel->children()[1], panel->indicator(pu_hammer));
    EXPECT_EQ(panel->children()[2], panel->indicator(pu_clock));
    EXPECT_EQ(panel->indicator_center(pu_hammer), (Vector2<int>{19, 39}));
    EXPECT_EQ(panel->indicator_center(pu_bomb), (Vector2<int>{19, 219}));
    // A powerup without an indicator: the panel's centre.
    EXPECT_EQ(panel->indicator_center(pu_frog), (Vector2<int>{19, 129}));
}

// Signals about a powerup the skin has no indicator for are passed over; a detached panel hears
// the profile no more.
TEST_F(PowerupPanelTest, PowerupsWithoutIndicatorsAndADetachedPanelAreLeftAlone)
{
    own(pu_hammer, 1, 2.0f);
    own(pu_frog, 1, 0.0f);
    show();
    profile.m_level_changed.emit(pu_frog, 2);
    profile.m_charge_changed.emit(pu_frog, 30.0f);
    pump();
    EXPECT_EQ(left_level(), 0.0);

    panel->detach_from_parent();
    EXPECT_EQ(profile.m_charge_changed.connection_count(), 0u);
    EXPECT_EQ(profile.m_level_changed.connection_count(), 0u);
    profile.add_powerup_charge(pu_hammer, 8);
    pump();
    EXPECT_EQ(fill(pu_hammer), 14);
    EXPECT_EQ(left_level(), 0.0);
    EXPECT_EQ(at(pu_hammer).m_pressed.connection_count(), 0u);
}

TEST_F(PowerupPanelTest, AMissingFillerIsLoggedAndTheRestStillWorks)
{
    LogCapture errors("error");
    own(pu_frog, 1, 0.0f);
    show("panels.no_filler");
    EXPECT_TRUE(errors.contains("Powerup indicator [panels.no_filler.frog] has no filler.")) << errors.text();
    EXPECT_EQ(errors.text().find("no filler", errors.text().find("no filler") + 1), std::string::npos);
    // The frog has no level records in the test data: shown, nothing to add, nothing to move.
    EXPECT_TRUE(at(pu_frog).is_shown());
    panel->show_charge(pu_frog, 3.0f, true);
}

TEST_F(PowerupPanelTest, AnIndicatorNamedAfterNoPowerupFailsTheSkinRead)
{
    EXPECT_ANY_THROW(PowerupPanel bad(CIIndependent(SkinPath("panels.bad_name"))));
}

} // namespace
} // namespace tev::test
