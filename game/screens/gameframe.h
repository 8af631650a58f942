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
// A level that cannot be played is given up: its map missing or damaged, or a file the frame or
// the level loads (a picture, a sprite file, a sound its start plays) that cannot be loaded, at the
// start or when first drawn or used in play. The error line names the level, the file and the
// cause; the frame leaves at once undecided (gs_play) with m_unplayable set, nothing of the level
// kept (a resumed level stays saved as it was), and the pusher tells the player (tell_unplayable)
// instead of reporting the mission. A sound that cannot be loaded in play only stays silent.
//
// A decided level ends on this frame (gameframeoutcome.cpp): its effect, the closing of the
// board after a win, the time bonus and the drained clock, the adapted time rate, then the frame
// leaves with result 5 or 4; a lost level asks first whether to play it again, and "restart"
// starts it anew on this frame with result 2. The waits of that sequence run the main loop nested
// inside the field's deferred call; a mouse press cuts the skippable ones short, and a detach
// ends them all. While the level runs (gameframeplay.cpp) the field's cargo flies as pickups and
// is credited when it lands (or when the frame is covered), the nine informers follow the board,
// the lock shows how near the prizes are, and a timed game shows its clock and the warning of
// its last half minute.
//
// Ownership: the frame holds its field through a SharedPtr; a new level replaces it, and the old
// field's calls still pending find another level and do nothing. A pickup in flight holds the
// field it credits.
//
// Failures: the skin of "frames.game_frame" must give exactly nine "informer" children (an
// Exception naming the node otherwise); a missing "arrow" of "clock_front" or "indicator" of the
// frame sprite is logged. A level that cannot be played (an unknown mission, a missing or
// unreadable map or other file) leaves the frame at once, as told above. A saved game that cannot
// be read back is logged, is gone from the profile, and the frame leaves at once with result 2. An
// end entered with an undecided result, and an opening prize's cargo without its prize, are logged
// and go on.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/sharedptr.h"
#include "engine/res/reshandle.h"
#include "engine/sound/sound.h"
#include "engine/sprites/textsprite.h"
#include "engine/sprites/uicursorset.h"
#include "game/field/field.h"
#include "game/screens/loadwatch.h"
#include "game/screens/playframe.h"
#include "game/screens/poweruppanel.h"

namespace tev {

struct GameKindData;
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
    // A drained clock's largest step, and the pace of the end's waits, ms.
    static constexpr int drain_step = 5000;
    static constexpr int wait_step = 50;
    // More powerup charge than this lost while every powerup is full, and the player is told.
    static constexpr int overflow_limit = 25;
    // The clock's dial: 60 ticks of 6 degrees over ten minutes, the sector's radius in pixels.
    static constexpr int clock_ticks = 60;
    static constexpr float clock_radius = 65.0f;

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

    // The cursor of a field state and powerup mode, by the profile's tool levels (none: level 0).
    static StrCache cursor_id(GameState state, PowerupMode mode, const Profile* profile);

    // ---- the end of a level (gameframeoutcome.cpp) ------------------------------------------
    // The field's state: the border in "go", play the mission's talk once (when the board is at
    // rest), fail and win the end, gone the end's second half after the board has closed.
    void on_game_state(GameState state);

    // ---- play: cargo, informers, lock, warning, clock (gameframeplay.cpp) ------------------
    // What a cargo gives when it lands, one rule per type, shared by the pickups and by
    // answer_cargo: gold to the profile, charge to the powerup `target` (none below 0), an attack
    // (a heal with the count negated) on the side `target` at the field point, mana to that
    // side's spell, time to the level, an opening prize opened.
    static void credit_cargo(Field& field, const Field::CargoInfo& info, int target, const Vector2<float>& at);
    // The cargo answered at once, without a frame (headless levels): the targets chosen as the
    // frame chooses them, every point the cargo's own, then credit_cargo; mana on the field's
    // next step.
    static void answer_cargo(Field& field, const Field::CargoInfo& info);
    void on_cargo_given(const Field::CargoInfo& info);
    void on_powerup_given(Powerup p, int count, const Vector2<float>& position);
    void on_lock_changed(bool open);
    void on_lock_hover(bool hovered);
    void on_informer_click(int index);
    void on_informer_hover(bool hovered, int index);
    // Hides the warning sprite once its look has ended ("warning_end") with the warning off.
    virtual void end_warning(const SpriteLogic::Event& event);

    bool informer_active(int index) const;
    // One of informer_values(); throws for an index out of range.
    int informer_value(int index) const;
    // Every informer's value by index, the board's cells walked once for all three cell counts.
    std::array<int, informer_count> informer_values() const;
    // Whether the informer shows, given its value.
    bool informer_shown(int index, int value) const;
    void update_informers();
    // The frame sprite's "lock" and "stage" by the field's rules, the mission's prizes and the
    // field's completion.
    void update_lock();
    // The lock is in force: normal rules, a mission with prizes, the field's lock not yet open.
    bool lock_in_force() const;
    void set_warning(bool on);
    // The remaining time in a timed game, never below 0.
    int remaining_time() const;
    // A timed game: not a fight, and the profile's kind is normal.
    bool timed_game() const;
    // The ticks the clock's sector shows for a remaining time: 0 for none, else 1 to 60.
    static int clock_tick_count(int remaining);
    void draw_clock(Artist& artist);

