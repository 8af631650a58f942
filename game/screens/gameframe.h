#pragma once

// The game frame: the screen on which a level of the match-3 field is played. It owns one Field,
// starts the given mission on it, drives it every tick, passes the mouse to it in field pixels
// (screen point plus the view point), draws it, and answers its signals: a shown win or fail is
// ended after 1500 ms, a level gone starts the next mission of its room, and won cargo goes to the
// current profile at once.
//
// For now it is the least frame that plays a level; the full game frame (panels, informers, the
// win and fail sequences, saved games) grows out of this class.
//
// Ownership: the frame holds its field through a SharedPtr and drops it when the next level
// starts. The field's signals are connected deferred under the frame; the destructor drops them
// and runs the calls still pending as no-ops.
//
// Failures: a level that cannot start (its map missing or damaged, a broken picture or rule of its
// mission) is logged on the "error" channel with its map's name and the cause, and the next
// mission of the room starts at once; only when no mission of the room starts is the last error
// passed on, as are the errors of the skin node "frames.game_frame".

#include "engine/base/sharedptr.h"
#include "engine/sprites/uicursorset.h"
#include "engine/ui/frame.h"
#include "game/field/field.h"

namespace tev {

class GameFrame : public Frame {
public:
    // How long a win or a fail is shown before the field is told to clear the board.
    static constexpr int result_time = 1500;

    // The mission to play (0 resumes the profile's saved game), the holder of the room sprite of
    // the location that started it (null from the map or the editor), whether the level pays its
    // rewards, and the initialiser of "frames.game_frame". The level starts when the frame is
    // attached.
    GameFrame(int mission, SpriteClock* room, bool rewarded, ControlIniter* initer);
    ~GameFrame() override;

    // A new field for the mission, or for the first mission after it that starts: its level
    // loaded and started, its signals connected.
    void start_level(int mission);
    // One step: Field::update, paused while the shell's pause count is above 0; unless paused, the
    // play clock advances and a result shown long enough ends. The frame's own timer calls it
    // while it is attached.
    void tick(int dt);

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

    // A screen (frame) point as a field pixel, and back; without a field the point itself.
    Vector2<float> frame_to_field(const Vector2<int>& p) const;

    const SharedPtr<Field>& field() const { return m_field; }
    int mission() const { return m_mission; }
    int pressed_key() const { return m_pressed_key; }

    // Read by the pusher after the modal run: the mission played, its result (2 undecided, 4 fail
    // or abort, 5 win) and the field's elapsed time when it was decided.
    int m_mission = 0;
    int m_result = 2;
    int m_end_time = 0;

    // ---- Control and Frame -----------------------------------------------------------------
    void draw(Artist& artist) override;
    void draw_over(Artist& artist) override;
    void on_mouse_move(const Vector2<int>& p) override;
    bool on_button(Key key, KeyState state) override;
    void on_attached() override;
    void on_detach() override;
    void on_activate() override;
    void on_deactivate() override;

private:
    void on_state(Field& field, GameState state);

    SharedPtr<Field> m_field;
    // Levels started so far: a deferred call of an earlier level's field finds another count.
    int m_level_count = 0;
    bool m_rewarded = true;
    SpriteClock* m_room = nullptr;
    // The mouse key held on the field since its press: 0 none, 1 left, 2 right.
    int m_pressed_key = 0;
    // The play clock (it stands while paused), and when the shown result began on it (-1: none).
    int m_time = 0;
    int m_result_shown = -1;
    // The running time of the UI timer at its last call.
    int m_timer_seen = 0;
    // Cleared by the destructor: deferred calls still pending then do nothing.
    SharedPtr<bool> m_alive{new bool(true)};
};

} // namespace tev
