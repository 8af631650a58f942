#pragma once

// The world map: the screen the player walks between the rooms on. The game service pushes one
// modally for each play; location and match-3 screens are pushed over it and return to it.
//
// The map picture ("map") holds a sprite per room ("room" + id, or the id alone); each room gets a
// mark, a deep clone of the template ("mark"), whose named states show what the room offers:
// "center" (reachable and new, or the finished room the player stands in), "circle" (2 finished,
// 1 hovered), "fish" (the player stands here), "fish_count" ("one" once the quest tag "trap" is 1)
// and "intrest" (hints, or reachable and new). The frame's own sprite shows the story's completion
// ("stage" 0..10) and has a "progress" child whose tooltip gives it in percent.
//
// A click on a reachable room with a route to it plays the room's own mission when it has not been
// won, else walks there: the room is opened, made current and its location (when it has a scene)
// is entered; the exit the location asks for is followed at once, without stopping on the map.
//
// The quest engine drives it through five signals: items cleared (leave the map), enter location
// (walk there), start mission (play it, only while on top), map changed (refresh) and busy (the
// blocker covers the map at once; the rest run deferred, after the engine's event).
//
// Ownership: the frame holds the quest panel and the blocker by value, the map picture, the mark
// template and each room's mark. Every quest connection and task it makes is owned by the frame
// and dropped at its detach.
//
// Failures: a room the game data lacks fails in GameData::room ("No room found: "). A skin without
// "map", "mark" or the sprite's "progress" child is logged when read; then no room can be hovered,
// no mark drawn, or no completion tooltip shown. A room without a room sprite cannot be hovered
// or clicked, and its mark stands where the template stands. A room whose scene (its sprite file,
// the pictures and sounds in it) cannot be loaded is not entered: the error line names the room,
// the file and the cause, "dialogs.level_unplayable" tells the player, who stays on the map with
// the profile as it was.

#include <map>
#include <vector>

#include "engine/base/sharedptr.h"
#include "engine/ui/dialog.h"
#include "game/screens/playframe.h"
#include "game/screens/questpanel.h"

namespace tev {

class Quest;
class TStream;

class MapFrame : public PlayFrame {
public:
    // How near a room sprite's point the mouse must be for the room to be under it.
    static constexpr float hover_radius = 60.0f;
    // The black fade of leaving the map when the story is over.
    static constexpr int leave_fade = 2000;

    explicit MapFrame(ControlIniter* initer);
    ~MapFrame() override;

    // ---- rooms -----------------------------------------------------------------------------
    // The room's sprite in the map picture, or null.
    Sprite* room_sprite(int room);
    // Nothing left to do there: its location is used up, or, without a location, it is opened.
    bool room_done(int room);
    // The lowest room, reachable or opened, whose sprite lies within the radius; -1 for none.
    int room_at(const Vector2<int>& point);
    // The room's mark, made from the template on first use.
    Sprite* mark_for_room(int room);
    // has_hints: 1 or 0, or -1 to leave "intrest" as it is.
    void update_mark(int room, int status, bool hovered, int has_hints);
    void refresh_map();
    void update_hover(bool check);

    // ---- walking and playing ---------------------------------------------------------------
    // The first scheduler step after attaching: the quest started on the map, a location or a
    // saved level resumed, the profile saved.
    void start();
    void go_to_room(int room);
    // The room's scene loaded (with its pictures and sounds), or none to load; otherwise the player
    // is told and the answer is false.
    bool scene_loads(int room);
    void arrive_at_room(int room);
    // The room's location, run modally; the room asked for on leaving it, or -1.
    int enter_location(int room);
    // The mission on a game frame run modally; only a win is told to the quest.
    void play_mission(int mission);
    void on_start_mission(int mission);
    void leave_map();
    void on_quest_busy(bool busy);

    // ---- state -----------------------------------------------------------------------------
    QuestPanel& quest_panel() { return m_quest_panel; }
    Dialog& blocker() { return m_blocker; }
    const SharedPtr<Sprite>& map() const { return m_map; }
    const SharedPtr<Sprite>& mark() const { return m_mark; }
    const std::map<int, SharedPtr<Sprite>>& marks() const { return m_marks; }
    int hover_room() const { return m_hover_room; }
    int shown_completion() const { return m_shown_completion; }
    bool appear_effects() const { return m_appear_effects; }

    // ---- Control, Frame and PlayFrame ------------------------------------------------------
    void draw(Artist& artist) override;
    void on_mouse_enter() override;
    void on_mouse_leave() override;
    void on_mouse_move(const Vector2<int>& p) override;
    bool on_button(Key key, KeyState state) override;
    void on_attached() override;
    void on_detach() override;
    void read_skin() override;
    int fade_time() const override { return 1000; }
    void read_hint_point(char code, TStream& text, std::vector<Vector2<int>>& points) override;
    // The quest panel's hint button, where its flights start.
    std::optional<Vector2<int>> hint_button_centre() override { return m_quest_panel.hint_button_centre(); }
    void update() override;

    QuestPanel m_quest_panel;
    Dialog m_blocker;
    SharedPtr<Sprite> m_map;
    SharedPtr<Sprite> m_mark;
    bool m_appear_effects = false;
    std::map<int, SharedPtr<Sprite>> m_marks;
    int m_hover_room = -1;
    int m_shown_completion = 0;

private:
    void disconnect_quest();
    bool on_stack() const;

    // The quest whose signals the frame follows while attached; null otherwise.
    Quest* m_quest = nullptr;
    // The frame counts among the screens that allow talks.
    bool m_talk_screen = false;
};

} // namespace tev
