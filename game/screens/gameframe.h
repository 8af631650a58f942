#pragma once

// The game frame: the match-3 screen. It owns one Field, starts its mission when attached (or, for
// mission 0, resumes the profile's saved game), drives it from the play frame's clock, passes the
// mouse to it in field pixels (frame point plus the view point), draws it over the room of the
// location that started it (or its own backdrop, or grey) with the cursor of the armed tool, and
// hears its signals, every one as a deferred call under the frame, so that the frame reacts after
// the field's update has finished. The powerup panel at its left arms the field's powerups.
//
// The pusher reads m_mission, m_result and m_end_time after the modal run. Leaving an undecided
// level (the menu, or the game quit) saves it into the profile's saved game; "abort" drops it.
//
// For now a decided level is shown for result_time, then the board is cleared and the next
// mission of the room starts on this frame, and won cargo is answered at once (answer_cargo).
//
// Ownership: the frame holds its field through a SharedPtr; a new level replaces it, and the old
// field's calls still pending find another level and do nothing.
//
// Failures: the skin of "frames.game_frame" must give exactly nine "informer" children (an
// Exception naming the node otherwise); a missing "arrow" of "clock_front" or "indicator" of the
// frame sprite is logged. An unknown mission fails in the game data, an unreadable map in the
// field; neither is caught at the start. A saved game that cannot be read back is logged, is gone
// from the profile, and the frame leaves at once with result 2. Going on to the next mission, a
// level that cannot start is logged with its map and the one after it tried.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/res/reshandle.h"
#include "engine/sound/sound.h"
#include "engine/sprites/textsprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/field/field.h"
#include "game/screens/playframe.h"
#include "game/screens/poweruppanel.h"

namespace tev {

class Profile;
class Sample;
class Texture;

class GameFrame : public PlayFrame {
public:
    struct Informer {
        SharedPtr<Control> control;
        int value = 0;
        StrCache talk;
        std::string tooltip;
        SharedPtr<Sprite> profit;
    };

    // A mission's imposed state of a room sprite field, and the value it had before.
    struct Factor {
        int mission_value = 0;
        int saved_value = 0;
    };

    static constexpr int informer_count = 9;
    // How long a decided level is shown before the field is told to clear the board.
    static constexpr int result_time = 1500;

    // The mission to play (0 resumes the profile's saved game), the holder of the room sprite of
    // the location that started it (null from the map or the editor), whether the level pays its
    // rewards, and the initialiser of "frames.game_frame". The level starts when the frame is
    // attached.
    GameFrame(int mission, SpriteClock* room, bool rewarded, ControlIniter* initer);
    ~GameFrame() override;

    // A new field for m_mission (or the saved game), its level started, its signals connected.
    void start_level();
    // Puts the mission's states on the room sprite (their old values kept), or back; then lets
    // the room run up to 5000 ms, so that it shows them at once.
    void apply_factors(bool restore);

    // A frame point as a field pixel, and back (rounded half away from zero); without a field the
    // point itself.
    Vector2<float> frame_to_field(const Vector2<int>& p) const;
    Vector2<int> field_to_frame(const Vector2<float>& p) const;

    // The cursor of a field state and game mode, by the profile's tool levels (none: level 0).
    static StrCache cursor_id(int state, int mode, const Profile* profile);

    // The frame's answer to the field's cargo: gold and powerup charge go to the current profile
    // (charge to one owned powerup that is not full; without a current profile nothing happens).
    // An attack hits fighter 1 - the side it was won on (nothing without a side), a heal heals
    // the side whose turn it is, and mana charges that side's spell through a delayed call; time
    // goes to the field's limit; an opening prize (type 6) is opened at once (a record without
    // its prize is logged).
    static void answer_cargo(Field& field, const Field::CargoInfo& info);
    // The mission after this one among its room's missions, wrapping round; the mission itself
    // when the room has no other or is unknown.
    static int next_mission(int mission);

    // The powerup panel's choice, and the field's armed tool shown on the panel.
    void on_powerup_chosen(Powerup p);
    void on_tool_changed(int mode);

    const SharedPtr<Field>& field() const { return m_field; }
    int mission() const { return m_mission; }
    int pressed_key() const { return m_pressed_key; }
    PowerupPanel& powerups() { return m_powerups; }
    Control& lock() { return m_lock; }
    const std::array<Informer, informer_count>& informers() const { return m_informers; }
    const std::map<StrCache, Factor>& factors() const { return m_factors; }
    const SharedPtr<Sprite>& warning_sprite() const { return m_warning_sprite; }
    const SharedPtr<Sprite>& clock_front() const { return m_clock_front; }

    // ---- PlayFrame -------------------------------------------------------------------------
    int fade_time() const override { return 1000; }
    // 'b' "(" powerup ")": the centre of that powerup's indicator on the screen.
    void read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points) override;
    void update() override;
    // "dialogs.game_frame_menu": "menu" back to the bottom frame (the level saved on detach),
    // "options", "abort" (the level dropped, result 4).
    void show_menu() override;

    // ---- Control and Frame -----------------------------------------------------------------
    void draw(Artist& artist) override;
    void draw_over(Artist& artist) override;
    void on_mouse_move(const Vector2<int>& p) override;
    bool on_button(Key key, KeyState state) override;
    void on_attached() override;
    void on_detach() override;
    void read_skin() override;

    Control m_lock;
    int m_mission = 0;
    bool m_rewarded = true;
    bool m_skip = false;
    bool m_effect_done = false;
    bool m_talk_shown = false;
    SpriteClock* m_room = nullptr;
    std::map<StrCache, Factor> m_factors;
    SharedPtr<Field> m_field;
    // 2 undecided, 4 fail or abort, 5 win.
    int m_result = 2;
    // The field's elapsed time when the level was decided.
    int m_end_time = 0;
    // The mouse key held on the field since its press: 0 none, 1 left, 2 right.
    int m_pressed_key = 0;

private:
    // The field's calls that the outcome answers; for now only the stand-in's end.
    void on_state(GameState state);
    void on_cargo(const Field::CargoInfo& info);
    // The next mission of the room on this frame; a level that cannot start is logged and the
    // one after it tried, and only when none starts does the error go on.
    void start_next_mission();
    // The saved game moved out of the profile and read back; null (logged) when it cannot be.
    SharedPtr<Field> take_saved_game();
    // Pops the frame on a later step, with result 2.
    void leave_undecided();
    void connect_field(Field& field);
    void disconnect_field();
    void update_lock() {}

    TextSprite m_help_info;
    ResHandle<Sample> m_reserve_sample;
    SharedPtr<Sprite> m_clock_back;
    SharedPtr<Sprite> m_clock_front;
    ResHandle<Texture> m_time_alert_texture;
    Color m_appear_alert_color;
    Color m_start_alert_color;
    Color m_end_alert_color;
    Sound m_warning_sound;
    ResHandle<Sample> m_warning_sample;
    bool m_warning_on = false;
    SharedPtr<Sprite> m_warning_sprite;
    PowerupPanel m_powerups;
    int m_overflow = 0;
    std::array<Informer, informer_count> m_informers;

    // Levels started so far: a deferred call of an earlier level's field finds another count.
    int m_level_count = 0;
    // When the decided level began to show on the game clock (-1: none).
    int m_result_shown = -1;
    // Cleared by the destructor: deferred calls still pending then do nothing.
    SharedPtr<bool> m_alive{new bool(true)};
};

} // namespace tev