    // The powerup panel's choice, and the field's armed tool shown on the panel.
    void on_powerup_chosen(Powerup p);
    void on_tool_changed(PowerupMode mode);

    const SharedPtr<Field>& field() const { return m_field; }
    int mission() const { return m_mission; }
    // The level could not be played; the frame left without deciding it.
    bool unplayable() const { return m_unplayable; }
    // When the level could not be played: "dialogs.level_unplayable" runs modally under the parent.
    // True when it was told.
    bool tell_unplayable(Control* parent) const;
    // The mission's map as the error line names it: "map" and its file, quoted.
    static std::string map_of(int mission);
    // The error line of a level that cannot be played: the level, what failed (the map or a file,
    // quoted; may be empty) and the cause.
    static void log_unplayable(int mission, const std::string& what, const std::string& cause);
    // "dialogs.level_unplayable" modally under the parent, unless the loop has stopped.
    static void show_unplayable(Control* parent);
    int pressed_key() const { return m_pressed_key; }
    PowerupPanel& powerups() { return m_powerups; }
    Control& lock() { return m_lock; }
    const std::array<Informer, informer_count>& informers() const { return m_informers; }
    const std::map<StrCache, Factor>& factors() const { return m_factors; }
    const SharedPtr<Sprite>& warning_sprite() const { return m_warning_sprite; }
    const SharedPtr<Sprite>& clock_back() const { return m_clock_back; }
    const SharedPtr<Sprite>& clock_front() const { return m_clock_front; }
    bool warning_on() const { return m_warning_on; }
    int overflow() const { return m_overflow; }

    // ---- PlayFrame -------------------------------------------------------------------------
    int fade_time() const override { return 1000; }
    // The base's, then "effect_end" marks the win or fail effect done.
    void on_effect_event(const SpriteLogic::Event& event) override;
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
    // The mission's talk has been handed to the field, which starts it once the board is at rest.
    bool m_talk_shown = false;
    SpriteClock* m_room = nullptr;
    std::map<StrCache, Factor> m_factors;
    SharedPtr<Field> m_field;
    // gs_play while undecided, gs_fail on a fail or an abort, gs_win.
    GameState m_result = gs_play;
    bool m_unplayable = false;
    // The mission's states are on the room sprite.
    bool m_factors_applied = false;
    // The saved game a resumed level came from, until the level has gone.
    std::vector<unsigned char> m_resumed;
    // The profile's tags before the level's start, until the level has gone.
    std::optional<std::map<std::string, int>> m_tags_at_start;
    // The field's elapsed time when the level was decided.
    int m_end_time = 0;
    // The mouse key held on the field since its press: 0 none, 1 left, 2 right.
    int m_pressed_key = 0;

private:
    // The frame's skin read, the level's start and each step of play and of drawing run watched
    // (run_watched): a file that cannot be loaded, or any failure while `blame` names the map, gives
    // the level up. Sounds fail the start and stay silent in play.
    void watched(LoadWatch::Sounds sounds, const std::string& blame, const std::function<void()>& work);
    // Logs the failure, drops the level and leaves undecided; once.
    void give_up(const std::string& what, const std::string& cause);
    void read_frame_skin();
    void begin_level(std::string& blame);
    void advance_level();
    void draw_level(Artist& artist);
    void draw_level_over(Artist& artist);
    // The end's first half (fail, win) and its second (gone, or a trail win, or a fail).
    void begin_end(GameState state);
    void finish_end();
    // Runs the main loop for ms in steps, until the main loop stops, or the frame is skipped (when
    // skippable) or detached; false once the frame has gone meanwhile.
    bool pause_for(int ms, bool skippable);
    // The UI's presses are heard as they come, before it routes them, while the frame is attached:
    // a press while a talk shows is the talk's, not the board's; and while the end holds the screen
    // the frame is disabled, the UI gives a disabled control no presses, and a press skips the
    // end's waits (skip_on_press).
    void hear_presses(bool on);
    void skip_on_press(bool on) { m_skip_on_press = on; }
    // Runs the main loop in steps until the effect has ended, the frame is skipped or the main
    // loop stops; false once the frame has gone meanwhile.
    bool wait_for_effect();
    // The saved game moved out of the profile and read back; null (logged) when it cannot be.
    SharedPtr<Field> take_saved_game();
    // Pops the frame on a later step, with result 2.
    void leave_undecided();
    void connect_field(Field& field);
    void disconnect_field();
    // The informers' values and activity taken at once, without effects.
    void reset_informers();
    // Where a pickup for the indicator of p lands, on the screen.
    Vector2<float> indicator_point(Powerup p);
    // A point near the frame's edges, x drawn before y.
    Vector2<float> random_edge_point();
    void fly(StrCache effect, Vector2<float> from, Vector2<float> to, float speed, std::function<void()> on_arrival);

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

    UI* m_listening = nullptr;
    bool m_skip_on_press = false;
    // The last press came while a talk was shown: it is the talk's (it may close it), not the board's.
    bool m_press_for_talk = false;
    // Levels started so far: a deferred call of an earlier level's field finds another count.
    int m_level_count = 0;
    // Cleared by the destructor: deferred calls still pending then do nothing.
    SharedPtr<bool> m_alive{new bool(true)};
};

} // namespace tev
