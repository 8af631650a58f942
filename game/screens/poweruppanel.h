#pragma once

// The powerup panel: the column of powerup indicators of the match-3 screen. Each indicator shows
// one powerup of the current profile: hidden while the player does not own it, otherwise the
// level's background and icon, a 72-pixel filler that rises with the charge, and the state bits
// of its sprite that the skin turns into looks: 0x300 the level, 0x800 ready, 0x1000 armed.
// Pressing an indicator chooses its powerup (m_chosen), ready or not; the screen decides.
//
// The indicators are the children of the panel's node marked "indicator", each named after its
// powerup and attached in the skin's order. While attached the panel follows the profile's level
// and charge signals and each indicator sprite's logic events, all as deferred calls under the
// panel, so they run after whatever emitted them (the field's update, the quest engine).
//
// Failures: a child whose name is not a powerup fails the skin read as the enumeration does. What
// the skin or the data lack is passed over: an indicator without its "filler" is logged when the
// skin is read and its filler stays where it is; a powerup without an indicator is ignored (its
// centre is the panel's); a level record without "sprite" or "back" leaves that child out; a
// level whose "param1" is 0 or less shows a full filler.

#include <map>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/base/signal.h"
#include "engine/ui/control.h"
#include "game/data/gameenums.h"

namespace tev {

class ImageSprite;
class Profile;
struct PowerupLevel;

// One powerup's place in the panel: a control that reports the left press before the control's
// own handling (capture, click).
class Indicator : public Control {
public:
    explicit Indicator(ControlIniter* initer) : Control(initer) {}

    bool on_button(Key key, KeyState state) override;

    Socket<void()> m_pressed;
};

class PowerupPanel : public Control {
public:
    // The filler's full height, and the state bits the panel drives.
    static constexpr int filler_height = 72;
    static constexpr u32 level_bits = 0x300;
    static constexpr u32 ready_bit = 0x800;
    static constexpr u32 armed_bit = 0x1000;
    // m_selected when nothing is armed.
    static constexpr Powerup none = static_cast<Powerup>(-1);

    explicit PowerupPanel(ControlIniter* initer);
    ~PowerupPanel() override;

    // The Control keys, then one indicator per child marked "indicator".
    void read_skin() override;
    // Connects the indicators, shows every level, then follows the current profile.
    void on_attached() override;
    // Lets the profile and the indicators' sprites go, then as Control.
    void on_detach() override;

    // Hidden at level 0 or below; otherwise shown with the level's bits, background and icon, and
    // the profile's charge without effects.
    void show_level(Powerup p, int level);
    // The filler at the charge; the ready bit, or with effects the ready effect, sound and hint.
    void show_charge(Powerup p, float charge, bool effects);
    // The icon is shown only while p is ready and not armed.
    void update_icon(Powerup p);
    // Arms p (none for no powerup): every icon and armed bit follows.
    void set_selected(Powerup p);
    Powerup selected() const { return m_selected; }

    // The centre of p's indicator in the panel's coordinates; the panel's own centre when p has
    // no indicator.
    Vector2<int> indicator_center(Powerup p) const;

    // The fill, 0 to filler_height, of a charge against a level's need: the charge rounded half
    // away from zero, times the height, divided by the need; full when the need is 0 or less.
    static int fill_of(float charge, int need);

    Indicator* indicator(Powerup p) const;
    const std::map<Powerup, SharedPtr<Indicator>>& indicators() const { return m_indicators; }

    Socket<void(Powerup)> m_chosen;

private:
    // The profile's level record of p; null without a profile, for powerups the profile keeps
    // nothing of, and for levels outside the data's table.
    static const PowerupLevel* level_record(Powerup p);
    static bool ready(Powerup p);
    static ImageSprite* filler_of(Indicator& indicator);
    // Sets the masked bits of the indicator's sprite; the state is brought up to date only when
    // the word changes.
    static void set_bits(Indicator& indicator, u32 mask, u32 bits);
    void disconnect();

    std::map<Powerup, SharedPtr<Indicator>> m_indicators;
    Powerup m_selected = none;
    // The profile whose signals the panel follows; null while it follows none.
    Profile* m_profile = nullptr;
    // Cleared by the destructor: a call still posted, or a connection left on a profile that is
    // no longer current, then does nothing.
    SharedPtr<bool> m_alive{new bool(true)};
};

} // namespace tev
