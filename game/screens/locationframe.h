#pragma once

// The location screen: one room of the world shown as its scene, pointed at and clicked through the
// quest engine. The map builds one for a room from "frames.location_frame", pushes it modally and,
// once it has been popped, reads m_exit_room: the room the player asked to go to, or -1.
//
// While attached the frame tells the engine where the mouse is (never while the engine is busy;
// (-1, -1) once it has left the frame) and posts its clicks; it shows the engine's answers: the
// pointed zone's text in the game's tooltip, the cursor the engine asks for (with a held thing the
// "default", "action" and "mission" cursors become "empty", "gears" and "match3", the thing itself
// drawn at the mouse), the room's ambience and music. Missions the engine starts are played on a
// game frame pushed modally over this one and reported back as qc_complete_mission. A random zone glints every
// 5 to 10 seconds while the frame is on top and the game runs; a room left with nothing to do and
// no hint says so once per visit.
//
// Skin: the PlayFrame keys with the named cursors under "cursor" ("empty" and every quest cursor
// id), the button "close" and the dialog "blocker", which covers the screen while the engine runs
// a talk or a wait.
//
// Ownership: the frame owns its room holder, which the quest engine points to while the room is
// current and a game frame started from here borrows while it runs. Every quest connection and
// scheduler task of the frame is made on attach and dropped on detach; the deferred calls still
// pending then run, but neither leave nor start a mission any more.
//
// Failures: a room the game data lacks fails in the lookup when the frame is built; an unknown
// cursor id is logged by the cursor set and the previous cursor stays; hint codes naming a thing
// not in the knapsack or a sprite the room lacks give no point.

#include <string>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/base/strcache.h"
#include "engine/sound/sound.h"
#include "engine/sprites/uicursorset.h"
#include "engine/ui/button.h"
#include "engine/ui/dialog.h"
#include "game/screens/playframe.h"
#include "game/screens/poweruppanel.h"
#include "game/screens/questpanel.h"

namespace tev {

class Quest;
class Sample;
class TStream;

class LocationFrame : public PlayFrame {
public:
    // How long entering shows of the room's animations at once, and the step it takes them in.
    static constexpr int preroll_time = 10000;
    static constexpr int preroll_step = 50;
    // The cross fade of leaving.
    static constexpr int exit_fade = 500;
    // A glint comes glint_delay + up to glint_spread ms after the last.
    static constexpr int glint_delay = 5000;
    static constexpr int glint_spread = 5000;
    // The close button's state bit that draws the eye to it.
    static constexpr unsigned close_highlight = 16;

    // The room must be one of the game data's; its description becomes the main panel's caption.
    LocationFrame(ControlIniter* initer, int room);
    ~LocationFrame() override;

    // ---- entering --------------------------------------------------------------------------
    // The first scheduler step after attaching: the room loaded and shown, a saved match-3 game
    // resumed, the glints started, the profile saved.
    void enter();
    // A copy of the room's scene, its texts answered by the store's prices; the engine loads the
    // location under the silenced sound sprites, the scene is pre-rolled and the engine told it is
    // shown.
    void load_room_sprite();
    // Brings the room sprite to the room clock, then on in 50 ms steps until it has finished or
    // the clock has grown by ms; the sound sprites stay silent meanwhile.
    void advance_room_sprite(int ms);

    // ---- the quest engine's requests -------------------------------------------------------
    void on_quest_busy(bool busy);
    // Shown only while this frame is hovered; an empty text hides the tooltip.
    void show_zone_text(const std::string& text);
    // The cursor the engine asks for, chosen anew with or without a held thing.
    void set_cursor(StrCache id);
    using Control::set_cursor;
    void on_held_thing(StrCache thing);
    void on_held_state(int state);
    void on_ambient(const SharedPtr<Sample>& sample);
    void on_music(const ResHandle<Sample>& music);
    // Plays the mission, then saves the profile.
    void on_start_mission(int mission);
    // The mission on a game frame run modally, its result posted to the engine.
    void start_mission(int mission);
    // Options accepted inside a mission: the muted ambient stays muted.
    void on_options_changed();
    // Once per visit, when talks are allowed and no mission runs: nothing left and no hint.
    void check_unusable();
    // A glint (when asked, on top and unpaused), then the next one posted while attached.
    void glint_timer(bool glint);
    // Leaves for the room (-1: back to the map) through a cross fade.
    void exit_location(int room);

    // ---- state -----------------------------------------------------------------------------
    int exit_room() const { return m_exit_room; }
    int room() const { return m_room.owner_value; }
    SpriteClock& room_holder() { return m_room; }
    StrCache cursor_id() const { return m_cursor; }
    const SharedPtr<Sprite>& held() const { return m_held; }
    bool unusable_told() const { return m_unusable_told; }
    int missions_running() const { return m_missions_running; }
    QuestPanel& quest_panel() { return m_quest_panel; }
    Button& close_button() { return m_close; }
    Dialog& blocker() { return m_blocker; }
    const Sound& ambient_sound() const { return m_ambient_sound; }
    float ambient_volume() const { return m_ambient_volume; }

    // ---- Control, Frame and PlayFrame ------------------------------------------------------
    void draw(Artist& artist) override;
    void draw_over(Artist& artist) override;
    void on_mouse_enter() override;
    void on_mouse_leave() override;
    void on_mouse_move(const Vector2<int>& p) override;
    bool on_button(Key key, KeyState state) override;
    void on_attached() override;
    void on_detach() override;
    int fade_time() const override { return 250; }
    void read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points) override;
    // The quest panel's hint button, where its flights start.
    std::optional<Vector2<int>> hint_button_centre() override { return m_quest_panel.hint_button_centre(); }
    void update() override;

    int m_exit_room = -1;
    bool m_unusable_told = false;
    int m_missions_running = 0;
    QuestPanel m_quest_panel;
    PowerupPanel m_powerup_panel;
    Button m_close;
    Dialog m_blocker;
    SpriteClock m_room;
    StrCache m_cursor;
    SharedPtr<Sprite> m_held;
    Sound m_ambient_sound{254, 2};
    float m_ambient_volume = 1.0f;

private:
    // The mouse as the engine should see it: the frame's point while hovered, else (-1, -1).
    void send_mouse();
    void set_ambient_volume(float volume);
    bool ambient_mutable() const;
    void post(int ms, void (LocationFrame::*call)());

    // Set while detaching: deferred calls still pending neither leave nor start a mission.
    bool m_leaving = false;
    // The quest whose signals the frame follows while attached; null otherwise.
    Quest* m_quest = nullptr;
};

} // namespace tev
